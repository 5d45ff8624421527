#pragma once
// What the two movement lists share: a row's look, the detail dialog of a
// deposit or withdrawal (with the personal-expense editor when opened from
// the panel) and the reprint of the stored movement.

#include "core/state/provider_container.h"
#include "presentation/providers/register/movement_entries.h"
#include "presentation/screens/fiscal_closure/register_widgets.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QPointer>
#include <memory>

class QCheckBox;
class QLabel;

// One row of a movements list; only deposits and withdrawals react.
class MovementRow : public QFrame {
  Q_OBJECT
public:
  enum class Look { panel, dialog };
  MovementRow(Ref ref, std::shared_ptr<MovementEntry> entry, Look look, QWidget* parent = nullptr);

  const MovementEntry& entry() const { return *entry_; }
  QString titleText() const;
  QString amountText() const;
  QString detailText() const;  // empty: no "Detalle: " line
  bool hasChevron() const { return chevron_ != nullptr; }
  bool showsPersonalTag() const { return personalTag_ != nullptr; }

  // The detail dialog; a reprint asked there runs after it closed.
  QCoro::Task<void> showDetailDialog();
  QCoro::Task<void> reprintMovement();

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  Ref ref_;
  std::shared_ptr<MovementEntry> entry_;
  Look look_;
  QLabel* title_ = nullptr;
  QLabel* amount_ = nullptr;
  QLabel* detail_ = nullptr;
  QWidget* chevron_ = nullptr;
  QWidget* personalTag_ = nullptr;
};

// The detail of a deposit or withdrawal; closed with true by
// "Reimprimir Comprobante".
class MovementDetailDialog : public RegisterDialogFrame {
  Q_OBJECT
public:
  MovementDetailDialog(Ref ref, std::shared_ptr<MovementEntry> entry, bool withEditor, QWidget* parent = nullptr);
  // The personal-expense switch; null when the editor is not there.
  QCheckBox* personalExpenseToggle() const;
  bool editorShown() const;
  bool editorSaving() const;

private:
  QWidget* editor_ = nullptr;
};
