// Length limits, references with their delete actions, and what the database
// itself refuses.

#include "data/access/user_permission_dao.h"
#include "schema_fixture.h"
#include "schema_tables.h"
#include "store/engine/database_records.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QSet>

#include <array>

namespace {

// Checks the schema's rules at the level where each one is enforced. Length limits are tested
// first on companions in memory and then through an insert, which must fail before anything is
// stored. Foreign keys and their delete actions are tested by deleting the parents of rows made by
// makeSale or by the test itself, and the remaining constraints by raw SQL that goes past the
// companions' validation. The last tests cover the text and JSON forms of records. Each test works
// on its own SchemaDb, whose fresh schema already holds the roles, permissions, user and customer
// they rely on.
QString chars(int n) { return QString(n, QLatin1Char('x')); }

struct LengthCase {
  const char* what;
  // Computed while the case table is being built; the loop only compares results.
  ValidationReport report;
  const char* failingField;  // nullptr: valid
  // Read only when failingField is set.
  const char* message;
};

template <class C>
ValidationReport validate(const C& c) {
  // The companion type leads to its table's descriptor, so one helper serves every table. With
  // false, columns that were left out are not reported: most companions here set a single field
  // and still have to come out valid.
  return C::TableType::descriptor().validateIntegrity(c.toColumns(), false);
}

TEST(LengthLimitsTest, TextLengthsAreTestedBeforeWriting) {
  const char* tooLong10 = "Must at most be 10 characters long.";
  // Most limits come as a pair, the last length that fits and the first that does not, such as 10
  // and 11 for status. Empty text has length 0 and fails where a minimum exists, as for status,
  // but passes for note, which has only a maximum and also accepts null. The words the application
  // really stores are tried as well: "sobrante" has 8 characters of the 10 allowed and
  // "adjustment_out" 14 of 20.
  const std::vector<LengthCase> cases{
      {"status 10", validate(FiscalClosuresCompanion{.status = chars(10)}), nullptr, nullptr},
      {"status 11", validate(FiscalClosuresCompanion{.status = chars(11)}), "status", tooLong10},
      {"status empty", validate(FiscalClosuresCompanion{.status = QString()}), "status",
       "Must at least be 1 characters long."},
      {"balance ok", validate(FiscalClosuresCompanion{.balanceStatus = QStringLiteral("ok")}), nullptr, nullptr},
      {"balance sobrante", validate(FiscalClosuresCompanion{.balanceStatus = QStringLiteral("sobrante")}), nullptr,
       nullptr},
      {"balance faltante", validate(FiscalClosuresCompanion{.balanceStatus = QStringLiteral("faltante")}), nullptr,
       nullptr},
      {"balance 1", validate(FiscalClosuresCompanion{.balanceStatus = QStringLiteral("x")}), "balanceStatus",
       "Must at least be 2 characters long."},
      {"balance 11", validate(FiscalClosuresCompanion{.balanceStatus = chars(11)}), "balanceStatus", tooLong10},
      {"closing method 50", validate(FiscalClosureDetailsCompanion{.paymentMethod = chars(50)}), nullptr, nullptr},
      {"closing method 51", validate(FiscalClosureDetailsCompanion{.paymentMethod = chars(51)}), "paymentMethod",
       "Must at most be 50 characters long."},
      {"shift method 50", validate(WorkShiftDetailsCompanion{.paymentMethod = chars(50)}), nullptr, nullptr},
      {"shift method 51", validate(WorkShiftDetailsCompanion{.paymentMethod = chars(51)}), "paymentMethod",
       "Must at most be 50 characters long."},
      {"note 150", validate(FiscalClosureDetailsCompanion{.note = chars(150)}), nullptr, nullptr},
      {"note 151", validate(FiscalClosureDetailsCompanion{.note = chars(151)}), "note",
       "Must at most be 150 characters long."},
      {"note empty", validate(FiscalClosureDetailsCompanion{.note = QString()}), nullptr, nullptr},
      {"note null", validate(FiscalClosureDetailsCompanion{.note = Value<QString>::null()}), nullptr, nullptr},
      {"type 20", validate(StockMovementsCompanion{.type = chars(20)}), nullptr, nullptr},
      {"type 21", validate(StockMovementsCompanion{.type = chars(21)}), "type", "Must at most be 20 characters long."},
      {"type empty", validate(StockMovementsCompanion{.type = QString()}), "type",
       "Must at least be 1 characters long."},
      {"type adjustment_out", validate(StockMovementsCompanion{.type = QStringLiteral("adjustment_out")}), nullptr,
       nullptr},
      {"role 3", validate(RolesCompanion::insert(chars(3))), nullptr, nullptr},
      {"role 50", validate(RolesCompanion::insert(chars(50))), nullptr, nullptr},
      {"role 2", validate(RolesCompanion::insert(chars(2))), "name", "Must at least be 3 characters long."},
      {"user 3", validate(UsersCompanion{.username = chars(3)}), nullptr, nullptr},
      {"user 51", validate(UsersCompanion{.username = chars(51)}), "username", "Must at most be 50 characters long."},
      {"employee 1", validate(EmployeesCompanion{.name = chars(1)}), nullptr, nullptr},
      {"employee 100", validate(EmployeesCompanion{.name = chars(100)}), nullptr, nullptr},
      {"employee 101", validate(EmployeesCompanion{.name = chars(101)}), "name",
       "Must at most be 100 characters long."},
      {"employee empty", validate(EmployeesCompanion{.name = QString()}), "name",
       "Must at least be 1 characters long."},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.failingField) {
      EXPECT_TRUE(c.report.isValid());
      // A valid report has no failure entry to compare.
      continue;
    }
    // Exactly one failure: the entry is read by index below, and a second one would mean that
    // another column was reported too. ASSERT ends the whole test here, so the later cases do not
    // run after a mismatch.
    ASSERT_EQ(c.report.failures().size(), 1u);
    // Reports use the field's name in the code, such as balanceStatus, not the column's name in
    // the database.
    EXPECT_EQ(c.report.failures()[0].field, QString::fromLatin1(c.failingField));
    EXPECT_EQ(c.report.failures()[0].message, QString::fromLatin1(c.message));
  }
}

