/*
 * Builds the production page: a bar with the back and calibration buttons, the option cards, and
 * the recent orders below them. Size travels downwards: on resize or show the screen picks compact
 * or normal from the window's height, the options grid passes that to its cards and places them
 * itself, and a card cuts its texts to its own width. The history section follows its provider
 * instead, and refresh() switches it between error, loading, empty and list. The handlers at the
 * end open dialogs or push pages on the navigator.
 */
#include "ui/production/production_screen.h"

#include "ui/shell/app_router.h"
#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "state/production/production_order_provider.h"
#include "ui/production/new_production_order_dialog.h"
#include "ui/production/production_detail_dialog.h"
#include "ui/production/production_entry_dialogs.h"
#include "ui/production/production_history.h"
#include "ui/production/production_pages.h"
#include "ui/shell/navigator.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/async_page.h"
#include "ui/widgets/css_color.h"
#include "services/log/user_error_text.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kTileMax = 380;
constexpr int kScreenGap = 16;

// Replaces the colour's alpha instead of multiplying it, so an already translucent colour loses
// its own.
QColor faded(QColor c, qreal alpha) {
  c.setAlphaF(float(alpha));
  return c;
}

}  // namespace

// Gives only the look; the caller sets the object name and connects the click. The 20 pixel radius
// is half the fixed 40 pixel side, which makes the hover fill a circle.
QPushButton* productionBackButton(QWidget* parent) {
  const AppTheme& t = AppTheme::current();
  auto* back = new QPushButton(parent);
  back->setIcon(appIcon(AppIcon::arrowBack, t.scheme.onSurface, 22));
  back->setIconSize(QSize(22, 22));
  back->setCursor(Qt::PointingHandCursor);
  back->setStyleSheet(
      QStringLiteral("QPushButton { border: none; background: transparent; border-radius: 20px; "
                     "min-width: 40px; max-width: 40px; min-height: 40px; max-height: 40px; padding: 0; }"
                     "QPushButton:hover { background: %1; }")
          .arg(cssColor(t.semantic.subtleFill)));
  return back;
}

// ---- option card ---------------------------------------------------------------------------

