#pragma once
// The rows of the products table: a model over the held product list (shared,
// never copied) and the positions that the typed query keeps, and the
// delegate that paints a row and turns clicks on its drawn actions into them.
// Nothing is created per row, so a keystroke costs one scan of the search keys.

#include "base/state/provider_container.h"
#include "domain/catalog/catalog_product.h"
#include "ui/widgets/painted_item.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <functional>
#include <optional>

namespace catalogue {

// The badge colour of a stock count: 0 error, above 5 success, otherwise warning.
QColor stockBadgeColour(qint64 stock);

class ProductsListModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role {
    IdTextRole = Qt::UserRole + 1,
    NameRole,
    PriceTextRole,
    StockRole,
    StockColourRole,
  };

  explicit ProductsListModel(Ref ref, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // The whole list, or only its entries at `positions` (in list order).
  void setProducts(QList<domain::Product> all, std::optional<QList<qsizetype>> positions);
  const domain::Product& productAt(int row) const;
  // The row of a product, or -1 when it is not shown.
  int rowOf(qint64 productId) const;

private:
  Ref ref_;
  QList<domain::Product> all_;
  std::optional<QList<qsizetype>> positions_;
};

// The two drawn actions of a row, right-aligned in its last column.
enum class ProductAction { edit, remove };

// The row's drawn zones: the two actions, and the name cell, whose tool tip
// shows the name cut with an ellipsis whole (a click on it does nothing).
class ProductRowDelegate : public ClickableItemDelegate {
  Q_OBJECT
public:
  static constexpr int kRowHeight = 56;
  static constexpr int kButton = 44;
  enum Zone { kEditZone, kRemoveZone, kNameZone };

  using Activate = std::function<void(int row, ProductAction action)>;
  using Allowed = std::function<bool(ProductAction action)>;
  ProductRowDelegate(ProductsListModel* model, Allowed allowed, Activate activate, QObject* parent);

  // Where an action is drawn inside a row's rectangle.
  static QRect actionRect(const QRect& row, ProductAction action);
  // The row and action that the keyboard stands on (none shows no ring).
  void setFocused(std::optional<std::pair<int, ProductAction>> focused) { focused_ = focused; }

  QList<ItemZone> zones(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // "Editar", "Eliminar", or "Sin permiso" without the right.
  QString tipOf(ProductAction action) const;

private:
  ProductsListModel* model_;
  Allowed allowed_;
  Activate activate_;
  std::optional<std::pair<int, ProductAction>> focused_;
};

// The column proportions 1 : 4 : 2 : 2 : 2 inside 16 px side margins.
QList<QRect> productColumns(const QRect& row);

}  // namespace catalogue
