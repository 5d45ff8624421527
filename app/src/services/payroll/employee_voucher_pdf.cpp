/*
 * Lays out an employee movement voucher for a paper roll and returns it as a two-page document.
 * generateMovementPdf chooses the page and calls buildMovementTicketLayout twice, with the copy
 * flag off and then on. The paper size is read in two places, voucherPageSpec for the page and
 * sizesFor for the lettering, so another roll width has to be considered in both. Title and
 * overtime hours are taken from SunmiMovementVoucherTemplate, so their wording is decided there.
 */
#include "services/payroll/employee_voucher_pdf.h"

#include "base/format/date_format.h"
#include "base/time/time_source.h"
#include "services/printing/format_helper.h"
#include "services/register/sunmi_movement_template.h"

namespace payroll_voucher_layout {

using namespace doc;

// `normal` serves the rows and the note, `large` the business name, the title and the amount line.
struct Sizes {
  double normal;
  double large;
};

Sizes sizesFor(const QString& paperSize) { return paperSize == u"44mm" ? Sizes{8, 12} : Sizes{10, 14}; }

// The label is always bold and one size below its value (7 beside 8 on the 44 mm roll). Its fixed
// width of 60 makes the values of successive rows start at the same place.
Block labelled(const QString& label, const QString& value, double size, bool bold) {
  return Row().fixed(Text(label).size(size - 1).bold(), 60).flex(Text(value).size(size).bold(bold));
}

Block signature(const QString& caption) {
  return Column{Rule().thickness(1).color(QColor(0, 0, 0)), Spacer(2), Text(caption).size(8).center()};
}

}  // namespace payroll_voucher_layout

namespace payroll {

// The names are compared exactly: "58 mm" with a blank would get the 80 mm page.
doc::PageSpec voucherPageSpec(const QString& paperSize) {
  if (paperSize == u"58mm") return doc::PageSpec::roll(doc::kRoll58Width, doc::Insets{});
  if (paperSize == u"44mm") return doc::PageSpec::roll(doc::kRoll44Width, doc::Insets{});
  return doc::PageSpec::roll(doc::kRoll80Width, doc::Insets{10, 2, 10, 2});
}

// Only repacks the fields the template reads; the order in which hours are looked for is the
// template's.
QString voucherHoursText(const VoucherContent& c) {
  SunmiVoucherInput in;
  in.employee = c.employee;
  in.note = c.note;
  in.amount = c.amount;
  in.type = c.type;
  in.hours = c.hours;
  return SunmiMovementVoucherTemplate::overtimeHours(in);
}

doc::Block buildMovementTicketLayout(const BillingPreviewModel& design, const VoucherContent& c, bool isCopy) {
  using namespace payroll_voucher_layout;
  const Sizes s = sizesFor(design.paperSize);
  const QDateTime at = c.printedAt.isValid() ? c.printedAt : TimeSource::current().localNow();
  Column page;
  page.add(Text(design.businessName.toUpper()).size(s.large).bold().center());
  if (!design.phone.isEmpty()) page.add(Text(QStringLiteral("Tel: ") + design.phone).size(s.normal).center());
  page.add(Spacer(4));
  page.add(Text(SunmiMovementVoucherTemplate::title(c.type, isCopy)).size(s.large).bold().center());
  page.add(Rule().thickness(0.5).color(QColor(0x61, 0x61, 0x61)).margin(4, 4));
  const QString rows[4][2] = {
      {QStringLiteral("Fecha:"), formatDateTime(at, u"dd/MM/yyyy hh:mm a")},
      {QStringLiteral("Empleado:"), c.employee.name},
      {QStringLiteral("Cargo:"), c.employee.position.value_or(QStringLiteral("N/A"))},
      {QStringLiteral("Autoriza:"), c.authorizedBy},
  };
  // Row 1, the employee's name, is the only one with a bold value.
  for (int i = 0; i < 4; ++i) {
    page.add(labelled(rows[i][0], rows[i][1], s.normal, i == 1));
    page.add(Spacer(2));
  }
  page.add(Spacer(8));
  page.add(Text(QStringLiteral("Detalle:")).size(s.normal).bold());
  page.add(Text(c.note).size(s.normal));
  page.add(Spacer(8));
  page.add(Rule().dashed(3, 3));
  page.add(Spacer(4));
  // The type alone decides what the large line shows: `bono` prints hours and never the amount,
  // the other types print the amount as money.
  const bool overtime = c.type == MovementType::bono;
  page.add(Row()
               .intrinsic(Text(overtime ? QStringLiteral("CANTIDAD:") : QStringLiteral("MONTO:")).size(s.large).bold())
               .flex(Text(overtime ? voucherHoursText(c) : FormatHelper::money(c.amount, c.currencySymbol))
                         .size(s.large)
                         .bold()
                         .right()
                         .keepWhole()));
  page.add(Spacer(4));
  page.add(Rule().dashed(3, 3));
  // Leaves blank paper above the two rules for the signatures.
  page.add(Spacer(30));
  page.add(Row()
               .flex(signature(QStringLiteral("Firma Empleado")))
               .flex(signature(QStringLiteral("Firma Encargado")))
               .spacing(20));
  page.add(Spacer(5));
  page.add(Text(QStringLiteral(".")).size(2).center());
  return Box(page).padding(5);
}

doc::Document generateMovementPdf(const BillingPreviewModel& design, const VoucherContent& content) {
  doc::Document d(voucherPageSpec(design.paperSize));
  // The document has a single title, so it takes the original's, without the copy mark.
  d.title(SunmiMovementVoucherTemplate::title(content.type, false));
  d.add(buildMovementTicketLayout(design, content, false));
  d.pageBreak();
  d.add(buildMovementTicketLayout(design, content, true));
  return d;
}

}  // namespace payroll