TEST(LengthLimitsTest, ARefusedWriteStoresNothing) {
  SchemaDb s;
  s.open();
  // The start time is filled in so that the 11-character status is the only thing wrong.
  // InvalidDataError marks a refusal by validation; the database's own refusals arrive as DbError.
  EXPECT_THROW(s.run([](AppDatabase& d) {
    return d.insert(FiscalClosuresCompanion{.startDateTime = QDateTime::currentDateTime(), .status = chars(11)});
  }),
               InvalidDataError);
  EXPECT_EQ(s.count(QStringLiteral("fiscal_closures")), 0);
}

// A small sale: closure, invoice with one item and one payment.
struct Sale {
  // The ids of the rows the tests delete; the closure's id is not needed afterwards.
  qint64 productId = 0, methodId = 0, invoiceId = 0;
};

// Parents are inserted before the rows that point at them, because the foreign keys are enforced:
// product, method and closure, then the invoice, then its item and payment. The invoice uses
// customer 1 and user 1, which the fresh schema must already contain. The amounts agree: 2 units
// at 1.0 make the total of 2.0, paid in full.
Sale makeSale(AppDatabase& d) {
  Sale s;
  s.productId = d.insert(ProductsCompanion::insert(QStringLiteral("Pan"), 1.0));
  s.methodId = d.insert(PaymentMethodsCompanion::insert(QStringLiteral("Efectivo")));
  const qint64 closure = d.insert(
      FiscalClosuresCompanion{.startDateTime = QDateTime::currentDateTime(), .status = QStringLiteral("open")});
  s.invoiceId = d.insert(InvoicesCompanion::insert(1, closure, 1, QDateTime::currentDateTime(), 2.0, 2.0));
  d.insert(InvoiceItemsCompanion::insert(s.invoiceId, s.productId, 2, 1.0, 2.0));
  d.insert(PaymentsCompanion::insert(s.invoiceId, s.methodId, 2.0));
  return s;
}

TEST(ReferencesTest, DeletingAnInvoiceTakesItsItemsAndPayments) {
  SchemaDb s;
  const Sale sale = s.run([](AppDatabase& d) { return makeSale(d); });
  // Only the invoice is deleted by the test; the item and the payment have to go through the
  // delete action of their references.
  s.run(
      [sale](AppDatabase& d) { return d.deleteWhere<InvoicesTable>(Where::eq(InvoicesTable::id(), sale.invoiceId)); });
  EXPECT_EQ(s.count(QStringLiteral("invoice_items")), 0);
  EXPECT_EQ(s.count(QStringLiteral("payments")), 0);
}

