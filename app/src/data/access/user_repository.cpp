/*
 * Applies the rules for user accounts on top of UserDao: names are normalised, passwords hashed
 * and refused writes reported as UserWriteError. A save hashes first, then opens one transaction
 * for the user row and its role link. UserDao and UserRoleDao work on the same database object, so
 * their writes share that transaction.
 */
#include "data/access/user_repository.h"

#include "base/security/password_hasher.h"
#include "base/time/time_source.h"
#include "store/engine/database_records.h"
#include "data/access/user_dao.h"
#include "data/access/user_role_dao.h"
#include "store/access/users_table.h"

namespace {
const QString kAdmin = QStringLiteral("admin");

// " Ana " becomes "ana"; inner spaces stay.
QString normalised(const QString& name) { return name.trimmed().toLower(); }

std::optional<UserModel> model(const std::optional<UserData>& row) {
  if (!row) return std::nullopt;
  return UserModel::fromData(*row);
}
}  // namespace

UserRepository::UserRepository(AppDatabase& db) : db_(db), dao_(db.member<UserDao>()) {}

std::vector<UserWithRoleModel> UserRepository::getAllUsers() { return dao_.getAllUsersWithRole(); }

std::optional<UserModel> UserRepository::getUserById(qint64 id) { return model(dao_.getUserById(id)); }

std::optional<UserModel> UserRepository::getUserByUsername(const QString& username) {
  return model(dao_.getUserByUsername(normalised(username)));
}

int UserRepository::deleteUser(qint64 id) { return dao_.deleteUser(id); }

qint64 UserRepository::createUser(const UserModel& user, std::optional<qint64> roleId) {
  const QString name = normalised(user.username);
  // There is no id to exclude yet, and a taken name is refused before the cost of hashing.
  if (dao_.nameTakenByOther(name, std::nullopt)) throw UserWriteError(QString::fromUtf8(user_messages::kNameTaken));
  // Hashed before the transaction: the write lock is not held through bcrypt.
  const QString hash = PasswordHasher::hash(user.password);
  return db_.inTransaction([&]() {
    UsersCompanion c = UsersCompanion::insert(name, hash);
    c.isActive = user.isActive;
    // A model without a valid creation time gets the current local time.
    c.createdAt = user.createdAt.isValid() ? user.createdAt : TimeSource::current().localNow();
    const qint64 newId = dao_.insertUser(c);
    // Needs the id from the insert, so the user row comes first.
    if (roleId) db_.member<UserRoleDao>().assignRole(newId, *roleId);
    return newId;
  });
}

bool UserRepository::updateUser(const UserModel& user, bool passwordChanged, std::optional<qint64> roleId) {
  const QString name = normalised(user.username);
  std::optional<QString> hash;
  if (passwordChanged) hash = PasswordHasher::hash(user.password);
  return db_.inTransaction([&]() {
    const auto existing = dao_.getUserById(user.id);
    // Leaves before any write, so an unknown id does not gain role links.
    if (!existing) return false;
    // Every right is tied to the name "admin": it must stay where it is.
    if (existing->username == kAdmin && name != kAdmin)
      throw UserWriteError(QString::fromUtf8(user_messages::kAdminRename));
    // Compares the stored name, not the one submitted. A submitted " Admin " normalises to "admin"
    // and passes the rename check above.
    if (existing->username == kAdmin && !user.isActive)
      throw UserWriteError(QString::fromUtf8(user_messages::kAdminDeactivate));
    if (dao_.nameTakenByOther(name, user.id)) throw UserWriteError(QString::fromUtf8(user_messages::kNameTaken));
    // A partial update, not UserDao::updateUser, which replaces the row: created_at and an
    // unchanged hash are left unset here and must survive.
    UsersCompanion c;
    c.username = name;
    c.isActive = user.isActive;
    if (hash) c.passwordHash = *hash;  // otherwise the stored hash stays as it is
    const bool updated = db_.update(c, Where::eq(UsersTable::id(), user.id)) > 0;
    // Without a role the existing links stay; this call cannot remove a user's last role.
    if (roleId) {
      UserRoleDao& links = db_.member<UserRoleDao>();
      // Old links go first, so the user ends with exactly the given role, even after having
      // several.
      links.removeAllRolesForUser(user.id);
      links.assignRole(user.id, *roleId);
    }
    return updated;
  });
}

void UserRepository::updateAdminPassword(const QString& password) {
  dao_.updateAdminPassword(PasswordHasher::hash(password));
}
