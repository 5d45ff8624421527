// The application library's entry point. The host's engine view loads this
// library and calls tallora_app_main once its event loop runs; the start-up
// body then runs on that loop inside its guarded zone (AppStartup).

#include "base/async/detach.h"
#include "base/platform/platform.h"
#include "ui/shell/startup/app_startup.h"
#include "ui/shell/startup/spanish_toolkit.h"

#include <engine/app_entry.h>

#include <QLayout>
#include <QPointer>
#include <QWidget>
#include <cstdio>

namespace {

QPointer<AppStartup> runningStartup;

// The host calls this inside its catch block for an exception that escaped an
// event handler: it goes to the guarded zone's crash handler, which logs it
// and, once the interface is mounted, leaves the screen as it is.
void onEventError(const char* where) noexcept {
  try {
    const QString error = currentExceptionText();
    const QString place = QStringLiteral("manejador de eventos: ") + QString::fromUtf8(where);
    if (runningStartup) {
      runningStartup->handleCrash(error, place);
    } else {
      reportUnhandledError(place, error);
    }
  } catch (...) {
    std::fprintf(stderr, "Tallora App: an event handler failed (%s) and could not be logged\n", where);
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int tallora_app_main(const TalloraHostApi* host) {
  if (!host || host->abiVersion != TALLORA_APP_ABI_VERSION || host->structSize < sizeof(TalloraHostApi)) {
    std::fprintf(stderr, "Tallora App: the host speaks another entry-point ABI (expected version %u)\n",
                 TALLORA_APP_ABI_VERSION);
    return 10;
  }
  if (!host->view || !host->messenger || !host->view->layout()) {
    std::fprintf(stderr, "Tallora App: the host gave no view or no messenger\n");
    return 11;
  }
  Platform::setMessenger(host->messenger);
  AppStartup::installTerminateHandler();
  if (!installSpanishToolkit())
    std::fprintf(stderr, "Tallora App: Qt's Spanish translation is missing; its own dialogs speak English\n");
  // Lives as long as the view, which lives as long as the process.
  StartupOptions options;
  options.view = host->view;
  options.messenger = host->messenger;
  auto* startup = new AppStartup(std::move(options), host->view);
  runningStartup = startup;
  if (host->setEventErrorHandler) host->setEventErrorHandler(&onEventError);
  startup->start();
  return 0;
}
