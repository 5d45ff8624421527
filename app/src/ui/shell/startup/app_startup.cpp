#include "ui/shell/startup/app_startup.h"
#include "state/update/app_version_providers.h"

#include "ui/shell/app_router.h"
#include "base/async/detach.h"
#include "base/config/set_aside_files.h"
#include "base/config/install_config.h"
#include "base/platform/cloud_core.h"
#include "base/platform/package_info.h"
#include "base/platform/path_provider.h"
#include "base/platform/platform.h"
#include "base/platform/window_manager.h"
#include "base/time/time_source.h"
#include "services/backup/auto_backup_service.h"
#include "services/backup/leftover_temp_files.h"
#include "services/cloud/callable_function_client.h"
#include "services/cloud/firestore_rest_client.h"
#include "services/cloud/rest_auth_session.h"
#include "services/cloud/sync_manager.h"
#include "services/log/local_log_service.h"
#include "services/log/user_error_text.h"
#include "services/log/perf_log_service.h"
#include "services/support/support_chat_service.h"
#include "services/update/app_version_info.h"
#include "services/update/app_version_service.h"
#include "ui/support/chat/support_chat_layer.h"
#include "state/cloud/cloud_sync_providers.h"
#include "state/shell/app_database_provider.h"
#include "state/settings/general_settings_provider.h"
#include "state/support/support_chat_provider.h"
#include "ui/tour/onboarding_tour_overlay.h"
#include "ui/cloud/mobile_device_request_layer.h"
#include "ui/shell/app_root_view.h"
#include "ui/shell/startup/startup_crash_page.h"
#include "ui/shell/startup/startup_problem_page.h"

#include <sqlite3.h>
#include "store/engine/app_database.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

const QString AppStartup::kFatalCrash = QStringLiteral("💥 [Main] Error fatal capturado por la zona protegida");
const QString AppStartup::kRenderingCrash = QStringLiteral("💥 [UI] Error de renderizado de la interfaz");
const QString AppStartup::kTerminated = QStringLiteral("💥 [Main] El programa termina por un error no controlado");
const QString AppStartup::kPersistenceOff = QStringLiteral("🔒 Firestore: Persistencia desactivada exitosamente.");
const QString AppStartup::kPersistenceFailed = QStringLiteral("⚠️ No se pudo configurar settings Firestore: ");
const QString AppStartup::kNoCloudConfig =
    QStringLiteral("☁️ [Main] Sin configuración de nube: los servicios en la nube quedan inactivos.");
const QString AppStartup::kConfigSetAside = QStringLiteral(
    "⚠️ [Config] El archivo de configuración no se podía usar: se apartó y el programa inicia sin él");
const QString AppStartup::kUnusableData = QStringLiteral(
    "🛑 [Main] Los datos de la instalación no se pueden usar: se muestra el motivo antes de iniciar sesión");
const QString AppStartup::kNewDatabaseChosen =
    QStringLiteral("🆕 [Main] No estaba la base de datos: el usuario pidió una nueva y vacía en su lugar");
const QString AppStartup::kSyncStarting =
    QStringLiteral("🤖 [Main] Iniciando servicio de sincronización (SyncManager)...");

namespace {

// ---- rendering-error hook -------------------------------------------------

QtMessageHandler previousMessageHandler = nullptr;
int renderingHookUsers = 0;
thread_local bool inRenderingHook = false;

void renderingHook(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // The console keeps the toolkit's own presentation of every message.
  if (previousMessageHandler) {
    previousMessageHandler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
  }
  if ((type != QtCriticalMsg && type != QtFatalMsg) || inRenderingHook) return;
  inRenderingHook = true;
  QString where = QString::fromUtf8(context.category ? context.category : "default");
  if (context.file) where += QStringLiteral("\n%1:%2").arg(QString::fromUtf8(context.file)).arg(context.line);
  if (context.function) where += QLatin1Char('\n') + QString::fromUtf8(context.function);
  LocalLogService::log(AppStartup::kRenderingCrash, message, where);
  inRenderingHook = false;
}

// ---- terminate handler ----------------------------------------------------

std::terminate_handler previousTerminate = nullptr;

[[noreturn]] void onTerminate() {
  QString error = QStringLiteral("terminación sin excepción activa");
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (...) {
      error = currentExceptionText();
    }
  }
  std::fprintf(stderr, "%s: %s\n", qUtf8Printable(AppStartup::kTerminated), qUtf8Printable(error));
  LocalLogService::log(AppStartup::kTerminated, error, QStringLiteral("std::terminate"));
  if (previousTerminate) previousTerminate();
  std::abort();
}

