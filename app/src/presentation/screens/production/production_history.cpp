/*
 * Shows the recent production orders as a responsive grid of cards and opens an order's detail
 * when its card is tapped. The page listens to the orders provider and switches between a spinner,
 * a message and the list; each new list replaces the whole grid. The grid places its cards by hand
 * from its own width and reports the matching height, so the scroll area can size it. Each card
 * also listens to the products provider and redraws itself, because the product names come from
 * there and not from the order.
 */
#include "presentation/screens/production/production_history.h"

#include "core/async/detach.h"
#include "core/design/app_theme.h"
#include "core/time/time_source.h"
#include "domain/production/production_display.h"
#include "presentation/providers/catalog/products_provider.h"
#include "presentation/providers/production/production_order_provider.h"
#include "presentation/screens/production/production_detail_dialog.h"
#include "presentation/screens/production/production_screen.h"
#include "presentation/ui/navigator.h"
#include "presentation/widgets/common/app_icons.h"
#include "presentation/widgets/common/css_color.h"
#include "presentation/widgets/common/spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Space between tiles in both directions; columnsFor(), heightForWidth() and place() must all use
// the same value or the reported height will not match the layout.
constexpr int kGap = 16;

// Plain text keeps characters such as "<" in names and notes from being read as markup. The style
// must end with a semicolon, because another declaration is appended to it.
QLabel* historyText(const QString& text, const QString& style, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setStyleSheet(style + QStringLiteral(" background: transparent;"));
  return l;
}

}  // namespace

// ---- card ------------------------------------------------------------------------------

ProductionHistoryCard::ProductionHistoryCard(Ref ref, ProductionOrderWithItems order, bool even,
                                             std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), ref_(ref), order_(std::move(order)), even_(even), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("ProductionHistoryCard"));
  // The grid multiplies this same constant by the number of rows, so a card that grew with its
  // content would overlap the row below.
  setFixedHeight(kHeight);
  setMaximumWidth(kMaxWidth);
  setCursor(Qt::PointingHandCursor);
  const AppTheme& t = AppTheme::current();
  setStyleSheet(QStringLiteral("#ProductionHistoryCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                    .arg(even_ ? cssColor(t.semantic.surfaceRaised) : cssColor(t.scheme.surface), cssColor(t.semantic.hairline)));
  // Must exist before rebuild() runs, which adds each new body to it through layout().
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 14);
  products_ = ref_.listen<ProductsNotifier>(productsProvider, [this](auto&) { rebuild(); });
  rebuild();
}

// Throws away the card's content and builds it again from order_, the current product names and
// today's date. The frame, its style and its outer layout stay. The day is read here, so date
// labels are worked out again at the next rebuild, not when the day changes.
void ProductionHistoryCard::rebuild() {
  // Deletion waits for the event loop, so widgets that may still be handling an event are not
  // destroyed under it; body_ points to the new content straight away.
  if (body_) body_->deleteLater();
  body_ = new QWidget(this);
  layout()->addWidget(body_);
  const AppTheme& t = AppTheme::current();
  QHash<qint64, QString> names;
  for (const auto& p : ref_.read(productsProvider).state()) names.insert(p.id, p.name);
  const ProductionHistoryCardTexts texts =
      productionHistoryCardTexts(order_, names, TimeSource::current().localNow().date());
  const QString muted = QStringLiteral("color: %1;").arg(cssColor(t.semantic.muted));

  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* heading = new QHBoxLayout;
  auto* title = historyText(texts.heading, QStringLiteral("font-size: 16px; font-weight: 700;"), body_);
  heading->addWidget(title, 1);
  heading->addWidget(historyText(texts.dateLabel, QStringLiteral("font-size: 12px; ") + muted, body_));
  column->addLayout(heading);
  // Lines, figures and notes share the middle; what does not fit is cut.
  auto* middle = new QWidget(body_);
  auto* lines = new QVBoxLayout(middle);
  lines->setContentsMargins(0, 4, 0, 0);
  lines->setSpacing(2);
  for (const QString& line : texts.lines)
    lines->addWidget(historyText(line, QStringLiteral("font-size: 13px; ") + muted, middle));
  if (!texts.more.isEmpty())
    lines->addWidget(historyText(texts.more, QStringLiteral("font-size: 13px; font-style: italic; ") + muted, middle));
  auto* figures = new QHBoxLayout;
  figures->setSpacing(12);
  figures->addWidget(historyText(texts.calculated, QStringLiteral("font-size: 12px; ") + muted, middle));
  figures->addWidget(historyText(texts.recommended,
                                 QStringLiteral("font-size: 12px; font-weight: 600; color: %1;").arg(cssColor(t.scheme.primary)),
                                 middle));
  figures->addStretch(1);
  lines->addLayout(figures);
  if (!texts.notes.isEmpty())
    lines->addWidget(historyText(texts.notes, QStringLiteral("font-size: 12px; font-style: italic; ") + muted, middle));
  lines->addStretch(1);
  middle->setMinimumHeight(0);
  // Ignoring the vertical size hint, with a minimum of zero, lets this part shrink below what its
  // labels ask for. Otherwise a long order would squeeze the heading and the review line within
  // the fixed card height.
  middle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
  column->addWidget(middle, 1);

  using Review = ProductionHistoryCardTexts::Review;
  // The muted clock stands for any review value other than the three tested below.
  QColor color = t.semantic.muted;
  AppIcon icon = AppIcon::schedule;
  if (texts.review == Review::justa) {
    color = t.semantic.success;
    icon = AppIcon::checkCircle;
  } else if (texts.review == Review::sobro) {
    color = t.semantic.warning;
    icon = AppIcon::arrowUpward;
  } else if (texts.review == Review::falto) {
    color = t.scheme.error;
    icon = AppIcon::arrowDownward;
  }
  auto* review = new QHBoxLayout;
  review->setSpacing(6);
  auto* glyph = new QLabel(body_);
  glyph->setPixmap(appIconPixmap(icon, color, 18, devicePixelRatioF()));
  review->addWidget(glyph);
  review->addWidget(historyText(texts.reviewLabel,
                                QStringLiteral("font-size: 13px; font-weight: 700; color: %1;").arg(cssColor(color)), body_));
  review->addStretch(1);
  column->addLayout(review);
}

