/*
 * Reads the accumulated invoices of one closing and turns the rows into AccumulatedInvoice values.
 * The provider family is keyed by closure id: building an entry starts its read, and a
 * FutureNotifier holds the result.
 */
#include "presentation/providers/register/accumulated_invoices_provider.h"

#include "core/state/provider_container.h"
#include "infrastructure/database/app_database.h"
#include "presentation/providers/app_database_provider.h"

namespace {

QCoro::Task<std::vector<AccumulatedInvoice>> readAccumulated(AppDatabase* db, qint64 closureId) {
  // The id is captured by value, so the work does not refer back to the coroutine's parameter.
  auto reading = db->run([closureId](AppDatabase& d) {
    std::vector<AccumulatedInvoice> out;
    // The column order matters: the fields below are read by position, 0 to 5.
    const auto rows = d.customSelect(QStringLiteral("SELECT id, closure_id, amount, description, user_id, created_at"
                                                    " FROM accumulated_invoices WHERE closure_id = ? ORDER BY id"),
                                     {closureId});
    for (const auto& r : rows) {
      AccumulatedInvoice a;
      a.id = r.at(0).toInteger();
      a.closureId = r.at(1).toInteger();
      a.amount = r.at(2).toReal();
      // A NULL description or user leaves the field at its default instead of being converted to
      // text or a number.
      if (!r.at(3).isNull()) a.description = r.at(3).toText();
      if (!r.at(4).isNull()) a.userId = r.at(4).toInteger();
      a.createdAt = r.at(5).toDateTime();
      out.push_back(std::move(a));
    }
    return out;
  });
  std::vector<AccumulatedInvoice> list = co_await std::move(reading);
  co_return list;
}

}  // namespace

const ProviderFamily<FutureNotifier<std::vector<AccumulatedInvoice>>, qint64> accumulatedInvoicesProvider(
    "accumulatedInvoicesProvider", [](Ref& ref, const qint64& closureId) {
      return std::make_unique<FutureNotifier<std::vector<AccumulatedInvoice>>>(
          readAccumulated(&ref.read(appDatabaseProvider), closureId));
    });