// ---- pieces of the body ----------------------------------------------------

// Where the log goes and the version its session line names; neither failing
// keeps the log from starting (without a folder it stays off).
QCoro::Task<LocalLogPlace> readLocalLogPlace(engine::BinaryMessenger* messenger) {
  LocalLogPlace place;
  try {
    const QString dir = co_await PathProvider(messenger).getApplicationDocumentsDirectory();
    place.documents = dir;
  } catch (...) {
    std::fprintf(stderr, "❌ Error al iniciar servicio de logs: %s\n", qUtf8Printable(currentExceptionText()));
  }
  try {
    const PackageInfo info = co_await PackageInfo::fromPlatform(messenger);
    place.version = info.version;
    place.build = info.buildNumber;
  } catch (...) {
    place.version.clear();  // written as "v?"
  }
  co_return place;
}

// The folders that hold only the program's files (one running copy per data
// folder): what a write killed midway left in them goes, and the log says so.
// Not the temporary and downloads folders, which other programs share.
QCoro::Task<void> removeStartupLeftovers(engine::BinaryMessenger* messenger) {
  const PathProvider paths(messenger);
  QStringList folders;
  try {
    QCoro::Task<QString> documents = paths.getApplicationDocumentsDirectory();
    folders << co_await std::move(documents);
    QCoro::Task<QString> support = paths.getApplicationSupportDirectory();
    folders << co_await std::move(support);
  } catch (...) {
  }
  QCoro::Task<std::vector<LeftoverTempFile>> removing = removeLeftoverTempFilesIn(folders);
  co_await std::move(removing);
}

QString currentRoutePath() {
  Router* router = appRouter();
  return router ? router->currentPath() : QString();
}

// `claim` tells the start-up the log is its own to stop; false when the
// start-up is gone meanwhile, and then nothing starts.
QCoro::Task<void> startPerfLog(QPointer<QWidget> paintSource, engine::BinaryMessenger* messenger, KeptAppVersion kept,
                               std::function<bool()> claim) {
  QString version;
  try {
    const QString label = co_await startupVersionLabel(kept);
    version = label;
  } catch (...) {
    version.clear();  // the session header then shows no version
  }
  QString supportDir;
  try {
    const QString dir = co_await PathProvider(messenger).getApplicationSupportDirectory();
    supportDir = dir;
  } catch (...) {
    supportDir.clear();  // the performance log stays off
  }
  // One already running belongs to whoever started it.
  if (PerfLogService::isStarted() || !claim()) co_return;
  PerfLogService::start(supportDir, &currentRoutePath, paintSource.data(), version);
}

QCoro::Task<void> firstUploadChain(QPointer<AppStartup> startup) {
  if (!startup || !startup->syncManager()) co_return;
  co_await startup->syncManager()->repairFalselySyncedSales();
  if (!startup || !startup->syncManager()) co_return;
  co_await startup->syncManager()->repairCloudSaleDates();
  if (!startup || !startup->syncManager()) co_return;
  co_await startup->syncManager()->processPendingSales();
}

}  // namespace

void readGeneralSettingsAtStartup(Ref ref) { ref.read(generalSettingsProvider); }

QCoro::Task<QString> startupVersionLabel(KeptAppVersion kept) {
  // The version service reads the package through the platform's messenger, set at step 1.
  QCoro::Task<AppVersionInfo> reading = AppVersionService::current(std::move(kept));
  const AppVersionInfo info = co_await std::move(reading);
  // Unknown version: the session header shows none.
  QString label = info.appVersion.isEmpty() ? QString() : info.fullLabel();
  co_return label;
}

QCoro::Task<void> prepareStartupWindow(engine::BinaryMessenger* messenger) {
  const WindowManager window(messenger);
  co_await window.waitUntilReadyToShow();
  co_await window.setTitleBarStyle(WindowManager::TitleBarStyle::Hidden);
  const bool fullScreen = co_await window.isFullScreen();
  if (fullScreen) co_await window.setFullScreen(false);
  const bool maximized = co_await window.isMaximized();
  if (maximized) co_await window.unmaximize();
  const bool minimized = co_await window.isMinimized();
  if (minimized) co_await window.restore();
  co_await window.setSize(AppStartup::kWindowSize);
  co_await window.center();
  co_await window.setMinimumSize(QSize(0, 0));
  co_await window.setBackgroundColor(QColor(0, 0, 0, 0));
  co_await window.setSkipTaskbar(false);
  co_await window.setTitle(QStringLiteral("Tallora POS"));
  co_await window.show();
  co_await window.focus();
}