ProductionOptionCard::ProductionOptionCard(ProductionOption option, QWidget* parent)
    : QFrame(parent), option_(std::move(option)) {
  // The style sheet in redraw() selects by this name. That keeps the border and fill on the card
  // itself and off the labels inside it, so both places must change together.
  setObjectName(QStringLiteral("ProductionOptionCard"));
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setSpacing(14);
  icon_ = new QLabel(this);
  icon_->setAlignment(Qt::AlignCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  title_ = new QLabel(this);
  description_ = new QLabel(this);
  description_->setWordWrap(true);
  description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  texts->addStretch(1);
  texts->addWidget(title_);
  texts->addWidget(description_);
  texts->addStretch(1);
  chevron_ = new QLabel(this);
  row->addWidget(icon_, 0, Qt::AlignVCenter);
  row->addLayout(texts, 1);
  row->addWidget(chevron_, 0, Qt::AlignVCenter);
  // Must be installed before redraw(), which casts graphicsEffect() to this type and uses it
  // without a check.
  auto* shadow = new QGraphicsDropShadowEffect(this);
  setGraphicsEffect(shadow);
  redraw();
}

// These return the text as shown: a cut title comes with its ellipsis, a two-line description with
// its line break.
QString ProductionOptionCard::titleText() const { return title_->text(); }
QString ProductionOptionCard::descriptionText() const { return description_->text(); }

void ProductionOptionCard::setCompact(bool compact) {
  if (compact_ == compact) return;
  compact_ = compact;
  redraw();
}

// Works out the whole look from compact_, hovered_ and the current width. Each handler that
// changes one of these must call it afterwards. Texts are cut from option_ and not from the
// labels, so a wider card gets its full words back.
void ProductionOptionCard::redraw() {
  const AppTheme& t = AppTheme::current();
  const QColor accent = option_.accent;
  const int margin = compact_ ? 12 : 16;
  layout()->setContentsMargins(margin, margin, margin, margin);
  const int iconSize = compact_ ? 24 : 28;
  // 24 + 2 * 8 = 40 when compact, 28 + 2 * 10 = 48 otherwise.
  const int box = iconSize + 2 * (compact_ ? 8 : 10);
  icon_->setFixedSize(box, box);
  icon_->setPixmap(appIconPixmap(option_.icon, accent, iconSize, devicePixelRatioF()));
  icon_->setStyleSheet(
      QStringLiteral("background: %1; border-radius: 12px;").arg(cssColor(faded(accent, hovered_ ? 0.20 : 0.10))));
  title_->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 700; color: %2; background: transparent;")
                            .arg(compact_ ? 15 : 16)
                            .arg(cssColor(t.scheme.onSurface)));
  description_->setStyleSheet(QStringLiteral("font-size: %1px; color: %2; background: transparent;")
                                  .arg(compact_ ? 12 : 13)
                                  .arg(cssColor(t.semantic.muted)));
  chevron_->setPixmap(
      appIconPixmap(AppIcon::chevronRight, hovered_ ? accent : t.semantic.muted, 22, devicePixelRatioF()));
  setStyleSheet(QStringLiteral("#ProductionOptionCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                    .arg(cssColor(t.scheme.surface), cssColor(faded(accent, 0.4))));
  auto* shadow = static_cast<QGraphicsDropShadowEffect*>(graphicsEffect());
  shadow->setColor(hovered_ ? faded(accent, 0.15) : QColor(0, 0, 0, 15));
  shadow->setOffset(0, hovered_ ? 4 : 2);
  shadow->setBlurRadius(hovered_ ? 12 : 6);
  // One line of title and two of description, each cut with an ellipsis.
  const int textWidth = std::max(40, width() - 2 * margin - box - chevron_->sizeHint().width() - 28);
  // The measuring fonts repeat the pixel sizes and the weight written in the style sheets above.
  // If only one side changes, the ellipsis falls in the wrong place.
  QFont titleFont = title_->font();
  titleFont.setPixelSize(compact_ ? 15 : 16);
  titleFont.setBold(true);
  title_->setText(QFontMetrics(titleFont).elidedText(option_.title, Qt::ElideRight, textWidth));
  QFont bodyFont = description_->font();
  bodyFont.setPixelSize(compact_ ? 12 : 13);
  const QFontMetrics fm(bodyFont);
  QString first;
  QString rest = option_.description;
  // The loop steps back from blank to blank until the left part fits. If "Calcular la masa" is the
  // longest part that fits, cut is 16, the blank after it; trimming removes that blank from the
  // rest, which becomes the second line.
  if (fm.horizontalAdvance(rest) > textWidth) {
    // The first line ends at the last blank that fits.
    int cut = rest.size();
    while (cut > 0 && fm.horizontalAdvance(rest.left(cut)) > textWidth) cut = rest.lastIndexOf(u' ', cut - 1);
    if (cut <= 0) cut = 1;
    first = rest.left(cut);
    rest = rest.mid(cut).trimmed();
    description_->setText(first + u'\n' + fm.elidedText(rest, Qt::ElideRight, textWidth));
  } else {
    description_->setText(rest);
  }
}

void ProductionOptionCard::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  redraw();
}

void ProductionOptionCard::enterEvent(QEnterEvent* event) {
  QFrame::enterEvent(event);
  hovered_ = true;
  // hovered_ must be set before this call, since the icon's tint, the chevron and the shadow are
  // taken from it.
  redraw();
}

void ProductionOptionCard::leaveEvent(QEvent* event) {
  QFrame::leaveEvent(event);
  hovered_ = false;
  redraw();
}

// The release point is tested against the card, so a press dragged off it before letting go does
// nothing. An option without an action is ignored.
void ProductionOptionCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && option_.action)
    option_.action();
}

// ---- options grid --------------------------------------------------------------------------

