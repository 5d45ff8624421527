/*
 * Builds the shared parts of the settings pages: the page frame, the cards, the switch, and the
 * notes shown after a write. A page fills the column of its frame, and the frame shows content,
 * spinner or message by hiding the others. Expandable cards only report header taps; the accordion
 * holds the open index and calls back into each card, which builds its body on opening and drops
 * it on closing. Writes pass through a coroutine that turns a save error into a note and a bool.
 * Most colours are read from the current theme while a widget is being built, but the switch reads
 * them at each paint.
 */
#include "ui/settings/settings_widgets.h"

#include "ui/shell/app_router.h"
#include "ui/design/app_theme.h"
#include "state/settings/settings_holder.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/spinner.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>

namespace {

// Takes the colour by value, so the caller's colour keeps its own alpha.
QColor tinted(QColor c, qreal alpha) {
  c.setAlphaF(alpha);
  return c;
}

// The object name in the selector keeps the border and background on the card itself. QLabel is a
// QFrame too, so a bare QFrame rule would also frame the labels inside. The name must therefore be
// set on the card before this is called with objectName(). HexArgb writes the alpha into the
// colour, which plain name() would drop.
QString cardStyle(const QString& objectName) {
  const AppTheme& t = AppTheme::current();
  return QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 16px; }")
      .arg(objectName, t.semantic.surfaceRaised.name(QColor::HexArgb), t.semantic.hairline.name(QColor::HexArgb));
}

// An icon on a tinted rounded square.
QLabel* iconTile(AppIcon icon, const QColor& color, int size, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setFixedSize(size, size);
  l->setAlignment(Qt::AlignCenter);
  // Icon and corner follow the tile size: a 44 px tile gets a 22 px icon and an 11 px radius.
  l->setPixmap(appIconPixmap(icon, color, size / 2));
  l->setStyleSheet(QStringLiteral("background: %1; border: none; border-radius: %2px;")
                       .arg(tinted(color, 0.12).name(QColor::HexArgb))
                       .arg(size / 4));
  return l;
}

// The bold title with the subtitle under it.
QVBoxLayout* titleBlock(const QString& title, const QString& subtitle, QWidget* parent, bool wrap = true) {
  // The layout is returned without a parent, so the caller has to add it to one of its own; the
  // labels already belong to `parent`. With `wrap` false the subtitle stays on one line.
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* t = new QLabel(title, parent);
  t->setProperty("textRole", "titleMedium");
  t->setStyleSheet(QStringLiteral("font-weight: 700; border: none;"));
  auto* s = new QLabel(subtitle, parent);
  s->setProperty("textRole", "bodySmall");
  s->setProperty("tone", "muted");
  s->setWordWrap(wrap);
  s->setStyleSheet(QStringLiteral("border: none;"));
  texts->addWidget(t);
  texts->addWidget(s);
  return texts;
}

// Both states come from the same icon. A half turn leaves the pixmap's bounds as they were, so the
// header does not shift when the arrow flips.
QPixmap arrowPixmap(bool open) {
  QPixmap pm = appIconPixmap(AppIcon::expandMore, AppTheme::current().semantic.muted, 24);
  return open ? pm.transformed(QTransform().rotate(180)) : pm;
}

}  // namespace

// ---------------------------------------------------------------- switch

SettingsSwitch::SettingsSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
}

// Blocks signals around the change, so code that loads a stored value does not trigger the
// handlers meant for a user's click. The earlier blocking state is put back rather than cleared,
// which keeps an outer block in force. The repaint still happens, as it does not depend on
// signals.
void SettingsSwitch::setOn(bool on) {
  const bool blocked = blockSignals(true);
  setChecked(on);
  blockSignals(blocked);
}

QSize SettingsSwitch::sizeHint() const { return {46, 26}; }

