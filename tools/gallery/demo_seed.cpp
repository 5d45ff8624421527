/*
 * Writes sample rows into a database folder and hands back provider overrides that open the same
 * folder again for the app. The seeding entry points open their own connection, run a coroutine to
 * its end on a local event loop, close the connection and only then return the override. Fixed
 * tables at the top supply ids that later steps refer to by number, so the tables, the sales and
 * the production orders have to change together. Rows are inserted parents first, because
 * invoices, payments and movements need the ids returned by earlier inserts.
 */
#include "demo_seed.h"

#include "testsupport/seeds/register_day_seed.h"

#include "domain/production/production_mass_calculator.h"
#include "store/engine/database_records.h"
#include "data/schema/app_database_migrations.h"
#include "store/access/users_table.h"
#include "store/register/cash_movements_table.h"
#include "store/register/fiscal_closures_table.h"
#include "store/catalog/categories_table.h"
#include "store/catalog/products_table.h"
#include "store/receivables/credit_payments_table.h"
#include "store/settings/general_settings_table.h"
#include "store/sale/customers_table.h"
#include "store/sale/invoice_items_table.h"
#include "store/sale/invoices_table.h"
#include "store/sale/payment_methods_table.h"
#include "store/sale/payments_table.h"
#include "data/production/production_calibration_repository.h"
#include "data/production/production_order_repository.h"
#include "state/shell/app_database_provider.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <exception>
#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace {

// Awaits the task and leaves either its value or its exception in the caller's variables. The flag
// is set last on both paths, so once it is true the outcome is already in place. The pointers
// refer to locals of runToEnd(), which stays in its loop until the flag is set.
template <class T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::optional<T>* value, std::exception_ptr* error, bool* done) {
  try {
    T r = co_await std::move(task);
    value->emplace(std::move(r));
  } catch (...) {
    *error = std::current_exception();
  }
  *done = true;
}

// Runs a database task to its end on a local event loop.
template <class T>
T runToEnd(QCoro::Task<T> task) {
  // An optional lets T be a type without a default constructor; it stays empty when the task
  // throws.
  std::optional<T> value;
  std::exception_ptr error;
  bool done = false;
  // The task object is held in a variable so that it lives through the loop below.
  auto running = drive(std::move(task), &value, &error, &done);
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  // The error has to be checked first: after a failure there is no value to dereference.
  if (error) std::rethrow_exception(error);
  return std::move(*value);
}

struct DemoProduct {
  // Must equal the row's position in kProducts plus one, because seed() finds prices with
  // kProducts[id - 1].
  qint64 id;
  const char* name;
  qint64 category;  // index into kCategories, 1-based
  // Null for goods without a barcode; seed() then passes an empty Value instead of a text.
  const char* barcode;
  double price;
  double cost;
  // seed() sets the low stock threshold to 5, so the products with 4, 3, 2 and 0 in stock fall
  // below it.
  qint64 stock;
  bool favorite;
};

// A category's row id is its position plus one, so reordering the names moves products to another
// category.
const char* const kCategories[] = {"Panadería", "Repostería", "Bebidas", "Abarrotes"};

// Keep the ids consecutive from 1 and in order. The sales, the credit invoice lines and the
// production calibration refer to these products by number, so a new product belongs at the end.
const DemoProduct kProducts[] = {
    {1, "Pan baguette", 1, "7441001000011", 900, 450, 38, true},
    {2, "Pan cuadrado integral", 1, "7441001000028", 1650, 900, 14, true},
    {3, "Bollito de queso", 1, nullptr, 450, 200, 60, true},
    {4, "Empanada de pollo", 1, nullptr, 1100, 550, 4, true},
    {5, "Queque de zanahoria", 2, nullptr, 1800, 850, 9, true},
    {6, "Tres leches (porción)", 2, nullptr, 1500, 700, 3, true},
    {7, "Cono de dulce de leche", 2, nullptr, 700, 300, 22, false},
    {8, "Café negro", 3, nullptr, 800, 250, 200, true},
    {9, "Fresco natural", 3, nullptr, 1000, 400, 2, false},
    {10, "Leche semidescremada 1 L", 4, "7441002000017", 1150, 900, 18, false},
    {11, "Azúcar 1 kg", 4, "7441002000024", 1050, 820, 0, false},
    {12, "Café molido 250 g", 4, "7441002000031", 2900, 2100, 11, false},
};

