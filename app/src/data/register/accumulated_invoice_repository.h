#pragma once
// The accumulated invoices of a closing (bills paid with money of earlier
// days): the register's list and its three writes, and the close's read.
// Worker side: call only inside a unit of work.

#include "store/register/accumulated_invoices_table.h"

#include <optional>
#include <vector>

class AppDatabase;

class AccumulatedInvoiceRepository {
public:
  explicit AccumulatedInvoiceRepository(AppDatabase& db) : db_(db) {}

  // The closing's accumulated invoices newest first (the same time by id,
  // newest first), as the register lists them.
  std::vector<AccumulatedInvoice> getByClosureNewestFirst(qint64 closureId);
  // The closing's accumulated invoices oldest first, as the close reports them.
  std::vector<AccumulatedInvoice> getByClosureOldestFirst(qint64 closureId);
  // One statement; answers the row as stored.
  AccumulatedInvoice add(qint64 closureId, double amount, const std::optional<QString>& description,
                         std::optional<qint64> userId, const QDateTime& createdAt);
  // Amount and description only. Returns the rows changed.
  int update(qint64 id, double amount, const std::optional<QString>& description);
  // Returns the rows removed.
  int remove(qint64 id);

private:
  AppDatabase& db_;
};