TEST(ReferencesTest, AReferencedProductCannotBeDeleted) {
  SchemaDb s;
  const Sale sale = s.run([](AppDatabase& d) { return makeSale(d); });
  // Caught by hand instead of with EXPECT_THROW, because the kind of constraint matters as much as
  // the refusal.
  try {
    s.run([sale](AppDatabase& d) {
      return d.deleteWhere<ProductsTable>(Where::eq(ProductsTable::id(), sale.productId));
    });
    FAIL() << "the delete went through";
  } catch (const DbError& e) {
    EXPECT_TRUE(e.isForeignKey()) << e.extendedCode();
  }
  // The refused delete leaves both sides in place, the product and the item that uses it.
  EXPECT_EQ(s.count(QStringLiteral("products")), 1);
  EXPECT_EQ(s.count(QStringLiteral("invoice_items")), 1);
}

TEST(ReferencesTest, APaymentMethodThatPaymentsUseCannotBeDeleted) {
  SchemaDb s;
  const Sale sale = s.run([](AppDatabase& d) { return makeSale(d); });
  try {
    s.run([sale](AppDatabase& d) {
      return d.deleteWhere<PaymentMethodsTable>(Where::eq(PaymentMethodsTable::id(), sale.methodId));
    });
    FAIL() << "the delete went through";
  } catch (const DbError& e) {
    // ON DELETE SET NULL on a NOT NULL column: the set-null fails, not the reference.
    EXPECT_TRUE(e.isNotNull()) << e.extendedCode();
    EXPECT_FALSE(e.isForeignKey());
  }
  // The failed statement is undone as a whole: the method is still there and the payment was not
  // changed.
  EXPECT_EQ(s.count(QStringLiteral("payment_methods")), 1);
  EXPECT_EQ(s.count(QStringLiteral("payments")), 1);
}

TEST(ReferencesTest, LinkRowsGoWithTheirUserRoleOrPermission) {
  // The link rows of the new role, user and permission left after deleting one of them.
  struct Case {
    // Both the table to delete from and the name of the case. A link row goes when either of its
    // ends goes: deleting the role removes its role_permissions and user_roles rows and leaves the
    // user's own permission, hence 0, 0, 1.
    const char* parent;
    qint64 rolePermissions, userRoles, userPermissions;
  } cases[] = {{"roles", 0, 0, 1}, {"users", 1, 0, 0}, {"permissions", 0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parent);
    // A new database for each case, so the same role, user and permission names can be inserted
    // again without a clash.
    SchemaDb s;
    const QString parent = QString::fromLatin1(c.parent);
    const auto left = s.transaction([parent](AppDatabase& d) {
      const qint64 role = d.insert(RolesCompanion::insert(QStringLiteral("Temporal")));
      const qint64 user = d.insert(UsersCompanion::insert(QStringLiteral("temporal"), QStringLiteral("-")));
      const qint64 perm =
          d.insert(PermissionsCompanion::insert(QStringLiteral("tmp.key"), QStringLiteral("T"), QStringLiteral("T")));
      d.insert(RolePermissionsCompanion::insert(role, perm));
      d.insert(UserRolesCompanion::insert(user, role));
      d.insert(UserPermissionsCompanion::insert(user, perm, true));
      // Picks the id that belongs to the table named in the case; anything other than roles or
      // users means the permission.
      const qint64 victim = parent == QLatin1String("roles") ? role : parent == QLatin1String("users") ? user : perm;
      // A table name cannot be bound as a parameter, so it is put into the text, while the id is
      // bound as usual.
      d.customUpdate(QStringLiteral("DELETE FROM \"%1\" WHERE id = ?").arg(parent), {victim}, {parent},
                     WriteKind::Delete);
      // Counting by the new ids keeps the links that came with the schema out of the result.
      auto count = [&d](const char* sql, qint64 id) {
        return d.customSelect(QString::fromLatin1(sql), {id}).front().at(0).toInteger();
      };
      return std::array<qint64, 3>{count("SELECT COUNT(*) FROM role_permissions WHERE role_id = ?", role),
                                   count("SELECT COUNT(*) FROM user_roles WHERE user_id = ?", user),
                                   count("SELECT COUNT(*) FROM user_permissions WHERE user_id = ?", user)};
    });
    EXPECT_EQ(left[0], c.rolePermissions);
    EXPECT_EQ(left[1], c.userRoles);
    EXPECT_EQ(left[2], c.userPermissions);
  }
}

