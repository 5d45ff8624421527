// The typed closing report against stored records: a record read and written
// back is the same JSON text (keys, order, number kinds, odd values), fields
// read by the documents' rules, and a changed field written in its place.

#include "domain/register/closing_report_data.h"

#include <gtest/gtest.h>

namespace {

using json = nlohmann::ordered_json;

// A closing as the close stores and sends it, cloud additions included.
const char* const kCloudForm = R"({
  "closingNumber": "7", "date": "05/03/2026", "userOpen": "admin", "userClose": "admin",
  "openTime": "7:00 AM", "closeTime": "9:05 PM", "openingAmount": "50000.00", "totalSales": "25500.00",
  "expectedAdjusted": "29000.00", "totalReported": "28750.00", "difference": "-250.00",
  "withdrawals": "6500.00", "additions": "10000.00",
  "paymentMethods": [{"name": "Efectivo", "expected": "19000.00", "amount": "18750.00"}],
  "observations": "",
  "movementsList": [{"type": "Retiro", "detail": "GASTO PERSONAL - Pago proveedor pan", "amount": "6500.00"}],
  "shiftsList": [{"id": "3", "user": "ana", "start": "7:00 AM", "end": "--:--", "sales": "0.00", "diff": "-10.00",
                  "details": [{"method": "Efectivo", "expected": "100.00", "reported": "90.00", "diff": "-10.00"}],
                  "observations": "", "openingAmount": "0.00", "additions": "0.00", "withdrawals": "0.00"}],
  "reportTitle": "REPORTE CAJA", "businessName": "Panadería La Espiga", "balanceStatus": "faltante",
  "openedAt": "2026-03-05T07:00:00.000", "closedAt": "2026-03-05T21:05:00.000", "shiftsEnabled": false,
  "personalExpenses": "6500.00", "accumulatedInvoices": "3200.00",
  "accumulatedInvoicesList": [{"amount": "3200.00", "description": "Proveedor de harina", "at": "2026-03-05T10:00:00.000"}]
})";

// An older, partial record: the title first, amounts as whole and decimal
// numbers, a grouped amount, nulls, a key no field names, a list that is not
// a list, a list element that is not a map, a shift with a numeric id, the
// older "observation" and no count lines.
const char* const kOldRecord = R"({
  "reportTitle": "REPORTE DE TURNO", "closingNumber": 12, "openTime": "08:00 AM", "userOpen": "Admin",
  "openingAmount": 25000, "totalSales": 1500.5, "totalReported": "1,500.00", "difference": null,
  "cajaId": 3, "paymentMethods": "Efectivo",
  "movementsList": ["retiro", {"type": "Ingreso", "amount": 200, "nota": "x"}],
  "observations": null,
  "shiftsList": [{"id": 9, "user": "b", "observation": "Turno viejo", "openingAmount": 100}],
  "shiftsEnabled": "no"
})";

// The reprint's method lines: the counted amount before the expected one.
const char* const kReprint = R"({
  "closingNumber": "4", "paymentMethods": [{"name": "Efectivo", "amount": "129850.00", "expected": "130000.00"}],
  "reportTitle": "REIMPRESIÓN CAJA", "businessName": "TU NEGOCIO", "address": "", "phone": ""
})";

TEST(ClosingReport, StoredRecordsComeBackAsTheyWere) {
  for (const char* text : {kCloudForm, kOldRecord, kReprint, "{}"}) {
    const json stored = json::parse(text);
    // The text, not only the values: 25000 must not come back as 25000.0 or "25000.00".
    EXPECT_EQ(ClosingReport::fromJson(stored).toJson().dump(), stored.dump());
    EXPECT_EQ(ClosingReportData(ClosingReportData(stored).report()).values().dump(), stored.dump());
  }
}

