// Users, roles and permissions: effective keys, grant replacement, user writes.

#include "settings_data_fixture.h"

#include "base/security/password_hasher.h"
#include "data/access/user_dao.h"
#include "data/access/user_permission_dao.h"
#include "store/access/role_permissions_table.h"
#include "store/access/users_table.h"
#include "data/access/role_permission_repository.h"
#include "data/access/role_repository.h"
#include "data/access/user_permission_repository.h"
#include "data/access/user_repository.h"
#include "data/access/user_role_repository.h"

using settings_data::DataTest;

namespace {

// A small fixture of its own: two roles, four permissions, one user.
class AccessControlTest : public DataTest {
protected:
  // Link tables are emptied before permissions and roles, so no row still refers to one being
  // deleted. The seeded users stay, which is why admin exists in these tests without a role. User
  // 7 gets the hash 'x', which a later test reads back to prove that the row was left alone.
  void SetUp() override {
    exec("DELETE FROM user_roles; DELETE FROM role_permissions; DELETE FROM user_permissions;"
         "DELETE FROM permissions; DELETE FROM roles;"
         "INSERT INTO permissions (id, key, name, module) VALUES (1, 'a.uno', 'A', 'M'), (2, 'b.dos', 'B', 'M'),"
         " (3, 'c.tres', 'C', 'M'), (4, 'd.cuatro', 'D', 'M');"
         "INSERT INTO roles (id, name) VALUES (1, 'Cajero'), (2, 'Bodega');"
         "INSERT INTO users (id, username, password_hash) VALUES (7, 'ana', 'x');");
  }
  // Asks the DAO directly, while effectivePermissions below goes through the repository.
  QStringList keys(qint64 user) {
    return run([user](AppDatabase& d) { return UserPermissionDao(d).getEffectivePermissionKeys(user); });
  }
  // The password goes in as plain text; createUser stores its hash in the same field, so a user
  // read back holds the hash there.
  UserModel newUser(const QString& name, const QString& password = QStringLiteral("clave")) {
    UserModel u;
    u.username = name;
    u.password = password;
    return u;
  }