TEST(ReferencesTest, AUserRowDecidesOverTheRoles) {
  SchemaDb s;
  const auto keys = s.transaction([](AppDatabase& d) {
    const qint64 user = d.insert(UsersCompanion::insert(QStringLiteral("cajera"), QStringLiteral("-")));
    // Vendedor is one of the roles created with the schema; front() relies on it being there.
    const qint64 seller =
        d.customSelect(QStringLiteral("SELECT id FROM roles WHERE name = 'Vendedor'")).front().at(0).toInteger();
    d.insert(UserRolesCompanion::insert(user, seller));
    auto permission = [&d](const char* key) {
      return d.customSelect(QStringLiteral("SELECT id FROM permissions WHERE \"key\" = ?"), {QString::fromLatin1(key)})
          .front()
          .at(0)
          .toInteger();
    };
    UserPermissionDao dao(d);
    // Taken before any row of the user's own exists, so it shows what the role alone grants.
    const QStringList fromRoles = dao.getEffectivePermissionKeys(user);
    // One row denies a key the role grants and the next allows a key it does not, so each
    // direction of the override is tested.
    d.insert(UserPermissionsCompanion::insert(user, permission("caja.abrir"), false));
    d.insert(UserPermissionsCompanion::insert(user, permission("inventario.ajustar"), true));
    const QStringList decided = dao.getEffectivePermissionKeys(user);
    d.customUpdate(QStringLiteral("DELETE FROM user_permissions WHERE user_id = ?"), {user},
                   {QStringLiteral("user_permissions")}, WriteKind::Delete);
    // The last reading runs after the delete above, so it shows the permissions without the user's
    // own rows.
    return std::array<QStringList, 3>{fromRoles, decided, dao.getEffectivePermissionKeys(user)};
  });
  // The number of keys the schema gives this role; adding a permission to it or taking one away
  // changes this count and the one below.
  EXPECT_EQ(keys[0].size(), 11);
  EXPECT_TRUE(keys[0].contains(QStringLiteral("caja.abrir")));
  EXPECT_FALSE(keys[0].contains(QStringLiteral("inventario.ajustar")));
  // A deny row beats the role's grant; an allow row adds a key no role grants.
  EXPECT_FALSE(keys[1].contains(QStringLiteral("caja.abrir")));
  EXPECT_TRUE(keys[1].contains(QStringLiteral("inventario.ajustar")));
  // 11 − 1 + 1 = 11: the size alone would look the same if neither row had any effect, so the two
  // checks above carry the proof.
  EXPECT_EQ(keys[1].size(), 11);
  // Without the rows the roles decide again.
  EXPECT_EQ(QSet<QString>(keys[2].begin(), keys[2].end()), QSet<QString>(keys[0].begin(), keys[0].end()));
}

TEST(ConstraintsTest, TheDatabaseRefusesWhatTheSchemaForbids) {
  SchemaDb s;
  s.open();
  // The codes are SQLite's extended result codes: 2067 for a unique constraint, 1555 for a primary
  // key, 275 for a check, 787 for a foreign key and 1299 for NOT NULL. The permission's key is
  // thus a unique column, while the pair in role_permissions is the primary key itself. The
  // duplicate link copies an existing row, and the boolean case updates existing users; on empty
  // tables both statements would succeed.
  struct Case {
    const char* what;
    const char* sql;
    int code;
  } cases[] = {
      {"duplicate permission key", "INSERT INTO permissions (\"key\", name, module) VALUES ('ventas.crear', 'x', 'y')",
       2067},
      {"duplicate link",
       "INSERT INTO role_permissions (role_id, permission_id) SELECT role_id, permission_id FROM role_permissions LIMIT 1",
       1555},
      {"boolean 2", "UPDATE users SET is_active = 2", 275},
      {"link to a missing role", "INSERT INTO user_roles (user_id, role_id) VALUES (1, 999)", 787},
      {"invoice for a missing customer",
       "INSERT INTO invoices (customer_id, fiscal_close_id, user_id, date, subtotal, total) VALUES (999, 1, 1, 0, 1, 1)",
       787},
      {"period without a status", "INSERT INTO payroll_periods (start_date, status) VALUES (0, NULL)", 1299},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString sql = QString::fromLatin1(c.sql);
    try {
      // Raw SQL does not pass through a companion, so the refusal can only come from the database.
      s.run([sql](AppDatabase& d) { return d.customUpdate(sql, {}, {}); });
      // ADD_FAILURE goes on to the next case, where FAIL would leave the test.
      ADD_FAILURE() << "accepted";
    } catch (const DbError& e) {
      EXPECT_EQ(e.extendedCode(), c.code) << e.what();
    }
  }
}

