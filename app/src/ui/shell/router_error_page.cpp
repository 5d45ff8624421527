/*
 * Shows a not-found message with the requested location and a button leading to /inicio.
 */
#include "ui/shell/router_error_page.h"

#include "ui/shell/app_router.h"
#include "ui/widgets/app_button.h"

#include <QLabel>
#include <QVBoxLayout>

RouterErrorPage::RouterErrorPage(const QString& location, QWidget* parent) : QWidget(parent), location_(location) {
  setObjectName(QStringLiteral("RouterErrorPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(12);
  // Stretches of 1 above and 2 below place the block above the middle: of 300 spare pixels, 100 go
  // above it and 200 below.
  layout->addStretch(1);
  auto* title = new QLabel(QStringLiteral("Página no encontrada"), this);
  title->setProperty("textRole", "headlineMedium");
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  auto* detail = new QLabel(QStringLiteral("No hay ninguna página en la dirección «%1».").arg(location), this);
  detail->setProperty("textRole", "bodyMedium");
  detail->setProperty("tone", "muted");
  detail->setAlignment(Qt::AlignCenter);
  // The location is inserted as it came, so plain text keeps markup in it from being rendered.
  detail->setTextFormat(Qt::PlainText);
  layout->addWidget(detail);
  auto* home = new AppButton(QStringLiteral("Ir al inicio"), AppButtonVariant::primary, this);
  home->setOnPressed([this] {
    // Looked up on each press; without a router the press does nothing.
    if (Router* router = Router::of(this)) router->go(QStringLiteral("/inicio"));
  });
  layout->addSpacing(8);
  layout->addWidget(home, 0, Qt::AlignHCenter);
  layout->addStretch(2);
}

#include "moc_router_error_page.cpp"