AppStartup::AppStartup(StartupOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), time_(options_.time ? options_.time : &TimeSource::current()) {
  cloud_.calls = options_.serviceCalls;
  cloud_.auth.setServiceCalls(cloud_.calls);
}

AppRootView* AppStartup::root() const { return static_cast<AppRootView*>(root_.data()); }
StartupCrashPage* AppStartup::crashPage() const { return static_cast<StartupCrashPage*>(crashPage_.data()); }

AppStartup::~AppStartup() {
  firstUpload_.cancel();
  recurringUpload_.cancel();
  // The interface goes before the state it reads.
  delete root_.data();
  delete crashPage_.data();
  delete problemPage_.data();
  syncManager_.reset();
  container_.reset();
  if (renderingHookInstalled_ && --renderingHookUsers == 0) {
    qInstallMessageHandler(previousMessageHandler);
    previousMessageHandler = nullptr;
  }
  setUnhandledErrorSink({});
  cloud_.functions.set(nullptr);
  // A late answer to this start-up's identity requests is dropped.
  cloud_.auth.reset();
  cloud_.store.reset();
  // Last, so everything above could still log.
  if (perfLogStarted_) PerfLogService::stop();
  if (localLogStarted_) LocalLogService::stop();
}

void AppStartup::configureCloudClients(const InstallConfig& config, const QString& supportDir) {
  // The identity needs both of its endpoints; the document store its own.
  if (config.identityEndpoint && config.tokenEndpoint) {
    cloud_.auth.configure({*config.identityEndpoint, *config.tokenEndpoint, *config.webApiKey,
                           QDir(supportDir).filePath(QString::fromLatin1(RestAuthSession::kFileName)), nullptr, time_});
  }
  // The store's requests carry this identity's token (and the services that
  // only read the identity reach it there); without an endpoint of its own
  // every request of the store fails as unconfigured.
  if (config.documentStoreEndpoint || cloud_.auth.isConfigured()) {
    cloud_.store.configure(
        {config.documentStoreEndpoint.value_or(QString()), *config.projectId, nullptr, time_, cloud_.auth});
  }
}

void AppStartup::start() {
  if (started_) return;
  started_ = true;
  // The zone catches everything itself; nothing escapes the detached body.
  detach(guardedBody(), QStringLiteral("AppStartup"));
}

void AppStartup::step(int number, const char* what) {
  step_ = QStringLiteral("arranque › paso %1: %2").arg(number).arg(QString::fromUtf8(what));
}

QCoro::Task<void> AppStartup::guardedBody(bool afterNewDatabaseChoice) {
  QPointer<AppStartup> self(this);
  bool failed = false;
  QString error;
  QString shown;
  try {
    if (afterNewDatabaseChoice) {
      QCoro::Task<void> logOpening = openDeferredLog();
      co_await std::move(logOpening);
      if (!self) co_return;
      QCoro::Task<void> rest = openAndMount();
      co_await std::move(rest);
    } else {
      co_await body();
    }
  } catch (...) {
    failed = true;
    error = currentExceptionText();
    // The page gives a Spanish sentence for what the program knows; the log keeps the technical text.
    shown = userErrorText(std::current_exception());
  }
  if (!self) {
    if (failed) LocalLogService::log(kFatalCrash, error);
    co_return;
  }
  if (failed) handleCrash(error, step_, shown);
  finished_ = true;
}