// A password hash could leak through three texts: the companion's, the stored row's and the
// message of a failed insert. Each is searched for the tail of the hash, so a shortened form that
// still showed that part would fail as well.
TEST(RecordFormsTest, SecretsStayOutOfTextForms) {
  const UsersCompanion user = UsersCompanion::insert(QStringLiteral("admin"), QStringLiteral("$2a$10$abcdefghijk"));
  EXPECT_FALSE(user.toString().contains(QStringLiteral("abcdefghijk"))) << user.toString().toStdString();
  UserData row;
  row.username = QStringLiteral("admin");
  row.passwordHash = QStringLiteral("$2a$10$abcdefghijk");
  EXPECT_FALSE(row.toString().contains(QStringLiteral("abcdefghijk")));
  // Other values are printed in full, and a column that was not set reads as absent instead of
  // being left out.
  EXPECT_EQ(RolePermissionsCompanion::insert(1, 5).toString(),
            QStringLiteral(
                "RolePermissionsCompanion(roleId: Value(1), permissionId: Value(5), rowid: Value.absent())"));
  try {
    SchemaDb s;
    s.run([](AppDatabase& d) {
      // The name "ab" is one character short of the minimum of 3, which makes the insert fail
      // while the hash is among its values.
      return d.insert(UsersCompanion::insert(QStringLiteral("ab"), QStringLiteral("$2a$10$abcdefghijk")));
    });
    ADD_FAILURE() << "accepted";
  } catch (const InvalidDataError& e) {
    // The message must still name the field and the rule, so hiding the hash does not cost the
    // explanation.
    EXPECT_FALSE(e.message().contains(QStringLiteral("abcdefghijk")));
    EXPECT_TRUE(e.message().contains(QStringLiteral("username: Must at least be 3 characters long.")));
  }
}

TEST(RecordFormsTest, PayrollKindsTravelAsTheirIndex) {
  SchemaDb s;
  s.open();
  const auto movement = s.transaction([](AppDatabase& d) {
    const qint64 employee = d.insert(EmployeesCompanion::insert(QStringLiteral("Luis")));
    const qint64 period = d.insert(PayrollPeriodsCompanion::insert(QDateTime::currentDateTime(), PeriodStatus::closed));
    const qint64 id = d.insert(EmployeeMovementsCompanion::insert(employee, period, 10.0, MovementType::deduccion));
    // Read back from the database, so the checks below see the kind after it has been stored and
    // converted again.
    return d.selectFrom<EmployeeMovement>().where(Where::eq(EmployeeMovementsTable::id(), id)).getSingle();
  });
  EXPECT_EQ(movement.type, MovementType::deduccion);
  nlohmann::ordered_json json = movement.toJson();
  // In JSON the kind is a number, its position in the enum. Reordering the enum would change the
  // meaning of stored rows and exported records alike.
  EXPECT_EQ(json["type"], 4);
  EXPECT_TRUE(movement.toString().contains(QStringLiteral("type: MovementType.deduccion")));
  EXPECT_EQ(EmployeeMovement::fromJson(json), movement);
  // The values just outside the range at each end: deduccion, at 4, is the last kind, so 5 is one
  // too many and -1 one too few. Only this field changes, so it is the only cause of the error.
  for (int bad : {5, -1}) {
    json["type"] = bad;
    EXPECT_THROW(EmployeeMovement::fromJson(json), RecordTypeError) << bad;
  }
  // A stored index outside the range is never used as a kind.
  EXPECT_THROW(s.run([](AppDatabase& d) {
    // The raw update stores the 7 without complaint; the error has to come from reading it. It
    // needs the period inserted earlier in this test, since reading an empty table would convert
    // nothing and throw nothing.
    d.customUpdate(QStringLiteral("UPDATE payroll_periods SET status = 7"), {}, {QStringLiteral("payroll_periods")});
    return d.selectFrom<PayrollPeriod>().get();
  }),
               RecordTypeError);
}

}  // namespace
