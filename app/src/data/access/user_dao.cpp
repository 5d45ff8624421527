/*
 * Reads and writes `users`, returning raw records where a caller needs the stored row and models
 * elsewhere. Lookups by id or exact name filter in SQL, while the tolerant name comparisons read
 * the table and compare in C++. The user list joins the role links and roles in one hand-written
 * query. Nothing here normalises a name before storing it; callers do that.
 */
#include "data/access/user_dao.h"

#include "base/text/user_name_key.h"
#include "domain/access/user_model.h"
#include "domain/access/user_with_role_model.h"
#include "store/engine/database_records.h"
#include "store/access/roles_table.h"
#include "store/access/users_table.h"

qint64 UserDao::insertUser(const UsersCompanion& user) { return db_.insert(user); }

std::optional<UserData> UserDao::getUserById(qint64 id) {
  return db_.selectFrom<UserData>().where(Where::eq(UsersTable::id(), id)).getSingleOrNull();
}

std::optional<UserData> UserDao::getUserByUsername(const QString& username) {
  return db_.selectFrom<UserData>().where(Where::eq(UsersTable::username(), username)).getSingleOrNull();
}

std::optional<UserModel> UserDao::findByUsernameInsensitive(const QString& username) {
  // Lower-cased in C++ on both sides: SQLite's lower() folds ASCII only.
  const QString wanted = username.toLower();
  const QueryRows rows = db_.customSelect(QStringLiteral("SELECT * FROM users"));
  // Needed before rows.front(), which an empty table does not have.
  if (rows.empty()) return std::nullopt;
  // All rows come from one query, so the column position is looked up once and not per row.
  const int at = rows.front().indexOf(QStringLiteral("username"));
  for (const QueryRow& row : rows)
    if (row.at(at).toText().toLower() == wanted) return UserModel::fromData(UserData::fromRow(row));
  return std::nullopt;
}

std::vector<UserModel> UserDao::getAllUsersAsModel() {
  std::vector<UserModel> out;
  for (const UserData& row : db_.selectFrom<UserData>().get()) out.push_back(UserModel::fromData(row));
  return out;
}

std::vector<UserWithRoleModel> UserDao::getAllUsersWithRole() {
  // Both tables have columns such as `id`, so each is selected under its own alias, and the same
  // alias picks its values out of the row below. Outer joins keep users without a role.
  const QueryRows rows =
      db_.customSelect(QStringLiteral("SELECT ") + UsersTable::descriptor().selectList(QStringLiteral("u")) +
                       QStringLiteral(", ") + RolesTable::descriptor().selectList(QStringLiteral("r")) +
                       QStringLiteral(" FROM ") + UsersTable::descriptor().fromAs(QStringLiteral("u")) +
                       QStringLiteral(" LEFT OUTER JOIN user_roles ur ON ur.user_id = \"u\".id"
                                      " LEFT OUTER JOIN roles \"r\" ON \"r\".id = ur.role_id"));
  std::vector<UserWithRoleModel> out;
  out.reserve(rows.size());
  for (const QueryRow& row : rows) {
    UserWithRoleModel m;
    m.user = UserModel::fromData(UserData::fromRow(row, QStringLiteral("u")));
    // A user without a role has only nulls in the role columns; the record is then none and
    // roleName keeps its default.
    if (const auto role = RoleData::fromRowOrNull(row, QStringLiteral("r"))) m.roleName = role->name;
    out.push_back(std::move(m));
  }
  return out;
}

bool UserDao::updateUser(const UsersCompanion& user) { return db_.replace(user); }

int UserDao::deleteUser(qint64 id) { return db_.deleteWhere<UsersTable>(Where::eq(UsersTable::id(), id)); }

int UserDao::updateAdminPassword(const QString& passwordHash) {
  // Only the hash is set, so the update leaves the other columns of the row alone.
  UsersCompanion c;
  c.passwordHash = passwordHash;
  return db_.update(c, Where::eq(UsersTable::username(), QStringLiteral("admin")));
}

// Creation passes no exceptId, so every row counts. An update passes the user's own id; without
// it, saving a user under an unchanged name would be refused.
bool UserDao::nameTakenByOther(const QString& username, std::optional<qint64> exceptId) {
  // Names that only differ by invisible characters or by a compatibility
  // form look the same on the sign-in list: they count as taken.
  const QString wanted = userNameKey(username);
  const QueryRows rows = db_.customSelect(QStringLiteral("SELECT id, username FROM users"));
  for (const QueryRow& row : rows) {
    // Positions follow the select list above: 0 is id, 1 is username.
    if (exceptId && row.at(0).toInteger() == *exceptId) continue;
    if (userNameKey(row.at(1).toText()) == wanted) return true;
  }
  return false;
}