// Ids start at 2. The sales also use customer 1, a row that seed() does not insert itself.
struct DemoCustomer {
  qint64 id;
  const char* name;
  const char* type;
  const char* identification;
  const char* phone;
};

const DemoCustomer kCustomers[] = {
    {2, "María Fernanda Rojas", "Cédula Fisica", "1-1234-0567", "8888-1234"},
    {3, "Soda El Rincón", "Cédula Juridica", "3-101-456789", "2222-4455"},
    {4, "José Pablo Araya", "Cédula Fisica", "2-0456-0789", "8765-4321"},
};

// Sales: customer, minutes after opening, lines of (product id, quantity), method index.
struct DemoSale {
  qint64 customer;
  // Added to the 07:00 opening: 95 gives a sale at 08:35.
  int minutes;
  std::vector<std::pair<qint64, qint64>> lines;
  // Position in the methods array of seed(): 0 is cash, 1 card, 2 SINPE. Only 0 gets change worked
  // out.
  int method;
};

// An empty kg keeps the product in the mass type without a coefficient, as product 5 has in
// "danesa".
ProductionCoefficient demoCoefficient(qint64 productId, std::optional<double> kg, const char* unit,
                                      bool fractions = false, QStringList subProducts = {}) {
  ProductionCoefficient c;
  c.productId = productId;
  c.coefficientKg = kg;
  c.unit = QString::fromLatin1(unit);
  c.allowFraction = fractions;
  c.subProducts = std::move(subProducts);
  return c;
}

// The product numbers are ids from kProducts, and the mass type ids are the ones that the orders
// in seedProduction() name. Renaming an id here means renaming it there too.
ProductionCalibration demoCalibration(const QDateTime& now) {
  ProductionMassTypeCalibration danesa{QStringLiteral("danesa"), QStringLiteral("Pasta danesa"), 0.5, {}};
  danesa.products = {demoCoefficient(3, 0.08, "unidad"),
                     demoCoefficient(4, 0.12, "unidad", false, {QStringLiteral("pollo"), QStringLiteral("carne")}),
                     demoCoefficient(7, 0.05, "unidad"), demoCoefficient(5, std::nullopt, "unidad")};
  ProductionMassTypeCalibration salada{QStringLiteral("salada"), QStringLiteral("Masa salada"), 0.5, {}};
  salada.products = {demoCoefficient(1, 0.35, "lata", true), demoCoefficient(2, 0.6, "lata")};
  ProductionMassTypeCalibration dulce{QStringLiteral("dulce"), QStringLiteral("Masa dulce"), 0.5, {}};
  dulce.products = {demoCoefficient(6, 0.2, "unidad")};
  ProductionCalibration c;
  c.calibrationVersion = QStringLiteral("1.0.3");
  c.createdAt = now;
  c.massTypes = {danesa, salada, dulce};
  return c;
}

