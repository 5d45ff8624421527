#pragma once
// Adding money to the open register or withdrawing it, one amount per
// payment method, with a description and, for a withdrawal, the
// personal-expense mark. One confirmation is stored as one batch; then the
// voucher question. A click outside closes it storing nothing.
//
//   co_await AddWithdrawByMethodModal::show(ref, closureId, QStringLiteral("withdraw"));

#include "base/state/provider_container.h"
#include "domain/register/amounts_by_method.h"
#include "ui/register/register_widgets.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>

class AddWithdrawController;
class AppButton;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;

class AddWithdrawByMethodModal : public RegisterDialogFrame {
  Q_OBJECT
public:
  AddWithdrawByMethodModal(Ref ref, qint64 closureId, QString type, QWidget* parent = nullptr);
  ~AddWithdrawByMethodModal() override;

  // `type` is "add" or "withdraw"; completes when the dialog closes.
  static QCoro::Task<void> show(Ref ref, qint64 closureId, QString type);

  AddWithdrawController* controller() const { return controller_; }
  QLineEdit* field(const QString& method) const { return fields_.value(method); }
  QStringList rowNames() const { return fields_.keys(); }
  QString availableText(const QString& method) const;
  AppButton* confirmButton() const { return confirm_; }
  AppButton* cancelButton() const { return cancel_; }
  QLineEdit* descriptionField() const { return description_; }
  QCheckBox* personalExpense() const { return personal_; }
  QString bannerText() const;
  bool isSaving() const { return saving_; }

  QCoro::Task<void> handleAction();
  // The available amounts now in use.
  AmountsByMethod available() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void refresh();
  void rebuildRows();
  void updateState();
  bool balancesHidden() const;
  QCoro::Task<void> requestUnlock();

  Ref ref_;
  AddWithdrawController* controller_;
  bool unlocked_ = false;
  bool saving_ = false;
  bool amountFocused_ = false;
  // Typing starts in the first amount, once, unless a description was begun.
  void focusFirstAmount();
  QLabel* state_;
  QWidget* table_;
  QGridLayout* grid_ = nullptr;
  QLabel* lockBanner_;
  QLabel* noFunds_;
  QLabel* exceeded_;
  QCheckBox* personal_;
  QLineEdit* description_;
  AppButton* cancel_;
  AppButton* confirm_;
  QStringList shownRows_;
  QHash<QString, QLineEdit*> fields_;
  QHash<QString, QLabel*> availableLabels_;
  QHash<QString, QWidget*> locks_;
  std::vector<ProviderSubscription> subscriptions_;
};

// The voucher question after a stored confirmation; true after "IMPRIMIR".
class MovementVoucherQuestion : public RegisterDialogFrame {
  Q_OBJECT
public:
  static constexpr int kMinimumPrintMs = 1500;
  MovementVoucherQuestion(Ref ref, bool deposit, std::optional<CashMovementModel> movement, QWidget* parent = nullptr);
  AppButton* printButton() const { return print_; }
  AppButton* closeButton() const { return close_; }
  QString amountText() const;
  QCoro::Task<void> print();

private:
  Ref ref_;
  std::optional<CashMovementModel> movement_;
  bool printing_ = false;
  QLabel* amount_ = nullptr;
  AppButton* print_;
  AppButton* close_;
};
