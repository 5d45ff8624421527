// Per table: a row inserted with only its required values (every other value
// absent) reads back with the schema's defaults, and its JSON form reads back
// into an equal record.

#include "data/schema/all_schema_entities.h"
#include "schema_fixture.h"
#include "schema_tables.h"
#include "store/engine/database_records.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

namespace {

using Json = nlohmann::ordered_json;

// A whole number of seconds, so nothing is lost on the way through the file. The JSON form counts
// milliseconds, which is why the expected texts hold 1714579200000.
const QDateTime kWhen = QDateTime::fromSecsSinceEpoch(1714579200);  // 2024-05-01 16:00:00 UTC

// Carries the result out of the database unit, so that the checks run in the test body. The flag
// starts as false and becomes true only through a real comparison.
struct Outcome {
  Json json;
  bool jsonRoundTrips = false;
};

// The row and companion types differ per table; std::function hides them so that all cases fit in
// one list. Nothing touches the database until insertAndRead is called, so building the list has
// no effect on the file.
struct DefaultsCase {
  const char* table;
  std::function<Outcome(AppDatabase&)> insertAndRead;
  const char* expected;  // "$now": the insert's time; "$today": 00:00 UTC of its day
};

// Row has to be named by the caller, as it appears only in the body, while Companion is deduced
// from the argument. The companion is captured by value because the returned function outlives
// this call.
template <class Row, class Companion>
std::function<Outcome(AppDatabase&)> insertOnly(Companion c) {
  return [c](AppDatabase& d) {
    const qint64 rowid = d.insert(c);
    // Read back by rowid and not by id, since link tables such as user_roles have no id column.
    // The values then come from the file, with the defaults that were filled in, and not from the
    // companion.
    const Row row = d.selectFrom<Row>().where(Where::raw(QStringLiteral("rowid = ?"), {rowid})).getSingle();
    // The record is rebuilt from its own JSON and compared with the one read, so a field that is
    // lost or changed in either direction shows up here.
    return Outcome{row.toJson(), Row::fromJson(row.toJson()) == row};
  };
}

// Parents first: the cases run in order on one seeded file (customer 1 and user 1 exist).
std::vector<DefaultsCase> cases() {
  // The ids in the expected texts build on the seeds and on the earlier cases. Three seeded roles
  // make Cajero 4, 35 permissions make the new one 36, and the seeded calibration makes the next
  // one 2; user_roles then links user 2 to role 4. Moving a case or changing a seed count shifts
  // these numbers. The cases for cash_movements and accumulated_invoices name closures 99 and 7,
  // which are not created here, and their inserts must still succeed. Enum columns appear as
  // numbers, such as 0 for PeriodStatus::active and 4 for MovementType::deduccion.
  return {
      {"products", insertOnly<Product>(ProductsCompanion::insert(QStringLiteral("Pan"), 1.5)),
       R"({"id":1,"name":"Pan","description":null,"categoryId":null,"barcode":null,"price":1.5,"cost":null,"stock":0,
           "lowStockThreshold":null,"tax":null,"isActive":true,"isFavorite":false})"},
      {"categories", insertOnly<Category>(CategoriesCompanion::insert(QStringLiteral("Panes"))),
       R"({"id":1,"name":"Panes","description":null})"},
      {"customers",
       insertOnly<Customer>(CustomersCompanion::insert(QStringLiteral("Ana"), QStringLiteral("Pasaporte"), kWhen)),
       R"({"id":2,"name":"Ana","identification":null,"phone":null,"email":null,"address":null,"customerType":"Pasaporte",
           "createdAt":1714579200000})"},
      {"fiscal_closures",
       insertOnly<FiscalClosure>(FiscalClosuresCompanion{.startDateTime = kWhen, .status = QStringLiteral("open")}),
       R"({"id":1,"startDateTime":1714579200000,"endDateTime":null,"openingAmount":0.0,"totalCash":0.0,"totalCard":0.0,
           "status":"open","observations":null,"balanceStatus":"ok"})"},
      {"users", insertOnly<UserData>(UsersCompanion::insert(QStringLiteral("maria"), QStringLiteral("$2a$10$x"))),
       R"({"id":2,"username":"maria","passwordHash":"$2a$10$x","isActive":true,"createdAt":"$now"})"},
      {"work_shifts", insertOnly<WorkShift>(WorkShiftsCompanion::insert(1, 1, kWhen)),
       R"({"id":1,"fiscalClosureId":1,"userId":1,"startTime":1714579200000,"endTime":null,"openingAmount":0.0,
           "reportedCash":null,"difference":null,"status":"open","observations":null})"},
      {"invoices", insertOnly<Invoice>(InvoicesCompanion::insert(1, 1, 1, kWhen, 10.0, 10.0)),
       R"({"id":1,"customerId":1,"fiscalCloseId":1,"userId":1,"date":1714579200000,"subtotal":10.0,"tax":null,
           "total":10.0,"isSynced":false,"workShiftId":null,"isCredit":false,"balance":0.0,"status":"active"})"},
      {"invoice_items", insertOnly<InvoiceItem>(InvoiceItemsCompanion::insert(1, 1, 2, 1.5, 3.0)),
       R"({"id":1,"invoiceId":1,"productId":1,"quantity":2,"price":1.5,"total":3.0})"},
      {"fiscal_closure_details",
       insertOnly<FiscalClosureDetail>(FiscalClosureDetailsCompanion::insert(1, QStringLiteral("Efectivo"))),
       R"({"id":1,"closureId":1,"paymentMethod":"Efectivo","expectedAmount":0.0,"countedAmount":0.0,"difference":0.0,
           "note":null,"createdAt":"$now"})"},
      {"payment_methods", insertOnly<PaymentMethod>(PaymentMethodsCompanion::insert(QStringLiteral("Sinpe"))),
       R"({"id":1,"name":"Sinpe","isActive":true,"acceptsChange":false})"},
      {"payments", insertOnly<Payment>(PaymentsCompanion::insert(1, 1, 10.0)),
       R"({"id":1,"invoiceId":1,"methodId":1,"amount":10.0,"receivedAmount":null,"changeGiven":null,"date":"$now",
           "note":null})"},
      {"cash_movements", insertOnly<CashMovement>(CashMovementsCompanion::insert(99, 5.0, QStringLiteral("add"))),
       R"({"id":1,"closureId":99,"methodId":null,"userId":null,"amount":5.0,"type":"add","description":null,
           "createdAt":"$now","workShiftId":null,"isPersonalExpense":false})"},
      {"billing_settings", insertOnly<BillingSetting>(BillingSettingsCompanion{}),
       R"({"id":1,"autoPrint":false,"showQuantityDialog":true,"enableCreditSales":false,"paperSize":"80mm",
           "printerName":"Ninguna","printerMacAddress":null,"businessName":"","phone":null,"address":null,
           "alignment":"center","showColumnHeaders":false,"showQuantity":true,"showUnitPrice":true,"showSubtotal":true,
           "showIva":true,"showDiscount":true,"footerMessage":"¡GRACIAS POR SU COMPRA!","templateJson":null,
           "updatedAt":"$now"})"},
      {"closing_settings_table", insertOnly<ClosingSettingsTableData>(ClosingSettingsTableCompanion{}),
       R"({"id":1,"autoPrint":false,"paperSize":"80mm","printerName":"Ninguna","printerMacAddress":null,
           "businessName":"Tallora POS","address":"","phone":"","showClosingNumber":true,"showOpenCloseTime":true,
           "showUsers":true,"showTotalSales":true,"showTotalReported":true,"showOpeningAmount":true,
           "showWithdrawals":true,"showAdditions":true,"showDifference":true,"showMovementsDetail":true,
           "showPaymentMethodsDetail":true,"showObservations":true,"emailClosureReportEnabled":false})"},
      // Row 1 exists already: a row without an id takes the next row id, not the default 1.
      {"general_settings_table", insertOnly<GeneralSettingsTableData>(GeneralSettingsTableCompanion{}),
       R"({"id":2,"isFirstSetupCompleted":0,"businessEmail":null,"businessName":null,"blockClosingExit":0,
           "isClosingInProcess":0,"showCurrentSaleData":0,"hideCurrentBoxData":0,"hideCashInMovements":0,
           "hideCashInClosing":0,"hideClosingIndicator":0,"personalExpenseEnabled":0,"accumulatedInvoiceEnabled":0,
           "onboardingTourStatus":0,"onboardingTourStep":0,"enableShifts":0,"enableInventory":0,
           "lowStockAlertThreshold":null,"blockSaleWhenOutOfStock":0,"inventoryPrinterName":null,
           "inventoryPrinterMacAddress":null,"inventoryPaperSize":"A4","cloudBusinessId":null,"cloudSyncEnabled":0,
           "clientId":null,"currencyCode":"CRC","themeMode":"light","themeStyleId":"purpura_clasico",
           "keyboardFloatingFieldsEnabled":0})"},
      {"roles", insertOnly<RoleData>(RolesCompanion::insert(QStringLiteral("Cajero"))),
       R"({"id":4,"name":"Cajero","description":null})"},
      {"permissions",
       insertOnly<PermissionData>(
           PermissionsCompanion::insert(QStringLiteral("x.y"), QStringLiteral("X"), QStringLiteral("M"))),
       R"({"id":36,"key":"x.y","name":"X","module":"M"})"},
      {"user_roles", insertOnly<UserRoleData>(UserRolesCompanion::insert(2, 4)), R"({"userId":2,"roleId":4})"},
      {"role_permissions", insertOnly<RolePermissionData>(RolePermissionsCompanion::insert(4, 36)),
       R"({"roleId":4,"permissionId":36})"},
      {"user_permissions", insertOnly<UserPermissionData>(UserPermissionsCompanion::insert(2, 36, false)),
       R"({"userId":2,"permissionId":36,"allowed":false})"},
      {"employees", insertOnly<Employee>(EmployeesCompanion::insert(QStringLiteral("Luis"))),
       R"({"id":1,"name":"Luis","identification":null,"phone":null,"email":null,"position":null,"baseSalary":0.0,
           "entryDate":null,"exitDate":null,"isActive":true,"createdAt":"$today"})"},
      {"payroll_periods", insertOnly<PayrollPeriod>(PayrollPeriodsCompanion::insert(kWhen, PeriodStatus::active)),
       R"({"id":1,"name":null,"startDate":1714579200000,"endDate":null,"status":0,"totalAmount":0.0,"reportJson":null,
           "emailStatus":null,"emailSentAt":null,"emailError":null,"printStatus":null,"printedAt":null})"},
      {"employee_movements",
       insertOnly<EmployeeMovement>(EmployeeMovementsCompanion::insert(1, 1, 25.0, MovementType::deduccion)),
       R"({"id":1,"employeeId":1,"periodId":1,"amount":25.0,"type":4,"note":null,"authorizedBy":null,
           "transactionDate":"$today"})"},
      {"work_shift_details",
       insertOnly<WorkShiftDetail>(WorkShiftDetailsCompanion::insert(1, QStringLiteral("Tarjeta"))),
       R"({"id":1,"workShiftId":1,"paymentMethod":"Tarjeta","expectedAmount":0.0,"countedAmount":0.0,"difference":0.0,
           "createdAt":"$now"})"},
      {"credit_payments", insertOnly<CreditPayment>(CreditPaymentsCompanion::insert(1, 1, 1, 1, 4.0)),
       R"({"id":1,"customerId":1,"invoiceId":1,"methodId":1,"fiscalCloseId":1,"workShiftId":null,"amount":4.0,
           "date":"$now","note":null})"},
      {"stock_movements",
       insertOnly<StockMovement>(StockMovementsCompanion::insert(1, QStringLiteral("sale"), 2, 5, 3)),
       R"({"id":1,"productId":1,"type":"sale","quantity":2,"previousStock":5,"newStock":3,"referenceInvoiceId":null,
           "userId":null,"note":null,"createdAt":"$now"})"},
      {"auto_backup_settings_table",
       insertOnly<AutoBackupSettingsTableData>(AutoBackupSettingsTableCompanion{.id = qint64(1)}),
       R"({"id":1,"enabled":0,"folderPath":null,"onClosure":0,"onExit":0,"groups":"","lastRunAt":null})"},
      // The general form leaves is_active to its default (the insert form always activates).
      {"production_calibrations",
       insertOnly<ProductionCalibrationRow>(ProductionCalibrationsCompanion{.version = QStringLiteral("1.0.1"),
                                                                            .calibrationJson = QStringLiteral("{}"),
                                                                            .source = QStringLiteral("imported")}),
       R"({"id":2,"version":"1.0.1","calibrationJson":"{}","isActive":false,"createdAt":"$today","source":"imported",
           "notes":null})"},
      {"production_orders",
       insertOnly<ProductionOrderRow>(
           ProductionOrdersCompanion::insert(QStringLiteral("salada"), QStringLiteral("1.0.0"), 2.3, 2.5)),
       R"({"id":1,"createdAt":"$today","massTypeId":"salada","calibrationVersion":"1.0.0","calculatedKg":2.3,
           "recommendedKg":2.5,"preparedKg":null,"result":null,"leftoverKg":null,"shortageKg":null,"notes":null,
           "createdBy":null})"},
      {"production_order_items",
       insertOnly<ProductionOrderItemRow>(
           ProductionOrderItemsCompanion::insert(1, 1, 4.0, QStringLiteral("lata"), 0.65)),
       R"({"id":1,"orderId":1,"productId":1,"quantity":4.0,"unit":"lata","coefficientUsedKg":0.65,
           "subProductBreakdownJson":null})"},
      {"recipes",
       insertOnly<RecipeRow>(RecipesCompanion::insert(QStringLiteral("Masa"), QStringLiteral("masa"),
                                                      QStringLiteral("[]"), QStringLiteral("[]"))),
       R"({"id":1,"name":"Masa","type":"masa","productId":null,"massTypeId":null,"ingredientsJson":"[]",
           "instructionsJson":"[]","scaleMode":"personalizada","temperature":null,"timeMinutes":null,
           "observations":null,"version":1,"createdAt":"$today","updatedAt":"$today"})"},
      {"accumulated_invoices", insertOnly<AccumulatedInvoice>(AccumulatedInvoicesCompanion::insert(7, 12.5)),
       R"({"id":1,"closureId":7,"amount":12.5,"description":null,"userId":null,"createdAt":"$now"})"},
  };
}