// A calibration over the demo products and five orders of the last days, two reviewed.
void seedProduction(AppDatabase& d, const QDateTime& now) {
  // Dated 30 days back so that the calibration is older than the earliest order, which is 9 days
  // old.
  const ProductionCalibration calibration = demoCalibration(now.addDays(-30));
  ProductionCalibrationRepository(d).applyNewVersion(calibration, std::nullopt, QStringLiteral("manual_edit"),
                                                     now.addDays(-30));
  ProductionOrderRepository orders(d);
  // A null result leaves the order open. The two rows with a result are closed right after they
  // are created, and only the "sobro" one has a leftover and notes.
  const struct {
    const char* massType;
    QList<ProductionLineItem> lines;
    int daysAgo;
    const char* result;
    std::optional<double> leftover;
    const char* notes;
  } placed[] = {
      {"salada", {{1, 12}, {2, 6}}, 9, "justa", std::nullopt, nullptr},
      {"danesa", {{3, 40}, {7, 30}, {4, 12}}, 5, "sobro", 0.8, "Sobró para 6 bollitos"},
      {"dulce", {{6, 24}}, 2, nullptr, std::nullopt, nullptr},
      {"salada", {{1, 8.5}}, 1, nullptr, std::nullopt, nullptr},
      {"danesa", {{3, 60}, {4, 10}, {7, 20}}, 0, nullptr, std::nullopt, nullptr},
  };
  for (const auto& p : placed) {
    const QString massTypeId = QString::fromLatin1(p.massType);
    // The pointer is dereferenced when the order is created, so massType in the table above has to
    // be an id that demoCalibration() defines.
    const ProductionMassTypeCalibration* massType = calibration.massType(massTypeId);
    const ProductionCalculationResult result = ProductionMassCalculator().calculate(calibration, p.lines, massTypeId);
    std::optional<ProductionSubProductBreakdowns> breakdowns;
    // Product 4 is the one with sub-products, so its line is split: 4 of "carne" and the rest
    // "pollo". A line of 12 becomes 8 and 4, a line of 10 becomes 6 and 4. A quantity under 4
    // would make the first part negative.
    for (const ProductionLineItem& line : p.lines)
      if (line.productId == 4)
        breakdowns =
            ProductionSubProductBreakdowns{{4, nlohmann::ordered_json{{"pollo", line.quantity - 4}, {"carne", 4.0}}}};
    // One hour is taken off so that the order with daysAgo 0 also lies in the past.
    const qint64 id = orders.createOrder(calibration.calibrationVersion, QStringLiteral("admin"), *massType, result,
                                         breakdowns, now.addDays(-p.daysAgo).addSecs(-3600));
    // The last argument is the recommended mass plus the leftover: the order with 0.8 left over
    // passes 0.8 kg more than recommended, the "justa" one exactly the recommended amount.
    if (p.result)
      orders.closeOrder(p.leftover, p.notes ? std::optional<QString>(QString::fromUtf8(p.notes)) : std::nullopt, id,
                        QString::fromLatin1(p.result), std::nullopt, result.recommendedKg + p.leftover.value_or(0));
  }
}

