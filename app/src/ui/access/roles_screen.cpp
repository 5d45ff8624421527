#include "ui/access/roles_screen.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "services/log/local_log_service.h"
#include "state/access/access_providers.h"
#include "state/access/auth_provider.h"
#include "state/settings/settings_access_providers.h"
#include "ui/access/access_widgets.h"
#include "ui/access/permission_modal.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/async_page.h"
#include "services/log/user_error_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kRoleSaveFailedLog = QStringLiteral("⚠️ [Roles] No se pudo guardar el rol");

}  // namespace

RoleCard::RoleCard(RoleModel role, bool canEdit, bool canDelete, std::function<void()> onDenied,
                   std::function<void(RoleModel)> onEdit, QWidget* parent)
    : QFrame(parent), role_(std::move(role)) {
  const AppTheme& t = AppTheme::current();
  setObjectName(QStringLiteral("roleCard"));
  setStyleSheet(QStringLiteral("#roleCard{background:%1;border:1px solid %2;border-radius:14px;}")
                    .arg(t.semantic.surfaceRaised.name(), t.semantic.hairline.name(QColor::HexArgb)));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(18, 14, 14, 14);
  auto* texts = new QVBoxLayout;
  auto* name = new QLabel(role_.name, this);
  name->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
  texts->addWidget(name);
  const QString description = role_.description.value_or(QString());
  auto* about = new QLabel(description.isEmpty() ? QStringLiteral("Sin descripción") : description, this);
  about->setObjectName(QStringLiteral("roleDescription"));
  about->setWordWrap(true);
  about->setStyleSheet(QStringLiteral("color:%1;").arg(t.semantic.muted.name()));
  texts->addWidget(about);
  row->addLayout(texts, 1);
  edit_ = new QPushButton(QStringLiteral("Editar rol"), this);
  edit_->setCursor(Qt::PointingHandCursor);
  edit_->setMinimumHeight(38);
  const QColor ink = canEdit ? t.scheme.primary : t.semantic.muted;
  edit_->setIcon(appIcon(canEdit ? AppIcon::edit : AppIcon::lock, ink, 18));
  edit_->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:1px solid %1;border-radius:10px;padding:0 14px;"
                                      "background:transparent;}")
                           .arg(ink.name()));
  const RoleModel copy = role_;
  connect(edit_, &QPushButton::clicked, this, [canEdit, onDenied, onEdit, copy] {
    if (!canEdit) return onDenied();
    onEdit(copy);
  });
  row->addWidget(edit_);
  delete_ = new QToolButton(this);
  delete_->setFixedSize(38, 38);
  delete_->setIconSize(QSize(18, 18));
  delete_->setCursor(Qt::PointingHandCursor);
  delete_->setIcon(
      appIcon(canDelete ? AppIcon::trash : AppIcon::lock, canDelete ? t.scheme.error : t.semantic.muted, 18));
  delete_->setToolTip(canDelete ? QStringLiteral("Eliminar rol") : QStringLiteral("Sin permiso"));
  delete_->setStyleSheet(QStringLiteral("QToolButton{border:1px solid %1;border-radius:10px;background:transparent;}")
                             .arg(t.semantic.hairline.name(QColor::HexArgb)));
  connect(delete_, &QToolButton::clicked, this, [this, canDelete, onDenied] {
    if (!canDelete) return onDenied();
    // Roles are never deleted in this system.
    showSnackBar(this, QStringLiteral("Función de eliminar aún no implementada en backend"), SnackBarRole::warning,
                 3000);
  });
  row->addWidget(delete_);
}

