#pragma once
// Fiscal closures and their counted lines. Worker side.

#include "domain/register/fiscal_closure_model.h"

#include <optional>
#include <vector>

class AppDatabase;
class FiscalClosureDao;
class FiscalClosureDetailDao;

class FiscalClosureRepository {
public:
  explicit FiscalClosureRepository(AppDatabase& db);
  std::optional<FiscalClosureModel> getOpenClosure();
  std::vector<FiscalClosureModel> getAllClosures();
  std::optional<FiscalClosureModel> getById(qint64 id);
  qint64 openClosure(double openingAmount);
  void updateClosure(qint64 id, std::optional<QDateTime> endDateTime,
                     std::optional<QString> balanceStatus = std::nullopt);
  // The cash total shown for the closing, written as given.
  void setTotalCash(qint64 id, double totalCash);
  // The closings whose status is `status` ("open", "closed").
  qint64 countByStatus(const QString& status);
  // The register close's one write: the detail rows, then the closing closed
  // while it is still open; nothing stays when either fails. A closing no
  // longer open fails with kAlreadyClosed ("El cierre #" + id + " ya está cerrado.").
  static const char* const kAlreadyClosed;
  void closeWithDetails(qint64 id, const std::vector<FiscalClosureDetailModel>& details, const QDateTime& endDateTime,
                        const QString& balanceStatus);

private:
  AppDatabase& db_;
  FiscalClosureDao& dao_;
};

class FiscalClosureDetailRepository {
public:
  explicit FiscalClosureDetailRepository(AppDatabase& db);
  // The models' ids are ignored; their createdAt is stored.
  void insertMultiple(const std::vector<FiscalClosureDetailModel>& details);
  // Ordered by id.
  std::vector<FiscalClosureDetailModel> getByClosureId(qint64 closureId);

private:
  FiscalClosureDetailDao& dao_;
};