// Cuts a time in seconds down to midnight UTC and gives milliseconds. For 1714579200 the remainder
// is 57600, or 16 hours, which leaves 1714521600 and so 1714521600000. This holds for times from
// 1970 on; a negative remainder would round up instead of down.
qint64 utcDayStartMs(qint64 secs) { return (secs - secs % 86400) * 1000; }

// Runs the cases one after another on a single file and compares each JSON form with its expected
// text, key by key. A structural mismatch ends the test at once, as later cases need the rows of
// earlier ones.
TEST(TableDefaultsTest, EveryTableFillsItsDefaults) {
  SchemaDb s;
  s.open();
  const auto all = cases();
  // One case per table: a table added to the schema without a case stops the test here. The loop
  // also relies on it, as it indexes both lists with i.
  ASSERT_EQ(all.size(), allSchemaEntities().size());
  for (size_t i = 0; i < all.size(); ++i) {
    const DefaultsCase& c = all[i];
    // Adds the table name to failures inside this pass of the loop, where line numbers alone would
    // not tell the cases apart.
    SCOPED_TRACE(c.table);
    // The cases must stand in schema order, so a case in the wrong place is reported under its own
    // name.
    EXPECT_EQ(QString::fromLatin1(c.table), allSchemaEntities()[i]->actualTableName());
    // The two clock readings enclose the insert. Its exact time is unknown, but a default taken
    // from the clock has to lie between them.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const Outcome got = s.run(c.insertAndRead);
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    EXPECT_TRUE(got.jsonRoundTrips);
    // The expected texts are wrapped and indented for reading; parsing drops that white space. The
    // ordered JSON type keeps the keys as written, which the walk below depends on.
    const Json expected = Json::parse(c.expected);
    // With equal sizes both iterators reach the end together. Without this check a shorter result
    // would let the second one run past its end.
    ASSERT_EQ(got.json.size(), expected.size()) << got.json.dump();
    auto e = expected.begin();
    auto a = got.json.begin();
    for (; e != expected.end(); ++e, ++a) {
      // Compares the key order as well as the names. Stopping here avoids comparing values that
      // belong to different fields.
      ASSERT_EQ(a.key(), e.key());
      // The two markers are ordinary strings in the expected JSON and are replaced by a range
      // check, so no column may have one of them as its real default.
      if (*e == "$now") {
        ASSERT_TRUE(a->is_number_integer()) << e.key();
        // Both limits are inclusive. An insert at 10.9 s is stored as 10 s, and before, also cut
        // to whole seconds, is at most 10, so the lower limit holds.
        EXPECT_GE(a->get<qint64>(), before * 1000) << e.key();
        EXPECT_LE(a->get<qint64>(), after * 1000) << e.key();
        // The default has a resolution of one second, so the milliseconds must end in 000.
        EXPECT_EQ(a->get<qint64>() % 1000, 0) << e.key();
      } else if (*e == "$today") {
        ASSERT_TRUE(a->is_number_integer()) << e.key();
        const qint64 v = a->get<qint64>();
        // Midnight UTC may pass between the two readings, so the start of either day is accepted.
        // On other runs both calls give the same value.
        EXPECT_TRUE(v == utcDayStartMs(before) || v == utcDayStartMs(after)) << e.key() << " " << v;
      } else {
        // Numbers are compared by value, so 0 and 0.0 count as equal here, whereas false and 0 do
        // not. This is why flags stored as integers are written as 0 in the expected texts and
        // boolean columns as false.
        EXPECT_EQ(*a, *e) << e.key();
      }
    }
  }
}

}  // namespace
