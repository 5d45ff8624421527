#include "ui/access/users_screen.h"

#include "ui/shell/app_router.h"
#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "services/log/local_log_service.h"
#include "state/access/auth_provider.h"
#include "state/access/user_provider.h"
#include "ui/access/admin_unlock_dialog.h"
#include "ui/access/access_widgets.h"
#include "ui/access/permission_modal.h"
#include "ui/settings/settings_widgets.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_dialog.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/async_page.h"
#include "ui/widgets/spinner.h"
#include "services/log/user_error_text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {


QLabel* cell(const QString& text, QWidget* parent, const QString& style = {}) {
  auto* l = new QLabel(text, parent);
  if (!style.isEmpty()) l->setStyleSheet(style);
  return l;
}

}  // namespace

// ---------------------------------------------------------------- model

void UserListModel::setUsers(std::vector<UserWithRoleModel> users) {
  beginResetModel();
  users_ = std::move(users);
  endResetModel();
}

int UserListModel::rowOf(const QString& userName) const {
  for (size_t i = 0; i < users_.size(); ++i)
    if (users_[i].user.username == userName) return int(i);
  return -1;
}

int UserListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(users_.size()); }

QVariant UserListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const UserWithRoleModel& u = users_[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case UserNameRole:
      return u.user.username;
    case UserIdRole:
      return QVariant::fromValue(u.user.id);
    case RoleNameRole:
      return u.roleName.value_or(QStringLiteral("Sin rol"));
    case ActiveRole:
      return u.user.isActive;
    case ProtectedRole:
      return isProtectedUserRow(u.user);
    default:
      return {};
  }
}

// ---------------------------------------------------------------- delegate

namespace {

constexpr int kRowButton = 34;
constexpr int kHeadMargin = 16;

QFont boldFont(const QFont& base) {
  QFont f = base;
  f.setBold(true);
  return f;
}

}  // namespace

std::array<int, 4> UserRowDelegate::columnLefts(int left, int width) {
  // Name twice as wide as each of the other three.
  const int inner = std::max(0, width - 2 * kHeadMargin);
  const int x = left + kHeadMargin;
  return {x, x + inner * 2 / 5, x + inner * 3 / 5, x + inner * 4 / 5};
}

QList<ItemZone> UserRowDelegate::zones(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QRect r = option.rect;
  const auto cols = columnLefts(r.left(), r.width());
  const QFontMetrics bold(boldFont(option.font));
  const int nameWidth =
      std::min(cols[1] - cols[0] - 8, bold.horizontalAdvance(index.data(UserListModel::UserNameRole).toString()) + 8);
  const QRect name(cols[0], r.top() + 8, std::max(0, nameWidth), r.height() - 16);
  const QRect edit(cols[3], r.center().y() - kRowButton / 2, kRowButton, kRowButton);
  const QRect remove = edit.translated(kRowButton + 6, 0);
  const bool locked = index.data(UserListModel::ProtectedRole).toBool();
  return {{kName, name, QString()},
          {kEdit, edit, QStringLiteral("Editar usuario")},
          {kDelete, remove, locked ? QStringLiteral("No se puede eliminar") : QStringLiteral("Eliminar usuario")}};
}

QSize UserRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return QSize(option.rect.width(), kRowHeight);
}

void UserRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const AppTheme& t = AppTheme::current();
  const QRect r = option.rect;
  const auto cols = columnLefts(r.left(), r.width());
  const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
  p->save();
  if (index.row() % 2) {
    QColor shade = t.scheme.primary;
    shade.setAlphaF(0.04);
    p->fillRect(r, shade);
  }
  const QList<ItemZone> z = zones(option, index);
  p->setFont(boldFont(option.font));
  p->setPen(t.scheme.onSurface);
  painted::drawElidedText(p, z[0].rect.adjusted(0, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(UserListModel::UserNameRole).toString());
  p->setFont(option.font);
  p->setPen(t.semantic.muted);
  painted::drawElidedText(p, QRect(cols[1], r.top(), cols[2] - cols[1] - 8, r.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, index.data(UserListModel::RoleNameRole).toString());
  const bool active = index.data(UserListModel::ActiveRole).toBool();
  const QColor stateColour = active ? t.semantic.success : t.scheme.error;
  QColor stateFill = stateColour;
  stateFill.setAlphaF(0.12);
  p->setFont(boldFont(option.font));
  const int pillHeight = QFontMetrics(p->font()).height() + 4;
  painted::drawPill(p, QPoint(cols[2], r.center().y() - pillHeight / 2), Qt::AlignLeft,
                    active ? QStringLiteral("Activo") : QStringLiteral("Inactivo"), stateColour, stateFill, 10, 2);
  const bool locked = index.data(UserListModel::ProtectedRole).toBool();
  const int side = 18;
  for (const ItemZone& zone : z) {
    if (zone.id == kName) continue;
    const QColor ink = zone.id == kEdit ? t.scheme.primary : locked ? t.semantic.muted : t.scheme.error;
    const AppIcon icon = zone.id == kEdit ? AppIcon::edit : AppIcon::trash;
    QPixmap pix = appIconPixmap(icon, ink, side, dpr);
    if (zone.id == kDelete && locked) p->setOpacity(0.5);
    p->drawPixmap(QRect(zone.rect.center().x() - side / 2 + 1, zone.rect.center().y() - side / 2 + 1, side, side), pix);
    p->setOpacity(1.0);
  }
  p->restore();
}

// ---------------------------------------------------------------- table

access_ui::UsersTable::UsersTable(std::function<void(QString)> onEdit, std::function<void(qint64)> onDelete,
                                  QWidget* parent)
    : QWidget(parent) {
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The heads stand over the delegate's columns.
  headRow_ = new QWidget(this);
  const QString headStyle = QStringLiteral("font-weight:bold;color:%1;").arg(t.semantic.muted.name());
  for (const char* head : {"Usuario", "Rol", "Estado", "Acciones"})
    heads_ << cell(QString::fromUtf8(head), headRow_, headStyle);
  headRow_->setFixedHeight(heads_.first()->sizeHint().height() + 20);
  column->addWidget(headRow_);
  column->addWidget(settingsDivider(this));

  empty_ = new QWidget(this);
  auto* emptyColumn = new QVBoxLayout(empty_);
  auto* icon = new QLabel(empty_);
  icon->setPixmap(appIconPixmap(AppIcon::people, t.semantic.muted, 48));
  icon->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(icon);
  auto* text = cell(QStringLiteral("Aún no hay usuarios registrados"), empty_,
                    QStringLiteral("color:%1;").arg(t.semantic.muted.name()));
  text->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(text);
  emptyColumn->addStretch();
  column->addWidget(empty_, 1);

  model_ = new UserListModel(this);
  delegate_ = new UserRowDelegate(this);
  view_ = new QListView(this);
  view_->setObjectName(QStringLiteral("usersList"));
  view_->setModel(model_);
  view_->setItemDelegate(delegate_);
  view_->setUniformItemSizes(true);
  view_->setSelectionMode(QAbstractItemView::NoSelection);
  view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_->setFrameShape(QFrame::NoFrame);
  view_->setMouseTracking(true);
  view_->viewport()->setAutoFillBackground(false);
  view_->setStyleSheet(QStringLiteral("QListView{background:transparent;border:none;}"));
  column->addWidget(view_, 1);
  // The hand shows over the drawn buttons, but not over a delete that is refused.
  delegate_->showHandOverZones(view_, [](const QModelIndex& index, int zone) {
    return zone != UserRowDelegate::kDelete || !index.data(UserListModel::ProtectedRole).toBool();
  });
  connect(delegate_, &ClickableItemDelegate::zoneClicked, this,
          [this, onEdit, onDelete](const QModelIndex& index, int zone) {
            if (!index.isValid()) return;
            if (zone == UserRowDelegate::kName || zone == UserRowDelegate::kEdit) {
              onEdit(index.data(UserListModel::UserNameRole).toString());
            } else if (zone == UserRowDelegate::kDelete && !index.data(UserListModel::ProtectedRole).toBool()) {
              onDelete(index.data(UserListModel::UserIdRole).toLongLong());
            }
          });
  setUsers({});
}

void access_ui::UsersTable::setUsers(std::vector<UserWithRoleModel> users) {
  const bool none = users.empty();
  model_->setUsers(std::move(users));
  empty_->setVisible(none);
  view_->setVisible(!none);
}

bool access_ui::UsersTable::showsEmpty() const { return !empty_->isHidden(); }

ItemZone access_ui::UsersTable::zone(const QString& userName, int zone) const {
  const int row = model_->rowOf(userName);
  if (row < 0) return {zone, QRect(), QString()};
  return delegate_->zoneOf(view_, model_->index(row), zone);
}

void access_ui::UsersTable::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const auto cols = UserRowDelegate::columnLefts(0, width());
  for (int i = 0; i < heads_.size(); ++i) {
    const int right = i + 1 < heads_.size() ? cols[size_t(i + 1)] : width() - kHeadMargin;
    heads_[i]->setGeometry(cols[size_t(i)], 10, right - cols[size_t(i)], headRow_->height() - 20);
  }
}

