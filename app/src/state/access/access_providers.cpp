/*
 * Backs the role, permission and user pages: it loads roles and grouped permissions, holds the
 * ticks of the permission editor and runs the user form's checks and writes. Database work is
 * packed into lambdas handed to a DataAccess or to AppDatabase::run(), and the coroutine resumes
 * with the result. For a role, the groups and the marks from readRoleMarks() seed PermissionTicks,
 * whose listedIds() and marks() then go to AssignPermissionsService::assign(). saveUserForm()
 * answers a failed write in its outcome instead of throwing.
 */
#include "state/access/access_providers.h"

#include "base/async/detach.h"
#include "base/state/provider_container.h"
#include "base/time/time_source.h"
#include "store/engine/app_database.h"
#include "store/access/role_permissions_table.h"
#include "data/access/permission_repository.h"
#include "data/access/role_permission_repository.h"
#include "data/access/role_repository.h"
#include "data/access/user_repository.h"
#include "data/access/user_role_repository.h"
#include "services/log/local_log_service.h"
#include "state/shell/app_database_provider.h"
#include "state/access/auth_provider.h"
#include "state/settings/settings_access_providers.h"
#include "services/log/user_error_text.h"

#include <QPointer>
#include <algorithm>
#include <set>

QString permissionLabel(const PermissionModel& permission) {
  return permission.module + QStringLiteral(" - ") + permission.name;
}

PermissionGroups groupPermissions(const std::vector<PermissionModel>& permissions) {
  PermissionGroups groups;
  for (const PermissionModel& p : permissions) {
    // A linear search, unlike a sorted map, keeps the modules in order of first appearance: rows
    // of modules B, A, B give B with two permissions, then A with one.
    auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == p.module; });
    if (it == groups.end()) {
      groups.emplace_back(p.module, std::vector<PermissionModel>{});
      // emplace_back() may have moved the vector's storage, so the iterator is taken anew before
      // it is used below.
      it = std::prev(groups.end());
    }
    it->second.push_back(p);
  }
  return groups;
}

RolesNotifier::RolesNotifier(DataAccess<RoleRepository> repository)
    : Notifier(AsyncValue<Roles>::loading()), repository_(repository) {
  detach(loadRoles(), QStringLiteral("RolesNotifier::loadRoles"));
}

QCoro::Task<void> RolesNotifier::loadRoles() {
  // The notifier can be destroyed while the read is pending; self is null then, and the result is
  // dropped instead of reaching a dead object.
  QPointer<RolesNotifier> self(this);
  QCoro::Task<Roles> reading = repository_.run([](RoleRepository& r) { return r.getAllRoles(); });
  QCoro::Task<AsyncValue<Roles>> guarded = AsyncValue<Roles>::guard(std::move(reading));
  AsyncValue<Roles> result = co_await std::move(guarded);
  if (self) self->setState(std::move(result));
}

QCoro::Task<void> RolesNotifier::saveRole(RoleModel role, bool update) {
  QCoro::Task<void> write = repository_.run([role, update](RoleRepository& r) {
    if (update)
      r.updateRole(role);
    else
      r.createRole(role);
  });
  co_await std::move(write);
}

QCoro::Task<void> AssignPermissionsService::assign(QString targetKind, qint64 targetId,
                                                   std::vector<qint64> permissionIds, PermissionMarks marks) {
  if (targetKind != QStringLiteral("rol")) co_return;
  // An id is kept only when it is both listed and marked yes; a missing mark counts as no. With
  // ids 3, 5, 8 and marks 3 yes, 5 no, 9 yes, only 3 is kept. An empty result is still written,
  // which is how a role loses its last grant.
  std::vector<qint64> kept;
  for (qint64 id : permissionIds)
    if (marks.value(id, false)) kept.push_back(id);
  QCoro::Task<void> write =
      repository_.run([targetId, kept](RolePermissionRepository& r) { r.assignPermissions(targetId, kept); });
  co_await std::move(write);
}

const Provider<RolesNotifier> rolesProvider("rolesProvider", [](Ref& ref) {
  return std::make_unique<RolesNotifier>(ref.read(roleRepositoryProvider));
});

