#include "data/register/accumulated_invoice_repository.h"

#include "store/engine/database_records.h"
#include "store/register/accumulated_invoices_table.h"

std::vector<AccumulatedInvoice> AccumulatedInvoiceRepository::getByClosure(qint64 closureId) {
  return db_.selectFrom<AccumulatedInvoice>()
      .where(Where::eq(AccumulatedInvoicesTable::closureId(), closureId))
      .orderBy(AccumulatedInvoicesTable::createdAt())
      .get();
}