// ---------------------------------------------------------------- page

UsersScreen::UsersScreen(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("UsersScreen"));
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(28, 20, 28, 20);
  column->setSpacing(16);
  QHBoxLayout* header = access_ui::pageHeader(this, QStringLiteral("Usuarios"), QStringLiteral("/ajustes"));
  roles_ = new QPushButton(QStringLiteral("Roles y permisos"), this);
  connect(roles_, &QPushButton::clicked, this, [this] {
    if (!sessionCan(ref_, "roles.gestionar")) return access_ui::showAccessDenied(this);
    if (Router* router = Router::of(this)) router->go(QStringLiteral("/ajustes/roles"));
  });
  header->addWidget(roles_);
  add_ = new QPushButton(QStringLiteral("Agregar usuario"), this);
  connect(add_, &QPushButton::clicked, this, [this] { detach(addUser(), QStringLiteral("UsersScreen::add")); });
  header->addWidget(add_);
  column->addLayout(header);

  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("usersCard"));
  card->setStyleSheet(QStringLiteral("#usersCard{background:%1;border:1px solid %2;border-radius:16px;}")
                          .arg(t.semantic.surfaceRaised.name(), t.semantic.hairline.name(QColor::HexArgb)));
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(0, 8, 0, 8);
  body_ = new AsyncPage(36, 4, card);
  body_->messageLabel()->setStyleSheet(QStringLiteral("color:%1;").arg(t.scheme.error.name()));
  QPointer<UsersScreen> self(this);
  table_ = new access_ui::UsersTable(
      [self](QString name) {
        if (self) detach(self->editUser(name), QStringLiteral("UsersScreen::edit"));
      },
      [self](qint64 id) {
        if (self) detach(self->deleteUser(id), QStringLiteral("UsersScreen::delete"));
      },
      body_);
  body_->setContent(table_);
  cardColumn->addWidget(body_);
  column->addWidget(card, 1);

  users_ = ref_.listen<UserNotifier>(userProvider, [this](UserNotifier&) { refresh(); });
  auth_ = ref_.listen<AuthNotifier>(authProvider, [this](AuthNotifier&) {
    refreshRights();
    refresh();
  });
  refreshRights();
  refresh();
}

void UsersScreen::refreshRights() {
  access_ui::styleRightButton(roles_, AppIcon::settings, sessionCan(ref_, "roles.gestionar"));
  access_ui::styleRightButton(add_, AppIcon::add, sessionCan(ref_, "usuarios.crear"));
}

void UsersScreen::refresh() {
  const AsyncValue<std::vector<UserWithRoleModel>>& value = ref_.read(userProvider).state();
  if (value.isLoading()) {
    body_->showLoading();
    return;
  }
  if (const AsyncError* e = value.errorOrNull()) {
    body_->showMessage(QStringLiteral("Error al cargar usuarios: ") + userErrorText(*e));
    return;
  }
  table_->setUsers(value.value());
  body_->showContent();
}

QCoro::Task<void> UsersScreen::addUser() {
  if (!sessionCan(ref_, "usuarios.crear")) {
    access_ui::showAccessDenied(this);
    co_return;
  }
  Ref ref = ref_;
  QCoro::Task<void> shown = showUserModal(ref, false);
  co_await std::move(shown);
  detach(ref.read(userProvider).loadUsers(), QStringLiteral("UsersScreen::reload"));
}

QCoro::Task<void> UsersScreen::editUser(QString userName) {
  if (!sessionCan(ref_, "usuarios.editar")) {
    access_ui::showAccessDenied(this);
    co_return;
  }
  Ref ref = ref_;
  QPointer<UsersScreen> self(this);
  // Every right hangs on "admin": only the admin or support edits that row
  // without borrowing the admin's rights.
  if (adminRowNeedsUnlock(ref.read(authProvider).state(), userName)) {
    QCoro::Task<bool> unlock = requestAdminSession(ref, QStringLiteral("Usuarios"));
    const bool opened = co_await std::move(unlock);
    if (!opened || !self) co_return;
  }
  QCoro::Task<void> shown = showUserModal(ref, true, userName);
  co_await std::move(shown);
  detach(ref.read(userProvider).loadUsers(), QStringLiteral("UsersScreen::reload"));
}

