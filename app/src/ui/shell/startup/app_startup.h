#pragma once
// The application's start-up: the ordered body run inside one guarded zone.
//
//   auto* startup = new AppStartup({.view = host->view, .messenger = host->messenger}, host->view);
//   startup->start();   // returns at once; the body runs on the event loop
//
// In order the body opens the local log, hooks rendering errors, points the
// shared callable-function client at the configured functions endpoint,
// initialises the cloud SDK, restores the anonymous identity, switches the document
// store's persistence off, prepares the small start-up window (not awaited:
// hidden title bar, 600 × 350, centred, transparent, "Tallora POS", then shown
// and focused), creates the state container, reads the general settings and
// the database, creates the SyncManager, schedules the upload passes (5 s,
// then every 300 s), mounts AppRootView on the router's first page and starts
// the performance log.
//
// Every failure reaches one crash handler: the body's own, those of work that
// nobody awaits (detach), rendering errors of the toolkit are logged, and a
// terminate handler logs what ends the process. Before the interface is
// mounted the handler mounts StartupCrashPage (once); afterwards it only logs.
// A database or config the user can mend (newer version, damaged file, an
// initial password that is not six digits) shows StartupProblemPage instead
// of the interface, before any sign-in, and nothing is written to it. No
// database where one was made before is said before the interface mounts;
// only the page's confirmed choice creates a new one, and the start goes on.

#include "base/state/provider_container.h"
#include "services/update/app_version_service.h"
#include "base/time/time_source.h"
#include "services/cloud/cloud_clients.h"
#include "ui/shell/startup/startup_problem_page.h"

#include <QCoro/QCoroTask>

#include <QPointer>
#include <QSize>
#include <exception>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class AppRootView;
class QWidget;
class StartupCrashPage;
class StartupProblemPage;
class SyncManager;
struct InstallConfig;
namespace engine {
class BinaryMessenger;
}

// Where the start-up opens the log: the documents folder and the version the
// session line names.
struct LocalLogPlace {
  QString documents;
  QString version;
  QString build;
};

struct StartupOptions {
  QWidget* view = nullptr;                       // where the interface is mounted
  engine::BinaryMessenger* messenger = nullptr;  // none: Platform::messenger()
  TimeSource* time = nullptr;                    // none: TimeSource::current()
  std::vector<ProviderOverride> overrides;       // tests put fakes in the container
  QString initialLocation;                       // empty: the router's "/splash"
  ServiceCalls serviceCalls;                     // where the cloud services note their calls (tests)
};

class AppStartup : public QObject {
  Q_OBJECT
public:
  static constexpr qint64 kFirstUploadDelayMs = 5'000;
  static constexpr qint64 kUploadIntervalMs = 300'000;
  static constexpr QSize kWindowSize{600, 350};

  // Log texts.
  static const QString kFatalCrash;         // the guarded zone caught an error
  static const QString kRenderingCrash;     // the toolkit reported a rendering error
  static const QString kTerminated;         // the process ends on an uncaught error
  static const QString kPersistenceOff;     // "🔒 Firestore: Persistencia desactivada exitosamente."
  static const QString kPersistenceFailed;  // "⚠️ No se pudo configurar settings Firestore: "
  static const QString kNoCloudConfig;      // no cloud values: the SDK is not initialised
  static const QString kSyncStarting;       // "🤖 [Main] Iniciando servicio de sincronización (SyncManager)..."
  static const QString kConfigSetAside;     // install_config.json could not be used and was renamed
  static const QString kUnusableData;       // the problem page was shown instead of the interface
  static const QString kNewDatabaseChosen;  // no database where one was: the user asked for a new one

  explicit AppStartup(StartupOptions options, QObject* parent = nullptr);
  ~AppStartup() override;

  // Runs the body in the guarded zone without waiting for it. Once only.
  void start();

  // The crash handler: logs the error and, while nothing is mounted, mounts
  // the crash page instead of the application.
  // `shown`, when given, is what the page says instead of the technical `error`.
  void handleCrash(const QString& error, const QString& stackTrace, const QString& shown = QString());

  bool isMounted() const { return mounted_; }
  bool isFinished() const { return finished_; }  // the body ran to its end or crashed
  AppRootView* root() const;
  StartupCrashPage* crashPage() const;
  StartupProblemPage* problemPage() const;
  ProviderContainer* container() const { return container_.get(); }
  SyncManager* syncManager() const { return syncManager_.get(); }
  const CloudClients& cloudClients() const { return cloud_; }

  // Logs the uncaught error and hands over to the previous terminate handler.
  // Process-wide; the entry point installs it once.
  static void installTerminateHandler();

signals:
  void mounted();
  void crashed();
  void unusableData();  // the problem page is shown

private:
  QCoro::Task<void> guardedBody(bool afterNewDatabaseChoice = false);
  QCoro::Task<void> body();
  // From the database's opening to the interface and the upload passes.
  QCoro::Task<void> openAndMount();
  // The missing database's page confirmed a new, empty one: the start goes on.
  void startWithNewDatabase();
  // Opens the log whose documents folder was missing at step 2 (made now).
  QCoro::Task<void> openDeferredLog();
  void step(int number, const char* what);
  void mountInterface();
  void mountCrashPage(const QString& error, const QString& stackTrace);
  void mountProblemPage(const StartupProblem& problem);
  void showProblem(const StartupProblem& problem);
  void firstUploadPass();
  void recurringUploadPass();
  void installRenderingHook();
  void configureCloudClients(const InstallConfig& config, const QString& supportDir);

  StartupOptions options_;
  TimeSource* time_;
  bool started_ = false;
  bool mounted_ = false;
  bool interfaceReplaced_ = false;  // by the page of a file the opening refused
  bool finished_ = false;
  QString step_;
  // Configured before the container exists (the identity is asked for first),
  // then handed to it as its cloudClientsProvider.
  CloudClients cloud_;
  KeptAppVersion version_;  // the running version once read, the container's too
  std::unique_ptr<ProviderContainer> container_;
  std::unique_ptr<SyncManager> syncManager_;
  QPointer<QWidget> root_;         // an AppRootView
  QPointer<QWidget> crashPage_;    // a StartupCrashPage
  QPointer<QWidget> problemPage_;  // a StartupProblemPage
  bool renderingHookInstalled_ = false;
  bool localLogStarted_ = false;              // the logs this start-up started, stopped with it
  std::optional<LocalLogPlace> deferredLog_;  // the log's folder was missing at step 2
  bool perfLogStarted_ = false;
  TimerHandle firstUpload_;
  TimerHandle recurringUpload_;
};

// Where start-up reads the general settings (which starts their loading
// before the splash waits for them).
void readGeneralSettingsAtStartup(Ref ref);

// The version label the performance log is started with ("Versión 1.0.0 (compilación 1)").
QCoro::Task<QString> startupVersionLabel(KeptAppVersion kept);

// The page for a failure to open the database that the user can act on
// (newer version, damaged file, in use); none for other failures.
std::optional<StartupProblem> startupProblemFor(std::exception_ptr error, const QString& databasePath);

// The window preparation: every step awaited, in order, then "show" and "focus".
QCoro::Task<void> prepareStartupWindow(engine::BinaryMessenger* messenger);