// Fills the whole demo in one pass and is meant for a newly created database, since it inserts
// fixed ids. It throws when the administrator is missing, which reaches the caller of
// demoSeedOverrides() through runToEnd().
void seed(AppDatabase& d) {
  const QDateTime now = QDateTime::currentDateTime();
  // Times are counted from 07:00 today, not from the current time, so in a run early in the
  // morning some sales lie later than now.
  const QDateTime opening(now.date(), QTime(7, 0));

  GeneralSettingsTableCompanion settings;
  settings.isFirstSetupCompleted = qint64(1);
  settings.onboardingTourStatus = qint64(1);
  settings.businessName = QStringLiteral("Panadería La Espiga");
  settings.enableInventory = qint64(1);
  settings.lowStockAlertThreshold = qint64(5);
  // Settings row 1 is updated, not inserted, so it has to exist from the creation of the database.
  d.update(settings, Where::eq(GeneralSettingsTable::id(), qint64(1)));

  for (qint64 i = 0; i < qint64(std::size(kCategories)); ++i)
    d.insert(CategoriesCompanion::insert(QString::fromUtf8(kCategories[i]), i + 1));
  for (const DemoProduct& p : kProducts) {
    d.insert(ProductsCompanion::insert(QString::fromUtf8(p.name), p.price, p.id, {}, p.category,
                                       p.barcode ? Value<QString>(QString::fromLatin1(p.barcode)) : Value<QString>(),
                                       p.cost, p.stock, {}, 13.0, true, p.favorite));
  }
  for (const DemoCustomer& c : kCustomers) {
    // The customers are dated 30 days before the opening, ahead of the oldest credit sale at 20
    // days.
    d.insert(CustomersCompanion::insert(QString::fromUtf8(c.name), QString::fromUtf8(c.type), opening.addDays(-30),
                                        c.id, QString::fromLatin1(c.identification), QString::fromLatin1(c.phone)));
  }
  const qint64 cash = d.insert(PaymentMethodsCompanion::insert(QStringLiteral("Efectivo"), {}, true, true));
  const qint64 card = d.insert(PaymentMethodsCompanion::insert(QStringLiteral("Tarjeta"), {}, true, false));
  const qint64 sinpe = d.insert(PaymentMethodsCompanion::insert(QStringLiteral("SINPE Móvil"), {}, true, false));
  // The order here gives DemoSale::method its meaning.
  const qint64 methods[] = {cash, card, sinpe};

  // The id is looked up by username instead of being assumed, because the invoices and cash
  // movements below carry it.
  const auto admin = d.selectFrom<UserData>().where(Where::eq(UsersTable::username(), QStringLiteral("admin"))).get();
  if (admin.empty()) throw std::runtime_error("the seeded administrator is missing");
  const qint64 userId = admin.front().id;

  // The one open closure. Its id goes into the invoices, credit payments and cash movements below,
  // so it has to be inserted before them.
  FiscalClosuresCompanion closure;
  closure.startDateTime = opening;
  closure.openingAmount = 50000.0;
  closure.status = QStringLiteral("open");
  const qint64 closureId = d.insert(closure);

  const DemoSale sales[] = {
      {1, 15, {{1, 2}, {8, 1}}, 0}, {1, 42, {{3, 4}, {8, 2}}, 0},  {2, 70, {{5, 1}, {12, 1}}, 1},
      {3, 95, {{4, 6}, {9, 3}}, 2}, {1, 130, {{6, 2}, {7, 1}}, 0}, {4, 160, {{2, 1}, {10, 2}}, 1},
  };
  for (const DemoSale& s : sales) {
    double total = 0;
    // The first sale comes to 2 × 900 + 1 × 800 = 2600.
    for (const auto& [productId, quantity] : s.lines) total += kProducts[productId - 1].price * double(quantity);
    const QDateTime at = opening.addSecs(qint64(s.minutes) * 60);
    const qint64 invoiceId =
        d.insert(InvoicesCompanion::insert(s.customer, closureId, userId, at, total, total, {}, 0.0, false));
    for (const auto& [productId, quantity] : s.lines) {
      const double price = kProducts[productId - 1].price;
      d.insert(InvoiceItemsCompanion::insert(invoiceId, productId, quantity, price, price * double(quantity)));
    }
    const bool isCash = s.method == 0;
    // Cash is handed over as 5000, or 10000 from a total of 5000 up, and the rest is change: 2600
    // gives 2400 back. A cash sale above 10000 would give negative change, so keep the cash sales
    // below that. Other methods receive the exact total.
    const double received = isCash ? (total < 5000 ? 5000.0 : 10000.0) : total;
    d.insert(PaymentsCompanion::insert(invoiceId, methods[s.method], total, {}, received,
                                       isCash ? received - total : 0.0, at));
  }

  // Credit sales: María owes on two, the soda paid its one off.
  const struct {
    qint64 customer;
    int daysAgo;
    double total;
    double paid;
  } credits[] = {{2, 12, 12500, 4000}, {2, 3, 6800, 0}, {3, 20, 9500, 9500}};
  for (const auto& c : credits) {
    const QDateTime at = opening.addDays(-c.daysAgo);
    // The last argument is what is still owed: 8500, 6800 and 0 for the three rows.
    const qint64 invoiceId = d.insert(InvoicesCompanion::insert(c.customer, closureId, userId, at, c.total, c.total, {},
                                                                0.0, false, {}, true, c.total - c.paid));
    // The quantity is the total over 1800, cut to a whole number, plus one: 12500 gives 7. The
    // line carries the invoice's total, not quantity times price.
    d.insert(InvoiceItemsCompanion::insert(invoiceId, 5, qint64(c.total / 1800) + 1, 1800, c.total));
    // An unpaid invoice gets no payment row. A payment is dated two days after its sale, so a paid
    // row needs a daysAgo of at least 2 to stay out of the future.
    if (c.paid > 0)
      d.insert(CreditPaymentsCompanion::insert(c.customer, invoiceId, cash, closureId, c.paid, {}, {}, at.addDays(2),
                                               QStringLiteral("Abono de deuda")));
  }

  // The sign of the amount goes with its type: additions are positive, withdrawals negative. These
  // two add 6500 to the drawer.
  d.insert(CashMovementsCompanion::insert(closureId, 10000.0, QStringLiteral("add"), {}, cash, userId,
                                          QStringLiteral("Cambio adicional"), opening.addSecs(30 * 60)));
  d.insert(CashMovementsCompanion::insert(closureId, -3500.0, QStringLiteral("withdraw"), {}, cash, userId,
                                          QStringLiteral("Compra de hielo"), opening.addSecs(120 * 60)));
  seedProduction(d, now);
}

