/*
 * Fills a database with one small, fixed register day: an open closing, three payment methods,
 * four sales of which one is then voided, two cash movements and an accumulated invoice. Most rows
 * go in as plain SQL, while the void and the accumulated invoice go through their repositories.
 * The rows hang together by ids, so the order matters: methods and closing first, then each
 * invoice before its payments, and the void once its sale is complete.
 */
#include "testsupport/seeds/register_day_seed.h"

#include "store/engine/app_database.h"
#include "store/engine/sql_value.h"
#include "data/register/accumulated_invoice_repository.h"
#include "data/sale/invoice_repository.h"

#include <QDateTime>
#include <stdexcept>

namespace {

// Builds a local time on the seeded day, so rows depend on the date passed in and not on the
// clock.
SqlValue timeOn(QDate day, int hour, int minute = 0) { return SqlValue(QDateTime(day, QTime(hour, minute))); }

}  // namespace

RegisterDayIds seedRegisterDay(AppDatabase& d, QDate day) {
  RegisterDayIds ids;
  // Both lookups come before the first write, so a missing administrator or customer throws with
  // nothing changed.
  const auto admin =
      d.customSelect(QStringLiteral("SELECT id FROM users WHERE username = 'admin' ORDER BY id LIMIT 1"));
  if (admin.empty()) throw std::runtime_error("the administrator is missing");
  ids.user = admin.front().at(0).toInteger();
  const auto customer = d.customSelect(QStringLiteral("SELECT id FROM customers ORDER BY id LIMIT 1"));
  if (customer.empty()) throw std::runtime_error("the walk-in customer is missing");
  const qint64 walkIn = customer.front().at(0).toInteger();

  // There is no WHERE clause, so every settings row gets the currency and has shifts turned off.
  d.customUpdate(QStringLiteral("UPDATE general_settings_table SET currency_code = 'CRC', enable_shifts = 0"), {},
                 {QStringLiteral("general_settings_table")});
  const char* const methods[] = {"Efectivo", "Tarjeta", "Transferencia"};
  // Ids run from 1 to 3 and must be free; only the first method accepts change.
  for (qint64 i = 0; i < 3; ++i)
    d.customUpdate(QStringLiteral(
                       "INSERT INTO payment_methods (id, name, is_active, accepts_change) VALUES (?, ?, 1, ?)"),
                   {i + 1, QString::fromUtf8(methods[i]), qint64(i == 0 ? 1 : 0)}, {QStringLiteral("payment_methods")},
                   WriteKind::Insert);

  d.customUpdate(QStringLiteral(
                     "INSERT INTO fiscal_closures (id, start_date_time, opening_amount, status, balance_status)"
                     " VALUES (?, ?, 50000.0, 'open', 'ok')"),
                 {ids.closing, timeOn(day, 7)}, {QStringLiteral("fiscal_closures")}, WriteKind::Insert);

  // One invoice with its payments as pairs of method id and amount; several pairs make a split
  // payment.
  struct Sale {
    qint64 invoice;
    int hour;
    std::vector<std::pair<qint64, double>> payments;
  };
  const Sale sales[] = {{1, 8, {{ids.cash, 12500}}},
                        {2, 9, {{ids.card, 8000}}},
                        {3, 11, {{ids.cash, 3000}, {ids.card, 2000}}},
                        {4, 12, {{ids.cash, 4000}}}};
  for (const Sale& s : sales) {
    double total = 0;
    // The total is the sum of the payments, so each sale is paid exactly: invoice 3 gives 3000 +
    // 2000 = 5000.
    for (const auto& p : s.payments) total += p.second;
    d.customUpdate(QStringLiteral(
                       "INSERT INTO invoices (id, customer_id, fiscal_close_id, user_id, date, subtotal, total)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {s.invoice, walkIn, ids.closing, ids.user, timeOn(day, s.hour), total, total},
                   {QStringLiteral("invoices")}, WriteKind::Insert);
    for (const auto& [method, amount] : s.payments)
      d.customUpdate(
          QStringLiteral("INSERT INTO payments (invoice_id, method_id, amount, received_amount, change_given, date)"
                         " VALUES (?, ?, ?, ?, 0.0, ?)"),
          {s.invoice, method, amount, amount, timeOn(day, s.hour)}, {QStringLiteral("payments")}, WriteKind::Insert);
  }
  // Without invoice 4, the remaining cash payments come to 12500 + 3000 = 15500.
  d.member<InvoiceRepository>().voidInvoice(4);

  d.customUpdate(QStringLiteral("INSERT INTO cash_movements (closure_id, method_id, user_id, amount, type, description,"
                                " created_at, is_personal_expense) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                 {ids.closing, ids.cash, ids.user, 10000.0, QStringLiteral("add"), QStringLiteral("Cambio de billetes"),
                  timeOn(day, 10), qint64(0)},
                 {QStringLiteral("cash_movements")}, WriteKind::Insert);
  // Withdrawals are stored with a negative amount, so the two movements net 10000 - 6500 = 3500.
  d.customUpdate(QStringLiteral("INSERT INTO cash_movements (closure_id, method_id, user_id, amount, type, description,"
                                " created_at, is_personal_expense) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                 {ids.closing, ids.cash, ids.user, -6500.0, QStringLiteral("withdraw"),
                  QStringLiteral("Pago proveedor pan"), timeOn(day, 15), qint64(1)},
                 {QStringLiteral("cash_movements")}, WriteKind::Insert);
  d.member<AccumulatedInvoiceRepository>().add(ids.closing, 3200.0, QStringLiteral("Proveedor de harina"), ids.user,
                                               QDateTime(day, QTime(16, 0)));
  return ids;
}
