#pragma once
// The accumulated invoices of a closing: listed with their sum, added,
// edited and deleted. They change no register figure.
//
//   co_await AccumulatedInvoiceDialog::show(ref, closureId);

#include "base/state/provider_container.h"
#include "store/register/accumulated_invoices_table.h"
#include "ui/register/register_widgets.h"

#include <QCoro/QCoroTask>
#include <optional>

class AppButton;
class QFrame;
class QLabel;
class QLineEdit;
class QVBoxLayout;

class AccumulatedInvoiceDialog : public RegisterDialogFrame {
  Q_OBJECT
public:
  AccumulatedInvoiceDialog(Ref ref, qint64 closureId, QWidget* parent = nullptr);

  static QCoro::Task<void> show(Ref ref, qint64 closureId);

  QLineEdit* amountField() const { return amount_; }
  QLineEdit* descriptionField() const { return description_; }
  QString errorText() const;
  QString heading() const;  // "Nueva factura" or the editing banner's text
  bool isEditing() const { return editing_.has_value(); }
  bool isSaving() const { return saving_; }
  AppButton* saveButton() const { return save_; }
  AppButton* leftButton() const { return left_; }
  // The list's lines (description texts), newest first.
  QStringList listedDescriptions() const;
  QString listHeaderText() const;

  QCoro::Task<void> save();
  void startEdit(const AccumulatedInvoice& invoice);
  void cancelEdit();
  QCoro::Task<void> remove(AccumulatedInvoice invoice, bool confirmed = false);

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void rebuildList();
  void refreshMode();
  void setError(const QString& text);

  Ref ref_;
  qint64 closureId_;
  std::optional<AccumulatedInvoice> editing_;
  bool saving_ = false;
  QWidget* listBox_;
  QVBoxLayout* listColumn_;
  QLabel* listHeader_ = nullptr;
  QStringList listed_;
  QFrame* form_;
  QLabel* heading_;
  QLabel* error_;
  QLineEdit* amount_;
  QLineEdit* description_;
  AppButton* left_;
  AppButton* save_;
  ProviderSubscription subscription_;
};
