#pragma once
// The accumulated invoices of a closing, for the register close. Worker side:
// call only inside a unit of work.

#include <QtGlobal>
#include <vector>

class AppDatabase;
struct AccumulatedInvoice;

class AccumulatedInvoiceRepository {
public:
  explicit AccumulatedInvoiceRepository(AppDatabase& db) : db_(db) {}

  // The closing's accumulated invoices, oldest first.
  std::vector<AccumulatedInvoice> getByClosure(qint64 closureId);

private:
  AppDatabase& db_;
};
