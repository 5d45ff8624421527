// The application library's entry point. The host's engine view loads this
// library and calls tallora_app_main once its event loop runs.

#include "core/async/detach.h"
#include "core/platform/package_info.h"
#include "core/platform/path_provider.h"
#include "core/platform/platform.h"

#include <engine/app_entry.h>
#include <engine/binary_messenger.h>

#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

namespace {

// First proof of the channels: the root shows what the host's package
// information and path services answer.
class FoundationRootWidget : public QWidget {
public:
  explicit FoundationRootWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appRoot"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(12);
    title_ = new QLabel(QStringLiteral("Tallora POS"), this);
    QFont font = title_->font();
    font.setPointSize(22);
    font.setBold(true);
    title_->setFont(font);
    version_ = new QLabel(QStringLiteral("Versión: …"), this);
    version_->setObjectName(QStringLiteral("versionLabel"));
    documents_ = new QLabel(QStringLiteral("Documentos: …"), this);
    documents_->setObjectName(QStringLiteral("documentsLabel"));
    documents_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    documents_->setWordWrap(true);
    layout->addWidget(title_);
    layout->addWidget(version_);
    layout->addWidget(documents_);
    layout->addStretch(1);
  }

  QCoro::Task<void> load() {
    QPointer<FoundationRootWidget> self(this);
    const PackageInfo info = co_await PackageInfo::fromPlatform();
    if (!self) co_return;
    version_->setText(QStringLiteral("Versión: %1 (compilación %2)").arg(info.version, info.buildNumber));
    const QString documents = co_await PathProvider().getApplicationDocumentsDirectory();
    if (!self) co_return;
    documents_->setText(QStringLiteral("Documentos: ") + documents);
  }

private:
  QLabel* title_;
  QLabel* version_;
  QLabel* documents_;
};

// The application's start-up: mounts the root into the engine view. The full
// guarded start-up sequence takes this place.
void startApplication(QWidget* view) {
  auto* root = new FoundationRootWidget(view);
  view->layout()->addWidget(root);
  detach(root->load(), QStringLiteral("FoundationRootWidget::load"));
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
  startApplication(host->view);
  return 0;
}