// Returns an int because runToEnd() stores the result in an optional, which cannot hold void.
QCoro::Task<int> seedTask(AppDatabase* db) {
  co_await db->transaction([](AppDatabase& d) { seed(d); });
  co_return 0;
}

// Closings #4 to #6 of the days before, closed: one short in cash, one over,
// one balanced, with their counted lines, a shift each and a movement.
void seedPastClosings(AppDatabase& d, QDate today, const RegisterDayIds& ids) {
  struct Past {
    qint64 id;
    int daysAgo;
    // Stored as balance_status; the status column itself is the literal 'closed'.
    const char* status;
    // Measured against the 42000 expected in cash, so the three closings differ by 0, -500 and
    // +250.
    double cashCounted;
    const char* note;
  };
  const Past past[] = {{4, 3, "ok", 42000.0, nullptr},
                       {5, 2, "faltante", 41500.0, "Faltaron 500 en efectivo al contar."},
                       {6, 1, "sobrante", 42250.0, nullptr}};
  for (const Past& p : past) {
    const QDate day = today.addDays(-p.daysAgo);
    const QDateTime start(day, QTime(7, 0)), end(day, QTime(19, 30));
    // The id is written explicitly, so numbers 4 to 6 must still be free in the table.
    d.customUpdate(QStringLiteral(
                       "INSERT INTO fiscal_closures (id, start_date_time, end_date_time, opening_amount, status,"
                       " balance_status) VALUES (?, ?, ?, 30000.0, 'closed', ?)"),
                   {p.id, SqlValue(start), SqlValue(end), QString::fromUtf8(p.status)},
                   {QStringLiteral("fiscal_closures")}, WriteKind::Insert);
    // The same note goes on the three detail rows and on the shift, not just on the cash line.
    const SqlValue note = p.note ? SqlValue(QString::fromUtf8(p.note)) : SqlValue();
    const struct {
      const char* method;
      double expected, counted;
    } lines[] = {{"Efectivo", 42000.0, p.cashCounted}, {"Tarjeta", 15000.0, 15000.0}, {"Transferencia", 0.0, 0.0}};
    for (const auto& l : lines)
      d.customUpdate(QStringLiteral("INSERT INTO fiscal_closure_details (closure_id, payment_method, expected_amount,"
                                    " counted_amount, difference, note, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {p.id, QString::fromUtf8(l.method), l.expected, l.counted, l.counted - l.expected, note,
                      SqlValue(end)},
                     {QStringLiteral("fiscal_closure_details")}, WriteKind::Insert);
    // The 42000.0 in the shift's difference repeats the expected cash from the lines above; change
    // both together.
    d.customUpdate(QStringLiteral(
                       "INSERT INTO work_shifts (fiscal_closure_id, user_id, start_time, end_time, opening_amount,"
                       " difference, status, observations) VALUES (?, ?, ?, ?, 30000.0, ?, 'closed', ?)"),
                   {p.id, ids.user, SqlValue(start), SqlValue(end), p.cashCounted - 42000.0, note},
                   {QStringLiteral("work_shifts")}, WriteKind::Insert);
    // Finds the shift just inserted, which relies on new shifts getting the highest id.
    const qint64 shift = d.customSelect(QStringLiteral("SELECT MAX(id) FROM work_shifts")).front().at(0).toInteger();
    // Methods with nothing expected are left out of the shift, so "Transferencia" has a closure
    // detail but no shift detail.
    for (const auto& l : lines)
      if (l.expected != 0.0)
        d.customUpdate(QStringLiteral("INSERT INTO work_shift_details (work_shift_id, payment_method, expected_amount,"
                                      " counted_amount, difference) VALUES (?, ?, ?, ?, ?)"),
                       {shift, QString::fromUtf8(l.method), l.expected, l.counted, l.counted - l.expected},
                       {QStringLiteral("work_shift_details")}, WriteKind::Insert);
    d.customUpdate(QStringLiteral(
                       "INSERT INTO cash_movements (closure_id, method_id, user_id, amount, type, description,"
                       " created_at, work_shift_id) VALUES (?, ?, ?, -2500.0, 'withdraw', 'Compra de hielo', ?, ?)"),
                   {p.id, ids.cash, ids.user, SqlValue(QDateTime(day, QTime(13, 0))), shift},
                   {QStringLiteral("cash_movements")}, WriteKind::Insert);
  }
}

