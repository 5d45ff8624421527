#pragma once
// Recorded production orders as cards: the recent section of the production
// page shows the first four, the history page the 20 newest.
//
//   auto* grid = new ProductionHistoryGrid(ref, orders, [](const ProductionOrderWithItems& o) { ... }, false);

#include "base/state/provider_container.h"
#include "domain/production/production_order_with_items.h"
#include "domain/production/production_display.h"
#include "ui/widgets/card_grid_view.h"
#include "ui/widgets/painted_item.h"

#include <QAbstractListModel>
#include <QHash>
#include <QWidget>
#include <functional>
#include <vector>

class AsyncPage;

// One row per order; the card's texts are worked out when drawn, from the
// catalogue names known at that moment.
class ProductionHistoryModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { TextsRole = Qt::UserRole + 1, ShadedRole, OrderIdRole };
  explicit ProductionHistoryModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  void setOrders(std::vector<ProductionOrderWithItems> orders);
  void setCatalogueNames(QHash<qint64, QString> names);
  const ProductionOrderWithItems& order(int row) const { return orders_[size_t(row)]; }
  ProductionHistoryCardTexts cardTexts(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

private:
  std::vector<ProductionOrderWithItems> orders_;
  QHash<qint64, QString> names_;
};

// Paints an order's card: dough type and date, the first lines, the figures,
// the notes and the review at the foot. The whole card opens the detail.
class ProductionHistoryDelegate : public ClickableItemDelegate {
  Q_OBJECT
public:
  using ClickableItemDelegate::ClickableItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The cards in a grid; `fitContent` grows the view to its rows instead of scrolling.
class ProductionHistoryGrid : public CardGridView {
  Q_OBJECT
public:
  static constexpr int kMaxWidth = 420;
  static constexpr int kHeight = 230;
  using OnTap = std::function<void(const ProductionOrderWithItems&)>;
  ProductionHistoryGrid(Ref ref, std::vector<ProductionOrderWithItems> orders, OnTap onTap, bool fitContent,
                        QWidget* parent = nullptr);

  ProductionHistoryModel* historyModel() const { return model_; }
  ProductionHistoryDelegate* delegate() const { return delegate_; }
  int count() const { return model_->rowCount(); }
  // Every text shown on card `row`, top to bottom.
  QStringList texts(int row) const;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void fit();

  ProductionHistoryModel* model_;
  ProductionHistoryDelegate* delegate_;
  bool fitContent_;
  ProviderSubscription products_;
};

// The history page, pushed beside the sidebar.
class ProductionHistoryScreen : public QWidget {
  Q_OBJECT
public:
  explicit ProductionHistoryScreen(Ref ref, QWidget* parent = nullptr);

  // "loading", "error", "empty" or "list".
  QString mode() const { return mode_; }
  QString messageText() const;
  ProductionHistoryGrid* grid() const { return grid_; }

private:
  void refresh();

  Ref ref_;
  QString mode_;
  AsyncPage* stack_;
  ProductionHistoryGrid* grid_ = nullptr;
  ProviderSubscription orders_;
};