ProductionOptionsGrid::ProductionOptionsGrid(std::vector<ProductionOption> options, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ProductionOptionsGrid"));
  for (ProductionOption& o : options) cards_.push_back(new ProductionOptionCard(std::move(o), this));
  // The height follows from the width, so a parent layout asks heightForWidth() and must not
  // stretch the grid vertically.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void ProductionOptionsGrid::setCompact(bool compact) {
  compact_ = compact;
  for (ProductionOptionCard* c : cards_) c->setCompact(compact);
  // Needed even though the cards redraw themselves: the compact ratio changes the tile height, and
  // so the grid's own height.
  place();
}

namespace {

// The columns and the size shared by the tiles. heightForWidth() and place() both take them from
// tilesFor(), so the height reserved and the positions agree.
struct Tiles {
  int columns;
  int width;
  int height;
};

// Takes the fewest columns that keep a tile within kTileMax, by rounding the division up. Width
// 1000 gives 1016 / 396 = 2 with a remainder, so 3 columns of (1000 - 32) / 3 = 322, 161 high or
// 134 when compact. Width 776 divides exactly and gives 2 columns of 380. The lower bounds of 1
// keep a very narrow grid from dividing by zero or getting a negative size.
Tiles tilesFor(int width, bool compact) {
  const int columns = std::max(1, (width + kScreenGap) / (kTileMax + kScreenGap) +
                                      ((width + kScreenGap) % (kTileMax + kScreenGap) ? 1 : 0));
  const int tile = std::min(kTileMax, (width - (columns - 1) * kScreenGap) / columns);
  return {columns, std::max(1, tile), int(std::max(1, tile) / (compact ? 2.4 : 2.0))};
}

}  // namespace

int ProductionOptionsGrid::heightForWidth(int width) const {
  // Without this the gap term would make the height negative. Otherwise the rows are rounded up: 2
  // cards in 3 columns give (2 + 3 - 1) / 3 = 1 row and no gap.
  if (cards_.empty()) return 0;
  const Tiles t = tilesFor(width, compact_);
  const int rows = int((cards_.size() + t.columns - 1) / t.columns);
  return rows * t.height + (rows - 1) * kScreenGap;
}

void ProductionOptionsGrid::resizeEvent(QResizeEvent*) { place(); }

void ProductionOptionsGrid::place() {
  const Tiles t = tilesFor(width(), compact_);
  for (size_t i = 0; i < cards_.size(); ++i) {
    const int row = int(i) / t.columns;
    const int col = int(i) % t.columns;
    cards_[i]->setGeometry(col * (t.width + kScreenGap), row * (t.height + kScreenGap), t.width, t.height);
  }
  // Setting the height causes another resize, which calls place() again. The comparison ends that,
  // because the height depends on the width alone and is already right the second time.
  if (minimumHeight() != heightForWidth(width())) setFixedHeight(heightForWidth(width()));
}

// ---- recent history ------------------------------------------------------------------------

ProductionHistoryContent::ProductionHistoryContent(Ref ref, std::function<void()> seeAll, QWidget* parent)
    : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("ProductionHistoryContent"));
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  header_ = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header_);
  headerRow->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(QStringLiteral("Historial de producciones"), header_);
  title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; background: transparent;"));
  headerRow->addWidget(title, 1);
  seeAll_ = new QPushButton(QStringLiteral("Ver todas"), header_);
  seeAll_->setObjectName(QStringLiteral("seeAllHistory"));
  seeAll_->setIcon(appIcon(AppIcon::chevronRight, t.scheme.primary, 18));
  // Puts the chevron after the words instead of before them.
  seeAll_->setLayoutDirection(Qt::RightToLeft);
  seeAll_->setFlat(true);
  seeAll_->setCursor(Qt::PointingHandCursor);
  seeAll_->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; border: none; padding: 4px 8px; }")
                             .arg(cssColor(t.scheme.primary)));
  connect(seeAll_, &QPushButton::clicked, this, [seeAll] {
    if (seeAll) seeAll();
  });
  headerRow->addWidget(seeAll_);
  column->addWidget(header_);

  stack_ = new AsyncPage(28, 3, this);
  stack_->loadingPage()->setFixedHeight(80);
  stack_->messageLabel()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  auto* gridPage = new QWidget;
  gridHost_ = new QVBoxLayout(gridPage);
  gridHost_->setContentsMargins(0, 0, 0, 0);
  stack_->setContent(gridPage);
  column->addWidget(stack_);

  // Comes last because refresh() uses header_, seeAll_ and stack_, which must exist before a
  // change can arrive.
  orders_ = ref_.listen<FutureNotifier<std::vector<ProductionOrderWithItems>>>(
      recentProductionOrdersProvider, [this](auto&) { refresh(); }, true);
}

