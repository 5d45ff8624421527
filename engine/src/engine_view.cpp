#include "engine/engine_view.h"

#include "engine/app_entry.h"
#include "engine/event_errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

namespace engine {

EngineView::EngineView(QWidget* parent)
    : QWidget(parent), PluginRegistry(nullptr, this), messenger_(std::make_unique<EngineMessenger>()) {
  // The registry hands out registrars on the host endpoint.
  setHostMessenger(&messenger_->hostSide());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The host registers its services right after creating the view, in the same
  // turn of the loop, so they all exist before App's entry point runs.
  QTimer::singleShot(0, this, &EngineView::loadApplication);
}

EngineView::~EngineView() {
  // Widgets App put into the view go before the channels they may use.
  qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
  // Service objects go before the channels they answer on.
  clearRegistrars();
}

QString EngineView::applicationLibraryPath() {
  const QByteArray overridePath = qgetenv("TALLORA_APP_LIBRARY");
  if (!overridePath.isEmpty()) return QString::fromLocal8Bit(overridePath);
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libApp.so"));
}

void EngineView::loadApplication() {
  const QString path = applicationLibraryPath();
  library_ = std::make_unique<QLibrary>(path);
  if (!library_->load()) {
    std::fprintf(stderr, "Tallora: cannot load the application library %s: %s\n", qPrintable(path),
                 qPrintable(library_->errorString()));
    QCoreApplication::exit(3);
    return;
  }
  auto entry = reinterpret_cast<TalloraAppMainFn>(library_->resolve(TALLORA_APP_ENTRY_SYMBOL));
  if (!entry) {
    std::fprintf(stderr, "Tallora: the application library %s has no entry point %s\n", qPrintable(path),
                 TALLORA_APP_ENTRY_SYMBOL);
    QCoreApplication::exit(4);
    return;
  }
  const TalloraHostApi api{TALLORA_APP_ABI_VERSION, sizeof(TalloraHostApi), this, &messenger_->appSide(), this,
                           &setEventErrorHandler};
  const int code = entry(&api);
  if (code != 0) {
    std::fprintf(stderr, "Tallora: the application library failed to start (code %d)\n", code);
    QCoreApplication::exit(code);
  }
  emit applicationStarted(code);
}

}  // namespace engine