// Seeds today's register first, because the past closings take their user and cash method ids from
// the result.
QCoro::Task<int> registerDayTask(AppDatabase* db) {
  co_await db->transaction([](AppDatabase& d) {
    GeneralSettingsTableCompanion settings;
    settings.isFirstSetupCompleted = qint64(1);
    settings.onboardingTourStatus = qint64(1);
    settings.businessName = QStringLiteral("Panadería La Espiga");
    d.update(settings, Where::eq(GeneralSettingsTable::id(), qint64(1)));
    const RegisterDayIds ids = seedRegisterDay(d, QDate::currentDate());
    seedPastClosings(d, QDate::currentDate(), ids);
    return ids.closing;
  });
  co_return 0;
}

QCoro::Task<DemoSeedCounts> countTask(AppDatabase* db) {
  const DemoSeedCounts counts = co_await db->run([](AppDatabase& d) {
    // A COUNT query returns one row even for an empty table, so front() has a row to read.
    auto scalar = [&d](const char* sql) {
      return int(d.customSelect(QString::fromLatin1(sql)).front().at(0).toInteger());
    };
    DemoSeedCounts c;
    c.categories = scalar("SELECT COUNT(*) FROM categories");
    c.products = scalar("SELECT COUNT(*) FROM products");
    c.customers = scalar("SELECT COUNT(*) FROM customers");
    c.invoices = scalar("SELECT COUNT(*) FROM invoices");
    c.openClosures = scalar("SELECT COUNT(*) FROM fiscal_closures WHERE status = 'open'");
    return c;
  });
  co_return counts;
}

// A temp database's first administrator gets a random password nobody needs.
QString throwawayPassword() { return QString::number(100000 + QRandomGenerator::global()->bounded(900000)); }

// Draws a new number from 100000 to 999999 at each opening, so a reopened folder is given a
// different password from the one it was created with.
std::unique_ptr<AppDatabase> openDemoDatabase(const QString& dir) {
  return std::make_unique<AppDatabase>(dir, AppDatabaseMigrations::migrationStrategy(throwawayPassword()));
}

}  // namespace

std::vector<ProviderOverride> demoSeedOverrides(const QString& dir) {
  {
    // The inner block closes this connection before the app opens its own on the same folder.
    auto db = openDemoDatabase(dir);
    runToEnd(seedTask(db.get()));
  }
  // The folder name is captured by value because the provider opens the database later, after this
  // call has returned. The folder must still exist then.
  return {appDatabaseProvider.overrideWith([dir](Ref&) { return openDemoDatabase(dir); })};
}

std::vector<ProviderOverride> registerDaySeedOverrides(const QString& dir) {
  {
    auto db = openDemoDatabase(dir);
    runToEnd(registerDayTask(db.get()));
  }
  return {appDatabaseProvider.overrideWith([dir](Ref&) { return openDemoDatabase(dir); })};
}

// Opens nothing itself; the database is created when the app first reads the provider.
std::vector<ProviderOverride> emptyDatabaseOverrides(const QString& dir) {
  return {appDatabaseProvider.overrideWith([dir](Ref&) { return openDemoDatabase(dir); })};
}

// Opens a separate connection for the count and closes it on return, so call it after seeding and
// before the app has the folder open.
DemoSeedCounts countDemoRows(const QString& dir) {
  auto db = openDemoDatabase(dir);
  return runToEnd(countTask(db.get()));
}
