#pragma once
// The production home ("/produccion"): "Nueva producción" and "Recetas" as
// option cards, the "Calibraciones" button, and the four newest orders with
// "Ver todas" once there are more. Its pages (calibration, recipes, full
// history) are pushed on the main layout's own navigator, beside the sidebar;
// the back arrow goes to "/inicio". Compact below 800 logical pixels of
// window height.

#include "base/icons/app_icon.h"
#include "base/state/provider_container.h"

#include <QColor>
#include <QFrame>
#include <QWidget>

#include <functional>
#include <vector>

class AsyncPage;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ProductionHistoryGrid;

// The back arrow of the production pages.
QPushButton* productionBackButton(QWidget* parent);

struct ProductionOption {
  QString title;
  QString description;
  AppIcon icon;
  QColor accent;
  std::function<void()> action;
};

class ProductionOptionCard : public QFrame {
  Q_OBJECT
public:
  explicit ProductionOptionCard(ProductionOption option, QWidget* parent = nullptr);
  const ProductionOption& option() const { return option_; }
  bool isHovered() const { return hovered_; }
  bool isCompact() const { return compact_; }
  void setCompact(bool compact);
  QString titleText() const;
  QString descriptionText() const;

protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void redraw();

  ProductionOption option_;
  QLabel* icon_;
  QLabel* title_;
  QLabel* description_;
  QLabel* chevron_;
  bool hovered_ = false;
  bool compact_ = false;
};

// The options as cards: tiles at most 380 wide, 16 apart, 2.0 (compact 2.4)
// times as wide as high; sized to its content.
class ProductionOptionsGrid : public QWidget {
  Q_OBJECT
public:
  ProductionOptionsGrid(std::vector<ProductionOption> options, QWidget* parent = nullptr);
  const std::vector<ProductionOptionCard*>& cards() const { return cards_; }
  void setCompact(bool compact);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void place();
  std::vector<ProductionOptionCard*> cards_;
  bool compact_ = false;
};

// The recent-history section: the first four of the recent orders.
class ProductionHistoryContent : public QWidget {
  Q_OBJECT
public:
  static constexpr int kShown = 4;
  ProductionHistoryContent(Ref ref, std::function<void()> seeAll, QWidget* parent = nullptr);
  // "loading", "error", "empty" or "list".
  QString mode() const { return mode_; }
  QString messageText() const;
  bool hasSeeAll() const;
  ProductionHistoryGrid* grid() const { return grid_; }

private:
  void refresh();
  Ref ref_;
  QString mode_;
  QWidget* header_;
  QPushButton* seeAll_;
  AsyncPage* stack_;
  QVBoxLayout* gridHost_;
  ProductionHistoryGrid* grid_ = nullptr;
  ProviderSubscription orders_;
};

class ProductionScreen : public QWidget {
  Q_OBJECT
public:
  static constexpr int kCompactBelowHeight = 800;
  explicit ProductionScreen(Ref ref, QWidget* parent = nullptr);

  ProductionOptionsGrid* options() const { return options_; }
  ProductionHistoryContent* history() const { return history_; }
  bool isCompact() const { return compact_; }

  void goHome();
  void openNewOrder();
  void openCalibration();
  void openRecipes();
  void openHistory();

protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void push(QWidget* page);
  void applyCompact();

  Ref ref_;
  QLabel* title_;
  ProductionOptionsGrid* options_;
  ProductionHistoryContent* history_;
  bool compact_ = false;
};