QCoro::Task<void> AppStartup::body() {
  QPointer<AppStartup> self(this);

  step(1, "enlace con el motor");
  engine::BinaryMessenger* messenger = options_.messenger;
  if (messenger) {
    Platform::setMessenger(messenger);
  } else {
    messenger = Platform::messenger();
  }

  step(2, "registro local de errores");
  // Claimed once open: a start-up destroyed while the log opens stops it here.
  const bool opens = !LocalLogService::isStarted();
  const LocalLogPlace logPlace = co_await readLocalLogPlace(messenger);
  if (!self) co_return;
  // A documents folder that is not there (renamed, on a disk not mounted) is
  // not made again for the log before the database's presence is known: its
  // entries wait in memory until then (openDeferredLog).
  if (logPlace.documents.isEmpty() || QFileInfo::exists(logPlace.documents)) {
    co_await LocalLogService::init(logPlace.documents, logPlace.version, logPlace.build);
    if (!self) {
      if (opens) LocalLogService::stop();
      co_return;
    }
  } else {
    deferredLog_ = logPlace;
  }
  localLogStarted_ = opens;
  detach(removeStartupLeftovers(messenger), QStringLiteral("removeStartupLeftovers"));
  // Work that nobody awaits reports here from now on.
  setUnhandledErrorSink([self](const QString& where, const QString& error) {
    if (self) {
      self->handleCrash(error, QStringLiteral("tarea sin esperar: ") + where);
    } else {
      LocalLogService::log(kFatalCrash, error, QStringLiteral("tarea sin esperar: ") + where);
    }
  });

  step(3, "gancho de errores de renderizado");
  installRenderingHook();

  step(4, "inicialización del SDK de la nube");
  const InstallConfig config = co_await InstallConfig::load(messenger);
  if (!self) co_return;
  if (config.setAside) {
    LocalLogService::log(kConfigSetAside, config.setAside->reason + QStringLiteral(" → ") + config.setAside->asidePath);
    SetAsideFiles::add(QStringLiteral("El archivo de configuración no se pudo leer y se guardó aparte como ") +
                       QDir::toNativeSeparators(config.setAside->asidePath) +
                       QStringLiteral(". El programa siguió sin él."));
  }
  // A configured password the first administrator could never use: said now,
  // before the database is created with it.
  std::optional<StartupProblem> problem;
  if (config.initialAdminPassword && !InstallConfig::isValidInitialAdminPassword(*config.initialAdminPassword)) {
    problem = StartupProblem{
        QStringLiteral("La configuración de Tallora POS no es válida"),
        QStringLiteral(
            "La contraseña inicial del administrador (clave \"initialAdminPassword\") debe tener exactamente "
            "seis dígitos del 0 al 9."),
        QStringLiteral("Corrija ese valor en el archivo de configuración (o quite la clave para que el programa genere "
                       "una) y vuelva a abrir Tallora POS. No se escribió nada en la base de datos."),
        QDir::toNativeSeparators(config.path)};
  }
  // Report e-mails and the version report go through the project's callable functions.
  if (config.functionsBaseUrl) {
    cloud_.functions.set(std::make_shared<CallableFunctionClient>(*config.functionsBaseUrl,
                                                                  [auth = cloud_.auth] { return auth.getIdToken(); }));
  }
  if (config.hasCloud()) {
    co_await CloudCore(messenger).initializeApp(CloudOptions::fromInstallConfig(config));
    if (!self) co_return;
    const QString supportDir = co_await PathProvider(messenger).getApplicationSupportDirectory();
    if (!self) co_return;
    configureCloudClients(config, supportDir);
  } else {
    LocalLogService::log(kNoCloudConfig);
  }

  step(5, "sesión anónima en la nube");
  // The stored identity is read before the first suspension; a new one is asked
  // of the identity service in the background, so a slow service never holds
  // the window (whoever needs a token waits for that same request).
  detach(cloud_.auth.init(), QStringLiteral("RestAuthSession::init"));

  step(6, "persistencia local del almacén de documentos");
  QString persistenceError;
  try {
    co_await CloudCore(messenger).setDocumentStorePersistence(false);
  } catch (...) {
    persistenceError = currentExceptionText();
  }
  if (!self) co_return;
  if (persistenceError.isEmpty()) {
    LocalLogService::log(kPersistenceOff);
  } else {
    LocalLogService::log(kPersistenceFailed + persistenceError);
  }

  // Step 7 (date-formatting data) has nothing to load: day and month names
  // come from the formatting module's own tables.

  step(8, "servicio de control de la ventana");
  co_await WindowManager(messenger).ensureInitialized();
  if (!self) co_return;

  step(9, "preparación de la ventana");
  detach(prepareStartupWindow(messenger), QStringLiteral("prepareStartupWindow"));
  if (problem) {
    // Before the state container: nothing reaches the database.
    showProblem(*problem);
    co_return;
  }

  step(10, "contenedor de estado");
  // The application's ports go last: an override given in the options wins.
  options_.overrides.push_back(
      alertSoundProvider.overrideWith([](Ref&) { return AlertSound{[] { QApplication::beep(); }}; }));
  // The cloud clients configured above (their identity may be signing up) become the container's.
  options_.overrides.push_back(cloudClientsProvider.overrideWith([cloud = cloud_](Ref&) { return cloud; }));
  options_.overrides.push_back(keptAppVersionProvider.overrideWith([version = version_](Ref&) { return version; }));
  container_ = std::make_unique<ProviderContainer>(std::move(options_.overrides));

  step(11, "ajustes generales");
  AppDatabase& db = container_->ref().read(appDatabaseProvider);
  // No file where one was made before: said before anything mounts, and
  // nothing is created until the user asks for a new database on that page.
  // Asked of the worker before the settings' read, which opens the file: the
  // splash then waits for this look at the folder only, not for the opening
  // (a first start creates the database meanwhile).
  QCoro::Task<void> presence = db.checkNotMissing();
  readGeneralSettingsAtStartup(container_->ref());

  step(12, "base de datos y SyncManager");
  syncManager_ = makeSyncManager(container_->ref(), db);
  std::exception_ptr missing;
  try {
    co_await std::move(presence);
  } catch (const MissingDatabaseError&) {
    missing = std::current_exception();
  } catch (...) {
    // Any other failure is the opening's to say, below.
  }
  if (!self) co_return;
  if (missing) {
    showProblem(*startupProblemFor(missing, db.databasePath()));
    co_return;
  }
  QCoro::Task<void> logOpening = openDeferredLog();
  co_await std::move(logOpening);
  if (!self) co_return;
  QCoro::Task<void> rest = openAndMount();
  co_await std::move(rest);
}

