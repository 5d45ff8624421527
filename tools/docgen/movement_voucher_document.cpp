// "movement-voucher": the cash movement voucher of one register deposit or
// withdrawal on a roll (--paper: "58mm" a 58 mm roll, anything else 80 mm),
// from a fixture with "settings" ("businessName", "phone", "address") and
// "movement" ("id", "closureId", "methodName", "amount", "type",
// "description", "workShiftId", "cashier", "date" as "yyyy-MM-ddTHH:mm").
// Without a fixture: a withdrawal of 5,000 with a blank description by the system.

#include "billing_fixtures.h"

#include "services/register/movement_pdf.h"

#include <nlohmann/json.hpp>

namespace {

using namespace docgen_fixtures;
using json = nlohmann::ordered_json;

doc::Document movementVoucher(const DocgenRequest& r) {
  const json s = r.fixture.value("settings", json::object());
  const json j = r.fixture.value("movement", json::object());
  CashMovementModel m;
  m.id = qint64(number(j, "id", 41));
  m.closureId = qint64(number(j, "closureId", 57));
  m.methodName = text(j, "methodName", QStringLiteral("Efectivo"));
  m.amount = number(j, "amount", -5000);
  m.type = text(j, "type", QStringLiteral("withdraw"));
  m.description = text(j, "description", QStringLiteral("   "));
  if (j.contains("workShiftId")) m.workShiftId = qint64(number(j, "workShiftId", 0));
  m.date = QDateTime::fromString(text(j, "date", QStringLiteral("2026-03-05T14:07")), Qt::ISODate);
  MovementVoucherData data;
  data.businessName = text(s, "businessName", QStringLiteral("Panadería La Espiga"));
  data.phone = text(s, "phone", QStringLiteral("2222-3333"));
  data.address = text(s, "address", QStringLiteral("Avenida 2, San José"));
  data.cashierName = text(j, "cashier", QStringLiteral("SISTEMA"));
  data.dateText = movementDateText(m.date);
  return generateMovementPdf(m, data, r.paper);
}

const DocgenRegistration movementVoucherRegistration("movement-voucher",
                                                     "Comprobante de ingreso o retiro de caja (rollo)",
                                                     DocgenSyncBuilder(movementVoucher));

}  // namespace
