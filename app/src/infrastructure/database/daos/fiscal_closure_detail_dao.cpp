/*
 * Writes the detail lines of a closure as one batch and reads them back by closure.
 */
#include "infrastructure/database/daos/fiscal_closure_detail_dao.h"

#include "infrastructure/database/database_records.h"
#include "infrastructure/database/tables/cash/fiscal_closure_details_table.h"

void FiscalClosureDetailDao::insertMultipleDetails(const std::vector<FiscalClosureDetailsCompanion>& details) {
  db_.insertAll(details);
}

// Sorting by id makes the order of the lines the same on every read.
std::vector<FiscalClosureDetail> FiscalClosureDetailDao::getDetailsByClosureId(qint64 closureId) {
  return db_.selectFrom<FiscalClosureDetail>()
      .where(Where::eq(FiscalClosureDetailsTable::closureId(), closureId))
      .orderBy(FiscalClosureDetailsTable::id())
      .get();
}
