#pragma once
// "/splash": the start-up sequence that needs the interface. It waits for the
// general, closing and billing settings, gives the installation its
// identifier once, reports the version and starts the update check (neither
// awaited), warms up the invoice printer, enlarges the window, waits for the
// update check at most 5 seconds, offers what it found and goes to "/inicio".
// After 6 seconds on screen it offers the support chat.
//
// The update check and dialog, the printer warm-up, the version report and the
// support chat are reached through the SplashPort its container provides (the
// application's by default; tests override splashPortProvider).

#include "base/state/provider_container.h"
#include "base/time/time_source.h"
#include "services/update/app_update_service.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

struct SplashPort {
  std::function<QCoro::Task<std::optional<AvailableUpdate>>(Ref)> findUpdate;
  std::function<QCoro::Task<void>(Ref, std::optional<AvailableUpdate>)> showUpdate;
  std::function<QCoro::Task<void>(Ref)> warmUpPrinter;
  // Loads what the warm-up needs from disk while the first pause leaves the
  // interface idle, so that the warm-up step itself is short; may be empty.
  std::function<void()> prepareWarmUp;
  std::function<QCoro::Task<void>(Ref, QString installationId)> reportVersion;
  std::function<void(Ref)> openSupportChat;
  std::function<QString()> newInstallationId;  // a UUIDv4 from a secure random source

  // The update service and dialog, the invoice printer, the version report and the support chat.
  static SplashPort production();
};

// What the splash reaches beyond itself; SplashPort::production() unless overridden.
extern const Provider<SplashPort> splashPortProvider;

class SplashScreen : public QWidget {
  Q_OBJECT
public:
  static constexpr int kPauseMs = 500;
  static constexpr int kUpdateCapMs = 5000;
  static constexpr int kHelpAfterMs = 6000;
  static const QString kWarmUpFailed;  // "⚠️ [Splash] Error calentando impresora: "
  static const QString kStartFailed;   // "❌ [Splash] No se pudo terminar el inicio"

  explicit SplashScreen(Ref ref, QWidget* parent = nullptr);
  ~SplashScreen() override;

  QString statusText() const { return status_; }
  double progress() const { return progress_; }
  bool helpShown() const { return help_; }
  bool isFinished() const { return finished_; }
  // Every (status, progress) the screen showed, in order.
  const QList<QPair<QString, double>>& history() const { return history_; }
  QLabel* helpLink() const { return helpLink_; }

  // The help link's action: enlarge the window, then open the support chat.
  QCoro::Task<void> openHelp();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QCoro::Task<void> run();
  QCoro::Task<void> runSteps();
  void progressStep(const QString& status, double progress);
  void showHelp();

  Ref ref_;
  TimeSource* time_;
  QString status_ = QStringLiteral("Iniciando...");
  double progress_ = 0;
  bool help_ = false;
  bool finished_ = false;
  bool warmUpPrepared_ = false;  // asked for after the first frame
  QList<QPair<QString, double>> history_;
  TimerHandle helpTimer_;
  QLabel* statusLabel_;
  QWidget* bar_;
  QLabel* helpLink_;
  QLabel* version_;
  ProviderSubscription versionSub_;
};

// The window's working shape: normal title bar, minimum 1024 × 700,
// maximised, resizable, focused (each step awaited).
QCoro::Task<void> expandMainWindow();
