/*
 * Turns the held products into table rows, paints them and reports clicks on their drawn actions.
 * A row number passes through the position list, when there is one, to an entry of the full list;
 * the texts, the painting and the tool tips all find their product that way. Painting and click
 * zones take their rectangles from the same column split, so a button reacts exactly where it is
 * drawn. A click leaves as a row number and an action through the callback given to the delegate,
 * which changes no product itself.
 */
#include "ui/catalog/products_list.h"

#include "ui/design/app_theme.h"
#include "state/catalog/product_form.h"
#include "state/shell/format_currency.h"
#include "ui/widgets/app_icons.h"

#include <QAbstractItemView>
#include <QPainter>

namespace catalogue {

namespace {

// Equals the side margins of ProductTableHeader; change both together or the titles drift off
// their cells.
constexpr int kPadX = 16;
constexpr int kBadgeHeight = 28;

}  // namespace

QColor stockBadgeColour(qint64 stock) {
  const AppTheme& t = AppTheme::current();
  switch (stockLevel(stock)) {
    case StockLevel::error:
      return t.scheme.error;
    case StockLevel::success:
      return t.semantic.success;
    case StockLevel::warning:
      break;
  }
  return t.semantic.warning;
}

QList<QRect> productColumns(const QRect& row) {
  // The shares add up to the 11 that divides the inner width below; a changed share needs a
  // changed divisor.
  static constexpr int kStretch[5] = {1, 4, 2, 2, 2};
  const int inner = row.width() - 2 * kPadX;
  QList<QRect> out;
  int x = row.left() + kPadX;
  for (int i = 0; i < 5; ++i) {
    // Integer division drops pixels, so the last column takes what is left and ends exactly at the
    // right margin. A row 700 wide has 668 inside: 60, 242, 121 and 121, then 124 instead of 121.
    const int w = i == 4 ? row.left() + kPadX + inner - x : inner * kStretch[i] / 11;
    out << QRect(x, row.top(), w, row.height());
    x += w;
  }
  return out;
}

// ---- model

ProductsListModel::ProductsListModel(Ref ref, QObject* parent) : QAbstractListModel(parent), ref_(ref) {}

int ProductsListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // An empty position list means that nothing matched and gives no rows; no position list at all
  // means the whole list.
  return int(positions_ ? positions_->size() : all_.size());
}

// The reference points into the held list and lasts only until the next setProducts; copy the
// product to keep it across an await. The row must be below rowCount().
const domain::Product& ProductsListModel::productAt(int row) const {
  return positions_ ? all_.at(positions_->at(row)) : all_.at(row);
}

int ProductsListModel::rowOf(qint64 productId) const {
  for (int row = 0, n = rowCount(); row < n; ++row)
    if (productAt(row).id == productId) return row;
  return -1;
}

QVariant ProductsListModel::data(const QModelIndex& index, int role) const {
  // An index kept from before a reset can lie past the end of a shorter list, so it gets an empty
  // value instead of reaching productAt.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const domain::Product& p = productAt(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case NameRole:
      return p.name;
    case IdTextRole:
      return QString::number(p.id);
    case PriceTextRole:
      return formatCurrency(ref_, p.price);
    case StockRole:
      return p.stock;
    case StockColourRole:
      return stockBadgeColour(p.stock);
    default:
      return {};
  }
}

void ProductsListModel::setProducts(QList<domain::Product> all, std::optional<QList<qsizetype>> positions) {
  beginResetModel();
  all_ = std::move(all);
  positions_ = std::move(positions);
  // Runs after the new list is in place, because its size is the limit. With 3 products, positions
  // 0, 2, 5 become 0, 2, so productAt never looks outside the list.
  if (positions_) positions_->removeIf([n = all_.size()](qsizetype i) { return i < 0 || i >= n; });
  endResetModel();
}

// ---- delegate

ProductRowDelegate::ProductRowDelegate(ProductsListModel* model, Allowed allowed, Activate activate, QObject* parent)
    : ClickableItemDelegate(parent), model_(model), allowed_(std::move(allowed)), activate_(std::move(activate)) {
  // The name zone matches neither branch, so its click ends here. Rights are not asked at this
  // point; the receiver of the callback does that.
  connect(this, &ClickableItemDelegate::zoneClicked, this, [this](const QModelIndex& index, int zone) {
    if (zone == kEditZone)
      activate_(index.row(), ProductAction::edit);
    else if (zone == kRemoveZone)
      activate_(index.row(), ProductAction::remove);
  });
}