void SettingsSwitch::paintEvent(QPaintEvent*) {
  const AppTheme& t = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) p.setOpacity(0.5);
  // The inset leaves room for the outline. At 46 by 26 the track is 44 by 24, starting at (1, 1),
  // with ends of radius 12.
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  p.setPen(isChecked() ? Qt::NoPen : QPen(t.scheme.outline, 1.5));
  p.setBrush(isChecked() ? t.scheme.primary : t.scheme.surfaceContainerHighest);
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  // The thumb grows when on. With a track 24 high it is 18 wide at x = 45 - 3 - 18 = 24 when on,
  // and 14 wide at x = 1 + 5 = 6 when off. That leaves a gap of 3 or 5 px to the end of the track,
  // and the same above and below.
  const qreal d = r.height() - (isChecked() ? 6 : 10);
  const qreal x = isChecked() ? r.right() - 3 - d : r.left() + 5;
  p.setPen(Qt::NoPen);
  p.setBrush(isChecked() ? t.scheme.onPrimary : t.scheme.outline);
  p.drawEllipse(QRectF(x, r.center().y() - d / 2, d, d));
}

// ---------------------------------------------------------------- page

SettingsPage::SettingsPage(Ref ref, const QString& title, QWidget* parent) : QWidget(parent), ref_(std::move(ref)) {
  // Bar, scroll area, spinner and message all sit in this one layout. The state methods decide
  // which of them take up space, so a new state has to set all four.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  bar_ = new QWidget(this);
  bar_->setObjectName(QStringLiteral("settingsTopBar"));
  auto* barRow = new QHBoxLayout(bar_);
  barRow->setContentsMargins(12, 10, 12, 10);
  auto* back = new QToolButton(bar_);
  back->setObjectName(QStringLiteral("settingsBack"));
  back->setIcon(appIcon(AppIcon::arrowBack, AppTheme::current().scheme.onSurface, 24));
  back->setIconSize(QSize(24, 24));
  back->setAutoRaise(true);
  back->setCursor(Qt::PointingHandCursor);
  back->setToolTip(QStringLiteral("Volver"));
  connect(back, &QToolButton::clicked, this, [this] { goBack(); });
  barRow->addWidget(back);
  auto* titleLabel = new QLabel(title, bar_);
  titleLabel->setObjectName(QStringLiteral("settingsTitle"));
  titleLabel->setProperty("textRole", "titleLarge");
  titleLabel->setAlignment(Qt::AlignCenter);
  barRow->addWidget(titleLabel, 1);
  // Balances the back arrow on the left; without it the title would be centred in the remaining
  // width and sit too far right.
  barRow->addSpacing(back->sizeHint().width());
  outer->addWidget(bar_);

  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  auto* inner = new QWidget(scroll_);
  inner->setObjectName(QStringLiteral("settingsColumn"));
  auto* centre = new QHBoxLayout(inner);
  centre->setContentsMargins(24, 16, 24, 32);
  auto* holder = new QWidget(inner);
  // Caps the line length on wide windows: a 1000 px viewport leaves 952 px inside the margins, and
  // the column stops at 900. Below the cap it uses the full width.
  holder->setMaximumWidth(900);
  column_ = new QVBoxLayout(holder);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(16);
  centre->addWidget(holder, 1);
  scroll_->setWidget(inner);
  outer->addWidget(scroll_, 1);

  spinner_ = new QWidget(this);
  auto* spinRow = new QVBoxLayout(spinner_);
  // Equal stretches above and below keep the spinner in the vertical middle.
  spinRow->addStretch(1);
  spinRow->addWidget(new Spinner(40, 4, AppTheme::current().scheme.primary, spinner_), 0, Qt::AlignCenter);
  spinRow->addStretch(1);
  spinner_->setObjectName(QStringLiteral("settingsSpinner"));
  outer->addWidget(spinner_, 1);

  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("settingsMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  outer->addWidget(message_, 1);
  // Sets the starting state. Without it all four parts would appear together when the page is
  // shown.
  showContent();
}

void SettingsPage::showContent() {
  bar_->show();
  scroll_->show();
  spinner_->hide();
  message_->hide();
}

void SettingsPage::showSpinner() {
  bar_->hide();
  scroll_->hide();
  spinner_->show();
  message_->hide();
}

// The bar goes as well, so the back arrow is not available while a message is up. Text and colour
// are set before the label is shown.
void SettingsPage::showMessage(const QString& text, const QColor& color) {
  bar_->hide();
  scroll_->hide();
  spinner_->hide();
  message_->setText(text);
  message_->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(color.name()));
  message_->show();
}

