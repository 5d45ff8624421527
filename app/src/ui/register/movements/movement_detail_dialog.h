#pragma once
// The detail dialog of a deposit or withdrawal, with the personal-expense
// editor when opened from the panel.

#include "base/state/provider_container.h"
#include "state/register/movement_entries.h"
#include "ui/register/register_widgets.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QPointer>
#include <memory>

class QCheckBox;
class QLabel;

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