QRect ProductRowDelegate::actionRect(const QRect& row, ProductAction action) {
  const QRect cell = productColumns(row).at(4);
  const int y = row.top() + (row.height() - kButton) / 2;
  // Remove sits at the cell's right edge, edit one button and a 6 px gap further left.
  // QRect::right() is the last pixel inside, hence the + 1 below. With a cell ending at 683,
  // remove covers 640 to 683 and edit 590 to 633.
  const int right = cell.right() - (action == ProductAction::remove ? 0 : kButton + 6);
  return QRect(right - kButton + 1, y, kButton, kButton);
}

QList<ItemZone> ProductRowDelegate::zones(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (!index.isValid() || index.row() >= model_->rowCount()) return {};
  return {{kEditZone, actionRect(option.rect, ProductAction::edit), tipOf(ProductAction::edit)},
          {kRemoveZone, actionRect(option.rect, ProductAction::remove), tipOf(ProductAction::remove)},
          {kNameZone, productColumns(option.rect).at(1), model_->productAt(index.row()).name}};
}

QSize ProductRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // The height is the same for every row, which the list's uniform item sizes and its page keys
  // rely on.
  return {option.rect.width(), kRowHeight};
}

QString ProductRowDelegate::tipOf(ProductAction action) const {
  if (!allowed_(action)) return QStringLiteral("Sin permiso");
  return action == ProductAction::edit ? QStringLiteral("Editar") : QStringLiteral("Eliminar");
}

void ProductRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const AppTheme& t = AppTheme::current();
  const int row = index.row();
  const domain::Product& product = model_->productAt(row);
  const QRect r = option.rect;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  p->fillRect(r, row % 2 ? t.semantic.surfaceRaised : t.scheme.surface);
  const QList<QRect> cells = productColumns(r);
  p->setFont(option.font);
  p->setPen(t.scheme.onSurface);
  p->drawText(cells[0].adjusted(0, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, QString::number(product.id));
  painted::drawElidedText(p, cells[1].adjusted(0, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter, product.name);
  painted::drawElidedText(p, cells[2].adjusted(0, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(ProductsListModel::PriceTextRole).toString());

  // The stock badge: the count in bold on a tint of its colour.
  const QColor colour = stockBadgeColour(product.stock);
  QFont bold = option.font;
  bold.setBold(true);
  const QString count = QString::number(product.stock);
  // At least 48 wide so short counts look alike, but never wider than the cell less 4. In a 121 px
  // cell a 12 px text gives 48, a 60 px text 80, and a 110 px text stops at 117.
  const int badgeWidth = std::min(cells[3].width() - 4, std::max(48, QFontMetrics(bold).horizontalAdvance(count) + 20));
  const QRect badge(cells[3].left(), r.top() + (r.height() - kBadgeHeight) / 2, badgeWidth, kBadgeHeight);
  painted::drawCard(p, badge, 8, withAlpha(colour, 0.15), Qt::transparent, 0);
  p->setFont(bold);
  p->setPen(colour);
  p->drawText(badge, Qt::AlignCenter, count);

  // The actions: a pencil and a bin, or a muted lock without the right.
  const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
  // Null when the option carries no item view; the row is then painted without hover.
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  for (ProductAction a : {ProductAction::edit, ProductAction::remove}) {
    const QRect b = actionRect(r, a);
    const bool allowed = allowed_(a);
    const bool focused = focused_ && focused_->first == row && focused_->second == a;
    // The mouse-over state covers the whole row, so the cursor position decides which button is
    // meant. It is mapped to the viewport because the row rectangles are in viewport coordinates.
    const bool hovered =
        (option.state & QStyle::State_MouseOver) && view && b.contains(view->viewport()->mapFromGlobal(QCursor::pos()));
    if (focused || hovered)
      painted::drawCard(p, QRectF(b).adjusted(1, 1, -1, -1), 10, t.semantic.subtleFill, t.scheme.primary,
                        focused ? 2 : 0);
    const AppIcon icon = !allowed ? AppIcon::lock : a == ProductAction::edit ? AppIcon::edit : AppIcon::trash;
    const QColor ink = !allowed ? t.semantic.muted : a == ProductAction::edit ? t.scheme.primary : t.scheme.error;
    // The centre of a 44 px button is its pixel 21, so starting 9 before it leaves 12 px on both
    // sides of the 20 px icon.
    p->drawPixmap(QPoint(b.center().x() - 9, b.center().y() - 9), appIconPixmap(icon, ink, 20, dpr));
  }
  p->restore();
}

}  // namespace catalogue

#include "moc_products_list.cpp"