QCoro::Task<void> UsersScreen::deleteUser(qint64 userId) {
  if (!sessionCan(ref_, "usuarios.eliminar")) {
    access_ui::showAccessDenied(this);
    co_return;
  }
  Ref ref = ref_;
  QPointer<UsersScreen> self(this);
  AppDialog::Options o;
  o.title = QStringLiteral("Confirmar eliminación");
  o.message = QStringLiteral("¿Deseas eliminar este usuario?");
  o.confirmLabel = QStringLiteral("Eliminar");
  o.icon = AppIcon::trash;
  o.iconColor = AppTheme::current().scheme.error;
  QCoro::Task<std::optional<bool>> asking = AppDialog::confirm(ref, o);
  const std::optional<bool> answer = co_await std::move(asking);
  if (answer != true) co_return;
  try {
    QCoro::Task<void> removing = ref.read(userProvider).deleteUser(userId);
    co_await std::move(removing);
  } catch (...) {
    // A user that invoices, shifts or movements refer to stays; it can be deactivated.
    LocalLogService::log(user_form::kDeleteFailedLog, AsyncError::current().message);
    co_return;
  }
  if (self && self->isVisible())
    showSnackBar(this, QStringLiteral("Usuario eliminado correctamente"), SnackBarRole::error, 3000);
}

// ---------------------------------------------------------------- form

UserModalForm::UserModalForm(Ref ref, bool isEdit, QString userName, QWidget* parent)
    : catalogue::SidePanel(QStringLiteral("Usuario"), parent), ref_(ref), isEdit_(isEdit) {
  setObjectName(QStringLiteral("UserModalForm"));
  const AppTheme& t = AppTheme::current();
  input_.isEdit = isEdit;
  auto* title = new QLabel(isEdit ? QStringLiteral("Editar usuario") : QStringLiteral("Agregar usuario"), this);
  title->setProperty("textRole", "headlineSmall");
  body()->addWidget(title);
  body()->addSpacing(8);
  using Field = catalogue::ProductTextField;
  name_ = new Field(ref, {.label = QStringLiteral("Nombre de usuario"), .text = {}}, this);
  body()->addWidget(name_);
  // Typing starts in the user name.
  setTakesFocus(true);
  setInitialFocus(name_->edit());
  nameError_ = access_ui::errorLabel(this, QStringLiteral("userNameError"));
  body()->addWidget(nameError_);
  password_ = new Field(
      ref, {.label = isEdit ? QStringLiteral("Nueva contraseña (opcional)") : QStringLiteral("Contraseña"), .text = {}},
      this);
  QLineEdit* pw = password_->edit();
  pw->setEchoMode(QLineEdit::Password);
  pw->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhHiddenText);
  pw->setStyleSheet(QStringLiteral("lineedit-password-character:8226;"));
  // Digits only: anything else is dropped as it is typed.
  connect(pw, &QLineEdit::textEdited, pw, [pw](const QString& typed) {
    QString kept;
    for (QChar c : typed)
      if (c.isDigit() && c.unicode() < 128) kept += c;
    if (kept != typed) pw->setText(kept);
  });
  body()->addWidget(password_);

  auto* roleLabel = new QLabel(QStringLiteral("Rol"), this);
  roleLabel->setProperty("textRole", "labelLarge");
  body()->addWidget(roleLabel);
  role_ = new QComboBox(this);
  role_->setMinimumHeight(44);
  role_->setPlaceholderText(QStringLiteral("Seleccionar rol..."));
  body()->addWidget(role_);
  // In the box's place while the roles are read: an empty box then reads as a
  // shop without roles, and the user saves without one.
  roleLoading_ = new Spinner(28, 3, t.scheme.primary, this);
  roleLoading_->hide();
  body()->addWidget(roleLoading_, 0, Qt::AlignLeft);
  roleMessage_ = new QLabel(this);
  roleMessage_->setStyleSheet(QStringLiteral("color:%1;").arg(t.scheme.error.name()));
  roleMessage_->hide();
  body()->addWidget(roleMessage_);
  connect(role_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) input_.roleId = role_->itemData(index).toLongLong();
  });

  auto* activeRow = new SettingsSwitchRow(QStringLiteral("Activo"), QString(), this);
  active_ = activeRow->toggle();
  active_->setOn(true);
  body()->addWidget(activeRow);

  permissions_ = access_ui::permissionsButton(QStringLiteral("Ver Permisos"), this);
  connect(permissions_, &QPushButton::clicked, this,
          [this] { detach(viewPermissions(), QStringLiteral("UserModalForm::viewPermissions")); });
  body()->addWidget(permissions_);
  const access_ui::FormFooter footer =
      access_ui::addFormFooter(this, QStringLiteral("userSaveError"),
                               isEdit ? QStringLiteral("Guardar cambios") : QStringLiteral("Guardar usuario"));
  error_ = footer.error;
  save_ = footer.save;
  connect(save_, &QPushButton::clicked, this, [this] { detach(save(), QStringLiteral("UserModalForm::save")); });

  roles_ = ref_.listen<RolesNotifier>(rolesProvider, [this](RolesNotifier&) { fillRoles(); });
  fillRoles();
  if (isEdit && !userName.isEmpty()) detach(load(userName), QStringLiteral("UserModalForm::load"));
}

