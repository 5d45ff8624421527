/*
 * Shows recent production orders as a grid of painted cards, and the page around it with its
 * loading, error and empty states. Orders flow from recentProductionOrdersProvider through
 * refresh() into the model; product names come separately from productsProvider, and either may
 * change without the other. The model stores no finished texts: it works them out when the
 * delegate paints or a role is read. A click travels back from the delegate to the grid, which
 * looks up the order by row and passes it to the callback; on the page that opens the detail
 * dialog.
 */
#include "ui/production/production_history.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "base/time/time_source.h"
#include "domain/production/production_display.h"
#include "services/log/user_error_text.h"
#include "state/catalog/products_provider.h"
#include "state/production/production_order_provider.h"
#include "ui/production/production_detail_dialog.h"
#include "ui/production/production_dialog_parts.h"
#include "ui/production/production_screen.h"
#include "ui/shell/navigator.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/async_page.h"
#include "ui/widgets/css_color.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Also part of the column count: a column is added for each 420 + 16 = 436 px begun, so a width of
// 436 gives one column and 437 gives two.
constexpr int kHistoryGap = 16;

// Plain text keeps markup in `text` from being interpreted. `style` must end with a semicolon,
// because another declaration is appended to it.
QLabel* historyText(const QString& text, const QString& style, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setStyleSheet(style + QStringLiteral(" background: transparent;"));
  return l;
}

}  // namespace

// ---- model -----------------------------------------------------------------------------

void ProductionHistoryModel::setOrders(std::vector<ProductionOrderWithItems> orders) {
  // The swap has to sit between begin and end, so views drop their old indexes. The modelReset
  // that follows is also what a grid fitted to its content uses to take its new height.
  beginResetModel();
  orders_ = std::move(orders);
  endResetModel();
}

void ProductionHistoryModel::setCatalogueNames(QHash<qint64, QString> names) {
  // Rows stay the same and just their texts differ, so dataChanged is enough and keeps the scroll
  // position. An empty model is skipped because index(-1) would not be a valid end of the range.
  names_ = std::move(names);
  if (!orders_.empty()) emit dataChanged(index(0), index(rowCount() - 1));
}

// Worked out anew on each call, with today's date read at that moment, so a repaint after midnight
// uses the new day. `row` must be an existing order.
ProductionHistoryCardTexts ProductionHistoryModel::cardTexts(int row) const {
  return productionHistoryCardTexts(order(row), names_, TimeSource::current().localNow().date());
}

// A flat list: rows exist just under the invalid root index, and a card has no children.
int ProductionHistoryModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(orders_.size());
}

QVariant ProductionHistoryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  switch (role) {
    case Qt::DisplayRole:
      return cardTexts(index.row()).heading;
    case TextsRole: {
      const ProductionHistoryCardTexts t = cardTexts(index.row());
      QStringList out{t.heading, t.dateLabel};
      out << t.lines;
      out << t.more << t.calculated << t.recommended << t.notes << t.reviewLabel;
      // Empty parts are dropped, so positions after the lines are not fixed: without `more`, the
      // calculated figure moves up one place. Look for a text by content and not by its index.
      out.removeAll(QString());
      return out;
    }
    case ShadedRole:
      // Alternates by index and not by grid row: three columns give a checkerboard, two give one
      // shaded column and one plain.
      return index.row() % 2 == 0;
    case OrderIdRole:
      return QVariant::fromValue(order(index.row()).order.id);
    default:
      return {};
  }
}

// ---- delegate --------------------------------------------------------------------------

QSize ProductionHistoryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // In a card grid the cell size comes from the view, which knows the column count; the constants
  // serve any other widget.
  if (auto* grid = qobject_cast<const CardGridView*>(option.widget)) return grid->gridSize();
  return QSize(ProductionHistoryGrid::kMaxWidth, ProductionHistoryGrid::kHeight);
}

void ProductionHistoryDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The delegate needs cardTexts(), which is not reachable through a role, so the index must come
  // straight from ProductionHistoryModel. With a proxy model in between, nothing would be painted.
  const auto* model = qobject_cast<const ProductionHistoryModel*>(index.model());
  if (!model) return;
  const AppTheme& t = AppTheme::current();
  const QRect card = CardGridView::cardRectIn(option);
  const ProductionHistoryCardTexts texts = model->cardTexts(index.row());
  p->save();
  painted::drawCard(p, card, 14,
                    index.data(ProductionHistoryModel::ShadedRole).toBool() ? t.semantic.surfaceRaised
                                                                            : t.scheme.surface,
                    t.semantic.hairline);
  const QRect inner = card.adjusted(16, 14, -16, -14);
  // Does two things: sets the painter's font and returns its metrics. Calls below that ignore the
  // result are there to switch the font before drawing, so they can't be dropped.
  auto font = [&](int px, bool bold, bool italic) {
    QFont f = option.font;
    f.setPixelSize(px);
    f.setBold(bold);
    f.setItalic(italic);
    p->setFont(f);
    return QFontMetrics(f);
  };

  // Heading and date on one line; the date keeps its room.
  QFontMetrics m = font(12, false, false);
  // The date is measured first, in its own 12 px font, and the heading gets what is left less a
  // gap of 8. With 388 px inside and a date of 80, the heading has 300 and is elided beyond that.
  const int dateWidth = m.horizontalAdvance(texts.dateLabel);
  p->setPen(t.semantic.muted);
  m = font(16, true, false);
  // Both texts use the height of the larger heading font, so they centre on the same line.
  const int headHeight = m.lineSpacing();
  font(12, false, false);
  // QRect::right() is left + width - 1, hence the + 1: with a right edge of 403 and a date of 80,
  // the box runs from 324 to 403.
  p->drawText(QRect(inner.right() - dateWidth + 1, inner.top(), dateWidth, headHeight),
              Qt::AlignRight | Qt::AlignVCenter, texts.dateLabel);
  font(16, true, false);
  p->setPen(t.scheme.onSurface);
  painted::drawElidedText(p, QRect(inner.left(), inner.top(), inner.width() - dateWidth - 8, headHeight),
                          Qt::AlignLeft | Qt::AlignVCenter, texts.heading);

  // The review at the foot.
  using Review = ProductionHistoryCardTexts::Review;
  // The muted clock stands for any review other than the three tested below.
  QColor colour = t.semantic.muted;
  AppIcon icon = AppIcon::schedule;
  if (texts.review == Review::justa) {
    colour = t.semantic.success;
    icon = AppIcon::checkCircle;
  } else if (texts.review == Review::sobro) {
    colour = t.semantic.warning;
    icon = AppIcon::arrowUpward;
  } else if (texts.review == Review::falto) {
    colour = t.scheme.error;
    icon = AppIcon::arrowDownward;
  }
  m = font(13, true, false);
  // Never lower than the 18 px icon. The foot is placed before the middle because its top edge
  // limits the room there.
  const int footHeight = std::max(18, m.lineSpacing());
  const QRect foot(inner.left(), inner.bottom() - footHeight + 1, inner.width(), footHeight);
  // The pixmap is made for the device's pixel ratio to stay sharp on dense screens. The label
  // starts at 24, which leaves 6 px after the icon.
  p->drawPixmap(QRect(foot.left(), foot.center().y() - 9, 18, 18),
                appIconPixmap(icon, colour, 18, p->device() ? p->device()->devicePixelRatioF() : 1.0));
  p->setPen(colour);
  painted::drawElidedText(p, foot.adjusted(24, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, texts.reviewLabel);

  // Lines, figures and notes share the middle; what does not fit is cut.
  p->save();
  // Runs from 8 px under the heading to 4 px above the foot. The inner save() lets the clip be
  // undone separately from the painter's other state.
  const QRect middle(inner.left(), inner.top() + headHeight + 8, inner.width(),
                     foot.top() - 4 - (inner.top() + headHeight + 8));
  p->setClipRect(middle);
  int y = middle.top();
  // Draws one elided line at y and moves y down by its height plus 2. It does not check for room:
  // the clip cuts what runs past the middle, so the notes, drawn last, are the first to go.
  auto line = [&](const QString& text, int px, bool bold, bool italic, const QColor& ink) {
    const QFontMetrics lm = font(px, bold, italic);
    p->setPen(ink);
    painted::drawElidedText(p, QRect(middle.left(), y, middle.width(), lm.lineSpacing()),
                            Qt::AlignLeft | Qt::AlignVCenter, text);
    y += lm.lineSpacing() + 2;
  };
  for (const QString& l : texts.lines) line(l, 13, false, false, t.semantic.muted);
  if (!texts.more.isEmpty()) line(texts.more, 13, false, true, t.semantic.muted);
  m = font(12, false, false);
  // The calculated figure gets its own width plus 3 px to spare, but at most half. In 388 px, a
  // text of 150 takes 153 and the recommended one starts at 165 with 223 left; a text of 300 is
  // held to 194.
  const int calcWidth = std::min(middle.width() / 2, m.horizontalAdvance(texts.calculated) + 3);
  p->setPen(t.semantic.muted);
  painted::drawElidedText(p, QRect(middle.left(), y, calcWidth, m.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                          texts.calculated);
  m = font(12, true, false);
  p->setPen(t.scheme.primary);
  painted::drawElidedText(p, QRect(middle.left() + calcWidth + 12, y, middle.width() - calcWidth - 12, m.lineSpacing()),
                          Qt::AlignLeft | Qt::AlignVCenter, texts.recommended);
  // Both figures share one line, so y moves once for the pair.
  y += m.lineSpacing() + 2;
  if (!texts.notes.isEmpty()) line(texts.notes, 12, false, true, t.semantic.muted);
  // Two restores for two saves: the first lifts the clip, the second gives the painter back as it
  // was received.
  p->restore();
  p->restore();
}

// ---- grid ------------------------------------------------------------------------------

ProductionHistoryGrid::ProductionHistoryGrid(Ref ref, std::vector<ProductionOrderWithItems> orders, OnTap onTap,
                                             bool fitContent, QWidget* parent)
    : CardGridView(
          // Tiles at most 420 wide: as many columns as that takes.
          [](int width) { return std::max(1, (width + kHistoryGap + kMaxWidth - 1) / (kMaxWidth + kHistoryGap)); },
          [](int) { return kHeight; }, kHistoryGap, parent),
      model_(new ProductionHistoryModel(this)),
      delegate_(new ProductionHistoryDelegate(this)),
      fitContent_(fitContent) {
  setObjectName(QStringLiteral("ProductionHistoryGrid"));
  // Filled before the view gets the model, so no reset signal reaches the grid for these first
  // orders; that is why fit() is called by hand below.
  model_->setOrders(std::move(orders));
  setModel(model_);
  setItemDelegate(delegate_);
  viewport()->setCursor(Qt::PointingHandCursor);
  // The zone number is ignored, so a click in any zone opens the order. The row is checked against
  // the model before use, and an empty onTap is allowed.
  connect(delegate_, &ClickableItemDelegate::zoneClicked, this, [this, onTap](const QModelIndex& index, int) {
    if (onTap && index.isValid() && index.row() < model_->rowCount()) onTap(model_->order(index.row()));
  });
  // Names are read again at each change of the products, so cards drawn before the catalogue
  // arrived are repainted with them.
  products_ = ref.listen<ProductsNotifier>(
      productsProvider, [this, ref](auto&) { model_->setCatalogueNames(productionCatalogueNames(ref)); }, true);
  // In this mode the surrounding page scrolls, so the grid shows no bar and follows its row count
  // through modelReset.
  if (fitContent_) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { fit(); });
    fit();
  }
}

