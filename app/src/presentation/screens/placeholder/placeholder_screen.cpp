/*
 * Fills a route with a provisional page: a heading, a card naming the screen with a notice that
 * the section is unavailable, and one chip per route parameter. For the billing and cash settings
 * screens it adds a card whose left click opens the print design editor in the mode given to that
 * card. The page is built once in the constructor and does not react to later changes.
 */
#include "presentation/screens/placeholder/placeholder_screen.h"

#include "presentation/screens/settings/printing/printing_design_section.h"
#include "presentation/widgets/common/app_card.h"

#include <QMouseEvent>

#include <QLabel>
#include <QVBoxLayout>

namespace {

// The card "Diseño de impresión" of the billing and cash settings screens:
// opens the print design editor over the page.
class PrintDesignCard : public AppCard {
public:
  PrintDesignCard(Ref ref, QString mode, const QString& subtitle, QWidget* parent)
      : AppCard(parent), ref_(std::move(ref)), mode_(std::move(mode)) {
    setObjectName(QStringLiteral("printDesignCard"));
    setCursor(Qt::PointingHandCursor);
    auto* body = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("Diseño de impresión"), this);
    title->setProperty("textRole", "titleMedium");
    auto* sub = new QLabel(subtitle, this);
    sub->setProperty("textRole", "bodyMedium");
    sub->setProperty("tone", "muted");
    body->addWidget(title);
    body->addWidget(sub);
    setContentLayout(body);
  }
  void open() { openPrintDesignDialog(ref_, mode_); }

protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) open();
  }

private:
  // Both are kept from construction until the click, when open() passes them on unchanged; the two
  // cards built below use the modes "billing" and "closing".
  Ref ref_;
  QString mode_;
};

}  // namespace

PlaceholderScreen::PlaceholderScreen(Ref ref, const QString& screen, const QString& title,
                                     const QMap<QString, QString>& parameters, QWidget* parent)
    : QWidget(parent), ref_(std::move(ref)), screen_(screen), parameters_(parameters) {
  setObjectName(screen);
  // Parameters also become properties of the page, so they can be read back with property(). The
  // temporary UTF-8 key lives until the end of the full statement, so its raw pointer is valid
  // during the call.
  for (auto it = parameters.begin(); it != parameters.end(); ++it) setProperty(it.key().toUtf8().constData(), it.value());

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(32, 28, 32, 28);
  outer->setSpacing(20);
  auto* heading = new QLabel(title, this);
  heading->setProperty("textRole", "headlineMedium");
  outer->addWidget(heading);

  auto* card = new AppCard(this);
  auto* body = new QVBoxLayout;
  body->setSpacing(8);
  auto* name = new QLabel(screen, card);
  name->setProperty("textRole", "titleMedium");
  body->addWidget(name);
  auto* note = new QLabel(QStringLiteral("Esta sección aún no está disponible en esta versión."), card);
  note->setProperty("textRole", "bodyMedium");
  note->setProperty("tone", "muted");
  body->addWidget(note);
  // QMap iterates in key order, so the chips are sorted by parameter name, whatever order they
  // were inserted in.
  for (auto it = parameters.begin(); it != parameters.end(); ++it) {
    auto* param = new QLabel(it.key() + QStringLiteral(": ") + it.value(), card);
    param->setProperty("chip", true);
    body->addWidget(param, 0, Qt::AlignLeft);
  }
  card->setContentLayout(body);
  outer->addWidget(card);
  // Until the settings screens are built, their placeholders carry the print design entry.
  if (screen == u"BillingSettingsScreen")
    outer->addWidget(new PrintDesignCard(ref_, QStringLiteral("billing"), QStringLiteral("Edita vista A4 / Ticket"), this));
  else if (screen == u"CashSettingsScreen")
    outer->addWidget(new PrintDesignCard(ref_, QStringLiteral("closing"),
                                         QStringLiteral("Edita el formato visual de los reportes"), this));
  // Takes up the spare height so the cards stay at the top.
  outer->addStretch(1);
}
