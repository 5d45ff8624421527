#pragma once
// Data access of `fiscal_closure_details`. Worker side: call only inside a unit of work.

#include <QtGlobal>
#include <vector>

class AppDatabase;
struct FiscalClosureDetail;
struct FiscalClosureDetailsCompanion;

class FiscalClosureDetailDao {
public:
  explicit FiscalClosureDetailDao(AppDatabase& db) : db_(db) {}

  // One batch: all stored or none.
  void insertMultipleDetails(const std::vector<FiscalClosureDetailsCompanion>& details);
  // Ordered by id ascending.
  std::vector<FiscalClosureDetail> getDetailsByClosureId(qint64 closureId);

private:
  AppDatabase& db_;
};