RolesScreen::RolesScreen(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("RolesScreen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(28, 20, 28, 20);
  column->setSpacing(16);
  QHBoxLayout* header =
      access_ui::pageHeader(this, QStringLiteral("Roles y permisos"), QStringLiteral("/ajustes/usuarios"));
  add_ = new QPushButton(QStringLiteral("Agregar rol"), this);
  connect(add_, &QPushButton::clicked, this, [this] {
    if (!sessionCan(ref_, "roles.crear")) return access_ui::showAccessDenied(this);
    showRoleModal(ref_);
  });
  header->addWidget(add_);
  column->addLayout(header);

  body_ = new AsyncPage(36, 4, this);
  auto* scroll = new QScrollArea(body_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  list_ = new QWidget;
  listColumn_ = new QVBoxLayout(list_);
  listColumn_->setContentsMargins(0, 0, 0, 0);
  listColumn_->setSpacing(12);
  scroll->setWidget(list_);
  body_->setContent(scroll);
  column->addWidget(body_, 1);

  roles_ = ref_.listen<RolesNotifier>(rolesProvider, [this](RolesNotifier&) { refresh(); });
  auth_ = ref_.listen<AuthNotifier>(authProvider, [this](AuthNotifier&) { refresh(); });
  refresh();
}

QList<RoleCard*> RolesScreen::cards() const { return list_->findChildren<RoleCard*>(); }

void RolesScreen::refresh() {
  const AppTheme& t = AppTheme::current();
  access_ui::styleRightButton(add_, AppIcon::add, sessionCan(ref_, "roles.crear"));
  const AsyncValue<std::vector<RoleModel>>& value = ref_.read(rolesProvider).state();
  if (value.isLoading()) {
    body_->showLoading();
    return;
  }
  if (const AsyncError* e = value.errorOrNull()) {
    body_->messageLabel()->setStyleSheet(QStringLiteral("color:%1;").arg(t.scheme.error.name()));
    body_->showMessage(QStringLiteral("Error al cargar roles: ") + userErrorText(*e));
    return;
  }
  if (value.value().empty()) {
    body_->messageLabel()->setStyleSheet(QStringLiteral("color:%1;").arg(t.semantic.muted.name()));
    body_->showMessage(QStringLiteral("No hay roles creados."));
    return;
  }
  catalogue::clearLayout(listColumn_);
  const bool canEdit = sessionCan(ref_, "roles.editar");
  const bool canDelete = sessionCan(ref_, "roles.eliminar");
  Ref ref = ref_;
  for (const RoleModel& r : value.value())
    listColumn_->addWidget(new RoleCard(
        r, canEdit, canDelete, [this] { access_ui::showAccessDenied(this); },
        [ref](RoleModel role) { showRoleModal(ref, true, role); }, list_));
  listColumn_->addStretch();
  body_->showContent();
}

RoleModalForm::RoleModalForm(Ref ref, bool isEdit, std::optional<RoleModel> role, QWidget* parent)
    : catalogue::SidePanel(QStringLiteral("Rol"), parent), ref_(ref), isEdit_(isEdit), role_(std::move(role)) {
  setObjectName(QStringLiteral("RoleModalForm"));
  auto* title = new QLabel(isEdit ? QStringLiteral("Editar rol") : QStringLiteral("Agregar rol"), this);
  title->setProperty("textRole", "headlineSmall");
  body()->addWidget(title);
  body()->addSpacing(8);
  name_ = new catalogue::ProductTextField(
      ref, {.label = QStringLiteral("Nombre del rol"), .text = role_ ? role_->name : QString()}, this);
  body()->addWidget(name_);
  description_ = new catalogue::ProductTextField(ref,
                                                 {.label = QStringLiteral("Descripción (opcional)"),
                                                  .text = role_ ? role_->description.value_or(QString()) : QString()},
                                                 this);
  body()->addWidget(description_);
  permissions_ = access_ui::permissionsButton(QStringLiteral("Asignar Permisos"), this);
  connect(permissions_, &QPushButton::clicked, this,
          [this] { detach(assignPermissions(), QStringLiteral("RoleModalForm::assignPermissions")); });
  body()->addWidget(permissions_);
  const access_ui::FormFooter footer =
      access_ui::addFormFooter(this, QStringLiteral("roleSaveError"),
                               isEdit ? QStringLiteral("Guardar cambios") : QStringLiteral("Guardar rol"));
  error_ = footer.error;
  save_ = footer.save;
  connect(save_, &QPushButton::clicked, this, [this] { detach(save(), QStringLiteral("RoleModalForm::save")); });
}

QCoro::Task<void> RoleModalForm::save() {
  if (saving_) co_return;
  QPointer<RoleModalForm> self(this);
  error_->hide();
  RoleModel role;
  role.name = name_->text().trimmed();
  role.description = description_->text().trimmed();
  if (role.name.isEmpty()) {
    showSnackBar(this, QStringLiteral("El nombre del rol es obligatorio."), SnackBarRole::error, 3000);
    co_return;
  }
  saving_ = true;
  Ref ref = ref_;
  const bool update = isEdit_ && role_;
  if (update) role.id = role_->id;
  try {
    QCoro::Task<void> write = ref.read(rolesProvider).saveRole(role, update);
    co_await std::move(write);
  } catch (...) {
    const AsyncError e = AsyncError::current();
    LocalLogService::log(kRoleSaveFailedLog, e.message);
    if (!self) co_return;
    saving_ = false;
    error_->setText(QStringLiteral("Error: ") + userErrorText(e));
    error_->show();
    co_return;
  }
  detach(ref.read(rolesProvider).loadRoles(), QStringLiteral("RoleModalForm::reload"));
  if (self) closeDialog(self.data());
}

QCoro::Task<void> RoleModalForm::assignPermissions() {
  if (!role_ || role_->id == 0) {
    showSnackBar(this, QStringLiteral("Primero guarda el rol antes de asignar permisos."), SnackBarRole::error, 3000);
    co_return;
  }
  // The form may be gone when the permissions are saved; the note still shows.
  const QPointer<SnackBarHost> host = SnackBarHost::of(this);
  Ref ref = ref_;
  const qint64 roleId = role_->id;
  QCoro::Task<PermissionMarks> reading = readRoleMarks(ref, roleId);
  PermissionMarks marks = co_await std::move(reading);
  QCoro::Task<std::optional<PermissionMarks>> shown = showPermissionModal(ref, roleId, std::move(marks));
  const std::optional<PermissionMarks> saved = co_await std::move(shown);
  if (saved)
    showSnackBar(host, QStringLiteral("Permisos del rol actualizados correctamente"), SnackBarRole::success, 3000);
}

namespace {
QCoro::Task<void> openRoleForm(RoleModalForm* form) {
  QCoro::Task<std::any> shown = access_ui::openFormPanel(form);
  co_await std::move(shown);
}
}  // namespace

void showRoleModal(Ref ref, bool isEdit, std::optional<RoleModel> role) {
  detach(openRoleForm(new RoleModalForm(ref, isEdit, std::move(role))), QStringLiteral("showRoleModal"));
}

#include "moc_roles_screen.cpp"