namespace {
QCoro::Task<PermissionGroups> loadGroups(DataAccess<PermissionRepository> repository) {
  QCoro::Task<std::vector<PermissionModel>> reading =
      repository.run([](PermissionRepository& r) { return r.getAllPermissions(); });
  std::vector<PermissionModel> all = co_await std::move(reading);
  co_return groupPermissions(all);
}
}  // namespace

const Provider<FutureNotifier<PermissionGroups>> groupedPermissionsProvider("groupedPermissionsProvider", [](Ref& ref) {
  return std::make_unique<FutureNotifier<PermissionGroups>>(loadGroups(ref.read(permissionRepositoryProvider)));
});

const Provider<AssignPermissionsService> assignPermissionsProvider("assignPermissionsProvider", [](Ref& ref) {
  return std::make_unique<AssignPermissionsService>(ref.read(rolePermissionRepositoryProvider));
});

QCoro::Task<PermissionMarks> readRoleMarks(Ref ref, qint64 roleId) {
  AppDatabase& db = ref.read(appDatabaseProvider);
  QCoro::Task<PermissionMarks> reading = db.run([roleId](AppDatabase& d) {
    std::set<qint64> granted;
    for (const RolePermissionData& g : d.member<RolePermissionRepository>().getPermissionsByRole(roleId))
      granted.insert(g.permissionId);
    // The marks follow the permission list, not the grants: a permission without a grant gets an
    // explicit no, and a grant whose permission is not listed leaves no mark.
    PermissionMarks marks;
    for (const PermissionModel& p : d.member<PermissionRepository>().getAllPermissions())
      marks.insert(p.id, granted.count(p.id) > 0);
    return marks;
  });
  PermissionMarks marks = co_await std::move(reading);
  co_return marks;
}

PermissionTicks::PermissionTicks(PermissionGroups groups, const PermissionMarks& initial, bool readOnly)
    : groups_(std::move(groups)), readOnly_(readOnly) {
  // Marks are rebuilt from the groups: a listed permission absent from `initial` starts unmarked,
  // and an id that no group lists is dropped. A module with permissions 4 and 5, where only 5 is
  // marked, starts ticked and expanded.
  for (const auto& [module, permissions] : groups_) {
    bool any = false;
    for (const PermissionModel& p : permissions) {
      const bool on = initial.value(p.id, false);
      marks_.insert(p.id, on);
      any = any || on;
    }
    modules_.insert(module, any);
    expanded_.insert(module, any);
  }
}

void PermissionTicks::setModule(const QString& module, bool on) {
  if (readOnly_) return;
  for (const auto& [name, permissions] : groups_) {
    if (name != module) continue;
    modules_.insert(module, on);
    expanded_.insert(module, on);
    for (const PermissionModel& p : permissions) marks_.insert(p.id, on);
  }
}

void PermissionTicks::setPermission(qint64 permissionId, bool on) {
  // Ignoring an unlisted id keeps the keys of marks_ equal to the ids in groups_, so moduleOf()
  // below finds a module.
  if (readOnly_ || !marks_.contains(permissionId)) return;
  marks_.insert(permissionId, on);
  // modules_ is state of its own and cannot be recomputed from marks_: once its last permission is
  // unmarked, a module is still ticked.
  if (on) modules_.insert(moduleOf(permissionId), true);
}

QString PermissionTicks::moduleOf(qint64 permissionId) const {
  for (const auto& [module, permissions] : groups_)
    for (const PermissionModel& p : permissions)
      if (p.id == permissionId) return module;
  return {};
}

std::vector<qint64> PermissionTicks::listedIds() const {
  std::vector<qint64> ids;
  for (const auto& group : groups_)
    for (const PermissionModel& p : group.second) ids.push_back(p.id);
  return ids;
}

// The division drops the remainder before the clamp: width 850 gives 4 columns, 150 gives 0 and is
// raised to 1, 1500 gives 7 and is lowered to 6.
int permissionGridColumns(int width) { return std::clamp(width / 200, 1, 6); }

bool isProtectedUserRow(const UserModel& user) { return user.id == 1 || user.username == QStringLiteral("admin"); }

// An open admin session passes too, because startAdminSession() makes the admin the current user
// and isAdmin() looks at that user's name.
bool adminRowNeedsUnlock(const AuthState& auth, const QString& rowName) {
  if (rowName.trimmed().toLower() != QStringLiteral("admin")) return false;
  return !(auth.isAdmin() || auth.supportSessionUntil.has_value());
}

