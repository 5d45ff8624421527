/*
 * Builds the register page and keeps it in step with the state holders it listens to. The header
 * turns the current route and the user's rights into tab buttons, and clicking one sends the
 * router to its path. In the screen, data changes go through refresh(), which chooses between
 * notice and card, hands the card its figures and switches the blocked look, then ends in place().
 * A resize or a change of rights needs place() alone, which sets the geometry of the widgets
 * directly under body_ by hand because body_ has no layout.
 */
#include "ui/register/fiscal_closure_screen.h"

#include "ui/shell/app_router.h"
#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "base/time/time_source.h"
#include "state/access/auth_provider.h"
#include "state/register/cash_movement_provider.h"
#include "state/register/fiscal_closure_provider.h"
#include "ui/register/movements/closure_movements.h"
#include "ui/register/current_closure_card.h"
#include "ui/register/previous/recent_closure_card.h"
#include "ui/register/register_widgets.h"
#include "ui/widgets/spinner.h"
#include "services/log/user_error_text.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shared by the tab's target, the test of the current route and the recent card's callback, so the
// three must keep the same text.
const QString kPrevious = QStringLiteral("/caja/cierres-anteriores");

// Reads the right as it stands at the moment of the call and subscribes to nothing; the header and
// the screen each listen to authProvider themselves to ask again.
bool maySeeClosings(Ref ref) { return ref.read(authProvider).state().can(QStringLiteral("caja.ver_cierres")); }

}  // namespace

// ---- header

