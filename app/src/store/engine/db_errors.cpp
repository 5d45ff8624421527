/*
 * Composes the what() text of the database exceptions while their constructors keep the parts
 * callers need as typed values. Base classes are initialised before members, so each text is built
 * from its arguments before they are moved into the fields.
 */
#include "store/engine/db_errors.h"

namespace {
std::string dbErrorText(int code, const QString& message) {
  // The code is filled in first and the message last, so a "%1" inside SQLite's message is left as
  // it is. The SQL is kept out of this text and is reached through sql().
  return QStringLiteral("SqliteException(%1): %2").arg(code).arg(message).toStdString();
}

std::string invalidText(const QString& recordText, const ValidationReport& report) {
  QString out = QStringLiteral("Sorry, ") + recordText + QStringLiteral(" cannot be used for that because: \n");
  for (const auto& f : report.failures())
    out += QStringLiteral("• ") + f.field + QStringLiteral(": ") + f.message + QLatin1Char('\n');
  // toStdString() gives UTF-8, which InvalidDataError::message() relies on when it decodes what().
  return out.toStdString();
}
}  // namespace

DbError::DbError(int extendedCode, QString message, QString sql)
    : std::runtime_error(dbErrorText(extendedCode, message)),
      code_(extendedCode),
      message_(std::move(message)),
      sql_(std::move(sql)) {}

InvalidDataError::InvalidDataError(const QString& recordText, ValidationReport report)
    : std::runtime_error(invalidText(recordText, report)), report_(std::move(report)) {}

TooManyRowsError::TooManyRowsError(const QString& what) : std::runtime_error(what.toStdString()) {}

RecordTypeError::RecordTypeError(const QString& what) : std::runtime_error(what.toStdString()) {}

NewerSchemaError::NewerSchemaError(int fileVersion, int programVersion)
    : std::runtime_error(QStringLiteral("La base de datos fue guardada por una versión más reciente del programa "
                                        "(esquema %1; esta versión usa el %2). Actualiza el programa para abrirla; "
                                        "el archivo no se modificó.")
                             .arg(fileVersion)
                             .arg(programVersion)
                             .toStdString()),
      fileVersion_(fileVersion) {}

MissingDatabaseError::MissingDatabaseError(QString path)
    : std::runtime_error(
          (QStringLiteral("La base de datos no está en ") + path + QStringLiteral(": no se creó ninguna nueva."))
              .toStdString()),
      path_(std::move(path)) {}
