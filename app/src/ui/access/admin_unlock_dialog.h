#pragma once
// Borrowing the administrator's rights by typing the password of "admin".
//
//   bool ok = co_await AdminUnlockDialog::show(ref);                  // answers only; the session stays
//   bool opened = co_await requestAdminSession(ref, QStringLiteral("Caja"));  // 180-second admin session
//   co_await showAdminSessionSalesBlocked(ref);                         // why selling is refused meanwhile

#include "base/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class AppButton;
class QLabel;
class QLineEdit;
class QPushButton;

class AdminUnlockDialog : public QWidget {
  Q_OBJECT
public:
  enum class Icon { adminPanel, shield };
  struct Options {
    QString title = QStringLiteral("Verificación de administrador");
    QString message = QStringLiteral(
        "Ingrese la contraseña de admin para ver esta información solo por ahora. Al cerrar esta ventana y volver "
        "a abrirla, se ocultará de nuevo.");
    QString confirmLabel = QStringLiteral("Confirmar");
    Icon icon = Icon::adminPanel;
  };

  static constexpr int kWidth = 380;

  AdminUnlockDialog(Ref ref, Options options, QWidget* parent = nullptr);

  // Shows the dialog above every page (tapping outside closes it); true only
  // when the administrator password was accepted.
  static QCoro::Task<bool> show(Ref ref, Options options);
  static QCoro::Task<bool> show(Ref ref);

  QLineEdit* passwordField() const { return password_; }
  AppButton* confirmButton() const { return confirm_; }
  AppButton* cancelButton() const { return cancel_; }
  QString errorText() const;
  bool isVerifying() const { return verifying_; }

  QCoro::Task<void> verify();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void setVerifying(bool verifying);
  void setError(const QString& error);

  Ref ref_;
  Options options_;
  QLineEdit* password_;
  QPushButton* eye_;
  QLabel* error_;
  AppButton* confirm_;
  AppButton* cancel_;
  bool verifying_ = false;
  bool hidden_ = true;
};

// True when a temporary administrator session is open afterwards.
QCoro::Task<bool> requestAdminSession(Ref ref, QString optionLabel);
// The "No se puede vender" notice; completes when it closes.
QCoro::Task<void> showAdminSessionSalesBlocked(Ref ref);