// Goes through the model's role, so empty parts are left out and a row that does not exist gives
// an empty list.
QStringList ProductionHistoryGrid::texts(int row) const {
  return model_->index(row).data(ProductionHistoryModel::TextsRole).toStringList();
}

void ProductionHistoryGrid::resizeEvent(QResizeEvent* event) {
  // The base class goes first, so that fit() works with the columns and cell size for the new
  // width.
  CardGridView::resizeEvent(event);
  if (fitContent_) fit();
}

// Rounds the rows up: 7 cards in 3 columns give (7 + 2) / 3 = 3 rows, and no cards give a height
// of 0.
void ProductionHistoryGrid::fit() {
  // Inside a scrolling page the grid is as tall as its rows.
  const int rows = (model_->rowCount() + columns() - 1) / std::max(1, columns());
  const int height = rows * gridSize().height();
  // setFixedHeight can cause a resize, which calls fit() again; the comparison ends that loop. The
  // minimum is compared too, since a height can match by chance without being fixed.
  if (this->height() != height || minimumHeight() != height) setFixedHeight(height);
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
  // The navigator is looked up at the click, when the page has its place in the window, and the
  // click does nothing if there is none.
  connect(back, &QPushButton::clicked, this, [this] {
    if (Navigator* nav = Navigator::of(this)) nav->pop();
  });
  bar->addWidget(back);
  bar->addWidget(historyText(QStringLiteral("Historial de producciones"),
                             QStringLiteral("font-size: 24px; font-weight: 800;"), this),
                 1);
  column->addLayout(bar);

  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("historyPanel"));
  panel->setStyleSheet(QStringLiteral("#historyPanel { background: %1; border: 1px solid %2; border-radius: 16px; }")
                           .arg(cssColor(t.semantic.surfaceRaised), cssColor(t.semantic.hairline)));
  auto* panelColumn = new QVBoxLayout(panel);
  stack_ = new AsyncPage(32, 3, panel);
  // The callback holds its own copy of the Ref and not `this`, so opening a detail dialog does not
  // depend on the screen's lifetime.
  const Ref shared = ref_;
  grid_ = new ProductionHistoryGrid(
      ref_, {},
      [shared](const ProductionOrderWithItems& order) {
        // The dialog is a coroutine that nobody here awaits; detach() lets it run on its own under
        // this label.
        detach(showProductionDetailDialog(shared, order), QStringLiteral("production order detail"));
      },
      false, stack_);
  stack_->setContent(grid_);
  panelColumn->addWidget(stack_);
  column->addWidget(panel, 1);

  // Subscribed last because refresh() writes to stack_ and grid_, which must exist by its first
  // call.
  orders_ = ref_.listen<FutureNotifier<std::vector<ProductionOrderWithItems>>>(
      recentProductionOrdersProvider, [this](auto&) { refresh(); }, true);
}

