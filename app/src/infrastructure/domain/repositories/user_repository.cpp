/*
 * Looks up, creates, changes and deletes users and their role links, each call as one unit of work
 * on the database. Names are trimmed and lower-cased before they are compared or stored, and
 * passwords are hashed before they reach a DAO or companion. Creating and updating can also set
 * the role, in the same transaction as the user row, and refuse a taken name with a
 * UserWriteError.
 */
#include "infrastructure/domain/repositories/user_repository.h"

#include "core/security/password_hasher.h"
#include "infrastructure/database/database_records.h"
#include "infrastructure/database/daos/user_dao.h"
#include "infrastructure/database/daos/user_role_dao.h"
#include "infrastructure/database/tables/access/users_table.h"

namespace {
const QString kAdmin = QStringLiteral("admin");

// "  Admin " becomes "admin", so case and outer spaces can't make two different names.
QString normalised(const QString& name) { return name.trimmed().toLower(); }
}  // namespace

QCoro::Task<std::vector<UserWithRoleModel>> UserRepository::getAllUsers() {
  auto pending1 = db_->run([](AppDatabase& d) { return d.member<UserDao>().getAllUsersWithRole(); });
  auto users = co_await std::move(pending1);
  co_return users;
}

QCoro::Task<std::optional<UserModel>> UserRepository::getUserById(qint64 id) {
  // The return type is spelled out because the two returns, nullopt and a UserModel, would
  // otherwise deduce different types.
  auto pending2 = db_->run([id](AppDatabase& d) -> std::optional<UserModel> {
    const auto row = d.member<UserDao>().getUserById(id);
    if (!row) return std::nullopt;
    return UserModel::fromData(*row);
  });
  auto user = co_await std::move(pending2);
  co_return user;
}

QCoro::Task<std::optional<UserModel>> UserRepository::getUserByUsername(QString username) {
  const QString name = normalised(username);
  auto pending3 = db_->run([name](AppDatabase& d) -> std::optional<UserModel> {
    const auto row = d.member<UserDao>().getUserByUsername(name);
    if (!row) return std::nullopt;
    return UserModel::fromData(*row);
  });
  auto user = co_await std::move(pending3);
  co_return user;
}

QCoro::Task<int> UserRepository::deleteUser(qint64 id) {
  auto pending4 = db_->run([id](AppDatabase& d) { return d.member<UserDao>().deleteUser(id); });
  const int n = co_await std::move(pending4);
  co_return n;
}

QCoro::Task<qint64> UserRepository::createUser(UserModel user, std::optional<qint64> roleId) {
  auto pending5 = db_->run([user, roleId](AppDatabase& d) {
    const QString name = normalised(user.username);
    // The user has no row yet, hence no id to exclude. The check comes before hashing, so a taken
    // name costs no hash.
    if (d.member<UserDao>().nameTakenByOther(name, std::nullopt))
      throw UserWriteError(QString::fromUtf8(user_messages::kNameTaken));
    const QString hash = PasswordHasher::hash(user.password);
    return d.inTransaction([&]() {
      UsersCompanion c = UsersCompanion::insert(name, hash);
      c.isActive = user.isActive;
      c.createdAt = user.createdAt.isValid() ? user.createdAt : QDateTime::currentDateTime();
      const qint64 newId = d.member<UserDao>().insertUser(c);
      // The link needs the new id, so the user row is inserted first. Without a roleId no link is
      // written.
      if (roleId) d.member<UserRoleDao>().assignRole(newId, *roleId);
      return newId;
    });
  });
  const qint64 id = co_await std::move(pending5);
  co_return id;
}

QCoro::Task<bool> UserRepository::updateUser(UserModel user, bool passwordChanged, std::optional<qint64> roleId) {
  auto pending6 = db_->run([user, passwordChanged, roleId](AppDatabase& d) {
    const QString name = normalised(user.username);
    std::optional<QString> hash;
    // Hashed before the transaction opens, so it isn't held open meanwhile; user.password is
    // ignored when passwordChanged is false.
    if (passwordChanged) hash = PasswordHasher::hash(user.password);
    return d.inTransaction([&]() {
      UserDao& users = d.member<UserDao>();
      const auto existing = users.getUserById(user.id);
      // An unknown id returns false with nothing written.
      if (!existing) return false;
      // Every right is tied to the name "admin": it must stay where it is.
      if (existing->username == kAdmin && name != kAdmin)
        throw UserWriteError(QString::fromUtf8(user_messages::kAdminRename));
      // Passing the user's own id lets them keep their name.
      if (users.nameTakenByOther(name, user.id)) throw UserWriteError(QString::fromUtf8(user_messages::kNameTaken));
      UsersCompanion c;
      c.username = name;
      c.isActive = user.isActive;
      if (hash) c.passwordHash = *hash;  // otherwise the stored hash stays as it is
      // createdAt isn't set in the companion, so an update keeps it.
      const bool updated = d.update(c, Where::eq(UsersTable::id(), user.id)) > 0;
      // No roleId keeps the current links; a roleId replaces all of them with that single one.
      if (roleId) {
        UserRoleDao& links = d.member<UserRoleDao>();
        links.removeAllRolesForUser(user.id);
        links.assignRole(user.id, *roleId);
      }
      return updated;
    });
  });
  const bool changed = co_await std::move(pending6);
  co_return changed;
}

QCoro::Task<void> UserRepository::updateAdminPassword(QString password) {
  auto pending7 = db_->run([password](AppDatabase& d) {
    // Only the hash is passed on; the DAO itself picks the row.
    const QString hash = PasswordHasher::hash(password);
    d.member<UserDao>().updateAdminPassword(hash);
  });
  co_await std::move(pending7);
}