FiscalClosureHeader::FiscalClosureHeader(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("FiscalClosureHeader"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(registerLabel(QStringLiteral("Cierres Fiscales"), "headlineMedium", this, {}, true));
  strip_ = new QWidget(this);
  strip_->setFixedHeight(45);
  auto* row = new QHBoxLayout(strip_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  // The stretch stays last and keeps the tabs at the left, since rebuild() inserts its buttons
  // from index 0.
  row->addStretch(1);
  column->addWidget(strip_);
  subscriptions_.push_back(ref_.listen<AuthNotifier>(authProvider, [this](auto&) { rebuild(); }));
  rebuild();
}

// Replaces all the tab buttons, using shownOnPrevious_ rather than asking the router, so callers
// update that flag first.
void FiscalClosureHeader::rebuild() {
  const AppTheme& t = AppTheme::current();
  for (QPushButton* b : buttons_) {
    b->hide();
    // Deletion waits for the event loop because a rebuild can start inside the clicked signal of
    // one of these buttons: the click moves the router, and locationChanged leads back here.
    // Hiding them first takes them out of the row at once.
    b->deleteLater();
  }
  buttons_.clear();
  const bool onPrevious = shownOnPrevious_;
  const bool allowed = maySeeClosings(ref_);
  struct Tab {
    QString label;
    QString target;
    bool selected;
  };
  // With the previous closings on screen but without the right to see them, only "Hoy" is built
  // and it is not selected, so selectedTab() returns an empty string.
  std::vector<Tab> tabs{{QStringLiteral("Hoy"), QStringLiteral("/caja/hoy"), !onPrevious}};
  if (allowed) tabs.push_back({QStringLiteral("Cierres anteriores"), kPrevious, onPrevious});
  auto* row = static_cast<QHBoxLayout*>(strip_->layout());
  int at = 0;
  for (const Tab& tab : tabs) {
    auto* b = new QPushButton((tab.selected ? QStringLiteral("● ") : QString()) + tab.label, strip_);
    b->setCursor(Qt::PointingHandCursor);
    // The plain label is stored apart from the button text, which carries a bullet when selected;
    // tabs() and selectedTab() read this property.
    b->setProperty("tabLabel", tab.label);
    b->setProperty("selected", tab.selected);
    // The minimum height of 43 plus a 1 px border above and below gives 45, the fixed height of
    // the strip.
    b->setStyleSheet(
        tab.selected ? QStringLiteral("QPushButton { background: %1; border: 1px solid %2; color: %2; font-weight: 700;"
                                      " border-radius: 22px; padding: 0 18px; min-height: 43px; }")
                           .arg(tint(t.scheme.primary, 24).name(QColor::HexArgb), t.scheme.primary.name())
                     : QStringLiteral("QPushButton { background: %1; border: 1px solid %2; color: %3;"
                                      " border-radius: 22px; padding: 0 18px; min-height: 43px; }")
                           .arg(t.semantic.surfaceRaised.name(QColor::HexArgb),
                                t.semantic.hairline.name(QColor::HexArgb), t.semantic.muted.name(QColor::HexArgb)));
    // Copied for the lambda, which outlives the local list of tabs.
    const QString target = tab.target;
    const bool needsRight = target == kPrevious;
    connect(b, &QPushButton::clicked, this, [this, target, needsRight, allowed] {
      if (needsRight && !allowed) return;
      if (Router* r = Router::of(this) ? Router::of(this) : appRouter()) r->go(target);
    });
    row->insertWidget(at++, b);
    buttons_.push_back(b);
  }
}

bool FiscalClosureHeader::onPrevious() const {
  Router* router = Router::of(this) ? Router::of(this) : appRouter();
  // A substring test, so a longer path that contains this one also counts as the previous
  // closings.
  return router && router->currentPath().contains(kPrevious);
}

void FiscalClosureHeader::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The page is built before its route becomes the current one: the path is
  // read once the page is on screen, and again when the location changes.
  Router* router = Router::of(this) ? Router::of(this) : appRouter();
  // Showing the page again must not connect a second time to the same router, hence the remembered
  // pointer.
  if (router && watchedRouter_ != router) {
    watchedRouter_ = router;
    connect(router, &Router::locationChanged, this, [this] {
      // While hidden the header ignores route changes; showEvent() compares again when it comes
      // back.
      if (isVisible() && onPrevious() != shownOnPrevious_) {
        shownOnPrevious_ = !shownOnPrevious_;
        rebuild();
      }
    });
  }
  if (onPrevious() != shownOnPrevious_) {
    shownOnPrevious_ = !shownOnPrevious_;
    rebuild();
  }
}

QStringList FiscalClosureHeader::tabs() const {
  QStringList out;
  for (QPushButton* b : buttons_) out << b->property("tabLabel").toString();
  return out;
}

QString FiscalClosureHeader::selectedTab() const {
  for (QPushButton* b : buttons_)
    if (b->property("selected").toBool()) return b->property("tabLabel").toString();
  return {};
}

// ---- screen

FiscalClosureScreen::FiscalClosureScreen(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("FiscalClosureScreen"));
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(kRegisterGap);
  header_ = new FiscalClosureHeader(ref_, this);
  column->addWidget(header_);
  body_ = new QWidget(this);
  column->addWidget(body_, 1);

  mainRow_ = new QWidget(body_);
  auto* row = new QHBoxLayout(mainRow_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kRegisterGap);
  left_ = new QWidget(mainRow_);
  auto* leftColumn = new QVBoxLayout(left_);
  leftColumn->setContentsMargins(0, 0, 0, 0);
  notice_ = registerLabel(QString(), "bodyLarge", left_, t.semantic.muted);
  notice_->setAlignment(Qt::AlignCenter);
  notice_->setWordWrap(true);
  leftColumn->addWidget(notice_, 1);
  card_ = new CurrentClosureCard(ref_, left_);
  leftColumn->addWidget(card_, 1);
  // Stretch 3 against 2: with 1000 px left after the gap, the card's side gets 600 and the
  // movements 400, unless a minimum size asks for more.
  row->addWidget(left_, 3);
  movements_ = new ClosureMovements(ref_, mainRow_);
  row->addWidget(movements_, 2);

  recent_ = new RecentClosureCard(
      ref_,
      [this] {
        if (Router* r = Router::of(this) ? Router::of(this) : appRouter()) r->go(kPrevious);
      },
      body_);
  hiddenHistory_ =
      registerLabel(QStringLiteral("Historial oculto (Permisos restringidos)"), "bodySmall", body_, t.semantic.muted);
  hiddenHistory_->setAlignment(Qt::AlignCenter);

  // Shield and blocker are children of body_, not of mainRow_, so the opacity effect on the row
  // does not fade them.
  shield_ = new QWidget(body_);
  shield_->setObjectName(QStringLiteral("closingShield"));
  shield_->hide();
  blocker_ = new QWidget(body_);
  blocker_->setObjectName(QStringLiteral("closingBlocker"));
  // The pointer passes through the box to the shield below it.
  blocker_->setAttribute(Qt::WA_TransparentForMouseEvents);
  blocker_->setStyleSheet(
      QStringLiteral("#closingBlocker { background: %1; border-radius: 14px; border: 1px solid %2; }")
          .arg(t.semantic.surfaceRaised.name(QColor::HexArgb), t.semantic.hairline.name(QColor::HexArgb)));
  auto* blockRow = new QHBoxLayout(blocker_);
  blockRow->setContentsMargins(18, 12, 18, 12);
  blockRow->addWidget(new Spinner(18, 2, t.scheme.primary, blocker_));
  blockRow->addWidget(registerLabel(QStringLiteral("Cerrando caja, un momento..."), "titleSmall", blocker_, {}, true));
  blocker_->hide();

  subscriptions_.push_back(
      ref_.listen<FutureNotifier<ClosureSummary>>(currentClosureProvider, [this](auto&) { refresh(); }));
  // Set before listening, so a first notification with the same open closing causes no refresh.
  shownOpen_ = ref_.read(fiscalClosureProvider).state().openClosure;
  subscriptions_.push_back(ref_.listen<FiscalClosureNotifier>(fiscalClosureProvider, [this](FiscalClosureNotifier& n) {
    if (n.state().openClosure == shownOpen_) return;
    shownOpen_ = n.state().openClosure;
    refresh();
  }));
  subscriptions_.push_back(ref_.listen<CashMovementNotifier>(cashMovementProvider, [this](auto&) { refresh(); }));
  subscriptions_.push_back(ref_.listen<AuthNotifier>(authProvider, [this](auto&) { place(); }));
  subscriptions_.push_back(
      ref_.listen<StateController<bool>>(isGlobalClosingInProgressProvider, [this](auto&) { refresh(); }));
  refresh();
}

