/*
 * Finds, opens and closes fiscal closures, with the status column marking the open one. Opening is
 * a get-or-create: look for an open closure, try an insert, and if that fails look again, because
 * another opening may have come first. Closing has two forms: updateClosure sets the status
 * whatever it was, while closeIfOpen tests it in the same statement.
 */
#include "data/register/fiscal_closure_dao.h"

#include "base/time/time_source.h"
#include "store/engine/database_records.h"
#include "store/register/fiscal_closures_table.h"

#include <QDebug>
#include <stdexcept>

const char* const FiscalClosureDao::kOpenFailed = "No se pudo abrir cierre ni recuperar el existente: ";

std::optional<FiscalClosureModel> FiscalClosureDao::getOpenClosure() {
  const auto rows = db_.selectFrom<FiscalClosure>()
                        .where(Where::eq(FiscalClosuresTable::status(), QStringLiteral("open")))
                        .orderBy(FiscalClosuresTable::id())
                        .limit(1)
                        .get();
  if (rows.empty()) return std::nullopt;
  return FiscalClosureModel::fromRow(rows.front());
}

std::vector<FiscalClosureModel> FiscalClosureDao::getAllClosures() {
  std::vector<FiscalClosureModel> out;
  for (const FiscalClosure& c : db_.selectFrom<FiscalClosure>().get()) out.push_back(FiscalClosureModel::fromRow(c));
  return out;
}

std::optional<FiscalClosureModel> FiscalClosureDao::getById(qint64 id) {
  const auto row = db_.selectFrom<FiscalClosure>().where(Where::eq(FiscalClosuresTable::id(), id)).getSingleOrNull();
  if (!row) return std::nullopt;
  return FiscalClosureModel::fromRow(*row);
}

qint64 FiscalClosureDao::openClosure(double openingAmount) {
  // An existing closure is returned unchanged, and the opening amount passed in is not used.
  if (const auto open = getOpenClosure()) {
    qDebug().noquote()
        << QStringLiteral("🛡️ [FiscalClosureDao] Ya existe cierre #%1. Retornando existente.").arg(open->id);
    return open->id;
  }
  if (beforeInsert_) beforeInsert_(db_);
  QString error;
  // Two callers can both find nothing open. If the first stores closure 7, the second insert
  // breaks the unique index, lands in the catch and returns 7 from the lookup below.
  try {
    FiscalClosuresCompanion c;
    c.startDateTime = TimeSource::current().localNow();
    c.openingAmount = openingAmount;
    c.totalCash = 0.0;
    c.totalCard = 0.0;
    c.status = QStringLiteral("open");
    c.observations = Value<QString>::null();
    c.balanceStatus = QStringLiteral("ok");
    return db_.insert(c);
  } catch (const std::exception& e) {
    // The handler does not tell a duplicate from another database error. The text is kept for the
    // case where the second lookup finds nothing.
    error = QString::fromUtf8(e.what());
  }
  qDebug().noquote() << QStringLiteral("🛡️ [FiscalClosureDao] Error al intentar abrir (posible duplicado): ") +
                            error;
  if (const auto open = getOpenClosure()) {
    qDebug().noquote() << QStringLiteral("✅ [FiscalClosureDao] Recuperado exitosamente el cierre #%1.").arg(open->id);
    return open->id;
  }
  throw std::runtime_error((QString::fromUtf8(kOpenFailed) + error).toStdString());
}

void FiscalClosureDao::updateClosure(qint64 id, std::optional<QDateTime> endDateTime,
                                     std::optional<QString> balanceStatus) {
  FiscalClosuresCompanion c;
  c.status = QStringLiteral("closed");
  c.endDateTime = Value<QDateTime>::fromOptional(std::move(endDateTime));
  // presentIf leaves the column out of the update when no status is given, so the "ok" written at
  // opening stays.
  c.balanceStatus = Value<QString>::presentIf(std::move(balanceStatus));
  db_.update(c, Where::eq(FiscalClosuresTable::id(), id));
}

int FiscalClosureDao::closeIfOpen(qint64 id, const QDateTime& endDateTime, const QString& balanceStatus) {
  FiscalClosuresCompanion c;
  c.status = QStringLiteral("closed");
  c.endDateTime = Value<QDateTime>(endDateTime);
  c.balanceStatus = Value<QString>(balanceStatus);
  // Test and change are one statement, so there is no gap between them. Of two closes of the same
  // closure the first answers 1; the second answers 0 and leaves the first end time and balance
  // status in place.
  return db_.update(c, Where::eq(FiscalClosuresTable::id(), id) &&
                           Where::eq(FiscalClosuresTable::status(), QStringLiteral("open")));
}
