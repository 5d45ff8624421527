/*
 * Supplies the gallery entries for phone access, users, roles and permissions, each a name with a
 * function that brings the dialog up on sample data. An entry gets a Ref and returns at once; the
 * dialog's coroutine is detached and runs on in the event loop. Most entries wait 150 ms first, so
 * the page behind can settle. The phone entry opens no dialog itself: it swaps the source of the
 * device list and changes the business id.
 */
#include "gallery_dialogs.h"

#include "base/async/detach.h"
#include "state/access/access_providers.h"
#include "ui/access/permission_modal.h"
#include "ui/access/roles_screen.h"
#include "ui/access/users_screen.h"
#include "state/settings/general_settings_provider.h"
#include "ui/cloud/mobile_app_settings_screen.h"
#include "base/time/time_source.h"

#include <QTimer>

namespace {

// Reads the role's marks first, then shows them in one of two dialogs. The read-only form is the
// user's dialog, filled here with the marks of the role, so both gallery entries display the same
// permissions.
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

// Three phones in the three states worth seeing.
std::shared_ptr<MobileDeviceStream> samplePhones(const FirestoreRestClient&, QString) {
  auto phone = [](const char* id, const char* name, const char* platform, const char* estado) {
    MobileDevice d;
    d.id = QString::fromLatin1(id);
    d.nombre = QString::fromUtf8(name);
    d.plataforma = QString::fromLatin1(platform);
    d.estado = QString::fromLatin1(estado);
    return d;
  };
  const std::vector<MobileDevice> list{phone("a1", "iPhone de Laura", "ios", "pendiente"),
                                       phone("b2", "Galaxy A54", "android", "aprobado"),
                                       phone("c3", "Moto G", "android", "rechazado")};
  // The lambda owns a copy of the list, because the stream goes on polling after this function has
  // returned; a reference would dangle. Each poll answers the same three phones.
  return std::make_shared<MobileDeviceStream>([list]() -> QCoro::Task<std::vector<MobileDevice>> { co_return list; },
                                              MobileDeviceAccessService::kPollInterval, &TimeSource::current());
}

}  // namespace

QList<GalleryDialog> accessDialogs() {
  // Takes no reference to anything local, so entries can copy it and call it long after
  // accessDialogs has returned.
  auto later = [](std::function<void()> then) { QTimer::singleShot(150, std::move(then)); };
  return {
      {QStringLiteral("mobile-token"),
       {},
       [](Ref ref) {
         // Replaced before the id is set: whatever starts watching devices in response to the new
         // id then already gets the sample phones.
         ConnectedDevices::watchAll() = samplePhones;
         detach(ref.read(generalSettingsProvider).updateCloudBusinessId(QStringLiteral("panaderia-la-espiga")),
                QStringLiteral("gallery token"));
       }},
      {QStringLiteral("user-form"),
       {},
       [later](Ref ref) { later([ref] { detach(showUserModal(ref, false), QStringLiteral("gallery user form")); }); }},
      {QStringLiteral("user-form:edit"),
       {},
       [later](Ref ref) {
         later(
             [ref] { detach(showUserModal(ref, true, QStringLiteral("admin")), QStringLiteral("gallery user form")); });
       }},
      {QStringLiteral("role-form"),
       {},
       [later](Ref ref) {
         later([ref] {
           RoleModel role{2, QStringLiteral("Vendedor"), QStringLiteral("Acceso limitado a ventas y clientes")};
           showRoleModal(ref, true, role);
         });
       }},
      {QStringLiteral("permissions:role"),
       {},
       [later](Ref ref) {
         later([ref] { detach(openRolePermissions(ref, 3, false), QStringLiteral("gallery permissions")); });
       }},
      {QStringLiteral("permissions:user"),
       {},
       [later](Ref ref) {
         later([ref] { detach(openRolePermissions(ref, 3, true), QStringLiteral("gallery permissions")); });
       }},
  };
}