  // The repositories, each call one unit.
  void assignRolePermissions(qint64 role, std::vector<qint64> ids) {
    // The arguments are captured by value, so the unit of work holds no reference to this call's
    // parameters.
    on<RolePermissionRepository>([role, ids](RolePermissionRepository& r) { r.assignPermissions(role, ids); });
  }
  std::vector<RolePermissionData> permissionsByRole(qint64 role) {
    return on<RolePermissionRepository>([role](RolePermissionRepository& r) { return r.getPermissionsByRole(role); });
  }
  void assignUserPermissions(qint64 user, std::vector<qint64> ids) {
    on<UserPermissionRepository>([user, ids](UserPermissionRepository& r) { r.assignPermissions(user, ids); });
  }
  QStringList effectivePermissions(qint64 user) {
    return on<UserPermissionRepository>(
        [user](UserPermissionRepository& r) { return r.getEffectivePermissions(user); });
  }
  qint64 createUser(const UserModel& u, std::optional<qint64> role = std::nullopt) {
    return on<UserRepository>([u, role](UserRepository& r) { return r.createUser(u, role); });
  }
  // passwordChanged decides how u.password is read: true means a new plain text to hash, false
  // means that the stored hash stays whatever the field holds.
  bool updateUser(const UserModel& u, bool passwordChanged, std::optional<qint64> role = std::nullopt) {
    return on<UserRepository>(
        [u, passwordChanged, role](UserRepository& r) { return r.updateUser(u, passwordChanged, role); });
  }
  std::optional<UserModel> userById(qint64 id) {
    return on<UserRepository>([id](UserRepository& r) { return r.getUserById(id); });
  }
  // The name is normalised before the lookup, so " ADMIN " finds admin.
  std::optional<UserModel> userByName(const QString& name) {
    return on<UserRepository>([name](UserRepository& r) { return r.getUserByUsername(name); });
  }
  std::vector<UserWithRoleModel> allUsers() {
    return on<UserRepository>([](UserRepository& r) { return r.getAllUsers(); });
  }
  std::optional<qint64> roleIdByUser(qint64 user) {
    return on<UserRoleRepository>([user](UserRoleRepository& r) { return r.getRoleIdByUser(user); });
  }
  void updateRole(const RoleModel& role) {
    on<RoleRepository>([role](RoleRepository& r) { r.updateRole(role); });
  }
  std::vector<RoleModel> allRoles() {
    return on<RoleRepository>([](RoleRepository& r) { return r.getAllRoles(); });
  }
};

TEST_F(AccessControlTest, EffectiveKeysKeepFirstGrantOrderAndApplyOwnRows) {
  EXPECT_TRUE(keys(7).isEmpty());
  // Role 1 grants b.dos and a.uno, role 2 grants a.uno and c.tres. The user has both roles, so
  // a.uno arrives twice and must be listed once.
  exec("INSERT INTO role_permissions (role_id, permission_id) VALUES (1, 2), (1, 1), (2, 1), (2, 3);"
       "INSERT INTO user_roles (user_id, role_id) VALUES (7, 1), (7, 2);");
  const QStringList granted = keys(7);
  ASSERT_EQ(granted.size(), 3);
  // Compared as sets, so the order of the keys that come from roles is left open here.
  EXPECT_EQ(QSet<QString>(granted.begin(), granted.end()), (QSet<QString>{"a.uno", "b.dos", "c.tres"}));
  EXPECT_EQ(granted.count("a.uno"), 1);

  // The own rows add d.cuatro, allow a.uno again without doubling it, and take away b.dos and
  // c.tres. Three role keys plus one minus two leaves two.
  exec(
      "INSERT INTO user_permissions (user_id, permission_id, allowed) VALUES (7, 4, 1), (7, 1, 1), (7, 2, 0), (7, 3, 0)");
  const QStringList own = keys(7);
  // Stops the test here on a wrong size, since at(1) below needs two entries.
  ASSERT_EQ(own.size(), 2);
  EXPECT_EQ(own.at(1), "d.cuatro");  // a new own grant goes last
  EXPECT_TRUE(own.contains("a.uno"));
}

// The role grants a.uno and the user's own row denies b.dos, so there is nothing to remove and the
// result stays a.uno alone.
TEST_F(AccessControlTest, DenyOfAKeyNoRoleGrantsChangesNothing) {
  exec("INSERT INTO role_permissions (role_id, permission_id) VALUES (1, 1);"
       "INSERT INTO user_roles (user_id, role_id) VALUES (7, 1);"
       "INSERT INTO user_permissions (user_id, permission_id, allowed) VALUES (7, 2, 0)");
  EXPECT_EQ(keys(7), QStringList{"a.uno"});
}

TEST_F(AccessControlTest, GrantReplacementIsOneTransaction) {
  assignRolePermissions(1, {1, 2});
  EXPECT_EQ(permissionsByRole(1).size(), 2u);
  // Permission 99 does not exist: the whole replacement rolls back.
  EXPECT_THROW(assignRolePermissions(1, {3, 99}), DbError);
  // The inner query sorts the ids so that the joined text is predictable. "1,2" shows that the old
  // grants came back and that permission 3, valid by itself, was not kept.
  EXPECT_EQ(scalar("SELECT group_concat(permission_id) FROM (SELECT permission_id FROM role_permissions "
                   "WHERE role_id = 1 ORDER BY permission_id)")
                .toText(),
            "1,2");
  // An empty list is a valid replacement that removes every grant of the role. The whole table can
  // be counted because no other role was given any.
  assignRolePermissions(1, {});
  EXPECT_EQ(count("role_permissions"), 0);

  assignUserPermissions(7, {2, 3});
  // The same rule for a user's own grants: permission 1 exists, but 99 fails and the earlier pair
  // 2 and 3 survives.
  EXPECT_THROW(assignUserPermissions(7, {1, 99}), DbError);
  EXPECT_EQ(count("user_permissions WHERE user_id = 7"), 2);
  EXPECT_EQ(effectivePermissions(7), (QStringList{"b.dos", "c.tres"}));
}

// Each spelling reduces to admin or ana, both already present. The one with a NUL passes its
// length, 6, because a plain C string would end before that character.
TEST_F(AccessControlTest, DuplicateNamesAreRefusedInAnyLetterCase) {
  // Also names that only differ by invisible characters or a compatibility form.
  for (const QString& name :
       {QStringLiteral("Admin"), QStringLiteral(" ANA "), QStringLiteral("admin"), QStringLiteral("admin\u200b"),
        QString::fromUtf16(u"admin\u0000", 6), QStringLiteral("\u00ADana"), QStringLiteral("ａｄｍｉｎ"),
        QStringLiteral("a\u200dna\ufeff")}) {
    try {
      createUser(newUser(name));
      // Reached only when the create did not throw; the name in the output tells which spelling
      // got through.
      ADD_FAILURE() << name.toStdString();
    } catch (const UserWriteError& e) {
      EXPECT_STREQ(e.what(), "Ya existe un usuario con ese nombre.");
    }
  }
  // Names are stored normalised: trimmed and in lower case, so "  Beto " becomes "beto". The
  // duplicate check applies to renames too, as the "ANA" update shows.
  const qint64 id = createUser(newUser("  Beto "));
  UserModel beto = *userById(id);
  EXPECT_EQ(beto.username, "beto");
  beto.username = QStringLiteral("ANA");
  EXPECT_THROW(updateUser(beto, false), UserWriteError);
  // Admin, ana and beto: none of the refused creates left a row.
  EXPECT_EQ(count("users"), 3);
}

// The check compares normalised names, so "jefe" is refused while "Admin" counts as no rename and
// is saved.
TEST_F(AccessControlTest, AdminCannotBeRenamed) {
  UserModel admin = *userByName(" ADMIN ");
  admin.username = QStringLiteral("jefe");
  try {
    updateUser(admin, false);
    FAIL();
  } catch (const UserWriteError& e) {
    EXPECT_STREQ(e.what(), "El usuario \"admin\" no se puede renombrar.");
  }
  admin.username = QStringLiteral("Admin");  // the same name after normalising
  admin.isActive = true;
  EXPECT_TRUE(updateUser(admin, false));
}

TEST_F(AccessControlTest, UpdateKeepsHashAndCreationTimeUnlessThePasswordChanged) {
  // The password ends in a space on purpose: it must be hashed as typed, unlike user names, which
  // are trimmed.
  const qint64 id = createUser(newUser("carla", "secreta "));
  const UserModel stored = *userById(id);
  EXPECT_TRUE(PasswordHasher::verify("secreta ", stored.password));

  UserModel edit = stored;
  // With passwordChanged false this text must be ignored; hashing it would replace the user's real
  // password with the bullets.
  edit.password = QStringLiteral("••••••");
  edit.isActive = false;
  EXPECT_TRUE(updateUser(edit, false));
  const UserModel kept = *userById(id);
  EXPECT_EQ(kept.password, stored.password);
  EXPECT_EQ(kept.createdAt, stored.createdAt);
  EXPECT_FALSE(kept.isActive);

  // The same password again: the hash differs because of its new salt, yet it still verifies.
  edit.password = QStringLiteral("secreta ");
  EXPECT_TRUE(updateUser(edit, true));
  const UserModel changed = *userById(id);
  EXPECT_NE(changed.password, stored.password);  // a fresh salt
  EXPECT_TRUE(PasswordHasher::verify("secreta ", changed.password));
}

TEST_F(AccessControlTest, UserSaveWithRoleIsOneTransaction) {
  const qint64 id = createUser(newUser("dora"), 1);
  EXPECT_EQ(roleIdByUser(id), 1);
  // Role 42 does not exist: neither the rename nor the role change stays.
  UserModel dora = *userById(id);
  dora.username = QStringLiteral("dorita");
  // The rename alone would succeed; the failing role has to undo it, since both belong to one
  // save.
  EXPECT_THROW(updateUser(dora, false, 42), DbError);
  EXPECT_EQ(userById(id)->username, "dora");
  EXPECT_EQ(roleIdByUser(id), 1);
  // The same edited object goes through once the role exists.
  EXPECT_TRUE(updateUser(dora, false, 2));
  EXPECT_EQ(roleIdByUser(id), 2);
  // A create whose role fails leaves no user behind.
  EXPECT_THROW(createUser(newUser("eva"), 42), DbError);
  EXPECT_FALSE(userByName("eva").has_value());
}

TEST_F(AccessControlTest, UsersWithRolesAndLookups) {
  // The user list has one row per user and role, so ana with two roles must appear twice.
  exec("INSERT INTO user_roles (user_id, role_id) VALUES (7, 1), (7, 2)");
  const auto list = allUsers();
  int ana = 0;
  bool adminWithoutRole = false;
  for (const auto& u : list) {
    if (u.id() == 7) ++ana;
    if (u.user.username == "admin") adminWithoutRole = u.roleName == std::nullopt;
  }
  EXPECT_EQ(ana, 2);
  EXPECT_TRUE(adminWithoutRole);  // the seed linked it to a role that this fixture removed

  // The DAO offers both lookups: the insensitive one finds admin from "ADMIN", the exact one does
  // not.
  EXPECT_TRUE(run([](AppDatabase& d) { return UserDao(d).findByUsernameInsensitive("ADMIN").has_value(); }));
  EXPECT_FALSE(run([](AppDatabase& d) { return UserDao(d).getUserByUsername("ADMIN").has_value(); }));

  updateRole(RoleModel{1, "Cajero", std::nullopt});
  const auto all = allRoles();
  ASSERT_EQ(all.size(), 2u);
  // Bodega has id 2 and Cajero id 1, so this order shows that roles are sorted by name and not by
  // id.
  EXPECT_EQ(all[0].name, "Bodega");

  // The result is the number of rows changed: just admin's, with ana's hash still 'x'.
  EXPECT_EQ(run([](AppDatabase& d) { return UserDao(d).updateAdminPassword("h"); }), 1);
  EXPECT_EQ(scalar("SELECT password_hash FROM users WHERE id = 7").toText(), "x");
}

}  // namespace