// Returns the non-empty label texts of the current body, including those nested in the middle
// part. The review icon is a label too, but it holds a pixmap and no text, so it is left out.
QStringList ProductionHistoryCard::texts() const {
  QStringList out;
  if (!body_) return out;
  for (QLabel* l : body_->findChildren<QLabel*>())
    if (!l->text().isEmpty()) out << l->text();
  return out;
}

void ProductionHistoryCard::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the widget that was pressed even if the pointer has left it, so the
  // bounds test lets the user cancel a tap by dragging off the card.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

// ---- grid ------------------------------------------------------------------------------

ProductionHistoryGrid::ProductionHistoryGrid(Ref ref, std::vector<ProductionOrderWithItems> orders, OnTap onTap,
                                             QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("ProductionHistoryGrid"));
  for (size_t i = 0; i < orders.size(); ++i) {
    // A copy, since the orders vector ends with this constructor while the card and its tap
    // handler each keep the order for later. The shade alternates by position in the list,
    // starting with the raised one.
    const ProductionOrderWithItems order = orders[i];
    cards_ << new ProductionHistoryCard(ref, order, i % 2 == 0, [onTap, order] { if (onTap) onTap(order); }, this);
  }
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Tells a parent layout to ask heightForWidth(), since a narrower grid has fewer columns and so
  // more rows.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

int ProductionHistoryGrid::columnsFor(int width) const {
  // Tiles at most 420 wide: as many columns as that takes.
  return std::max(1, (width + kGap + ProductionHistoryCard::kMaxWidth - 1) / (ProductionHistoryCard::kMaxWidth + kGap));
}

int ProductionHistoryGrid::heightForWidth(int width) const {
  // Without this, zero rows would give a negative height of one gap.
  if (cards_.isEmpty()) return 0;
  const int columns = columnsFor(width);
  // Rounds up so that a part-filled last row counts: 7 cards in 3 columns give (7 + 2) / 3 = 3
  // rows, with two gaps between them.
  const int rows = int((cards_.size() + columns - 1) / columns);
  return rows * ProductionHistoryCard::kHeight + (rows - 1) * kGap;
}

void ProductionHistoryGrid::resizeEvent(QResizeEvent*) { place(); }

void ProductionHistoryGrid::place() {
  const int columns = columnsFor(width());
  // Shares what is left after the gaps: 900 px in 3 columns gives (900 - 32) / 3 = 289 per tile.
  // The limit applies when the columns could be wider, and the rest stays free on the right.
  const int tile = std::min(ProductionHistoryCard::kMaxWidth, (width() - (columns - 1) * kGap) / columns);
  for (int i = 0; i < cards_.size(); ++i) {
    const int row = i / columns;
    const int col = i % columns;
    cards_[i]->setGeometry(col * (tile + kGap), row * (ProductionHistoryCard::kHeight + kGap), tile,
                           ProductionHistoryCard::kHeight);
  }
  // The minimum height follows the width so the scroll area has the full grid to scroll. Changing
  // it can cause another resize, which ends here once the height already matches.
  if (minimumHeight() != heightForWidth(width())) setMinimumHeight(heightForWidth(width()));
}

