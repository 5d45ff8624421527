/*
 * Fills closing reports from figures already computed in cents or, for a single shift, from its
 * stored rows and movements. Sums are made in integer cents and turned into doubles when they are
 * put in the report. The cloud form is built on top of a finished closing report, so
 * buildClosingReport comes first and its result is passed on. Which fields are set matters,
 * because an unset field writes no key.
 */
#include "domain/register/closing_report_builders.h"

#include "base/format/date_format.h"
#include "base/format/number_format.h"
#include "domain/register/fiscal_closure_model.h"

#include <cstdlib>

QString reportTime(const QDateTime& at, bool padded) {
  return formatDateTime(at.toLocalTime(), padded ? u"hh:mm a" : u"h:mm a");
}

QString reportDate(const QDateTime& at) { return formatDateTime(at.toLocalTime(), u"dd/MM/yyyy"); }

ClosingReport buildClosingReport(const ClosingFigures& f, const ClosingReportHeader& h) {
  ClosingReport r;
  r.closingNumber = QString::number(h.closingId);
  r.date = reportDate(h.closedAt);
  r.userOpen = QStringLiteral("admin");
  r.userClose = QStringLiteral("admin");
  r.openTime = reportTime(h.openedAt, false);
  r.closeTime = reportTime(h.closedAt, false);
  r.openingAmount = h.openingAmount;
  r.totalSales = centsToDouble(f.totalSales);
  r.expectedAdjusted = centsToDouble(f.expectedTotal);
  r.totalReported = centsToDouble(f.countedTotal);
  r.difference = centsToDouble(f.difference);
  r.withdrawals = centsToDouble(f.withdrawals);
  r.additions = centsToDouble(f.deposits);
  // Makes the list present even when there are no methods, so the report holds an empty list
  // instead of lacking the key. The same goes for movementsList below.
  r.paymentMethods.emplace();
  for (const ClosingMethodFigures& m : f.methods)
    r.paymentMethods->push_back(ClosingMethodLine::of(m.name, centsToDouble(m.expected), centsToDouble(m.counted)));
  r.observations = h.observations;
  r.movementsList.emplace();
  // The amount is already absolute, so the direction shows only in the "Ingreso" or "Retiro"
  // label.
  for (const ClosingMovementFigure& m : f.movements)
    r.movementsList->push_back(ClosingMovementLine::of(m.deposit ? QStringLiteral("Ingreso") : QStringLiteral("Retiro"),
                                                       m.detail, centsToDouble(m.amount)));
  r.shiftsList = h.shifts;
  r.reportTitle = QStringLiteral("REPORTE CAJA");
  return r;
}

ClosingReport buildClosingCloudForm(const ClosingReport& report, const ClosingCloudExtras& e) {
  // The copy takes over everything the report holds, including the record it was read from, and
  // leaves the caller's report unchanged.
  ClosingReport cloud = report;
  std::int64_t total = 0;
  cloud.accumulatedInvoicesList.emplace();
  for (const AccumulatedInvoiceLine& line : e.accumulatedInvoices) {
    // Each line is rounded before it is added, so 0.10 and 0.20 sum as 10 + 20 = 30 cents, without
    // drift from doubles.
    total += amountCents(line.amount);
    ClosingInvoiceLine entry;
    entry.amount = line.amount;
    entry.description = line.description;
    entry.at = localIsoText(line.createdAt);
    cloud.accumulatedInvoicesList->push_back(std::move(entry));
  }
  cloud.businessName = e.businessName;
  cloud.balanceStatus = e.balanceStatus;
  cloud.openedAt = localIsoText(e.openedAt);
  cloud.closedAt = localIsoText(e.closedAt);
  cloud.shiftsEnabled = e.shiftsEnabled;
  cloud.personalExpenses = centsToDouble(e.personalExpenses);
  cloud.accumulatedInvoices = centsToDouble(total);
  return cloud;
}

ClosingReport buildShiftReport(const WorkShiftModel& shift, const std::vector<WorkShiftDetailModel>& rows,
                               const QString& userName, const std::vector<CashMovementModel>& movements,
                               const QDateTime& now) {
  ClosingReport r;
  std::int64_t additions = 0;
  std::int64_t withdrawals = 0;
  r.movementsList.emplace();
  for (const CashMovementModel& m : movements) {
    // The sign is dropped because the type decides which of the two sums grows.
    const std::int64_t amount = std::llabs(amountCents(m.amount));
    const QString kind = m.type.toLower();
    // Whole-word match, ignoring case; every other type counts as a withdrawal here, whereas
    // closingMovementKind would leave an unknown type out.
    const bool deposit = kind == u"add" || kind == u"ingreso";
    (deposit ? additions : withdrawals) += amount;
    r.movementsList->push_back(ClosingMovementLine::of(deposit ? QStringLiteral("Ingreso") : QStringLiteral("Retiro"),
                                                       m.description.value_or(QStringLiteral("Movimiento")),
                                                       centsToDouble(amount)));
  }
  std::int64_t expected = 0;
  std::int64_t reported = 0;
  r.paymentMethods.emplace();
  for (const WorkShiftDetailModel& row : rows) {
    r.paymentMethods->push_back(ClosingMethodLine::of(row.paymentMethod, row.expectedAmount, row.countedAmount));
    expected += amountCents(row.expectedAmount);
    reported += amountCents(row.countedAmount);
  }
  const std::int64_t opening = amountCents(shift.openingAmount);

  r.reportTitle = QStringLiteral("REPORTE DE TURNO");
  // Makes toJson write the title ahead of the other keys in a new record.
  r.titleFirst = true;
  r.closingNumber = QString::number(shift.id);
  r.date = reportDate(shift.endTime.value_or(now));
  r.userOpen = userName;
  r.userClose = userName;
  r.openTime = reportTime(shift.startTime, true);
  // An open shift gets an empty text, not an unset field, so the key is still written.
  r.closeTime = shift.endTime ? reportTime(*shift.endTime, true) : QString();
  r.openingAmount = centsToDouble(opening);
  // Works back from what the shift should hold: opening + sales + additions - withdrawals =
  // expected. With 1300.00 expected, 200.00 opening, 150.00 added and 50.00 withdrawn, sales are
  // 1300 - 200 - 150 + 50 = 1000.00.
  r.totalSales = centsToDouble(expected - opening - additions + withdrawals);
  r.expectedAdjusted = centsToDouble(expected);
  r.totalReported = centsToDouble(reported);
  // Taken as stored with the shift, not recomputed from the two sums above.
  r.difference = shift.difference;
  r.withdrawals = centsToDouble(withdrawals);
  r.additions = centsToDouble(additions);
  r.observations = shift.observations.value_or(QString());
  return r;
}
