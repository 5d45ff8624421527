/*
 * Builds a static page from its arguments: a heading, then a card with the screen name, a notice
 * and one chip per parameter. The constructor does all the work, and the parameters are both shown
 * and set as properties.
 */
#include "ui/shell/placeholder_screen.h"

#include "ui/widgets/app_card.h"

#include <QLabel>
#include <QVBoxLayout>


PlaceholderScreen::PlaceholderScreen(Ref ref, const QString& screen, const QString& title,
                                     const QMap<QString, QString>& parameters, QWidget* parent)
    : QWidget(parent), ref_(std::move(ref)), screen_(screen), parameters_(parameters) {
  setObjectName(screen);
  // Keys become property names in UTF-8, and values stay strings: a parameter report=7 is read
  // back as the string "7".
  for (auto it = parameters.begin(); it != parameters.end(); ++it)
    setProperty(it.key().toUtf8().constData(), it.value());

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
  // QMap iterates by key, so the chips appear in key order, not in the order of the query.
  for (auto it = parameters.begin(); it != parameters.end(); ++it) {
    auto* param = new QLabel(it.key() + QStringLiteral(": ") + it.value(), card);
    param->setProperty("chip", true);
    body->addWidget(param, 0, Qt::AlignLeft);
  }
  card->setContentLayout(body);
  outer->addWidget(card);
  // The stretch takes the spare height and keeps the card at the top.
  outer->addStretch(1);
}

#include "moc_placeholder_screen.cpp"