QWidget* UserModalForm::roleSpinner() const { return roleLoading_; }

void UserModalForm::fillRoles() {
  const AsyncValue<std::vector<RoleModel>>& value = ref_.read(rolesProvider).state();
  roleLoading_->setVisible(value.isLoading());
  role_->setVisible(value.hasValue());
  if (const AsyncError* e = value.errorOrNull()) {
    role_->hide();
    permissions_->hide();
    roleMessage_->setText(QStringLiteral("Error: ") + userErrorText(*e));
    roleMessage_->show();
    return;
  }
  const auto* roles = value.valueOrNull();
  if (!roles) return;
  const std::optional<qint64> selected = input_.roleId;
  const QSignalBlocker block(role_);
  role_->clear();
  for (const RoleModel& r : *roles) role_->addItem(r.name, r.id);
  role_->setCurrentIndex(selected ? role_->findData(*selected) : -1);
}

QCoro::Task<void> UserModalForm::load(QString userName) {
  QPointer<UserModalForm> self(this);
  Ref ref = ref_;
  QCoro::Task<std::optional<LoadedUser>> reading = loadUserForForm(ref, userName);
  const std::optional<LoadedUser> loaded = co_await std::move(reading);
  if (!self || !loaded) co_return;
  input_.userId = loaded->user.id;
  input_.roleId = loaded->roleId;
  name_->setText(loaded->user.username);
  active_->setOn(loaded->user.isActive);
  password_->setText(user_form::kMasked);
  fillRoles();
  // The admin keeps his name and stays active: every right hangs on it.
  if (loaded->user.username == QStringLiteral("admin")) {
    name_->setFieldEnabled(false);
    active_->setOn(true);
    active_->setEnabled(false);
  }
}

QCoro::Task<void> UserModalForm::save() {
  if (saving_) co_return;
  QPointer<UserModalForm> self(this);
  nameError_->hide();
  password_->setError(std::nullopt);
  error_->hide();
  UserFormInput input = input_;
  input.name = name_->text();
  input.password = password_->text();
  input.active = active_->isChecked();
  saving_ = true;
  QCoro::Task<UserSaveOutcome> saving = saveUserForm(ref_, input);
  const UserSaveOutcome outcome = co_await std::move(saving);
  if (!self) co_return;
  saving_ = false;
  if (outcome.passwordError) password_->setError(outcome.passwordError);
  if (outcome.nameError) {
    nameError_->setText(*outcome.nameError);
    nameError_->show();
  }
  if (outcome.error) {
    error_->setText(*outcome.error);
    error_->show();
  }
  if (!outcome.saved) co_return;
  detach(ref_.read(userProvider).loadUsers(), QStringLiteral("UserModalForm::reload"));
  closeDialog(this);
}

QCoro::Task<void> UserModalForm::viewPermissions() {
  if (!input_.roleId) {
    showSnackBar(this, QStringLiteral("Asigna un rol antes de ver los permisos."), SnackBarRole::warning, 3000);
    co_return;
  }
  Ref ref = ref_;
  const qint64 roleId = *input_.roleId;
  const std::optional<qint64> userId = input_.userId;
  const QString roleName = role_->currentText();
  QCoro::Task<PermissionMarks> reading = readRoleMarks(ref, roleId);
  PermissionMarks marks = co_await std::move(reading);
  QCoro::Task<void> shown = showUserPermissionModal(ref, userId, std::move(marks), roleName);
  co_await std::move(shown);
}

QCoro::Task<void> showUserModal(Ref ref, bool isEdit, QString userName) {
  auto* form = new UserModalForm(ref, isEdit, userName);
  QCoro::Task<std::any> shown = access_ui::openFormPanel(form);
  co_await std::move(shown);
}

#include "moc_users_screen.cpp"