// Tests isHidden() rather than isVisible(), so the answer depends on the state chosen last and is
// right even before the page itself is on screen. The label keeps its old text when hidden, hence
// the empty string here.
QString SettingsPage::message() const { return message_->isHidden() ? QString() : message_->text(); }

// The scroll area is shown in the content state alone, so its own hidden flag identifies that
// state.
bool SettingsPage::showsContent() const { return !scroll_->isHidden(); }

QToolButton* settingsBackButton(QWidget* page, const QString& tooltip) {
  auto* back = new QToolButton(page);
  back->setIcon(appIcon(AppIcon::arrowBack, AppTheme::current().scheme.onSurface, 24));
  back->setIconSize(QSize(24, 24));
  back->setAutoRaise(true);
  back->setCursor(Qt::PointingHandCursor);
  back->setToolTip(tooltip);
  // The router is looked up at the click, not when the button is made, so the page may join its
  // window later. `page` is also the connection's context, which ends the connection with it.
  QObject::connect(back, &QToolButton::clicked, page, [page] {
    Router* router = Router::of(page);
    if (router && !router->pop()) router->go(QStringLiteral("/ajustes"));
  });
  return back;
}

// Pops the current page and goes to the hub only when pop() answers false. A page outside any
// router does nothing.
void SettingsPage::goBack() {
  Router* router = Router::of(this);
  if (!router) return;
  if (!router->pop()) router->go(QStringLiteral("/ajustes"));
}

// ---------------------------------------------------------------- cards

SettingsSectionCard::SettingsSectionCard(AppIcon icon, const QColor& accent, const QString& title,
                                         const QString& subtitle, QWidget* content, QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("settingsSectionCard"));
  setStyleSheet(cardStyle(objectName()));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 18, 20, 18);
  column->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->setSpacing(14);
  head->addWidget(iconTile(icon, accent, 44, this), 0, Qt::AlignTop);
  head->addLayout(titleBlock(title, subtitle, this), 1);
  column->addLayout(head);
  column->addWidget(settingsDivider(this));
  // The card takes ownership of `content`, which must not be null, and deletes it along with its
  // other children.
  content->setParent(this);
  column->addWidget(content);
}

ExpandableSettingsCard::ExpandableSettingsCard(AppIcon icon, const QString& title, const QString& subtitle,
                                               std::function<QWidget*()> buildBody, QWidget* parent)
    : QFrame(parent), buildBody_(std::move(buildBody)) {
  setObjectName(QStringLiteral("settingsExpandableCard"));
  setStyleSheet(cardStyle(objectName()));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  header_ = new QWidget(this);
  header_->setObjectName(QStringLiteral("settingsCardHeader"));
  header_->setCursor(Qt::PointingHandCursor);
  // The header is a plain widget without a click signal, so the card watches its events. Releases
  // over the icon or labels reach it too, because those labels do not handle the mouse.
  header_->installEventFilter(this);
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(18, 16, 18, 16);
  row->setSpacing(14);
  row->addWidget(iconTile(icon, AppTheme::current().scheme.primary, 44, header_));
  row->addLayout(titleBlock(title, subtitle, header_), 1);
  arrow_ = new QLabel(header_);
  arrow_->setStyleSheet(QStringLiteral("border: none;"));
  arrow_->setPixmap(arrowPixmap(false));
  row->addWidget(arrow_);
  layout_->addWidget(header_);
}