TEST(ClosingReport, FieldsReadByTheDocumentsRules) {
  const ClosingReport r = ClosingReport::fromJson(json::parse(kOldRecord));
  EXPECT_EQ(r.closingNumber, QStringLiteral("12"));
  EXPECT_EQ(r.openingAmount, 25000.0);
  EXPECT_EQ(r.totalSales, 1500.5);
  EXPECT_EQ(r.totalReported, 0.0);  // a thousands comma does not read
  EXPECT_FALSE(r.difference.has_value());
  EXPECT_FALSE(r.observations.has_value());
  EXPECT_FALSE(r.date.has_value());
  EXPECT_FALSE(r.paymentMethods.has_value());
  EXPECT_FALSE(r.shiftsEnabled.has_value());
  ASSERT_TRUE(r.movementsList.has_value());
  ASSERT_EQ(r.movementsList->size(), 2u);
  EXPECT_FALSE((*r.movementsList)[0].type.has_value());
  EXPECT_FALSE((*r.movementsList)[0].amount.has_value());
  EXPECT_EQ((*r.movementsList)[1].amount, 200.0);
  ASSERT_TRUE(r.hasShifts());
  const ClosingShiftEntry& shift = r.shiftsList->front();
  EXPECT_EQ(shift.id, QStringLiteral("9"));
  EXPECT_EQ(shift.observation, QStringLiteral("Turno viejo"));
  EXPECT_FALSE(shift.details.has_value());

  EXPECT_FALSE(ClosingReport::fromJson(json::array({1, 2})).hasShifts());
  EXPECT_EQ(ClosingReport::fromJson(json::array({1, 2})).toJson(), json::object());
}

TEST(ClosingReport, AChangedFieldIsWrittenInItsPlace) {
  ClosingReport r = ClosingReport::fromJson(json::parse(kOldRecord));
  r.totalSales = 99.5;
  r.difference = -0.001;
  r.date = QStringLiteral("01/02/2026");
  r.shiftsList->front().user = QStringLiteral("ana");
  const json out = r.toJson();
  EXPECT_EQ(out["totalSales"], "99.50");
  EXPECT_EQ(out["difference"], "0.00");  // a stored null gives way to the value
  EXPECT_EQ(out["openingAmount"].dump(), "25000");
  EXPECT_EQ(out["totalReported"], "1,500.00");
  EXPECT_EQ(out["shiftsList"][0].dump(), R"({"id":9,"user":"ana","observation":"Turno viejo","openingAmount":100})");
  std::vector<std::string> keys;
  for (const auto& item : out.items()) keys.push_back(item.key());
  // Stored keys keep their places; the new one goes last.
  EXPECT_EQ(keys, (std::vector<std::string>{"reportTitle", "closingNumber", "openTime", "userOpen", "openingAmount",
                                            "totalSales", "totalReported", "difference", "cajaId", "paymentMethods",
                                            "movementsList", "observations", "shiftsList", "shiftsEnabled", "date"}));
}

TEST(ClosingReport, ANewReportWritesOnlyItsFieldsInTheRecordOrder) {
  ClosingReport r;
  r.reportTitle = QStringLiteral("REPORTE CAJA");
  r.openingAmount = 1500;
  r.closingNumber = QStringLiteral("3");
  r.paymentMethods = std::vector<ClosingMethodLine>{ClosingMethodLine::of(QStringLiteral("Efectivo"), 10, 9.999)};
  ClosingMethodLine reprinted = ClosingMethodLine::of(QStringLiteral("Tarjeta"), 5, 5);
  reprinted.countedFirst = true;
  r.paymentMethods->push_back(reprinted);
  EXPECT_EQ(r.toJson().dump(),
            R"({"closingNumber":"3","openingAmount":"1500.00","paymentMethods":[)"
            R"({"name":"Efectivo","expected":"10.00","amount":"10.00"},)"
            R"({"name":"Tarjeta","amount":"5.00","expected":"5.00"}],"reportTitle":"REPORTE CAJA"})");
  r.titleFirst = true;
  EXPECT_EQ(r.toJson().begin().key(), "reportTitle");
}

}  // namespace