namespace user_form {

// On an edit, an empty text or the mask means that the password stays, so both pass. Length is
// counted after trimming: "abc12" has 5 characters and is too short, "abc123" passes.
std::optional<QString> passwordError(bool isEdit, const QString& trimmedPassword) {
  if (!isEdit && trimmedPassword.isEmpty()) return kPasswordRequired;
  if (!trimmedPassword.isEmpty() && trimmedPassword != kMasked && trimmedPassword.size() < 6) return kPasswordShort;
  return std::nullopt;
}

bool passwordChanged(const QString& trimmedPassword) {
  return !trimmedPassword.isEmpty() && trimmedPassword != kMasked;
}

}  // namespace user_form

QCoro::Task<UserSaveOutcome> saveUserForm(Ref ref, UserFormInput input) {
  UserSaveOutcome out;
  const QString name = input.name.trimmed();
  const QString password = input.password.trimmed();
  // A blank name ends the save with `saved` false and no error text, so callers must test `saved`,
  // not the absence of an error.
  if (name.isEmpty()) co_return out;
  if (auto error = user_form::passwordError(input.isEdit, password)) {
    out.passwordError = error;
    co_return out;
  }
  AppDatabase& db = ref.read(appDatabaseProvider);
  try {
    if (input.isEdit) {
      if (!input.userId) throw std::runtime_error("el usuario aún no se ha cargado");
      const qint64 id = *input.userId;
      const bool changed = user_form::passwordChanged(password);
      const std::optional<qint64> roleId = input.roleId;
      const bool active = input.active;
      // The user is read again inside the write, so fields the form does not hold keep their
      // stored values, and a user deleted since the form loaded is noticed.
      QCoro::Task<bool> write = db.run([id, name, password, changed, roleId, active](AppDatabase& d) {
        UserRepository& users = d.member<UserRepository>();
        const std::optional<UserModel> stored = users.getUserById(id);
        if (!stored) throw std::runtime_error("el usuario ya no existe");
        UserModel next = *stored;
        next.username = name;
        next.password = changed ? password : stored->password;
        next.isActive = active;
        return users.updateUser(next, changed, roleId);
      });
      if (!co_await std::move(write)) throw std::runtime_error("el usuario ya no existe");
    } else {
      UserModel user;
      user.username = name;
      user.password = password;
      user.isActive = input.active;
      user.createdAt = TimeSource::current().localNow();
      const std::optional<qint64> roleId = input.roleId;
      QCoro::Task<qint64> write = ref.read(userRepositoryProvider).run([user, roleId](UserRepository& users) {
        return users.createUser(user, roleId);
      });
      co_await std::move(write);
    }
    out.saved = true;
  } catch (const UserWriteError& e) {
    // The kind of write error is told by its text alone: kNameTaken goes to the name field without
    // a log entry, other texts are logged and become the general error.
    const QString text = QString::fromUtf8(e.what());
    if (text == QString::fromUtf8(user_messages::kNameTaken))
      out.nameError = text;
    else {
      LocalLogService::log(user_form::kSaveFailedLog, text);
      out.error = QStringLiteral("Error: ") + text;
    }
  } catch (...) {
    // AsyncError::current() takes the exception being handled, so it must be called inside the
    // handler.
    const AsyncError e = AsyncError::current();
    LocalLogService::log(user_form::kSaveFailedLog, e.message);
    out.error = QStringLiteral("Error: ") + userErrorText(e);
  }
  co_return out;
}

QCoro::Task<std::optional<LoadedUser>> loadUserForForm(Ref ref, QString userName) {
  AppDatabase& db = ref.read(appDatabaseProvider);
  // The name is looked up as given, without trimming, and the role link is read in the same run
  // through the id just found.
  QCoro::Task<std::optional<LoadedUser>> reading = db.run([userName](AppDatabase& d) -> std::optional<LoadedUser> {
    const std::optional<UserModel> user = d.member<UserRepository>().getUserByUsername(userName);
    if (!user) return std::nullopt;
    return LoadedUser{*user, d.member<UserRoleRepository>().getRoleIdByUser(user->id)};
  });
  std::optional<LoadedUser> loaded = co_await std::move(reading);
  co_return loaded;
}
