#include "app_delegate.h"
#include "host_application.h"
#include "main_window.h"
#include "path_provider/standard_directories.h"
#include "shutdown_signals.h"
#include "single_instance.h"

#include <QTimer>
#include <cstdio>

namespace {

// How long the notice of a second start stays (TALLORA_NOTICE_MS for scripted runs).
constexpr int kAlreadyOpenNoticeMs = 8000;

// For reviewers and scripted checks: TALLORA_SCREENSHOT=<file.png> saves a
// picture of the window after TALLORA_SCREENSHOT_DELAY_MS (default 1500) and
// quits.
void scheduleScreenshot(MainWindow* window) {
  const QString path = qEnvironmentVariable("TALLORA_SCREENSHOT");
  if (path.isEmpty()) return;
  bool ok = false;
  int delay = qEnvironmentVariableIntValue("TALLORA_SCREENSHOT_DELAY_MS", &ok);
  if (!ok) delay = 1500;
  QTimer::singleShot(delay, window, [window, path]() {
    const bool saved = window->grab().save(path, "PNG");
    std::fprintf(stderr, saved ? "Tallora: screenshot saved to %s\n" : "Tallora: cannot save the screenshot %s\n",
                 qPrintable(path));
    QCoreApplication::exit(saved ? 0 : 1);
  });
}

}  // namespace

int main(int argc, char* argv[]) {
  HostApplication application(argc, argv);
  // Names the app's private folders (e.g. ~/.local/share/com.tallora.pos).
  QCoreApplication::setApplicationName(QStringLiteral("com.tallora.pos"));
  // Before the application library loads: a second copy never opens the database.
  SingleInstance single(host::documentsDirectory());
  if (!single.claim()) {
    const SingleInstance::FirstCopy first = single.askFirstToShow();
    std::fprintf(stderr, "Tallora: ya está abierto en esta carpeta de datos%s\n",
                 first == SingleInstance::FirstCopy::Shown ? "; se mostró su ventana" : ", pero no responde");
    bool ok = false;
    const int noticeMs = qEnvironmentVariableIntValue("TALLORA_NOTICE_MS", &ok);
    showAlreadyOpenNotice(first, ok ? noticeMs : kAlreadyOpenNoticeMs);
    return 0;
  }
  AppDelegate delegate(&application);
  MainWindow window;
  window.awakeFromNib();
  window.show();
  QObject::connect(&single, &SingleInstance::showRequested, &window, [&window] {
    if (window.isMinimized()) window.showNormal();
    window.raise();
    window.activateWindow();
  });
  scheduleScreenshot(&window);
  // The same end as closing the last window: the loop ends and main's
  // objects go in order (the application library's database checkpoints).
  ShutdownSignals endSignals;
  QObject::connect(&endSignals, &ShutdownSignals::requested, &application, [](int number) {
    std::fprintf(stderr, "Tallora: signal %d, closing\n", number);
    QCoreApplication::exit(0);
  });
  return application.exec();
}
