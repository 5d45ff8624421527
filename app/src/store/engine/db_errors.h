#pragma once
// The failures of the database layer. Texts never carry secret values: bound
// parameters are not part of them and record text forms redact secret columns.

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

// An error reported by SQLite, with its extended result code
// (787 foreign key, 2067 unique, 1555 primary key, 1299 not null, 275 check).
class DbError : public std::runtime_error {
public:
  DbError(int extendedCode, QString message, QString sql = {});

  int extendedCode() const { return code_; }
  int primaryCode() const { return code_ & 0xff; }
  const QString& message() const { return message_; }
  const QString& sql() const { return sql_; }

  bool isForeignKey() const { return code_ == 787; }
  bool isUnique() const { return code_ == 2067 || code_ == 1555; }
  bool isNotNull() const { return code_ == 1299; }
  bool isCheck() const { return code_ == 275; }
  bool isConstraint() const { return primaryCode() == 19; }

private:
  int code_;
  QString message_;
  QString sql_;
};

// One failing column of a validation.
struct ValidationFailure {
  QString field;    // the field name (camel case), e.g. "passwordHash"
  QString message;  // e.g. "Must at least be 3 characters long."
};

// The result of validating a record before a write; valid when empty.
class ValidationReport {
public:
  bool isValid() const { return failures_.empty(); }
  const std::vector<ValidationFailure>& failures() const { return failures_; }
  void add(QString field, QString message) { failures_.push_back({std::move(field), std::move(message)}); }

private:
  std::vector<ValidationFailure> failures_;
};

// A write refused by validation before any SQL ran.
// Message: "Sorry, <record> cannot be used for that because: \n• field: words\n…"
class InvalidDataError : public std::runtime_error {
public:
  InvalidDataError(const QString& recordText, ValidationReport report);
  const ValidationReport& report() const { return report_; }
  QString message() const { return QString::fromUtf8(what()); }

private:
  ValidationReport report_;
};

// A single-row read that found more than one row.
class TooManyRowsError : public std::runtime_error {
public:
  explicit TooManyRowsError(const QString& what);
};

// A value of the wrong type: JSON of the wrong kind, NULL read into a column
// that is not nullable, an unparsable date-time.
class RecordTypeError : public std::runtime_error {
public:
  explicit RecordTypeError(const QString& what);
};

// A file whose schema version is above the program's: written by a newer
// program. Refused before anything is written to it.
class NewerSchemaError : public std::runtime_error {
public:
  NewerSchemaError(int fileVersion, int programVersion);
  int fileVersion() const { return fileVersion_; }

private:
  int fileVersion_;
};

// No file where this installation made its database before (a renamed or
// moved folder, a disk not mounted, the file moved away). Nothing is created
// in its place until the user asks for a new database.
class MissingDatabaseError : public std::runtime_error {
public:
  explicit MissingDatabaseError(QString path);
  const QString& path() const { return path_; }

private:
  QString path_;
};
