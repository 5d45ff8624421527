#pragma once
// Users, roles and permissions as the access pages hold them: the role list,
// the permissions grouped by module, the storing of a role's grants, the
// tick rules of the permission editor and the user form's save steps.
//
// Marks are keyed by permission id; the label ("Ventas - Crear venta") only
// names a permission on screen, so two permissions with the same module and
// name never share a mark.
//
//   co_await ref.read(rolesProvider).loadRoles();
//   PermissionMarks marks = co_await readRoleMarks(ref, roleId);
//   co_await ref.read(assignPermissionsProvider).assign(QStringLiteral("rol"), roleId, ticks.listedIds(), ticks.marks());

#include "base/state/async_notifiers.h"
#include "base/state/async_value.h"
#include "base/state/notifier.h"
#include "base/state/provider.h"
#include "domain/access/permission_model.h"
#include "domain/access/role_model.h"
#include "domain/access/user_with_role_model.h"
#include "state/shell/data_access_providers.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

class RolePermissionRepository;
class RoleRepository;
struct AuthState;

// The module, " - " and the name.
QString permissionLabel(const PermissionModel& permission);

// Modules in order of first appearance (texts compared exactly), each with
// its permissions in read order.
using PermissionGroups = std::vector<std::pair<QString, std::vector<PermissionModel>>>;
PermissionGroups groupPermissions(const std::vector<PermissionModel>& permissions);

// Permission id → marked.
using PermissionMarks = QMap<qint64, bool>;

class RolesNotifier : public Notifier<AsyncValue<std::vector<RoleModel>>> {
public:
  using Roles = std::vector<RoleModel>;
  // Starts loading at once.
  explicit RolesNotifier(DataAccess<RoleRepository> repository);
  // Every role by name; the list or the error is published (no loading first).
  QCoro::Task<void> loadRoles();
  // Updates the role with `role.id` when `update`, otherwise stores it as a
  // new role; a failure is passed on. The list is not reloaded.
  QCoro::Task<void> saveRole(RoleModel role, bool update);

private:
  DataAccess<RoleRepository> repository_;
};

class AssignPermissionsService {
public:
  explicit AssignPermissionsService(DataAccess<RolePermissionRepository> repository) : repository_(repository) {}
  // For the target kind "rol": the role's grants become exactly the ids of
  // `permissionIds` marked yes, in one transaction. Other kinds store nothing.
  QCoro::Task<void> assign(QString targetKind, qint64 targetId, std::vector<qint64> permissionIds,
                           PermissionMarks marks);

private:
  DataAccess<RolePermissionRepository> repository_;
};

extern const Provider<RolesNotifier> rolesProvider;
// Computed on first read and kept: the permissions table changes only when
// the database opens (seeds, upgrades) and by a restore, after which the
// program ends.
extern const Provider<FutureNotifier<PermissionGroups>> groupedPermissionsProvider;
extern const Provider<AssignPermissionsService> assignPermissionsProvider;

// Every permission marked by whether the role grants it, as stored now.
QCoro::Task<PermissionMarks> readRoleMarks(Ref ref, qint64 roleId);

// The tick rules of the permission editor, without widgets. A module is
// ticked (and starts expanded) when any of its permissions is marked; ticking
// a module marks all of it, unticking clears all of it; ticking a permission
// ticks its module, unticking one leaves the module ticked. In the read-only
// view nothing changes.
class PermissionTicks {
public:
  PermissionTicks(PermissionGroups groups, const PermissionMarks& initial, bool readOnly);

  const PermissionGroups& groups() const { return groups_; }
  bool readOnly() const { return readOnly_; }
  bool marked(qint64 permissionId) const { return marks_.value(permissionId, false); }
  bool moduleTicked(const QString& module) const { return modules_.value(module, false); }
  bool startsExpanded(const QString& module) const { return expanded_.value(module, false); }

  void setModule(const QString& module, bool on);
  void setPermission(qint64 permissionId, bool on);

  // Every listed permission, module by module, in display order.
  std::vector<qint64> listedIds() const;
  PermissionMarks marks() const { return marks_; }

private:
  QString moduleOf(qint64 permissionId) const;

  PermissionGroups groups_;
  bool readOnly_;
  PermissionMarks marks_;
  QMap<QString, bool> modules_;
  QMap<QString, bool> expanded_;
};

// Columns of a module's grid: the whole part of width / 200, within 1..6.
int permissionGridColumns(int width);

// The user rows the table offers no delete for: id 1 or the name "admin".
bool isProtectedUserRow(const UserModel& user);
// Editing the "admin" row needs the admin himself or a support session;
// anyone else borrows the admin's rights first.
bool adminRowNeedsUnlock(const AuthState& auth, const QString& rowName);

// What the user form holds when it saves.
struct UserFormInput {
  bool isEdit = false;
  std::optional<qint64> userId{};  // set once an edited user is loaded
  QString name{};
  QString password{};
  std::optional<qint64> roleId{};
  bool active = true;
};

struct UserSaveOutcome {
  bool saved = false;
  std::optional<QString> passwordError;
  std::optional<QString> nameError;
  std::optional<QString> error;  // "Error: " + the cause; the form stays open
};

namespace user_form {
inline const QString kMasked = QStringLiteral("••••••");
inline const QString kPasswordRequired = QStringLiteral("La contraseña es obligatoria");
inline const QString kPasswordShort = QStringLiteral("Clave mínima de 6 dígitos");
inline const QString kSaveFailedLog = QStringLiteral("⚠️ [Usuarios] No se pudo guardar el usuario");
inline const QString kDeleteFailedLog = QStringLiteral("⚠️ [Usuarios] No se pudo eliminar el usuario");
// The password error of the typed text, before anything is stored; none passes.
std::optional<QString> passwordError(bool isEdit, const QString& trimmedPassword);
// Whether the typed text replaces the stored hash.
bool passwordChanged(const QString& trimmedPassword);
}  // namespace user_form

// The save steps of the user form: validation, then the user and its role
// link in one transaction. A failed write is logged and answered as `error`;
// a name another user has as `nameError`.
QCoro::Task<UserSaveOutcome> saveUserForm(Ref ref, UserFormInput input);

// The stored user with its role link, by name; none when not found.
struct LoadedUser {
  UserModel user;
  std::optional<qint64> roleId;
};
QCoro::Task<std::optional<LoadedUser>> loadUserForForm(Ref ref, QString userName);
