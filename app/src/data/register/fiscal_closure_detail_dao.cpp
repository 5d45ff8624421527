/*
 * Stores the counted lines of a closure in a single batch and reads them back in id order, so a
 * closure lists its lines in the same order each time.
 */
#include "data/register/fiscal_closure_detail_dao.h"

#include "store/engine/database_records.h"
#include "store/register/fiscal_closure_details_table.h"

void FiscalClosureDetailDao::insertMultipleDetails(const std::vector<FiscalClosureDetailsCompanion>& details) {
  db_.insertAll(details);
}

std::vector<FiscalClosureDetail> FiscalClosureDetailDao::getDetailsByClosureId(qint64 closureId) {
  return db_.selectFrom<FiscalClosureDetail>()
      .where(Where::eq(FiscalClosureDetailsTable::closureId(), closureId))
      .orderBy(FiscalClosureDetailsTable::id())
      .get();
}
