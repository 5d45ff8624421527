#pragma once
// The permission editor: every stored permission grouped by module, one tick
// per permission. For a role the ticks are stored as its grants; for a user
// it shows what the user's role grants, read-only.
//
//   std::optional<PermissionMarks> saved = co_await showPermissionModal(ref, roleId, marks);   // none: closed
//   co_await showUserPermissionModal(ref, userId, marks, roleName);                              // read-only

#include "base/state/provider_container.h"
#include "state/access/access_providers.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <memory>
#include <optional>

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The grid of one module: floor(width / 200) columns within 1..6, a tick box
// with the permission's name in each cell.
class PermissionRows : public QWidget {
  Q_OBJECT
public:
  PermissionRows(std::vector<PermissionModel> permissions, QString module, PermissionTicks* ticks,
                 std::function<void(qint64, bool)> onTick, QWidget* parent = nullptr);
  // Shows the ticks as they are now.
  void sync();
  QCheckBox* box(qint64 permissionId) const;
  int columns() const { return columns_; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void layoutCells();

  std::vector<PermissionModel> permissions_;
  QString module_;
  PermissionTicks* ticks_;
  QGridLayout* grid_;
  QList<QCheckBox*> boxes_;
  int columns_ = 0;
};

class PermissionModalContent : public QWidget {
  Q_OBJECT
public:
  struct Target {
    QString kind;  // "rol" or "usuario"
    std::optional<qint64> id;
    PermissionMarks marks;
    bool readOnly = false;
    std::optional<QString> roleName;
  };
  PermissionModalContent(Ref ref, Target target, QWidget* parent = nullptr);

  QString title() const;
  PermissionTicks* ticks() const { return ticks_.get(); }
  QCheckBox* moduleBox(const QString& module) const;
  PermissionRows* rows(const QString& module) const;
  bool sectionOpen(const QString& module) const;
  void toggleSection(const QString& module);
  QPushButton* actionButton() const { return action_; }
  QLabel* errorNote() const { return error_; }
  // "Guardar permisos": stores the grants, then closes with the marks.
  QCoro::Task<void> save();

  QSize sizeHint() const override;

private:
  void build();
  void syncModule(const QString& module);

  Ref ref_;
  Target target_;
  std::unique_ptr<PermissionTicks> ticks_;
  QVBoxLayout* column_;
  QLabel* error_ = nullptr;
  QPushButton* action_ = nullptr;
  struct Section {
    QString module;
    QCheckBox* box;
    QWidget* body;
    PermissionRows* rows;
  };
  std::vector<Section> sections_;
  ProviderSubscription groups_;
  bool saving_ = false;
};

// The role view: editable; completes with the saved marks, or none.
QCoro::Task<std::optional<PermissionMarks>> showPermissionModal(Ref ref, qint64 roleId, PermissionMarks marks);
// The user view: read-only, the grants of the user's role.
QCoro::Task<void> showUserPermissionModal(Ref ref, std::optional<qint64> userId, PermissionMarks marks,
                                          std::optional<QString> roleName);
