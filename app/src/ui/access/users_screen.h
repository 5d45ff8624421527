#pragma once
// "/ajustes/usuarios": the users with their role and state, the user form in
// a side panel, and the way to the roles page. Every control stays pressable
// without its right; the refusal comes when pressed. The "admin" row can be
// neither deleted nor renamed nor deactivated, and only the admin himself or
// a support session edits it without borrowing the admin's rights first.

#include "base/state/provider_container.h"
#include "domain/access/user_with_role_model.h"
#include "state/access/access_providers.h"
#include "ui/catalog/catalogue_widgets.h"
#include "ui/widgets/painted_item.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QWidget>
#include <array>
#include <functional>

class AsyncPage;
class QComboBox;
class QListView;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SettingsSwitch;
class Spinner;

// One row per user, in the order loaded.
class UserListModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { UserNameRole = Qt::UserRole + 1, UserIdRole, RoleNameRole, ActiveRole, ProtectedRole };
  explicit UserListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  void setUsers(std::vector<UserWithRoleModel> users);
  // The row of `userName`, or -1.
  int rowOf(const QString& userName) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

private:
  std::vector<UserWithRoleModel> users_;
};

// Paints a user row under the columns "Usuario", "Rol", "Estado", "Acciones":
// the name (a tap edits), the role, the state badge and the edit and delete
// buttons. The delete button of a protected row is drawn muted and does nothing.
class UserRowDelegate : public ClickableItemDelegate {
  Q_OBJECT
public:
  enum Zone { kName = 1, kEdit, kDelete };
  static constexpr int kRowHeight = 50;
  using ClickableItemDelegate::ClickableItemDelegate;

  // The left edges of the four columns in a row of `width`.
  static std::array<int, 4> columnLefts(int left, int width);
  QList<ItemZone> zones(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The table: the column heads over the rows, or the empty note.
// In its own namespace: the store names its users table UsersTable too, and
// one program cannot hold two classes of one name.
namespace access_ui {
class UsersTable : public QWidget {
  Q_OBJECT
public:
  UsersTable(std::function<void(QString)> onEdit, std::function<void(qint64)> onDelete, QWidget* parent = nullptr);

  void setUsers(std::vector<UserWithRoleModel> users);
  bool showsEmpty() const;
  QListView* view() const { return view_; }
  UserListModel* model() const { return model_; }
  UserRowDelegate* delegate() const { return delegate_; }
  // `zone` of `userName`'s row as drawn (an empty rect when not shown).
  ItemZone zone(const QString& userName, int zone) const;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  QWidget* empty_;
  QListView* view_;
  UserListModel* model_;
  UserRowDelegate* delegate_;
  QWidget* headRow_;
  QList<QLabel*> heads_;
};
}  // namespace access_ui


class UsersScreen : public QWidget {
  Q_OBJECT
public:
  explicit UsersScreen(Ref ref, QWidget* parent = nullptr);

  QPushButton* addButton() const { return add_; }
  QPushButton* rolesButton() const { return roles_; }
  access_ui::UsersTable* table() const { return table_; }

  QCoro::Task<void> addUser();
  QCoro::Task<void> editUser(QString userName);
  QCoro::Task<void> deleteUser(qint64 userId);

private:
  void refresh();
  void refreshRights();

  Ref ref_;
  QPushButton* add_;
  QPushButton* roles_;
  AsyncPage* body_;
  access_ui::UsersTable* table_ = nullptr;
  ProviderSubscription users_;
  ProviderSubscription auth_;
};

class UserModalForm : public catalogue::SidePanel {
  Q_OBJECT
public:
  UserModalForm(Ref ref, bool isEdit, QString userName, QWidget* parent = nullptr);

  QLineEdit* nameField() const { return name_->edit(); }
  QLineEdit* passwordField() const { return password_->edit(); }
  QComboBox* roleBox() const { return role_; }
  // Stands in the role box's place while the roles are read.
  QWidget* roleSpinner() const;
  SettingsSwitch* activeSwitch() const { return active_; }
  QLabel* nameError() const { return nameError_; }
  std::optional<QString> passwordError() const { return password_->error(); }
  QLabel* errorNote() const { return error_; }
  QPushButton* saveButton() const { return save_; }
  QPushButton* permissionsButton() const { return permissions_; }
  bool loaded() const { return !isEdit_ || input_.userId.has_value(); }

  QCoro::Task<void> save();
  QCoro::Task<void> viewPermissions();

private:
  QCoro::Task<void> load(QString userName);
  void fillRoles();

  Ref ref_;
  bool isEdit_;
  UserFormInput input_;
  catalogue::ProductTextField* name_;
  catalogue::ProductTextField* password_;
  QLabel* nameError_;
  QComboBox* role_;
  Spinner* roleLoading_;
  QLabel* roleMessage_;
  SettingsSwitch* active_;
  QPushButton* permissions_;
  QLabel* error_;
  QPushButton* save_;
  ProviderSubscription roles_;
  bool saving_ = false;
};

// Opens the user form; completes when it closes.
QCoro::Task<void> showUserModal(Ref ref, bool isEdit, QString userName = {});
