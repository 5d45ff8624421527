// The first data of a new file and what running the seeds again does.

#include "base/security/password_hasher.h"
#include "data/production/production_calibrations_dao.h"
#include "data/access/user_dao.h"
#include "data/seeds/database_seeds.h"
#include "schema_fixture.h"
#include "schema_tables.h"
#include "store/engine/database_records.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QRegularExpression>

namespace {

using Json = nlohmann::ordered_json;

// The member order is the order of the values in counts() and in the expected literals. The
// defaulted comparison covers each member, so a new one takes part in it without further code.
struct Counts {
  qint64 roles, permissions, administrador, supervisor, vendedor, users, customers, calibrations;
  bool operator==(const Counts&) const = default;
};

// Takes just the database, so it can be handed to SchemaDb::run as a unit as it is. Grants are
// counted per role name through a join, which keeps the figures independent of role ids.
Counts counts(AppDatabase& d) {
  auto n = [&d](const char* sql) { return d.customSelect(QString::fromLatin1(sql)).front().at(0).toInteger(); };
  auto grants = [&n](const char* role) {
    // The UTF-8 buffer is a temporary that lives until the end of this full expression, so the
    // pointer stays valid while n runs. Storing the pointer first and calling n afterwards would
    // leave it dangling.
    return n(
        QStringLiteral("SELECT COUNT(*) FROM role_permissions rp JOIN roles r ON r.id = rp.role_id WHERE r.name = '%1'")
            .arg(QString::fromLatin1(role))
            .toUtf8()
            .constData());
  };
  return {n("SELECT COUNT(*) FROM roles"),
          n("SELECT COUNT(*) FROM permissions"),
          grants("Administrador"),
          grants("Supervisor"),
          grants("Vendedor"),
          n("SELECT COUNT(*) FROM users"),
          n("SELECT COUNT(*) FROM customers"),
          n("SELECT COUNT(*) FROM production_calibrations")};
}

// Gives a null JSON value when no calibration is active; the stored text is otherwise parsed
// afresh.
Json activeCalibrationJson(AppDatabase& d) {
  const auto row = ProductionCalibrationsDao(d).getActiveCalibration();
  return row ? Json::parse(row->calibrationJson.toStdString()) : Json();
}

TEST(SeedsTest, ANewFileHoldsTheFirstData) {
  SchemaDb s;
  // The seeds print while the file is being created, so capturing has to start before open().
  testing::internal::CaptureStdout();
  s.open();
  const std::string console = testing::internal::GetCapturedStdout();

  // In order: 3 roles, 35 permissions, grants of 35, 35 and 11 for Administrador, Supervisor and
  // Vendedor, then one user, one customer and one calibration.
  EXPECT_EQ(s.run(counts), (Counts{3, 35, 35, 35, 11, 1, 1, 1}));
  const auto roles = s.run([](AppDatabase& d) { return d.selectFrom<RoleData>().orderBy(RolesTable::id()).get(); });
  ASSERT_EQ(roles.size(), 3u);
  EXPECT_EQ(roles[0].toString(),
            QStringLiteral("RoleData(id: 1, name: Administrador, description: Acceso total al sistema)"));
  EXPECT_EQ(roles[1].name, QStringLiteral("Vendedor"));
  EXPECT_EQ(roles[2].name, QStringLiteral("Supervisor"));

  const auto admin = s.run([](AppDatabase& d) { return UserDao(d).getUserByUsername(QStringLiteral("admin")); });
  ASSERT_TRUE(admin.has_value());
  EXPECT_TRUE(admin->isActive);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\$2a\\$10\\$")).match(admin->passwordHash).hasMatch());
  // The salt makes the stored text different on every run, so the password can only be checked
  // through verify.
  EXPECT_TRUE(PasswordHasher::verify(s.password(), admin->passwordHash));
  // The administrator is the first user inserted and therefore has id 1, which the query relies
  // on.
  EXPECT_EQ(s.run([](AppDatabase& d) {
    return d
        .customSelect(
            QStringLiteral("SELECT r.name FROM user_roles ur JOIN roles r ON r.id = ur.role_id WHERE ur.user_id = 1"))
        .front()
        .at(0)
        .toText();
  }),
            QStringLiteral("Administrador"));

  const auto customer = s.run([](AppDatabase& d) { return d.selectFrom<Customer>().getSingle(); });
  EXPECT_EQ(customer.id, 1);
  EXPECT_EQ(customer.name, QStringLiteral("Consumidor final"));
  EXPECT_EQ(customer.customerType, QStringLiteral("consumer_final"));
  // These are optionals, so the test is for absence: an empty string stored in one of them would
  // fail it.
  EXPECT_FALSE(customer.identification || customer.phone || customer.email || customer.address);

  const auto settings = s.run([](AppDatabase& d) { return d.selectFrom<GeneralSettingsTableData>().get(); });
  ASSERT_EQ(settings.size(), 1u);
  EXPECT_EQ(settings[0].id, 1);
  EXPECT_EQ(settings[0].themeStyleId, QStringLiteral("purpura_clasico"));

  const auto calibration = s.run([](AppDatabase& d) { return ProductionCalibrationsDao(d).getActiveCalibration(); });
  ASSERT_TRUE(calibration.has_value());
  EXPECT_EQ(calibration->version, QStringLiteral("1.0.0"));
  EXPECT_EQ(calibration->source, QStringLiteral("seed"));
  EXPECT_FALSE(calibration->notes.has_value());
  // The seeded version takes the column's default: the start of the UTC day.
  EXPECT_EQ(calibration->createdAt.toSecsSinceEpoch() % 86400, 0);
  // The version stands both in its own column and inside the JSON text, and the two have to agree.
  const Json json = Json::parse(calibration->calibrationJson.toStdString());
  EXPECT_EQ(json["schemaVersion"], 1);
  EXPECT_EQ(json["calibrationVersion"], "1.0.0");
  ASSERT_EQ(json["massTypes"].size(), 4u);
  // The position of each mass type in the array is part of the expectation; the matching test
  // further down reaches salada and dulce by index 1 and 2.
  const char* ids[] = {"danesa", "salada", "dulce", "baguette"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(json["massTypes"][i]["id"], ids[i]);
    EXPECT_EQ(json["massTypes"][i]["roundingStepKg"], 0.5);
    // A mass type is written even when no product was linked to it, with an empty list.
    EXPECT_TRUE(json["massTypes"][i]["products"].empty());
  }

  // An empty catalogue matches none of the 26 entries; nothing else is printed.
  const QString printed = QString::fromStdString(console);
  // Just the start and the end of the message are compared, which shows the entries in list order
  // without repeating all 26 names.
  EXPECT_TRUE(
      printed.startsWith(QStringLiteral("🏭 Calibración inicial: 26 producto(s) del MD no se encontraron por nombre "
                                        "exacto en el catálogo y quedaron sin enlazar (agrégalos/vinculalos más "
                                        "adelante): danesa/Rollo, danesa/Pizzitas, ")))
      << console;
  EXPECT_TRUE(printed.trimmed().endsWith(QStringLiteral("baguette/Espiga, baguette/Bonete de baguette"))) << console;
  // A single line end means that the whole seeding printed one line.
  EXPECT_EQ(printed.count(QLatin1Char('\n')), 1) << console;
}

TEST(SeedsTest, RunningTheSeedsAgainAddsNothing) {
  SchemaDb s;
  s.open();
  // Taken before the changes below, so that it holds the figures of a freshly seeded file.
  const Counts first = s.run(counts);
  // Hand-made changes: a grant for Vendedor, a custom role with a grant, another
  // Supervisor description, and another admin password.
  const QString otherHash = PasswordHasher::hash(QStringLiteral("otra-clave"));
  s.run([otherHash](AppDatabase& d) {
    // The cross join of roles and permissions is narrowed to one role and one permission, so
    // exactly one grant is added. This raises Vendedor from 11 to 12.
    d.customUpdate(QStringLiteral("INSERT INTO role_permissions SELECT r.id, p.id FROM roles r, permissions p "
                                  "WHERE r.name = 'Vendedor' AND p.\"key\" = 'usuarios.eliminar'"),
                   {}, {QStringLiteral("role_permissions")});
    // The insert returns the new row's id, which the next line uses as the role id of the grant.
    const qint64 custom = d.insert(RolesCompanion::insert(QStringLiteral("Panadero")));
    d.insert(RolePermissionsCompanion::insert(custom, 1));
    d.customUpdate(QStringLiteral("UPDATE roles SET description = 'Otra' WHERE name = 'Supervisor'"), {},
                   {QStringLiteral("roles")});
    d.customUpdate(QStringLiteral("UPDATE users SET password_hash = ? WHERE username = 'admin'"), {otherHash},
                   {QStringLiteral("users")});
    return 0;
  });

  testing::internal::CaptureStdout();
  s.transaction([](AppDatabase& d) {
    // The administrator exists, so this password must not be used; the hash checked below has to
    // be the hand-made one.
    DatabaseSeeds::initializeSeedData(d, QStringLiteral("999999"));
    DatabaseSeeds::seedDefaultCustomers(d);
    DatabaseSeeds::seedInitialProductionCalibration(d);
    return 0;
  });
  // An active calibration suppresses the calibration seed, message included.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  Counts again = s.run(counts);
  EXPECT_EQ(again.roles, first.roles + 1);  // the custom role stays
  // The one expected difference is evened out so that the remaining counts can be compared in one
  // step.
  again.roles = first.roles;
  EXPECT_EQ(again, first);  // Vendedor's hand-made grant is gone again
  // The last 1 is the custom role's own grant. Resetting the grants must therefore touch the
  // default roles alone; clearing the whole table would give 81 instead of 82.
  EXPECT_EQ(s.count(QStringLiteral("role_permissions")), 35 + 35 + 11 + 1);
  const auto admin = s.run([](AppDatabase& d) { return UserDao(d).getUserByUsername(QStringLiteral("admin")); });
  ASSERT_TRUE(admin.has_value());
  EXPECT_EQ(admin->passwordHash, otherHash);
  EXPECT_TRUE(PasswordHasher::verify(QStringLiteral("otra-clave"), admin->passwordHash));
  // A role that exists already keeps its edited description; seeding again must not write the
  // default text back.
  EXPECT_EQ(s.run([](AppDatabase& d) {
    return d.customSelect(QStringLiteral("SELECT description FROM roles WHERE name = 'Supervisor'"))
        .front()
        .at(0)
        .toText();
  }),
            QStringLiteral("Otra"));
}

TEST(SeedsTest, AMissingAdministratorNeedsAPassword) {
  SchemaDb s;
  s.open();
  // Without this the administrator would be found and the empty password would never matter.
  s.run([](AppDatabase& d) {
    return d.customUpdate(QStringLiteral("DELETE FROM users"), {}, {QStringLiteral("users")}, WriteKind::Delete);
  });
  EXPECT_THROW(s.transaction([](AppDatabase& d) {
    DatabaseSeeds::initializeSeedData(d, QString());
    return 0;
  }),
               std::invalid_argument);
  // The failed call must leave no user behind, not even one with an empty password.
  EXPECT_EQ(s.count(QStringLiteral("users")), 0);
}

TEST(SeedsTest, CalibrationEntriesMatchProductsByNormalisedName) {
  SchemaDb s;
  s.open();
  const Json json = s.transaction([](AppDatabase& d) {
    // An active calibration makes the seed return early, so the one made at opening has to go
    // first.
    d.customUpdate(QStringLiteral("DELETE FROM production_calibrations"), {},
                   {QStringLiteral("production_calibrations")}, WriteKind::Delete);
    // The ids are given by hand so that the expected JSON can name them. The spelling differs on
    // purpose: " francés " is normalised to "frances", the same as the entry "Francés".
    d.insert(ProductsCompanion::insert(QStringLiteral(" francés "), 1.0, qint64(57)));
    d.insert(ProductsCompanion::insert(QStringLiteral("MANITA QUESO"), 1.0, qint64(8)));
    // Runs in the same transaction as the inserts and must already see both products.
    DatabaseSeeds::seedInitialProductionCalibration(d);
    return activeCalibrationJson(d);
  });
  const Json& salada = json["massTypes"][1];
  ASSERT_EQ(salada["id"], "salada");
  ASSERT_EQ(salada["products"].size(), 2u);
  // Product 8 comes first although it was inserted second, so the list does not follow the order
  // of insertion.
  EXPECT_EQ(salada["products"][0].dump(),
            R"({"productId":8,"coefficientKg":0.5625,"unit":"lata","allowFraction":false,"status":"validated"})");
  EXPECT_EQ(salada["products"][1].dump(),
            R"({"productId":57,"coefficientKg":0.65,"unit":"lata","allowFraction":true,"status":"needs_review",)"
            R"("notes":"Pendiente de validación: 650 g vs 700 g (MD secciones 10 y 32)."})");
  // The same product named in two dough types gets a coefficient in each.
  const Json& dulce = json["massTypes"][2];
  ASSERT_EQ(dulce["products"].size(), 1u);
  // Each coefficient keeps its own status: the same product is validated in salada and initial in
  // dulce.
  EXPECT_EQ(dulce["products"][0]["productId"], 8);
  EXPECT_EQ(dulce["products"][0]["status"], "initial");
  EXPECT_TRUE(json["massTypes"][0]["products"].empty());
}

TEST(SeedsTest, ADefaultCustomerFailureIsNotSwallowed) {
  SchemaDb s;
  s.open();
  testing::internal::CaptureStdout();
  EXPECT_THROW(s.transaction([](AppDatabase& d) {
    // With the table gone, the seed's access to it fails inside the transaction.
    d.customStatement(QStringLiteral("DROP TABLE customers"));
    DatabaseSeeds::seedDefaultCustomers(d);
    return 0;
  }),
               DbError);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // seed has to print its message first and then still let the error through, or the surrounding
  // transaction would not learn of the failure.
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("⚠️ Error seed clientes: ", 0), 0u);
}

}  // namespace
