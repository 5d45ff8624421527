#pragma once
// "/ajustes/roles": the roles as cards, the role form (name, description)
// and the way to a stored role's permissions. Roles are never deleted: the
// delete button only says so. Every control stays pressable without its
// right; the refusal comes when pressed.

#include "base/state/provider_container.h"
#include "domain/access/role_model.h"
#include "ui/catalog/catalogue_widgets.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <functional>
#include <optional>

class AsyncPage;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class RoleCard : public QFrame {
  Q_OBJECT
public:
  RoleCard(RoleModel role, bool canEdit, bool canDelete, std::function<void()> onDenied,
           std::function<void(RoleModel)> onEdit, QWidget* parent = nullptr);
  QPushButton* editButton() const { return edit_; }
  QToolButton* deleteButton() const { return delete_; }
  const RoleModel& role() const { return role_; }

private:
  RoleModel role_;
  QPushButton* edit_;
  QToolButton* delete_;
};

class RolesScreen : public QWidget {
  Q_OBJECT
public:
  explicit RolesScreen(Ref ref, QWidget* parent = nullptr);
  QPushButton* addButton() const { return add_; }
  QList<RoleCard*> cards() const;

private:
  void refresh();

  Ref ref_;
  QPushButton* add_;
  AsyncPage* body_;
  QWidget* list_;
  QVBoxLayout* listColumn_;
  ProviderSubscription roles_;
  ProviderSubscription auth_;
};

class RoleModalForm : public catalogue::SidePanel {
  Q_OBJECT
public:
  RoleModalForm(Ref ref, bool isEdit, std::optional<RoleModel> role, QWidget* parent = nullptr);
  QLineEdit* nameField() const { return name_->edit(); }
  QLineEdit* descriptionField() const { return description_->edit(); }
  QPushButton* saveButton() const { return save_; }
  QPushButton* permissionsButton() const { return permissions_; }
  QLabel* errorNote() const { return error_; }

  QCoro::Task<void> save();
  QCoro::Task<void> assignPermissions();

private:
  Ref ref_;
  bool isEdit_;
  std::optional<RoleModel> role_;
  catalogue::ProductTextField* name_;
  catalogue::ProductTextField* description_;
  QPushButton* permissions_;
  QLabel* error_;
  QPushButton* save_;
  bool saving_ = false;
};

// Opens the role form; the page does not wait for it.
void showRoleModal(Ref ref, bool isEdit = false, std::optional<RoleModel> role = std::nullopt);