QCoro::Task<void> AppStartup::openAndMount() {
  QPointer<AppStartup> self(this);
  engine::BinaryMessenger* messenger = options_.messenger ? options_.messenger : Platform::messenger();
  AppDatabase& db = container_->ref().read(appDatabaseProvider);
  // The opening (after an unclean end or an outside change its check of every
  // page, seconds on a big shop) runs on the database worker while the
  // interface mounts. Nothing reads or writes before its verdict: every unit of work
  // opens the file first on that one worker and fails without touching it when
  // the opening refuses it, and the splash reaches the sign-in only through
  // those reads. A file that cannot be used then replaces the interface with
  // the page that says why, before the sign-in.
  QCoro::Task<void> probe = checkAppDatabaseOpens(&db);

  step(15, "montaje de la interfaz");
  // Work started above may already have failed and put up the crash page.
  if (mounted_) co_return;
  mountInterface();
  mounted_ = true;
  emit mounted();

  step(12, "base de datos y SyncManager");
  std::exception_ptr opening;
  try {
    co_await std::move(probe);
  } catch (...) {
    opening = std::current_exception();
  }
  if (!self) co_return;
  std::optional<StartupProblem> problem;
  if (opening) problem = startupProblemFor(opening, db.databasePath());
  if (problem) {
    // The interface that mounted meanwhile is gone: the page only says what to do.
    problem->choice.clear();
    showProblem(*problem);
    // What the interface queued meanwhile still tries the opening, and fails
    // like it leaving the file as found; the start-up ends once that is over.
    QCoro::Task<int> last = db.run([](AppDatabase&) { return 0; });
    try {
      co_await std::move(last);
    } catch (...) {
    }
    co_return;
  }

  // The automatic backups' folder is the program's too; known once the file opened.
  QCoro::Task<void> cleaning = AutoBackupService::removeLeftovers(&db);
  co_await std::move(cleaning);
  if (!self) co_return;

  step(13, "primera subida programada");
  firstUpload_ = time_->singleShot(kFirstUploadDelayMs, this, [this] { firstUploadPass(); });

  step(14, "subida periódica");
  recurringUpload_ = time_->repeating(kUploadIntervalMs, this, [this] { recurringUploadPass(); });

  step(16, "interfaz montada");
  step(17, "registro de rendimiento");
  QPointer<QWidget> paintSource = options_.view ? options_.view->window() : root_.data();
  auto claim = [self] {
    if (!self) return false;
    self->perfLogStarted_ = true;
    return true;
  };
  detach(startPerfLog(paintSource, messenger, version_, std::move(claim)), QStringLiteral("PerfLogService::start"));
}

