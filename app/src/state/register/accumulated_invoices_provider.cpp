/*
 * Reads and writes the accumulated invoices of a register closure. The list is cached per closure
 * id, so a write invalidates just the entry of the closure it touched, once its await has
 * succeeded. Typed amounts are validated by readAccumulatedAmount; the write functions clean the
 * description themselves but hand the amount on as given, so callers must validate it first.
 */
#include "state/register/accumulated_invoices_provider.h"

#include "base/format/decimal_parser.h"
#include "base/time/time_source.h"
#include "data/register/accumulated_invoice_repository.h"
#include "store/engine/app_database.h"
#include "state/shell/data_access_providers.h"
#include "state/sale/sales_port.h"

#include <QRegularExpression>

namespace {

QCoro::Task<std::vector<AccumulatedInvoice>> readAccumulated(DataAccess<AccumulatedInvoiceRepository> invoices,
                                                             qint64 closureId) {
  auto reading =
      invoices.run([closureId](AccumulatedInvoiceRepository& r) { return r.getByClosureNewestFirst(closureId); });
  std::vector<AccumulatedInvoice> list = co_await std::move(reading);
  co_return list;
}

}  // namespace

const ProviderFamily<FutureNotifier<std::vector<AccumulatedInvoice>>, qint64> accumulatedInvoicesProvider(
    "accumulatedInvoicesProvider", [](Ref& ref, const qint64& closureId) {
      // Uses read, not watch: the entry is renewed by invalidation, not by a change of the
      // repository provider.
      return std::make_unique<FutureNotifier<std::vector<AccumulatedInvoice>>>(
          readAccumulated(ref.read(accumulatedInvoiceRepositoryProvider), closureId));
    });

std::optional<QString> cleanAccumulatedDescription(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

std::optional<double> readAccumulatedAmount(const QString& text) {
  const QString t = text.trimmed();
  // Commas only as thousands separators: 1,250.75 yes; 1.250,75 and 1,25 no.
  static const QRegularExpression grouped(QStringLiteral("^\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
  if (t.contains(QLatin1Char(',')) && !grouped.match(t).hasMatch()) return std::nullopt;
  // "1.250" may be 1.25 or one thousand two hundred and fifty written the
  // other way: refused rather than guessed.
  static const QRegularExpression pointOfThousands(QStringLiteral("^[1-9]\\d{0,2}(\\.\\d{3})+$"));
  // A leading 0 settles the meaning, so "0.125" passes, as does "1.25", while "1.250.000" is
  // refused. With valid comma groups the point can only be decimal, so "1,250.750" skips this
  // test.
  if (!t.contains(QLatin1Char(',')) && pointOfThousands.match(t).hasMatch()) return std::nullopt;
  QString plain = t;
  plain.remove(QLatin1Char(','));
  const auto value = parseDecimal(plain);
  // Text that does not parse, 0, negatives and sums over the maximum give no value; the maximum
  // itself is accepted.
  if (!value || *value <= 0 || *value > kMaxAccumulatedAmount) return std::nullopt;
  return value;
}

QCoro::Task<AccumulatedInvoice> addAccumulatedInvoice(Ref ref, qint64 closureId, QString description, double amount) {
  const std::optional<QString> text = cleanAccumulatedDescription(description);
  std::optional<qint64> userId;
  // Without a signed-in user the invoice is stored with no user id.
  if (const auto user = ref.read(salesPortProvider).signedInUser()) userId = user->id;
  const QDateTime now = TimeSource::current().localNow();
  auto insert = ref.read(accumulatedInvoiceRepositoryProvider)
                    .run([closureId, text, amount, userId, now](AccumulatedInvoiceRepository& r) {
                      return r.add(closureId, amount, text, userId, now);
                    });
  AccumulatedInvoice stored = co_await std::move(insert);
  // An invalid ref skips the refresh, but the stored invoice is still returned.
  if (ref.isValid()) ref.invalidate(accumulatedInvoicesProvider(closureId));
  co_return stored;
}

QCoro::Task<void> updateAccumulatedInvoice(Ref ref, AccumulatedInvoice invoice, double amount, QString description) {
  const std::optional<QString> text = cleanAccumulatedDescription(description);
  // Of the passed invoice, the id picks the row and closureId picks the list to refresh; its other
  // fields are not written.
  const qint64 id = invoice.id;
  auto update = ref.read(accumulatedInvoiceRepositoryProvider).run([id, amount, text](AccumulatedInvoiceRepository& r) {
    return r.update(id, amount, text);
  });
  co_await std::move(update);
  if (ref.isValid()) ref.invalidate(accumulatedInvoicesProvider(invoice.closureId));
}

// The invoice is held by value because its closureId is needed after the await.
QCoro::Task<void> deleteAccumulatedInvoice(Ref ref, AccumulatedInvoice invoice) {
  const qint64 id = invoice.id;
  auto removal = ref.read(accumulatedInvoiceRepositoryProvider).run([id](AccumulatedInvoiceRepository& r) {
    return r.remove(id);
  });
  co_await std::move(removal);
  if (ref.isValid()) ref.invalidate(accumulatedInvoicesProvider(invoice.closureId));
}
