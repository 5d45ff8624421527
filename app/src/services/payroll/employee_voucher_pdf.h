#pragma once
// The employee movement voucher as roll pages: always two pages, the
// original and the copy marked "(COPIA)", 80 mm wide unless the invoice
// design asks for "58mm" or "44mm" (an "A4" design still gets 80 mm).

#include "domain/printing/billing_preview_model.h"
#include "store/payroll/employees_table.h"
#include "store/payroll/payroll_enums.h"
#include "services/printing/layout/document.h"

#include <QDateTime>

#include <optional>

namespace payroll {

struct VoucherContent {
  QString authorizedBy;
  QString currencySymbol;
  Employee employee;
  QString note;
  MovementType type = MovementType::vale;
  double amount = 0;
  // Overtime hours chosen on the form; printed as "CANTIDAD:" when given.
  std::optional<double> hours;
  QDateTime printedAt;  // invalid: now
};

// 226.77 (80 mm), 164.41 (58 mm) or 124.72 (44 mm) points wide; sides 10 pt on 80 mm, none otherwise.
doc::PageSpec voucherPageSpec(const QString& paperSize);
// One page of the voucher.
doc::Block buildMovementTicketLayout(const BillingPreviewModel& design, const VoucherContent& content, bool isCopy);
// The original, a page break, the copy.
doc::Document generateMovementPdf(const BillingPreviewModel& design, const VoucherContent& content);
// "CANTIDAD:"'s value: the chosen hours ("1.5 Horas"), else hours named in the
// note, else worked back from the amount, else "N/A".
QString voucherHoursText(const VoucherContent& content);

}  // namespace payroll
