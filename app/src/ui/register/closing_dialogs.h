#pragma once
// The register close's small dialogs. Each answering one waits its moment
// (250, 500, 300 or 200 ms on the time source) with both buttons disabled, so
// a second press answers nothing more.
//
//   bool go = co_await showConfirmFiscalClosureDialog(ref, revealed, differenceCents);
//   std::optional<QString> note = co_await AddObservationDialog::show(ref, current);

#include "base/icons/app_icon.h"
#include "base/state/provider_container.h"
#include "domain/register/work_shift_model.h"
#include "ui/register/register_widgets.h"
#include "ui/shell/route.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>
#include <vector>

class AppButton;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

// The shared shape: a badge, a title, a message, optional content, then
// "Cancelar" (answers false) and a confirm button that answers true after
// `delayMs`.
class DelayedConfirmDialog : public RegisterDialogFrame {
  Q_OBJECT
public:
  AppButton* confirmButton() const { return confirm_; }
  AppButton* cancelButton() const { return cancel_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* messageLabel() const { return message_; }
  bool isConfirming() const { return confirming_; }

protected:
  DelayedConfirmDialog(int width, int delayMs, QWidget* parent);
  // Replaces the head and the buttons' captions.
  void setHead(AppIcon icon, QColor color, const QString& title, const QString& message);
  void setButtons(const QString& cancel, const QString& confirm, QColor confirmColor);
  QVBoxLayout* extraArea() const { return extra_; }
  void confirm();

private:
  int delayMs_;
  bool confirming_ = false;
  QVBoxLayout* column_;
  QWidget* badgeSlot_;
  QLabel* title_;
  QLabel* message_;
  QVBoxLayout* extra_;
  AppButton* cancel_;
  AppButton* confirm_;
};

class ConfirmFiscalClosureDialog : public DelayedConfirmDialog {
  Q_OBJECT
public:
  static constexpr int kDelayMs = 300;
  ConfirmFiscalClosureDialog(Ref ref, bool revealed, std::int64_t differenceCents, QWidget* parent = nullptr);
  bool showsHiddenAmountLine() const;

private:
  QLabel* hiddenLine_ = nullptr;
};
// Neither the veil nor Escape closes it; true only for "Confirmar".
QCoro::Task<bool> showConfirmFiscalClosureDialog(Ref ref, bool revealed, std::int64_t differenceCents);

class AddObservationDialog : public RegisterDialogFrame {
  Q_OBJECT
public:
  explicit AddObservationDialog(std::optional<QString> initialObservation, QWidget* parent = nullptr);
  QPlainTextEdit* field() const { return field_; }
  QLabel* counter() const { return counter_; }
  AppButton* saveButton() const { return save_; }
  // An ordinary dialog: the trimmed text after "Guardar", none otherwise.
  static QCoro::Task<std::optional<QString>> show(Ref ref, std::optional<QString> initialObservation);

private:
  void limit();
  QPlainTextEdit* field_;
  QLabel* counter_;
  AppButton* save_;
};

class ShiftClosureSummaryDialog : public DelayedConfirmDialog {
  Q_OBJECT
public:
  using Unlock = std::function<QCoro::Task<bool>()>;
  ShiftClosureSummaryDialog(Ref ref, std::int64_t differenceCents, bool revealed, Unlock onUnlock,
                            QWidget* parent = nullptr);
  bool isRevealed() const { return revealed_; }
  QCoro::Task<void> requestUnlock();

private:
  void refresh();
  Ref ref_;
  std::int64_t difference_;
  bool revealed_;
  Unlock onUnlock_;
  QWidget* box_ = nullptr;
  ProviderSubscription auth_;
  ProviderSubscription settings_;
};

class ConfirmShiftClosureDialog : public DelayedConfirmDialog {
  Q_OBJECT
public:
  static constexpr int kDelayMs = 200;
  explicit ConfirmShiftClosureDialog(QWidget* parent = nullptr);
};

class SecurityWarningDialog : public DelayedConfirmDialog {
  Q_OBJECT
public:
  static constexpr int kDelayMs = 250;
  explicit SecurityWarningDialog(Ref ref, QWidget* parent = nullptr);
};

class ConfirmGlobalClosureDialog : public DelayedConfirmDialog {
  Q_OBJECT
public:
  static constexpr int kDelayMs = 500;
  ConfirmGlobalClosureDialog(Ref ref, qint64 closureId, QWidget* parent = nullptr);
  bool isLoading() const { return loading_; }
  const std::vector<WorkShiftModel>& pendingShifts() const { return pending_; }

private:
  QCoro::Task<void> checkPendingShifts(Ref ref, qint64 closureId);
  void refresh();
  bool loading_ = true;
  std::vector<WorkShiftModel> pending_;
  QWidget* status_ = nullptr;
};

// Options of a dialog that only its buttons close.
PopupOptions lockedDialogOptions(const QString& name);

// The note part of a count modal: the note with its edit button, or the add
// button. An edit's answer replaces the note even when empty; a new note is
// kept only when not empty.
class CloseObservationSection : public QWidget {
  Q_OBJECT
public:
  CloseObservationSection(Ref ref, QString addLabel, QString prefix, QWidget* parent = nullptr);
  const std::optional<QString>& observation() const { return observation_; }
  void setObservation(std::optional<QString> observation);
  QCoro::Task<void> edit();

private:
  void refresh();
  Ref ref_;
  QString addLabel_;
  QString prefix_;
  std::optional<QString> observation_;
  QWidget* noteBox_;
  QLabel* noteText_;
  QPushButton* addButton_;
};
