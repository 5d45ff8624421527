/*
 * Writes the first rows of a database file: access control, customer 1 and a production
 * calibration. Each entry point reads what is stored and inserts what is absent, so it can be run
 * again on a file in use; only the grants of the listed roles are deleted and rebuilt. Access data
 * goes in dependency order, roles and permissions before the grants that join them, and the
 * administrator last. The calibration joins fixed coefficients to catalogue products by name and
 * stores the result as JSON text.
 */
#include "data/seeds/database_seeds.h"

#include "base/security/password_hasher.h"
#include "base/time/time_source.h"
#include "domain/production/production_calibration.h"
#include "store/engine/database_records.h"
#include "data/access/permission_dao.h"
#include "data/production/production_calibrations_dao.h"
#include "data/access/role_dao.h"
#include "data/access/role_permission_dao.h"
#include "data/access/user_dao.h"
#include "data/access/user_role_dao.h"
#include "data/access/default_permissions.h"
#include "data/access/default_roles.h"
#include "data/access/default_roles_permissions.h"
#include "data/access/default_users.h"
#include "data/production/production_calibration_seed_data.h"
#include "store/access/permissions_table.h"
#include "store/access/roles_table.h"
#include "store/access/users_table.h"
#include "store/production/production_calibrations_table.h"
#include "store/sale/customers_table.h"

#include <nlohmann/json.hpp>

#include <QHash>
#include <QSet>

#include <cstdio>
#include <exception>
#include <map>
#include <stdexcept>

