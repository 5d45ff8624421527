#pragma once
// The sign-in screen, shown as a dialog that cannot be dismissed. With 1 to 5
// active users it offers a quick pick of them, otherwise a user-name field.
// After a sign-in it makes the user finish a register close left unfinished
// and opens the first-run setup wizard while the first setup is not done. It
// closes only with true: after such a sign-in, or after a support session
// was opened from it.
//
//   bool signedIn = co_await showLoginDialog(ref);
//
// What is checked, read and decided after the form's own checks is
// SignInFlow's; the dialog shows its steps. The register's closing and
// shift-close dialogs, the setup wizard and the support-access dialog are
// reached through the LoginFlowPort its container provides (the
// application's by default; tests override loginFlowPortProvider).

#include "base/state/provider_container.h"
#include "base/time/time_source.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QGridLayout;
class QVBoxLayout;
class QFrame;
class Spinner;
class SupportFab;

struct LoginFlowPort {
  // The first open shift of the open register closure, or none.
  std::function<QCoro::Task<std::optional<qint64>>(Ref)> findOpenShift;
  // The shift-close dialog for that shift; true when the shift was closed.
  std::function<QCoro::Task<bool>(Ref, qint64 shiftId)> closeShift;
  // The interrupted register-closing dialog; true when the close was finished.
  std::function<QCoro::Task<bool>(Ref)> finishClosing;
  // Opens the first-run setup wizard without waiting for it.
  std::function<void(Ref)> openSetupWizard;
  // The support-access dialog; true when it opened a support session.
  std::function<QCoro::Task<bool>(Ref)> supportAccess;

  // The register's modals, the setup wizard and the support-access dialog.
  static LoginFlowPort production();
};

// What the sign-in reaches beyond itself; LoginFlowPort::production() unless overridden.
extern const Provider<LoginFlowPort> loginFlowPortProvider;

class LoginDialog : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSpinnerMs = 600;
  static constexpr int kCheckMs = 600;
  static constexpr int kErrorMs = 5000;
  static constexpr int kSetupWizardDelayMs = 200;
  static const QString kUnhandled;  // "🚨 EXCEPCIÓN NO CONTROLADA EN _SUBMIT"

  explicit LoginDialog(Ref ref, QWidget* parent = nullptr);
  ~LoginDialog() override;

  // True while a sign-in dialog exists.
  static bool isShowing();

  bool isQuickPick() const { return quickPick_; }
  QLineEdit* usernameField() const { return username_; }
  QLineEdit* passwordField() const { return password_; }
  QPushButton* submitButton() const { return submit_; }
  // The button's feedback after a successful check: 0 its label, 1 the spinner, 2 the check mark.
  int feedbackStage() const { return feedback_; }
  QPushButton* supportButton() const { return support_; }
  // The floating support button, at the bottom right of the window the dialog is shown in.
  SupportFab* supportFab() const;
  QString errorText() const;
  QString noticeText() const;
  // The quick-pick tiles, in order (empty in form mode).
  QList<QPushButton*> userTiles() const { return tiles_; }
  QString usernameMessage() const;
  QString passwordMessage() const;
  // The default administrator password once read from the installation's config.
  const QString& defaultPassword() const { return defaultPassword_; }

  QCoro::Task<void> submit();
  QCoro::Task<void> supportAccess();

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void placeSupportFab();
  QCoro::Task<void> loadDefaultPassword();
  QCoro::Task<void> runSubmit();
  void rebuildUsers();
  void refreshNotice();
  void prefillIfNeeded();
  void setError(const QString& message, bool expires);
  void setFeedback(int stage);      // 0 label, 1 spinner, 2 check
  void setChecking(bool checking);  // the fields and the button, while a check runs
  void focusForCorrection(QLineEdit* field);
  // The form's checks; the first failing field takes the focus.
  bool validateForm();

  Ref ref_;
  bool quickPick_ = false;
  bool busy_ = false;  // a sign-in runs: set at once, so it starts only once
  int feedback_ = 0;
  QString stage_;  // where a sign-in is, for the log of an unexpected error
  bool prefilled_ = false;
  bool passwordReread_ = false;  // once, after the database is open
  bool passwordHidden_ = true;
  QString defaultPassword_;
  QLabel* notice_;
  QFrame* errorBanner_;
  QLabel* errorIcon_;
  QLabel* errorLabel_;
  QWidget* selector_;
  QGridLayout* tileGrid_;
  QList<QPushButton*> tiles_;
  QWidget* usernameBox_;
  QLineEdit* username_;
  QLabel* usernameMessage_;
  QLineEdit* password_;
  QLabel* passwordMessage_;
  QPushButton* submit_;
  Spinner* spinner_;
  QPushButton* support_;
  QPointer<SupportFab> fab_;  // moves onto the dialog's route once shown there
  QLabel* version_;
  TimerHandle errorTimer_;
  ProviderSubscription auth_;
  ProviderSubscription settings_;
  ProviderSubscription versionSub_;
};

// How the window behind the sign-in looks: the home screen blurs it (sigma 4,
// a 10 % veil, the dialog fading and scaling in over 300 ms); the sidebar's
// user switch only dims it.
enum class LoginBackdrop { blurred, dimmed };
struct PopupOptions;
PopupOptions loginDialogOptions(LoginBackdrop backdrop);

// The sign-in dialog, not dismissible. True once someone signed in.
QCoro::Task<bool> showLoginDialog(Ref ref, LoginBackdrop backdrop = LoginBackdrop::blurred);
