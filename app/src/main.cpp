#include <engine/app_entry.h>
#include <engine/binary_messenger.h>

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

extern "C" __attribute__((visibility("default"))) int tallora_app_main(const TalloraHostApi* host) {
  if (!host || host->abiVersion != TALLORA_APP_ABI_VERSION) return 10;
  auto* root = new QLabel(QStringLiteral("Tallora POS"), host->view);
  host->view->layout()->addWidget(root);
  return 0;
}
