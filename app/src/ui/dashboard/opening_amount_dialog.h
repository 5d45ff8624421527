#pragma once
// "Apertura de Caja/Turno": the cash in the drawer when the register opens or
// a new shift starts. Only "Aceptar" with an amount of zero or more, or
// "Cancelar", closes it; a click outside and Escape do nothing.
//
//   std::optional<double> amount = co_await OpeningAmountDialog::show(ref);   // none: "Cancelar"

#include "base/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <optional>

class AppButton;
class QLabel;
class QLineEdit;
struct PopupOptions;

class OpeningAmountDialog : public QFrame {
  Q_OBJECT
public:
  static constexpr int kWidth = 420;

  explicit OpeningAmountDialog(QWidget* parent = nullptr);

  static QCoro::Task<std::optional<double>> show(Ref ref);
  static PopupOptions popupOptions();

  QLineEdit* field() const { return field_; }
  AppButton* acceptButton() const { return accept_; }
  AppButton* cancelButton() const { return cancel_; }
  bool isInvalid() const { return invalid_; }

  // On every change of the field.
  void validate(const QString& text);
  // "Aceptar" and Enter.
  void accept();

protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void setInvalid(bool invalid);

  QLineEdit* field_;
  QLabel* error_;
  AppButton* accept_;
  AppButton* cancel_;
  bool invalid_ = false;
  bool firstFrameDone_ = false;
};