// ---- page ------------------------------------------------------------------------------

ProductionHistoryScreen::ProductionHistoryScreen(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("ProductionHistoryScreen"));
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(14);
  auto* bar = new QHBoxLayout;
  auto* back = productionBackButton(this);
  back->setObjectName(QStringLiteral("historyBack"));
  connect(back, &QPushButton::clicked, this, [this] {
    // Does nothing when no navigator is found for the page.
    if (Navigator* nav = Navigator::of(this)) nav->pop();
  });
  bar->addWidget(back);
  bar->addWidget(historyText(QStringLiteral("Historial de producciones"), QStringLiteral("font-size: 24px; font-weight: 800;"), this),
                 1);
  column->addLayout(bar);

  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("historyPanel"));
  panel->setStyleSheet(QStringLiteral("#historyPanel { background: %1; border: 1px solid %2; border-radius: 16px; }")
                           .arg(cssColor(t.semantic.surfaceRaised), cssColor(t.semantic.hairline)));
  auto* panelColumn = new QVBoxLayout(panel);
  // refresh() selects pages by number, so the order of insertion matters: 0 is the spinner, 1 the
  // message, 2 the scrolling list.
  stack_ = new QStackedWidget(panel);
  auto* loading = new QWidget(stack_);
  auto* loadingColumn = new QVBoxLayout(loading);
  loadingColumn->addWidget(new Spinner(32, 3, t.scheme.primary, loading), 0, Qt::AlignCenter);
  stack_->addWidget(loading);
  message_ = new QLabel(stack_);
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  stack_->addWidget(message_);
  auto* scroll = new QScrollArea(stack_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  listHost_ = new QWidget(scroll);
  auto* listColumn = new QVBoxLayout(listHost_);
  listColumn->setContentsMargins(8, 8, 8, 8);
  // refresh() inserts the grid at position 0, ahead of this stretch, which keeps a short list at
  // the top.
  listColumn->addStretch(1);
  scroll->setWidget(listHost_);
  stack_->addWidget(scroll);
  panelColumn->addWidget(stack_);
  column->addWidget(panel, 1);

  // Comes last because refresh() uses stack_, message_ and listHost_, which must all exist by
  // then.
  orders_ = ref_.listen<FutureNotifier<std::vector<ProductionOrderWithItems>>>(
      recentProductionOrdersProvider, [this](auto&) { refresh(); }, true);
}

// The label is not cleared on leaving the message page, so in loading or list mode this still
// returns the last message, if there was one.
QString ProductionHistoryScreen::messageText() const { return message_->text(); }

void ProductionHistoryScreen::refresh() {
  const AppTheme& t = AppTheme::current();
  const auto& state = ref_.read(recentProductionOrdersProvider).state();
  // Tested before the value, so an error takes precedence over any orders the state may also hold.
  if (const AsyncError* e = state.errorOrNull()) {
    mode_ = QStringLiteral("error");
    message_->setText(QStringLiteral("Error cargando historial: ") + e->message);
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.scheme.error)));
    stack_->setCurrentIndex(1);
    return;
  }
  const auto* orders = state.valueOrNull();
  if (!orders) {
    mode_ = QStringLiteral("loading");
    stack_->setCurrentIndex(0);
    return;
  }
  if (orders->empty()) {
    mode_ = QStringLiteral("empty");
    message_->setText(QStringLiteral("Todavía no hay producciones registradas."));
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.semantic.muted)));
    stack_->setCurrentIndex(1);
    return;
  }
  mode_ = QStringLiteral("list");
  // The other modes leave the old grid in place on its hidden page; it is replaced when the next
  // non-empty list arrives.
  if (grid_) grid_->deleteLater();
  // The tap handler captures this copy and not the page, so it does not depend on the page's
  // lifetime.
  const Ref ref = ref_;
  grid_ = new ProductionHistoryGrid(ref_, *orders, [ref](const ProductionOrderWithItems& order) {
    // A tap handler cannot wait for a coroutine, so the dialog's task is detached and runs on by
    // itself.
    detach(showProductionDetailDialog(ref, order), QStringLiteral("production order detail"));
  }, listHost_);
  static_cast<QVBoxLayout*>(listHost_->layout())->insertWidget(0, grid_);
  stack_->setCurrentIndex(2);
}