QString ProductionHistoryContent::messageText() const { return stack_->messageLabel()->text(); }
// isHidden() tells whether a widget was itself hidden, so the answer holds while the page is off
// screen. Hiding the header doesn't mark the button as hidden, so both are asked.
bool ProductionHistoryContent::hasSeeAll() const { return !seeAll_->isHidden() && !header_->isHidden(); }

// An error is tested first and wins over a value; having neither means loading. The stack's height
// is fixed in the states without cards, so a new state must set or release it as well.
void ProductionHistoryContent::refresh() {
  const AppTheme& t = AppTheme::current();
  const auto& state = ref_.read(recentProductionOrdersProvider).state();
  if (const AsyncError* e = state.errorOrNull()) {
    mode_ = QStringLiteral("error");
    header_->hide();
    stack_->messageLabel()->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(cssColor(t.scheme.error)));
    stack_->showMessage(QStringLiteral("Error cargando historial: ") + userErrorText(*e));
    stack_->setFixedHeight(stack_->messageLabel()->sizeHint().height() + 8);
    return;
  }
  const auto* orders = state.valueOrNull();
  if (!orders) {
    mode_ = QStringLiteral("loading");
    header_->hide();
    stack_->showLoading();
    stack_->setFixedHeight(80);
    return;
  }
  header_->show();
  // With exactly kShown orders the button stays hidden, as they are all on the page already.
  seeAll_->setVisible(orders->size() > size_t(kShown));
  if (orders->empty()) {
    mode_ = QStringLiteral("empty");
    stack_->messageLabel()->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(cssColor(t.semantic.muted)));
    stack_->showMessage(QStringLiteral("Todavía no hay producciones registradas."));
    stack_->setFixedHeight(stack_->messageLabel()->sizeHint().height() + 8);
    return;
  }
  mode_ = QStringLiteral("list");
  // The smaller of the two sizes keeps the end iterator inside the vector when there are fewer
  // than kShown orders.
  std::vector<ProductionOrderWithItems> first(orders->begin(),
                                              orders->begin() + std::min<size_t>(orders->size(), kShown));
  const Ref ref = ref_;
  // The grid is made once, empty, and filled below, so the first list and later ones take the same
  // path. Its tap handler holds a copy of the ref and not `this`.
  if (!grid_) {
    grid_ = new ProductionHistoryGrid(
        ref_, {},
        [ref](const ProductionOrderWithItems& order) {
          detach(showProductionDetailDialog(ref, order), QStringLiteral("production order detail"));
        },
        true);
    gridHost_->addWidget(grid_);
  }
  grid_->historyModel()->setOrders(std::move(first));
  stack_->showContent();
  // Lifts the fixed height left by the loading, error or empty state, which would otherwise
  // squeeze the cards into it.
  stack_->setMinimumHeight(0);
  stack_->setMaximumHeight(QWIDGETSIZE_MAX);
}

// ---- page ----------------------------------------------------------------------------------

