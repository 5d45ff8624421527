/*
 * Opens and closes the work shifts of users and works out what a shift should hold for each
 * payment method. The totals start from the list of methods, add the opening amount, the payments
 * and the cash movements in cents, and become amounts again at the end. Closing takes the counted
 * and expected amounts from the caller and stores the shift's end together with its detail lines
 * in one transaction. The plain reads pass straight to the DAO.
 */
#include "data/register/work_shift_repository.h"

#include "base/time/time_source.h"
#include "store/engine/app_database.h"
#include "data/register/cash_movement_dao.h"
#include "data/sale/payment_repository.h"
#include "data/sale/payment_method_repository.h"
#include "data/register/work_shifts_dao.h"
#include "domain/sale/payment_method_kind.h"
#include "store/register/cash_movements_table.h"
#include "store/register/work_shift_details_table.h"

#include <QDebug>
#include <cmath>

const char* const WorkShiftRepository::kUnknownMethodName = "Desconocido";

namespace {

// Sums are kept in whole cents so that amounts which cancel out are exactly zero.
qint64 toCents(double amount) { return std::llround(amount * 100.0); }
// Adding 0.1 and 0.2 as doubles gives slightly more than 0.3; as cents it is 10 + 20 = 30, which
// comes back as 0.3.
double fromCents(qint64 cents) { return double(cents) / 100.0; }

QString nameOf(const std::optional<qint64>& methodId, const std::vector<PaymentMethodModel>& methods) {
  // Entries with no method id, or with one that is not listed, share the placeholder name, so
  // their amounts add up under one total.
  if (methodId)
    for (const PaymentMethodModel& m : methods)
      if (m.id == *methodId) return m.name;
  return QString::fromUtf8(WorkShiftRepository::kUnknownMethodName);
}

}  // namespace

WorkShiftRepository::WorkShiftRepository(AppDatabase& db) : db_(db), dao_(db.member<WorkShiftsDao>()) {}

qint64 WorkShiftRepository::openShift(qint64 closureId, std::optional<QString> observations, qint64 userId,
                                      double openingAmount) {
  // Opening again in the same closure returns the shift already open; the observations and opening
  // amount of the second call are not used.
  if (const auto open = dao_.getOpenShiftByUser(closureId, userId)) {
    qDebug().noquote() << QStringLiteral("⚠️ El usuario %1 ya tiene el turno %2 abierto. Retornando existente.")
                              .arg(userId)
                              .arg(open->id);
    return open->id;
  }
  const qint64 id =
      dao_.createShift(closureId, std::move(observations), TimeSource::current().localNow(), userId, openingAmount);
  qDebug().noquote()
      << QStringLiteral("✅ Nuevo turno #%1 abierto para Usuario %2 (Cierre %3)").arg(id).arg(userId).arg(closureId);
  return id;
}

std::optional<WorkShiftModel> WorkShiftRepository::getOpenShiftByUser(qint64 closureId, qint64 userId) {
  return dao_.getOpenShiftByUser(closureId, userId);
}

std::optional<WorkShiftModel> WorkShiftRepository::getShiftById(qint64 shiftId) { return dao_.getShiftById(shiftId); }

std::vector<WorkShiftModel> WorkShiftRepository::getShiftsByClosure(qint64 closureId) {
  return dao_.getAllShiftsByClosure(closureId);
}

std::vector<WorkShiftDetailModel> WorkShiftRepository::getShiftDetails(qint64 shiftId) {
  return dao_.getDetailsByShiftId(shiftId);
}

