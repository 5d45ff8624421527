// "employee-voucher": the payroll movement voucher of one employee as two roll
// pages (original and copy) for --paper 80mm, 58mm or 44mm (anything else,
// "A4" included, prints 80 mm), from a fixture with "design" ("businessName",
// "phone") and "movement" ("type" 0–4, "amount", "note", "authorizedBy",
// "hours", "employee": {"name", "position", "baseSalary"}). Without a fixture:
// a vale of 5,000 for Ana Solís.

#include "billing_fixtures.h"

#include "services/payroll/employee_voucher_pdf.h"

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::ordered_json;
using namespace docgen_fixtures;

doc::Document employeeVoucher(const DocgenRequest& r) {
  const json d = r.fixture.value("design", json::object());
  const json m = r.fixture.value("movement", json::object());
  const json e = m.value("employee", json::object());
  BillingPreviewModel design;
  design.paperSize = r.paper;
  design.businessName = text(d, "businessName", QStringLiteral("Panadería La Espiga"));
  design.phone = text(d, "phone", QStringLiteral("2222-3333"));
  payroll::VoucherContent c;
  c.employee.name = text(e, "name", QStringLiteral("Ana Solís"));
  if (e.contains("position")) c.employee.position = text(e, "position");
  c.employee.baseSalary = number(e, "baseSalary", 300000);
  c.type = movementTypeFromIndex(qint64(number(m, "type", 0))).value_or(MovementType::vale);
  c.amount = number(m, "amount", 5000);
  c.note = text(m, "note", QStringLiteral("Adelanto de quincena"));
  c.authorizedBy = text(m, "authorizedBy", QStringLiteral("Gerencia"));
  c.currencySymbol = text(d, "currencySymbol", QStringLiteral("₡"));
  if (m.contains("hours")) c.hours = number(m, "hours", 1);
  return payroll::generateMovementPdf(design, c);
}

const DocgenRegistration employeeVoucherRegistration("employee-voucher",
                                                     "Vale de planilla de un colaborador (dos páginas de rollo)",
                                                     DocgenSyncBuilder(employeeVoucher));

}  // namespace
