#pragma once
// "/ajustes/usuarios": the users with their role and state, the user form in
// a side panel, and the way to the roles page. Every control stays pressable
// without its right; the refusal comes when pressed. The "admin" row can be
// neither deleted nor renamed nor deactivated, and only the admin himself or
// a support session edits it without borrowing the admin's rights first.

#include "core/state/provider_container.h"
#include "domain/models/user_with_role_model.h"
#include "presentation/providers/access/access_providers.h"
#include "presentation/screens/products/catalogue_widgets.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class SettingsSwitch;

// The table: "Usuario", "Rol", "Estado", "Acciones", one row per user.
class UsersTable : public QWidget {
  Q_OBJECT
public:
  UsersTable(const std::vector<UserWithRoleModel>& users, std::function<void(QString)> onEdit,
             std::function<void(qint64)> onDelete, QWidget* parent = nullptr);
  QToolButton* editButton(const QString& userName) const;
  QToolButton* deleteButton(const QString& userName) const;
};

class UsersScreen : public QWidget {
  Q_OBJECT
public:
  explicit UsersScreen(Ref ref, QWidget* parent = nullptr);

  QPushButton* addButton() const { return add_; }
  QPushButton* rolesButton() const { return roles_; }
  UsersTable* table() const { return table_; }

  QCoro::Task<void> addUser();
  QCoro::Task<void> editUser(QString userName);
  QCoro::Task<void> deleteUser(qint64 userId);

private:
  void refresh();
  void refreshRights();

  Ref ref_;
  QPushButton* add_;
  QPushButton* roles_;
  QStackedWidget* body_;
  QWidget* loading_;
  QLabel* message_;
  QWidget* tableHolder_;
  QVBoxLayout* tableColumn_;
  UsersTable* table_ = nullptr;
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
