#include "domain/register/closing_report_builders.h"

#include "base/format/date_format.h"
#include "base/format/number_format.h"
#include "domain/register/fiscal_closure_model.h"

#include <cstdlib>

QString reportTime(const QDateTime& at, bool padded) {
  return formatDateTime(at.toLocalTime(), padded ? u"hh:mm a" : u"h:mm a");
}

QString reportDate(const QDateTime& at) { return formatDateTime(at.toLocalTime(), u"dd/MM/yyyy"); }

ClosingReportData buildClosingReport(const ClosingFigures& f, const ClosingReportHeader& h) {
  std::vector<nlohmann::ordered_json> methods;
  for (const ClosingMethodFigures& m : f.methods)
    methods.push_back(closingPaymentEntry(m.name, centsToDouble(m.expected), centsToDouble(m.counted)));
  std::vector<nlohmann::ordered_json> movements;
  for (const ClosingMovementFigure& m : f.movements)
    movements.push_back(closingMovementEntry(m.deposit ? u"Ingreso" : u"Retiro", m.detail, centsToDouble(m.amount)));

  ClosingReportData r;
  r.set("closingNumber", QString::number(h.closingId))
      .set("date", reportDate(h.closedAt))
      .set("userOpen", QStringLiteral("admin"))
      .set("userClose", QStringLiteral("admin"))
      .set("openTime", reportTime(h.openedAt, false))
      .set("closeTime", reportTime(h.closedAt, false))
      .setAmount("openingAmount", h.openingAmount)
      .setAmountCents("totalSales", f.totalSales)
      .setAmountCents("expectedAdjusted", f.expectedTotal)
      .setAmountCents("totalReported", f.countedTotal)
      .setAmountCents("difference", f.difference)
      .setAmountCents("withdrawals", f.withdrawals)
      .setAmountCents("additions", f.deposits)
      .setList("paymentMethods", std::move(methods))
      .set("observations", h.observations)
      .setList("movementsList", std::move(movements))
      .setList("shiftsList", h.shifts)
      .set("reportTitle", QStringLiteral("REPORTE CAJA"));
  return r;
}

ClosingReportData buildClosingCloudForm(const ClosingReportData& record, const ClosingCloudExtras& e) {
  std::vector<nlohmann::ordered_json> invoices;
  std::int64_t total = 0;
  for (const AccumulatedInvoiceLine& line : e.accumulatedInvoices) {
    total += amountCents(line.amount);
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["amount"] = closingAmountText(line.amount).toStdString();
    entry["description"] = line.description.toStdString();
    entry["at"] = localIsoText(line.createdAt).toStdString();
    invoices.push_back(std::move(entry));
  }
  ClosingReportData cloud(record.values());
  cloud.set("businessName", e.businessName)
      .set("balanceStatus", e.balanceStatus)
      .set("openedAt", localIsoText(e.openedAt))
      .set("closedAt", localIsoText(e.closedAt))
      .setValue("shiftsEnabled", e.shiftsEnabled)
      .setAmountCents("personalExpenses", e.personalExpenses)
      .setAmountCents("accumulatedInvoices", total)
      .setList("accumulatedInvoicesList", std::move(invoices));
  return cloud;
}

ClosingReportData buildShiftReport(const WorkShiftModel& shift, const std::vector<WorkShiftDetailModel>& rows,
                                   const QString& userName, const std::vector<CashMovementModel>& movements,
                                   const QDateTime& now) {
  std::int64_t additions = 0;
  std::int64_t withdrawals = 0;
  std::vector<nlohmann::ordered_json> lines;
  for (const CashMovementModel& m : movements) {
    const std::int64_t amount = std::llabs(amountCents(m.amount));
    const QString kind = m.type.toLower();
    const bool deposit = kind == u"add" || kind == u"ingreso";
    (deposit ? additions : withdrawals) += amount;
    lines.push_back(closingMovementEntry(deposit ? u"Ingreso" : u"Retiro",
                                         m.description.value_or(QStringLiteral("Movimiento")), centsToDouble(amount)));
  }
  std::int64_t expected = 0;
  std::int64_t reported = 0;
  std::vector<nlohmann::ordered_json> methods;
  for (const WorkShiftDetailModel& row : rows) {
    methods.push_back(closingPaymentEntry(row.paymentMethod, row.expectedAmount, row.countedAmount));
    expected += amountCents(row.expectedAmount);
    reported += amountCents(row.countedAmount);
  }
  const std::int64_t opening = amountCents(shift.openingAmount);

  ClosingReportData r;
  r.set("reportTitle", QStringLiteral("REPORTE DE TURNO"))
      .set("closingNumber", QString::number(shift.id))
      .set("date", reportDate(shift.endTime.value_or(now)))
      .set("userOpen", userName)
      .set("userClose", userName)
      .set("openTime", reportTime(shift.startTime, true))
      .set("closeTime", shift.endTime ? reportTime(*shift.endTime, true) : QString())
      .setAmountCents("openingAmount", opening)
      .setAmountCents("totalSales", expected - opening - additions + withdrawals)
      .setAmountCents("expectedAdjusted", expected)
      .setAmountCents("totalReported", reported)
      .setAmount("difference", shift.difference)
      .setAmountCents("withdrawals", withdrawals)
      .setAmountCents("additions", additions)
      .setList("paymentMethods", std::move(methods))
      .set("observations", shift.observations.value_or(QString()))
      .setList("movementsList", std::move(lines));
  return r;
}
