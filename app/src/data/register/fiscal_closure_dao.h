#pragma once
// Data access of `fiscal_closures`. Worker side: call only inside a unit of work.
// The database allows one open closure (a unique partial index); openClosure
// relies on it.

#include "domain/register/fiscal_closure_model.h"

#include <functional>
#include <optional>
#include <vector>

class AppDatabase;

class FiscalClosureDao {
public:
  static const char* const kOpenFailed;  // "No se pudo abrir cierre ni recuperar el existente: "

  explicit FiscalClosureDao(AppDatabase& db) : db_(db) {}

  // The open closure with the lowest id, or none.
  std::optional<FiscalClosureModel> getOpenClosure();
  std::vector<FiscalClosureModel> getAllClosures();
  std::optional<FiscalClosureModel> getById(qint64 id);
  // The id of the open closure: the existing one, a new one, or the one a
  // racing opening stored first.
  qint64 openClosure(double openingAmount);
  // Closes the closure; balance_status is written only when given.
  void updateClosure(qint64 id, std::optional<QDateTime> endDateTime,
                     std::optional<QString> balanceStatus = std::nullopt);

  // Closes the closure only while it is "open": end time, balance status and
  // status in one update. Answers the rows changed (0: already closed or gone).
  int closeIfOpen(qint64 id, const QDateTime& endDateTime, const QString& balanceStatus);
  // Runs between the lookup and the insert of openClosure; tests stage a racing opening there.
  void setBeforeInsertHook(std::function<void(AppDatabase&)> hook) { beforeInsert_ = std::move(hook); }

private:
  AppDatabase& db_;
  std::function<void(AppDatabase&)> beforeInsert_;
};