// isVisibleTo() asks whether the notice would show if the screen did, so the text is right even
// before the screen is on display.
QString FiscalClosureScreen::leftText() const { return notice_->isVisibleTo(this) ? notice_->text() : QString(); }

// Exactly one of notice and card is visible afterwards, as both depend on whether the notice text
// is empty. The closure is dereferenced only once loading, error and an absent closure have been
// ruled out.
void FiscalClosureScreen::refresh() {
  const AsyncValue<ClosureSummary>& value = ref_.read(currentClosureProvider).state();
  QString notice;
  if (value.isLoading())
    notice = QStringLiteral("Cargando...");
  else if (const AsyncError* e = value.errorOrNull())
    notice = QStringLiteral("Error: ") + userErrorText(*e);
  else if (!value.value().closure)
    notice = QStringLiteral("No hay cierre abierto actualmente");
  notice_->setText(notice);
  notice_->setVisible(!notice.isEmpty());
  card_->setVisible(notice.isEmpty());
  if (notice.isEmpty()) {
    // The movements of the open closing only (the panel asks for them).
    const std::optional<FiscalClosureModel>& open = ref_.read(fiscalClosureProvider).state().openClosure;
    const qint64 openId = open ? open->id : 0;
    std::vector<CashMovementModel> movements;
    // While the movements have no value the card gets an empty list. With open closing 7 and
    // movements of closings 7, 6 and 7, it gets two.
    if (const auto* all = ref_.read(cashMovementProvider).state().valueOrNull()) {
      for (const CashMovementModel& m : *all)
        if (m.closureId == openId) movements.push_back(m);
    }
    card_->setInputs(*value.value().closure, std::move(movements));
  }
  const bool blocked = ref_.read(isGlobalClosingInProgressProvider).state();
  // Acts only on a change; otherwise every refresh during a close would install a new effect.
  if (blocked != blocked_) {
    blocked_ = blocked;
    if (blocked) {
      auto* dim = new QGraphicsOpacityEffect(mainRow_);
      dim->setOpacity(0.5);
      mainRow_->setGraphicsEffect(dim);
    } else {
      // The widget owns its effect, so setting null also deletes the dimming.
      mainRow_->setGraphicsEffect(nullptr);
    }
    // Inert, not disabled: a shield over the row takes the pointer (its
    // events go to the body, never to the row beneath).
    shield_->setVisible(blocked);
    // The order of the two raises matters: the shield goes above the row, then the box above the
    // shield.
    shield_->raise();
    blocker_->setVisible(blocked);
    blocker_->raise();
  }
  place();
}

void FiscalClosureScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void FiscalClosureScreen::place() {
  // Brings the size of body_ up to date before it is measured below.
  layout()->activate();
  layout_ = registerBodyLayout(body_->width(), body_->height(), maySeeClosings(ref_));
  mainRow_->setGeometry(0, 0, body_->width(), layout_.mainRowHeight);
  recent_->setVisible(layout_.showsRecent);
  if (layout_.showsRecent)
    recent_->setGeometry(0, layout_.mainRowHeight + kRegisterGap, body_->width(), layout_.recentHeight);
  hiddenHistory_->setVisible(layout_.showsHiddenHistory);
  if (layout_.showsHiddenHistory) {
    const int h = hiddenHistory_->sizeHint().height();
    // Sits on the bottom edge: a body 800 high and a text 16 high give y = 784.
    hiddenHistory_->setGeometry(0, body_->height() - h, body_->width(), h);
  }
  shield_->setGeometry(mainRow_->geometry());
  const QSize box = blocker_->sizeHint();
  // Centred on the main row, not on the whole body: in a row 1000 by 600, a box of 300 by 50 lands
  // at 350, 275.
  blocker_->setGeometry((body_->width() - box.width()) / 2, (layout_.mainRowHeight - box.height()) / 2, box.width(),
                        box.height());
}

void FiscalClosureScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), AppTheme::current().pageBackground());
}

#include "moc_fiscal_closure_screen.cpp"