// Only announces a tap; opening is left to whoever listens to the signal. Releases of other
// buttons on the header are consumed without a tap, and every other event takes the normal path.
bool ExpandableSettingsCard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == header_ && event->type() == QEvent::MouseButtonRelease) {
    auto* e = static_cast<QMouseEvent*>(event);
    if (e->button() == Qt::LeftButton) emit headerTapped();
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

void ExpandableSettingsCard::setExpanded(bool expanded) {
  // A repeated call with the same state is ignored, so an open card keeps its body and whatever
  // was entered there. The accordion relies on this when it walks all its cards.
  if (expanded == expanded_) return;
  expanded_ = expanded;
  arrow_->setPixmap(arrowPixmap(expanded));
  if (expanded) {
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("settingsCardBody"));
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(18, 0, 18, 16);
    column->setSpacing(0);
    column->addWidget(settingsDivider(body_));
    column->addSpacing(12);
    // Runs at each opening, so `buildBody_` must hold a callable and return a new widget, which
    // the layout gives to `body_`. A null result is accepted and leaves just the divider.
    if (QWidget* section = buildBody_()) column->addWidget(section);
    layout_->addWidget(body_);
    settingsFadeIn(body_, 300);
  } else if (body_) {
    QWidget* leaving = body_;
    // Cleared first, so body() no longer returns the leaving widget and a quick reopening builds a
    // fresh one beside it.
    body_ = nullptr;
    layout_->removeWidget(leaving);
    leaving->hide();
    // Deletion waits for the event loop, because the call to close may come from a signal of a
    // widget inside this very body. Hiding it first removes it from view at once.
    leaving->deleteLater();
  }
}

void SettingsAccordion::add(ExpandableSettingsCard* card) {
  // The index taken here stays valid because cards are never removed from the list; a destroyed
  // card leaves a null pointer in its place.
  const int index = int(cards_.size());
  cards_.append(card);
  connect(card, &ExpandableSettingsCard::headerTapped, this, [this, index] { toggle(index); });
}

// Passes over every card, not just the last open one, so at most one stays expanded. Cards should
// be opened through here: calling setExpanded() on a card directly leaves `open_` unchanged.
void SettingsAccordion::open(int index) {
  open_ = index;
  for (int i = 0; i < cards_.size(); ++i) {
    if (cards_[i]) cards_[i]->setExpanded(i == index);
  }
}

// With card 1 open, toggle(1) calls open(-1), which matches no card and closes all; toggle(2)
// closes card 1 and opens card 2.
void SettingsAccordion::toggle(int index) { open(open_ == index ? -1 : index); }

SettingsLinkCard::SettingsLinkCard(AppIcon icon, const QString& title, const QString& subtitle,
                                   std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("printDesignCard"));
  setStyleSheet(cardStyle(objectName()));
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(18, 16, 18, 16);
  row->setSpacing(14);
  row->addWidget(iconTile(icon, AppTheme::current().scheme.primary, 44, this));
  row->addLayout(titleBlock(title, subtitle, this, false), 1);
  auto* arrow = new QLabel(this);
  arrow->setStyleSheet(QStringLiteral("border: none;"));
  arrow->setPixmap(appIconPixmap(AppIcon::chevronRight, AppTheme::current().semantic.muted, 24));
  row->addWidget(arrow);
}

void SettingsLinkCard::mouseReleaseEvent(QMouseEvent* event) {
  // An empty `onTap_` is allowed and makes the card inert.
  if (event->button() == Qt::LeftButton && onTap_) onTap_();
}

SettingsSwitchRow::SettingsSwitchRow(const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 6, 0, 6);
  row->setSpacing(16);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new QLabel(title, this);
  title_->setProperty("textRole", "titleSmall");
  title_->setStyleSheet(QStringLiteral("font-weight: 600; border: none;"));
  texts->addWidget(title_);
  // Without a description no label is made, so the row has no blank second line.
  if (!description.isEmpty()) {
    auto* d = new QLabel(description, this);
    d->setProperty("textRole", "bodySmall");
    d->setProperty("tone", "muted");
    d->setWordWrap(true);
    d->setStyleSheet(QStringLiteral("border: none;"));
    texts->addWidget(d);
  }
  row->addLayout(texts, 1);
  switch_ = new SettingsSwitch(this);
  // The switch carries no text of its own, so screen readers get the row's title.
  switch_->setAccessibleName(title);
  row->addWidget(switch_, 0, Qt::AlignVCenter);
}