void AppStartup::installRenderingHook() {
  if (renderingHookInstalled_) return;
  renderingHookInstalled_ = true;
  if (renderingHookUsers++ == 0) previousMessageHandler = qInstallMessageHandler(renderingHook);
}

void AppStartup::mountInterface() {
  const QString location = options_.initialLocation.isEmpty() ? Router::initialLocation : options_.initialLocation;
  auto* root = new AppRootView(container_->ref(), location, options_.view);
  root_ = root;
  // The tour is the first layer: the device prompts and the support chat go above it.
  OnboardingTourOverlay::install(container_->ref(), root);
  MobileDeviceRequestLayer::install(container_->ref(), root);
  // The support chat is the outermost layer, over the navigator and every dialog.
  SupportChatLayer::install(container_->ref(), root);
  if (!options_.view) {
    root->show();
    return;
  }
  if (QLayout* layout = options_.view->layout()) {
    layout->addWidget(root);
  } else {
    root->setGeometry(options_.view->rect());
  }
  root->show();
}

void AppStartup::mountCrashPage(const QString& error, const QString& stackTrace) {
  auto* page = new StartupCrashPage(error, stackTrace, options_.view);
  crashPage_ = page;
  if (options_.view) {
    if (QLayout* layout = options_.view->layout()) {
      layout->addWidget(page);
    } else {
      page->setGeometry(options_.view->rect());
    }
  }
  page->show();
}

void AppStartup::showProblem(const StartupProblem& problem) {
  LocalLogService::log(kUnusableData, problem.reason + QStringLiteral(" (") + problem.file + QLatin1Char(')'));
  // The interface mounted while the opening ran gives way; a crash page stays.
  if (root_) {
    interfaceReplaced_ = true;
    delete root_.data();
  } else if (mounted_) {
    return;
  }
  mounted_ = true;
  mountProblemPage(problem);
  emit unusableData();
}

void AppStartup::mountProblemPage(const StartupProblem& problem) {
  auto* page = new StartupProblemPage(problem, options_.view);
  problemPage_ = page;
  connect(page, &StartupProblemPage::choiceConfirmed, this, &AppStartup::startWithNewDatabase);
  if (options_.view) {
    if (QLayout* layout = options_.view->layout()) {
      layout->addWidget(page);
    } else {
      page->setGeometry(options_.view->rect());
    }
  }
  page->show();
}

QCoro::Task<void> AppStartup::openDeferredLog() {
  if (!deferredLog_) co_return;
  const LocalLogPlace place = *std::exchange(deferredLog_, std::nullopt);
  co_await LocalLogService::init(place.documents, place.version, place.build);
}

void AppStartup::startWithNewDatabase() {
  if (!container_ || !problemPage_) return;
  AppDatabase& db = container_->ref().read(appDatabaseProvider);
  LocalLogService::log(kNewDatabaseChosen, QDir::toNativeSeparators(db.databasePath()));
  db.allowNewFile();
  // Gone once the click that confirmed it has returned.
  problemPage_->hide();
  problemPage_->deleteLater();
  problemPage_ = nullptr;
  mounted_ = false;
  finished_ = false;
  detach(guardedBody(true), QStringLiteral("AppStartup (base de datos nueva)"));
}

StartupProblemPage* AppStartup::problemPage() const { return static_cast<StartupProblemPage*>(problemPage_.data()); }