QString ProductionHistoryScreen::messageText() const { return stack_->messageLabel()->text(); }

// Picks one of four states and records it in mode_. The order matters: an error wins even if the
// state also holds a list, and loading shows just when there is neither.
void ProductionHistoryScreen::refresh() {
  const AppTheme& t = AppTheme::current();
  const auto& state = ref_.read(recentProductionOrdersProvider).state();
  if (const AsyncError* e = state.errorOrNull()) {
    mode_ = QStringLiteral("error");
    // Error and empty share one message label, so each sets its own colour; otherwise the empty
    // text could stay red after an error.
    stack_->messageLabel()->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.scheme.error)));
    stack_->showMessage(QStringLiteral("Error cargando historial: ") + userErrorText(*e));
    return;
  }
  const auto* orders = state.valueOrNull();
  if (!orders) {
    mode_ = QStringLiteral("loading");
    stack_->showLoading();
    return;
  }
  if (orders->empty()) {
    mode_ = QStringLiteral("empty");
    stack_->messageLabel()->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.semantic.muted)));
    stack_->showMessage(QStringLiteral("Todavía no hay producciones registradas."));
    return;
  }
  mode_ = QStringLiteral("list");
  // The list is copied, as setOrders() takes it by value, so the provider's state is not touched.
  // The model is filled before the content is shown, so old cards do not flash up.
  grid_->historyModel()->setOrders(*orders);
  stack_->showContent();
}

#include "moc_production_history.cpp"