// The widget takes ownership of the effect and is the parent of the animation, so both go with it
// if it is destroyed halfway. Clearing the effect at the end also deletes it, and the animation
// deletes itself once stopped.
void settingsFadeIn(QWidget* w, int ms) {
  auto* fade = new QGraphicsOpacityEffect(w);
  w->setGraphicsEffect(fade);
  auto* anim = new QPropertyAnimation(fade, "opacity", w);
  anim->setDuration(ms);
  anim->setStartValue(0.0);
  anim->setEndValue(1.0);
  // The effect goes once the widget is fully shown: it would blur child painting.
  QObject::connect(anim, &QPropertyAnimation::finished, w, [w] { w->setGraphicsEffect(nullptr); });
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

SettingsSectionFrame settingsSectionFrame(QWidget* section) {
  // `section` must not have a layout yet, since a widget accepts only one. The returned pointers
  // are borrowed: `section` owns the widgets, and they end with it.
  auto* outer = new QVBoxLayout(section);
  outer->setContentsMargins(0, 0, 0, 0);
  SettingsSectionFrame f;
  f.progress = new QProgressBar(section);
  // An empty range turns the bar into a moving busy indicator. Bar and content both start visible;
  // the caller hides whichever does not apply.
  f.progress->setRange(0, 0);
  f.progress->setTextVisible(false);
  f.progress->setFixedHeight(3);
  outer->addWidget(f.progress);
  f.content = new QWidget(section);
  f.column = new QVBoxLayout(f.content);
  f.column->setContentsMargins(0, 0, 0, 0);
  f.column->setSpacing(8);
  outer->addWidget(f.content);
  return f;
}

QFrame* settingsDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  line->setStyleSheet(
      QStringLiteral("background: %1; border: none;").arg(AppTheme::current().semantic.hairline.name(QColor::HexArgb)));
  return line;
}

QLabel* settingsHeading(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setProperty("textRole", "titleMedium");
  l->setProperty("tone", "muted");
  return l;
}

// ---------------------------------------------------------------- notes

void showSavedNote(const QWidget* from, int durationMs, bool successColour, int width) {
  SnackBarHost* host = SnackBarHost::of(from);
  if (!host) return;
  // Clearing first makes the new note replace the current one, so quick successive changes do not
  // leave older notes on show. A widget with no host gets no note.
  host->clear();
  host->show(SnackBar{QStringLiteral("✓ ") + QString::fromUtf8(kSavedNote),
                      successColour ? SnackBarRole::success : SnackBarRole::neutral, durationMs, width});
}

// Same replacement as for the saved note, but always in the red role and for 4 seconds.
void showSaveFailedNote(const QWidget* from, const QString& cause) {
  SnackBarHost* host = SnackBarHost::of(from);
  if (!host) return;
  host->clear();
  host->show(SnackBar{QString::fromUtf8(kSaveFailedPrefix) + cause, SnackBarRole::red, 4000, 0});
}

QCoro::Task<bool> awaitSettingsWrite(QPointer<QWidget> page, QCoro::Task<void> write) {
  // Holds the error text after the exception is gone; being empty is what marks success.
  std::optional<QString> failure;
  try {
    // Only SettingsSaveError becomes a note and false; any other exception goes on to the caller.
    co_await std::move(write);
  } catch (const SettingsSaveError& e) {
    failure = e.text();
  }
  // The page may have been hidden or destroyed during the wait. The QPointer is then null or the
  // widget invisible, and the note is skipped, but the caller still gets false.
  if (failure && settingsShown(page)) showSaveFailedNote(page, *failure);
  co_return !failure;
}

#include "moc_settings_widgets.cpp"