ProductionScreen::ProductionScreen(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("ProductionScreen"));
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 24);
  column->setSpacing(16);

  auto* bar = new QHBoxLayout;
  bar->setSpacing(8);
  auto* back = productionBackButton(this);
  back->setObjectName(QStringLiteral("productionBack"));
  connect(back, &QPushButton::clicked, this, [this] { goHome(); });
  bar->addWidget(back);
  title_ = new QLabel(QStringLiteral("Producción"), this);
  title_->setMinimumWidth(40);
  bar->addWidget(title_, 1);
  auto* calibrations = new QPushButton(QStringLiteral("Calibraciones"), this);
  calibrations->setObjectName(QStringLiteral("openCalibrations"));
  calibrations->setIcon(appIcon(AppIcon::tune, t.scheme.primary, 18));
  calibrations->setCursor(Qt::PointingHandCursor);
  calibrations->setStyleSheet(
      QStringLiteral(
          "QPushButton { color: %1; font-weight: 600; border: 1px solid %2; "
          "border-radius: 10px; padding: 0 14px; background: transparent; min-height: 40px; max-height: 40px; }"
          "QPushButton:hover { background: %3; }")
          .arg(cssColor(t.scheme.primary), cssColor(faded(t.scheme.primary, 0.4)),
               cssColor(faded(t.scheme.primary, 0.08))));
  connect(calibrations, &QPushButton::clicked, this, [this] { openCalibration(); });
  bar->addWidget(calibrations);
  column->addLayout(bar);

  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("productionPanel"));
  panel->setStyleSheet(QStringLiteral("#productionPanel { background: %1; border: 1px solid %2; border-radius: 20px; }")
                           .arg(cssColor(t.semantic.surfaceRaised), cssColor(t.semantic.hairline)));
  auto* panelColumn = new QVBoxLayout(panel);
  panelColumn->setContentsMargins(0, 0, 0, 0);
  auto* scroll = productionScrollArea(panel);
  auto* content = new QWidget;
  auto* list = new QVBoxLayout(content);
  list->setContentsMargins(24, 24, 24, 24);
  list->setSpacing(0);
  // The actions capture `this`, which holds because the cards are descendants of this screen and
  // are destroyed with it.
  options_ = new ProductionOptionsGrid(
      {ProductionOption{QStringLiteral("Nueva producción"),
                        QStringLiteral("Calcular la masa a partir de un pedido de productos."), AppIcon::add,
                        t.scheme.primary, [this] { openNewOrder(); }},
       ProductionOption{QStringLiteral("Recetas"),
                        QStringLiteral("Ver, crear e imprimir recetas de masas y productos."), AppIcon::receiptLong,
                        t.semantic.warning, [this] { openRecipes(); }}},
      content);
  list->addWidget(options_);
  list->addSpacing(20);
  auto* divider = new QFrame(content);
  divider->setFixedHeight(2);  // 1.5 logical pixels, drawn on whole ones
  divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(t.semantic.hairline)));
  list->addWidget(divider);
  list->addSpacing(20);
  history_ = new ProductionHistoryContent(
      ref_, [this] { openHistory(); }, content);
  list->addWidget(history_);
  list->addStretch(1);
  scroll->setWidget(content);
  panelColumn->addWidget(scroll);
  column->addWidget(panel, 1);
  applyCompact();
}

void ProductionScreen::applyCompact() {
  // The window's height decides, not the page's. During construction the page may not be in its
  // window yet, so showEvent() measures again.
  const int height = window() ? window()->height() : this->height();
  compact_ = height < kCompactBelowHeight;
  title_->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 800;").arg(compact_ ? 24 : 28));
  options_->setCompact(compact_);
}

void ProductionScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyCompact();
}

void ProductionScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  applyCompact();
}

void ProductionScreen::goHome() {
  // The nearest router comes first, then the application's; with neither the click does nothing.
  if (Router* router = Router::of(this) ? Router::of(this) : appRouter()) router->go(QStringLiteral("/inicio"));
}

void ProductionScreen::openNewOrder() {
  detach(showNewProductionOrderDialog(ref_), QStringLiteral("production new order"));
}

// Takes over a page that has no owner yet. Without a navigator nobody would take it, so it is
// deleted here and the caller must not use the pointer afterwards.
void ProductionScreen::push(QWidget* page) {
  if (Navigator* nav = Navigator::of(this)) {
    nav->pushPage(QStringLiteral("/produccion"), page);
  } else {
    delete page;
  }
}

// The page is built before push() looks for a navigator, so each call makes a new one and no state
// carries over from an earlier visit in the widget.
void ProductionScreen::openCalibration() { push(productionCalibrationPage(ref_)); }
void ProductionScreen::openRecipes() { push(productionRecipesPage(ref_)); }
void ProductionScreen::openHistory() { push(new ProductionHistoryScreen(ref_)); }

#include "moc_production_screen.cpp"