std::optional<StartupProblem> startupProblemFor(std::exception_ptr error, const QString& databasePath) {
  const QString file = QDir::toNativeSeparators(databasePath);
  const QString title = QStringLiteral("Tallora POS no puede abrir sus datos");
  try {
    std::rethrow_exception(error);
  } catch (const NewerSchemaError& e) {
    return StartupProblem{title,
                          QStringLiteral("La base de datos fue guardada por una versión más reciente de Tallora POS "
                                         "(esquema %1; esta versión usa el %2).")
                              .arg(e.fileVersion())
                              .arg(AppDatabase::kSchemaVersion),
                          QStringLiteral(
                              "Instale la versión más reciente de Tallora POS y ábrala de nuevo. No borre ni "
                              "mueva el archivo: sus datos están intactos y no se modificaron."),
                          file};
  } catch (const MissingDatabaseError& e) {
    StartupProblem problem{
        QStringLiteral("Tallora POS no encuentra sus datos"),
        QStringLiteral("La base de datos de la tienda no está donde estaba. Puede que la carpeta de documentos se "
                       "haya cambiado de nombre o de lugar, que el disco donde estaba no esté conectado o que el "
                       "archivo se haya movido."),
        QStringLiteral("Vuelva a poner el archivo (o la carpeta, o conecte el disco) en el lugar indicado abajo y "
                       "abra de nuevo Tallora POS. Si el archivo se perdió, restaure la última copia de seguridad: "
                       "cree una base de datos nueva y, ya dentro del programa, restaure en ella la copia. No se "
                       "creó ni se escribió nada."),
        QDir::toNativeSeparators(e.path())};
    problem.choice = QStringLiteral("Crear una base de datos nueva y vacía…");
    problem.confirmation = QStringLiteral(
        "¿Crear una base de datos nueva y vacía? La tienda empezará sin productos, ventas ni clientes, solo con el "
        "administrador inicial. Si después aparece el archivo anterior, este programa no lo usará mientras "
        "trabaje con la base nueva.");
    problem.confirmChoice = QStringLiteral("Sí, crear la base de datos nueva");
    return problem;
  } catch (const DbError& e) {
    const int code = e.primaryCode();
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
      return StartupProblem{title,
                            QStringLiteral("El archivo de la base de datos está dañado o no es una base de datos de "
                                           "Tallora POS."),
                            QStringLiteral(
                                "Restaure la última copia de seguridad o llame a soporte técnico. No borre el "
                                "archivo: soporte puede intentar recuperar los datos. No se escribió nada en él."),
                            file};
    if (code == SQLITE_READONLY)
      return StartupProblem{title, QStringLiteral("No se pudo abrir la base de datos."),
                            QStringLiteral(
                                "El archivo de la base de datos es de solo lectura. Permita escribir en él (en sus "
                                "propiedades o pidiéndolo al encargado del equipo) y vuelva a abrir el programa. No "
                                "se escribió nada en él."),
                            file};
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
      return StartupProblem{title, QStringLiteral("La base de datos está siendo usada por otro programa."),
                            QStringLiteral("Cierre las otras ventanas de Tallora POS y vuelva a abrir el programa."),
                            file};
    return StartupProblem{title, QStringLiteral("No se pudo abrir la base de datos."),
                          QStringLiteral(
                              "Revise que el disco tenga espacio y que la carpeta se pueda escribir, y vuelva "
                              "a abrir el programa. Si sigue, llame a soporte técnico."),
                          file};
  } catch (const InstallConfigWriteError& e) {
    return StartupProblem{QStringLiteral("Tallora POS no puede guardar su configuración"), QString::fromUtf8(e.what()),
                          QStringLiteral("Libere espacio en el disco o permita escribir en la carpeta del archivo, y "
                                         "vuelva a abrir Tallora POS. No se creó la base de datos."),
                          QString()};
  } catch (const InstallConfigError& e) {
    return StartupProblem{QStringLiteral("La configuración de Tallora POS no es válida"), QString::fromUtf8(e.what()),
                          QStringLiteral("Corrija el archivo de configuración y vuelva a abrir Tallora POS."),
                          QString()};
  } catch (...) {
    return std::nullopt;  // the crash handler's business
  }
}

void AppStartup::handleCrash(const QString& error, const QString& stackTrace, const QString& shown) {
  // The interface that mounted while the opening ran is gone with the refused
  // file, whose refusal is logged: what its work reports afterwards follows from it.
  if (interfaceReplaced_) return;
  LocalLogService::log(kFatalCrash, error, stackTrace);
  // A failure is written down even where the log still waited for its folder.
  detach(openDeferredLog(), QStringLiteral("LocalLogService::init"));
  if (mounted_) return;
  mounted_ = true;
  mountCrashPage(shown.isEmpty() ? error : shown, stackTrace);
  emit crashed();
}

void AppStartup::firstUploadPass() {
  LocalLogService::log(kSyncStarting);
  detach(firstUploadChain(QPointer<AppStartup>(this)), QStringLiteral("SyncManager (primera pasada)"));
}

void AppStartup::recurringUploadPass() {
  if (syncManager_) detach(syncManager_->processPendingSales(), QStringLiteral("SyncManager::processPendingSales"));
  if (container_) {
    detach(container_->ref().read(supportChatServiceProvider).retryPendingCloses(),
           QStringLiteral("SupportChatService::retryPendingCloses"));
  }
}

void AppStartup::installTerminateHandler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  previousTerminate = std::set_terminate(onTerminate);
}

#include "moc_app_startup.cpp"
