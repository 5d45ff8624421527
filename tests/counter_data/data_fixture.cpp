/*
 * Gives each test its own database in a temporary folder, plus short helpers that put rows in
 * place. The helpers wrap their work in a unit, pass it to run() and hand back its result, usually
 * the new row's id. Those ids chain: openShift needs the id from openClosure and a user id. sale()
 * differs in that it stores nothing and just builds the model for a later insert.
 */
#include "data_fixture.h"

#include "data/register/fiscal_closure_dao.h"
#include "data/sale/payment_method_repository.h"
#include "data/register/work_shifts_dao.h"
#include "data/schema/creation_sequence.h"
#include "store/access/users_table.h"
#include "store/catalog/products_table.h"

DataTest::DataTest() {
  db_ = std::make_unique<AppDatabase>(dir_.path(), schemaMigrationStrategy(QStringLiteral("482913")));
  run([](AppDatabase&) { return 0; });
}

// Members go in reverse order of declaration, so db_ is destroyed before dir_ removes the folder
// that holds its file.
DataTest::~DataTest() = default;

// `where` is pasted in as raw SQL, and an empty one counts the whole table.
qint64 DataTest::count(const QString& table, const QString& where) {
  const QString sql = QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table) +
                      (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
  return run([sql](AppDatabase& d) { return d.customSelect(sql).front().at(0).toInteger(); });
}

void DataTest::withoutForeignKeys(const QString& sql) {
  run([sql](AppDatabase& d) {
    d.customStatement(QStringLiteral("PRAGMA foreign_keys = OFF"));
    d.customUpdate(sql, {}, {QStringLiteral("invoices")});
    d.customStatement(QStringLiteral("PRAGMA foreign_keys = ON"));
  });
}

qint64 DataTest::addMethod(const QString& name, bool active, bool acceptsChange) {
  return run([=](AppDatabase& d) {
    return d.member<PaymentMethodRepository>().addPaymentMethod(PaymentMethodModel{0, name, active, acceptsChange});
  });
}

qint64 DataTest::addProduct(qint64 id, const QString& name, qint64 stock, std::optional<qint64> categoryId) {
  return run([=](AppDatabase& d) {
    return d.insert(
        ProductsCompanion::insert(name, 10.0, id, {}, Value<qint64>::fromOptional(categoryId), {}, {}, stock));
  });
}

qint64 DataTest::openClosure(double openingAmount) {
  return run([=](AppDatabase& d) { return d.member<FiscalClosureDao>().openClosure(openingAmount); });
}

qint64 DataTest::addUser(const QString& username) {
  return run([=](AppDatabase& d) { return d.insert(UsersCompanion::insert(username, QStringLiteral("x"))); });
}

qint64 DataTest::openShift(qint64 closureId, qint64 userId, double openingAmount) {
  return run([=](AppDatabase& d) {
    return d.member<WorkShiftsDao>().createShift(closureId, std::nullopt, QDateTime::currentDateTime(), userId,
                                                 openingAmount);
  });
}

InvoiceModel DataTest::sale(qint64 userId, double total) {
  InvoiceModel m;
  m.customerId = 1;
  m.userId = userId;
  // Read from the system clock, so a virtual time source does not move it.
  m.date = QDateTime::currentDateTime();
  m.subtotal = total;
  m.total = total;
  return m;
}
