#include "state/register/accumulated_invoices_provider.h"

#include "base/format/decimal_parser.h"
#include "base/time/time_source.h"
#include "store/engine/app_database.h"
#include "state/shell/app_database_provider.h"
#include "state/sale/sales_port.h"

#include <QRegularExpression>

namespace {

const QString kTable = QStringLiteral("accumulated_invoices");

AccumulatedInvoice fromRow(const QueryRow& r) {
  AccumulatedInvoice a;
  a.id = r.at(0).toInteger();
  a.closureId = r.at(1).toInteger();
  a.amount = r.at(2).toReal();
  if (!r.at(3).isNull()) a.description = r.at(3).toText();
  if (!r.at(4).isNull()) a.userId = r.at(4).toInteger();
  a.createdAt = r.at(5).toDateTime();
  return a;
}

const QString kColumns = QStringLiteral("SELECT id, closure_id, amount, description, user_id, created_at"
                                        " FROM accumulated_invoices");

QCoro::Task<std::vector<AccumulatedInvoice>> readAccumulated(AppDatabase* db, qint64 closureId) {
  auto reading = db->run([closureId](AppDatabase& d) {
    std::vector<AccumulatedInvoice> out;
    for (const auto& r : d.customSelect(
             kColumns + QStringLiteral(" WHERE closure_id = ? ORDER BY created_at DESC, id DESC"), {closureId}))
      out.push_back(fromRow(r));
    return out;
  });
  std::vector<AccumulatedInvoice> list = co_await std::move(reading);
  co_return list;
}

SqlValue descriptionValue(const std::optional<QString>& d) { return d ? SqlValue(*d) : SqlValue(); }

}  // namespace

const ProviderFamily<FutureNotifier<std::vector<AccumulatedInvoice>>, qint64> accumulatedInvoicesProvider(
    "accumulatedInvoicesProvider", [](Ref& ref, const qint64& closureId) {
      return std::make_unique<FutureNotifier<std::vector<AccumulatedInvoice>>>(
          readAccumulated(&ref.read(appDatabaseProvider), closureId));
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
  if (!t.contains(QLatin1Char(',')) && pointOfThousands.match(t).hasMatch()) return std::nullopt;
  QString plain = t;
  plain.remove(QLatin1Char(','));
  const auto value = parseDecimal(plain);
  if (!value || *value <= 0 || *value > kMaxAccumulatedAmount) return std::nullopt;
  return value;
}

QCoro::Task<AccumulatedInvoice> addAccumulatedInvoice(Ref ref, qint64 closureId, QString description, double amount) {
  const std::optional<QString> text = cleanAccumulatedDescription(description);
  std::optional<qint64> userId;
  if (const auto user = ref.read(salesPortProvider).signedInUser()) userId = user->id;
  const QDateTime now = TimeSource::current().localNow();
  AppDatabase* db = &ref.read(appDatabaseProvider);
  auto insert = db->run([closureId, text, amount, userId, now](AppDatabase& d) {
    d.customUpdate(QStringLiteral(
                       "INSERT INTO accumulated_invoices (closure_id, amount, description, user_id, created_at)"
                       " VALUES (?, ?, ?, ?, ?)"),
                   {closureId, amount, descriptionValue(text), userId ? SqlValue(*userId) : SqlValue(), SqlValue(now)},
                   {kTable}, WriteKind::Insert);
    return fromRow(d.customSelect(kColumns + QStringLiteral(" WHERE id = last_insert_rowid()")).front());
  });
  AccumulatedInvoice stored = co_await std::move(insert);
  if (ref.isValid()) ref.invalidate(accumulatedInvoicesProvider(closureId));
  co_return stored;
}

QCoro::Task<void> updateAccumulatedInvoice(Ref ref, AccumulatedInvoice invoice, double amount, QString description) {
  const std::optional<QString> text = cleanAccumulatedDescription(description);
  const qint64 id = invoice.id;
  auto update = ref.read(appDatabaseProvider).run([id, amount, text](AppDatabase& d) {
    return d.customUpdate(QStringLiteral("UPDATE accumulated_invoices SET amount = ?, description = ? WHERE id = ?"),
                          {amount, descriptionValue(text), id}, {kTable});
  });
  co_await std::move(update);
  if (ref.isValid()) ref.invalidate(accumulatedInvoicesProvider(invoice.closureId));
}

QCoro::Task<void> deleteAccumulatedInvoice(Ref ref, AccumulatedInvoice invoice) {
  const qint64 id = invoice.id;
  auto removal = ref.read(appDatabaseProvider).run([id](AppDatabase& d) {
    return d.customUpdate(QStringLiteral("DELETE FROM accumulated_invoices WHERE id = ?"), {id}, {kTable},
                          WriteKind::Delete);
  });
  co_await std::move(removal);
  if (ref.isValid()) ref.invalidate(accumulatedInvoicesProvider(invoice.closureId));
}
