#include "gallery_dialogs.h"

#include "core/async/detach.h"
#include "presentation/providers/access/access_providers.h"
#include "presentation/screens/settings/access/permission_modal.h"
#include "presentation/screens/settings/access/roles_screen.h"
#include "presentation/screens/settings/access/users_screen.h"

#include <QTimer>

namespace {

QCoro::Task<void> openRolePermissions(Ref ref, qint64 roleId, bool readOnly) {
  QCoro::Task<PermissionMarks> reading = readRoleMarks(ref, roleId);
  PermissionMarks marks = co_await std::move(reading);
  if (readOnly) {
    QCoro::Task<void> shown = showUserPermissionModal(ref, 1, marks, QStringLiteral("Vendedor"));
    co_await std::move(shown);
  } else {
    auto shown = showPermissionModal(ref, roleId, marks);
    co_await std::move(shown);
  }
}

}  // namespace

QList<GalleryDialog> accessDialogs() {
  auto later = [](std::function<void()> then) { QTimer::singleShot(150, std::move(then)); };
  return {
      {QStringLiteral("user-form"), {},
       [later](Ref ref) { later([ref] { detach(showUserModal(ref, false), QStringLiteral("gallery user form")); }); }},
      {QStringLiteral("user-form:edit"), {},
       [later](Ref ref) {
         later([ref] { detach(showUserModal(ref, true, QStringLiteral("admin")), QStringLiteral("gallery user form")); });
       }},
      {QStringLiteral("role-form"), {},
       [later](Ref ref) {
         later([ref] {
           RoleModel role{2, QStringLiteral("Vendedor"), QStringLiteral("Acceso limitado a ventas y clientes")};
           showRoleModal(ref, true, role);
         });
       }},
      {QStringLiteral("permissions:role"), {},
       [later](Ref ref) { later([ref] { detach(openRolePermissions(ref, 3, false), QStringLiteral("gallery permissions")); }); }},
      {QStringLiteral("permissions:user"), {},
       [later](Ref ref) { later([ref] { detach(openRolePermissions(ref, 3, true), QStringLiteral("gallery permissions")); }); }},
  };
}