AmountsByMethod WorkShiftRepository::getShiftTotalsBreakdown(qint64 shiftId) {
  qDebug().noquote() << QStringLiteral("🔵 [WorkShiftRepo] Calculando totales para Turno ID: %1").arg(shiftId);
  const QString cash = kCashMethodName;

  // Names in order, with their sums in cents.
  std::vector<std::pair<QString, qint64>> sums;
  // Adds to the entry with this name or appends a new one. The linear search keeps the order of
  // first appearance, which a map sorted by name would lose.
  auto add = [&sums](const QString& name, qint64 cents) {
    for (auto& e : sums)
      if (e.first == name) {
        e.second += cents;
        return;
      }
    sums.emplace_back(name, cents);
  };

  const auto methods = db_.member<PaymentMethodRepository>().getAllMethods();
  // Listing the methods at zero first fixes their order before any amount arrives. The name is the
  // key, so two methods with the same name share one entry.
  for (const PaymentMethodModel& m : methods) {
    bool seen = false;
    for (auto& e : sums)
      if (e.first == m.name) {
        e.second = 0;
        seen = true;
      }
    if (!seen) sums.emplace_back(m.name, 0);
  }
  bool hasCash = false;
  for (auto& e : sums)
    if (countsInDrawer(paymentMethodKind(e.first))) {
      e.second = 0;
      hasCash = true;
    }
  // With no drawer method in the list, a cash entry is appended after the listed ones, so there is
  // one even before any amount is added.
  if (!hasCash) sums.emplace_back(cash, 0);

  // The opening amount counts as cash, and an unknown shift simply adds none. Opening with 100.00,
  // a cash payment of 25.50 and a cash movement of -20.00 give 10000 + 2550 - 2000 = 10550 cents,
  // so 105.50.
  if (const auto shift = dao_.getShiftById(shiftId)) add(cash, toCents(shift->openingAmount));
  for (const PaymentModel& p : db_.member<PaymentRepository>().getPaymentsByWorkShift(shiftId))
    add(nameOf(p.methodId, methods), toCents(p.amount));
  // Movements are added with their stored sign and their type is not looked at, so only a negative
  // amount lowers the total.
  for (const CashMovement& m : db_.member<CashMovementDao>().getByWorkShift(shiftId))
    add(nameOf(m.methodId, methods), toCents(m.amount));

  AmountsByMethod totals;
  // Methods that end at zero are left out unless their kind is always listed. The exact comparison
  // works because the sums are integers: 10.10 and -10.10 leave 1010 - 1010 = 0.
  for (const auto& [name, cents] : sums)
    if (cents != 0 || alwaysListed(paymentMethodKind(name))) totals.set(name, fromCents(cents));
  qDebug().noquote() << QStringLiteral("   ✅ Totales FINALES a mostrar: ") + totals.toString();
  return totals;
}

void WorkShiftRepository::closeShift(const AmountsByMethod& counted, const AmountsByMethod& expected,
                                     std::optional<QString> observations, qint64 shiftId, double difference,
                                     double reportedCash) {
  const QDateTime endTime = TimeSource::current().localNow();
  int written = 0;
  db_.inTransaction([&]() {
    // Closing the shift and storing its lines succeed or fail together; if the insert below
    // throws, the shift stays open.
    dao_.closeShift(endTime, observations, shiftId, difference, reportedCash);
    std::vector<WorkShiftDetailsCompanion> details;
    details.reserve(size_t(expected.size()));
    // The expected amounts decide which lines exist. A method found only in counted gets no line,
    // and one missing from counted is stored with 0.0 counted.
    for (const auto& [name, expectedAmount] : expected) {
      const double countedAmount = counted.value(name, 0.0);
      // The line's difference is counted minus expected, taken in cents, so a shortage is
      // negative: 95.10 counted against 100.00 expected is 9510 - 10000 = -490, stored as -4.90.
      // The shift's own difference comes from the caller and is not summed from these lines.
      details.push_back(WorkShiftDetailsCompanion::insert(shiftId, name, {}, expectedAmount, countedAmount,
                                                          fromCents(toCents(countedAmount) - toCents(expectedAmount)),
                                                          TimeSource::current().localNow()));
    }
    dao_.insertShiftDetails(details);
    written = int(details.size());
  });
  // Reached only after the transaction has returned, so a close that throws does not log success.
  qDebug().noquote()
      << QStringLiteral("🔒 Turno #%1 cerrado correctamente con %2 detalles de arqueo.").arg(shiftId).arg(written);
}

bool WorkShiftRepository::anyOpenShiftInOpenClosure() {
  // Only the presence of a row matters, so the query selects a constant and stops at the first
  // match. Both statuses must be open: an open shift in a closed closure does not count.
  return !db_.customSelect(QStringLiteral("SELECT 1 FROM work_shifts ws INNER JOIN fiscal_closures fc"
                                          " ON fc.id = ws.fiscal_closure_id"
                                          " WHERE fc.status = 'open' AND ws.status = 'open' LIMIT 1"))
              .empty();
}