namespace {

// The seeds report on the console (standard output), as the upgrade steps do.
void printConsole(const QString& line) {
  // The messages hold emoji and accents, so the line goes out as UTF-8 bytes with an explicit
  // length; the flush makes it appear at once.
  const QByteArray bytes = line.toUtf8();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

void DatabaseSeeds::initializeSeedData(AppDatabase& db, const QString& initialAdminPassword) {
  RoleDao roles(db);
  PermissionDao permissions(db);
  RolePermissionDao grants(db);
  UserDao users(db);
  UserRoleDao userRoles(db);

  // Roles: the first stored role of a name (in name order) stands for it.
  const std::vector<RoleData> storedRoles = roles.getAllRoles();
  QHash<QString, qint64> roleIds;
  // roleIds ends up with an id for each default role, whether found or just inserted; the grants
  // and the administrator look roles up there and not in the database.
  for (const DefaultRole& role : defaultRoles()) {
    bool found = false;
    for (const RoleData& stored : storedRoles) {
      if (stored.name == role.name) {
        roleIds.insert(role.name, stored.id);
        found = true;
        break;
      }
    }
    if (!found) roleIds.insert(role.name, db.insert(RolesCompanion::insert(role.name, {}, role.description)));
  }

  // Permissions: missing keys are added; stored ones keep their name and module.
  QSet<QString> storedKeys;
  for (const PermissionData& p : permissions.getAllPermissions()) storedKeys.insert(p.key);
  for (const DefaultPermission& p : defaultPermissions())
    if (!storedKeys.contains(p.key))
      permissions.insertPermission(PermissionsCompanion::insert(p.key, p.name, p.module));

  // Grants of the standard roles, rewritten from the list.
  const std::vector<PermissionData> allPermissions = permissions.getAllPermissions();
  // allPermissions was read after the inserts above, so it also holds the ids of the keys just
  // added.
  for (const DefaultRoleGrants& entry : defaultRolePermissions()) {
    const auto roleId = roleIds.constFind(entry.roleName);
    if (roleId == roleIds.constEnd()) continue;
    // Deleting first means that a key dropped from the list loses its grant, and so does one added
    // by hand to a listed role. Roles outside the list are not touched.
    grants.removeAllPermissionsForRole(*roleId);
    for (const QString& key : entry.permissionKeys) {
      const PermissionData* permission = nullptr;
      for (const PermissionData& p : allPermissions)
        if (p.key == key) {
          permission = &p;
          break;
        }
      bool granted = false;
      if (permission) {
        // Only DbError is absorbed, for one link at a time; other exceptions leave the function.
        try {
          grants.assignPermission(*roleId, permission->id);
          granted = true;
        } catch (const DbError&) {
          // A refused link is reported like a missing permission; the next key follows.
        }
      }
      if (!granted) printConsole(QString::fromUtf8(seed_messages::kPermissionNotFound) + key);
    }
  }

  // The administrator, only when missing: an existing one keeps its password.
  const QString adminName = QStringLiteral("admin");
  // This return ends the whole function, so work that must happen on each run belongs above it.
  if (users.getUserByUsername(adminName)) return;
  for (const DefaultUser& entry : defaultUsers()) {
    if (entry.username != adminName) continue;
    // The check comes before the insert, so no administrator is stored with an empty password.
    // Roles, permissions and grants have already been written at this point, and undoing them is
    // left to the caller.
    if (initialAdminPassword.isEmpty())
      throw std::invalid_argument("the initial administrator password is not configured");
    UsersCompanion user;
    user.username = entry.username;
    user.passwordHash = PasswordHasher::hash(initialAdminPassword);
    user.isActive = entry.isActive;
    user.createdAt = TimeSource::current().localNow();
    const qint64 userId = users.insertUser(user);
    const auto roleId = roleIds.constFind(entry.roleName);
    if (roleId != roleIds.constEnd()) userRoles.assignRole(userId, *roleId);
    break;
  }
}

void DatabaseSeeds::seedDefaultCustomers(AppDatabase& db) {
  try {
    // The test is by id and not by name: a customer 1 that was renamed is left as it is.
    const auto existing = db.selectFrom<Customer>().where(Where::eq(CustomersTable::id(), qint64(1))).getSingleOrNull();
    if (existing) return;
    CustomersCompanion customer;
    customer.id = qint64(1);
    customer.name = QStringLiteral("Consumidor final");
    customer.identification = Value<QString>::null();
    customer.phone = Value<QString>::null();
    customer.email = Value<QString>::null();
    customer.address = Value<QString>::null();
    customer.customerType = QStringLiteral("consumer_final");
    customer.createdAt = TimeSource::current().localNow();
    db.insert(customer);
  } catch (const std::exception& e) {
    printConsole(QString::fromUtf8(seed_messages::kCustomerSeedFailed) + errorText(e));
    throw;
  }
}

void DatabaseSeeds::seedInitialProductionCalibration(AppDatabase& db) {
  seedInitialProductionCalibration(db, TimeSource::current().localNow());
}

void DatabaseSeeds::seedInitialProductionCalibration(AppDatabase& db, const QDateTime& createdAt) {
  // Once any calibration is active the seed does nothing, so catalogue products added later are
  // not linked by running it again.
  if (ProductionCalibrationsDao(db).getActiveCalibration()) return;

  struct Named {
    qint64 id;
    QString name;
  };
  std::vector<Named> products;
  // Names are normalised once here and compared with names put through the same function below. If
  // two products normalise to the same text, the first row returned wins.
  for (const QueryRow& row : db.customSelect(QStringLiteral("SELECT id, name FROM products")))
    products.push_back({row.at(0).toInteger(), normalizeProductionProductName(row.at(1).toText())});

  std::map<QString, QList<ProductionCoefficient>> byMassType;
  QStringList unmatched;
  for (const ProductionSeedCoefficientSpec& spec : productionSeedCoefficients()) {
    const QString wanted = normalizeProductionProductName(spec.productName);
    const Named* match = nullptr;
    for (const Named& p : products)
      if (p.name == wanted) {
        match = &p;
        break;
      }
    // An unmatched coefficient is reported, not fatal. With an empty products table every one of
    // them lands here, and the calibration is stored with mass types that have no products.
    if (!match) {
      unmatched << spec.massTypeId + QLatin1Char('/') + spec.productName;
      continue;
    }
    ProductionCoefficient c;
    c.productId = match->id;
    c.coefficientKg = spec.coefficientKg;
    c.unit = spec.unit;
    c.allowFraction = spec.allowFraction;
    c.status = productionCoefficientStatusFromText(spec.status);
    c.notes = spec.note;
    c.subProductQtyInline = true;
    byMassType[spec.massTypeId].append(c);
  }
  if (!unmatched.isEmpty())
    printConsole(QString::fromUtf8(seed_messages::kUnmatchedCalibrationProducts1) + QString::number(unmatched.size()) +
                 QString::fromUtf8(seed_messages::kUnmatchedCalibrationProducts2) +
                 unmatched.join(QStringLiteral(", ")));

  ProductionCalibration calibration;
  calibration.schemaVersion = 1;
  calibration.calibrationVersion = QString::fromLatin1(kProductionSeedCalibrationVersion);
  calibration.createdAt = createdAt;
  for (const ProductionSeedMassType& type : productionSeedMassTypes()) {
    ProductionMassTypeCalibration m;
    m.id = type.id;
    m.name = type.name;
    m.roundingStepKg = type.roundingStepKg;
    // operator[] gives an empty list for a mass type without matches, so the type is still stored.
    // A coefficient whose massTypeId is not among the listed types is never copied.
    m.products = byMassType[type.id];
    calibration.massTypes.append(m);
  }
  db.insert(ProductionCalibrationsCompanion::insert(QString::fromLatin1(kProductionSeedCalibrationVersion),
                                                    calibration.toJsonText(),
                                                    QString::fromLatin1(kProductionSeedSource)));
}
