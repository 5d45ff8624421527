#pragma once
// Recorded production orders as cards: the recent section of the production
// page shows the first four, the history page the 20 newest.
//
//   auto* grid = new ProductionHistoryGrid(ref, orders, [](const ProductionOrderWithItems& o) { ... });

#include "core/state/provider_container.h"
#include "domain/models/production/production_order_with_items.h"

#include <QFrame>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QStackedWidget;

class ProductionHistoryCard : public QFrame {
  Q_OBJECT
public:
  static constexpr int kMaxWidth = 420;
  static constexpr int kHeight = 230;

  ProductionHistoryCard(Ref ref, ProductionOrderWithItems order, bool even, std::function<void()> onTap,
                        QWidget* parent = nullptr);

  // Every text shown, top to bottom.
  QStringList texts() const;

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void rebuild();

  Ref ref_;
  ProductionOrderWithItems order_;
  bool even_;
  std::function<void()> onTap_;
  QWidget* body_ = nullptr;
  ProviderSubscription products_;
};

class ProductionHistoryGrid : public QWidget {
  Q_OBJECT
public:
  using OnTap = std::function<void(const ProductionOrderWithItems&)>;
  ProductionHistoryGrid(Ref ref, std::vector<ProductionOrderWithItems> orders, OnTap onTap, QWidget* parent = nullptr);

  QList<ProductionHistoryCard*> cards() const { return cards_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  int columnsFor(int width) const;
  void place();

  QList<ProductionHistoryCard*> cards_;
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
  QStackedWidget* stack_;
  QLabel* message_;
  QWidget* listHost_;
  ProductionHistoryGrid* grid_ = nullptr;
  ProviderSubscription orders_;
};
