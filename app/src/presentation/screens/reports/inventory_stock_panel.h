#pragma once
// "inventario": the current stock of every product, optionally one category
// and only the low ones, with the value of the stock at cost.

#include "core/state/provider_container.h"
#include "domain/models/inventory_stock_item_model.h"

#include <QWidget>
#include <vector>

class QComboBox;
class QLineEdit;
class QScrollArea;
class ReportActionButtons;
class ReportStateView;
class SelectableChoiceCard;

class InventoryStockPanel : public QWidget {
  Q_OBJECT
public:
  explicit InventoryStockPanel(Ref ref, QWidget* parent = nullptr);

  QComboBox* categoryField() const { return category_; }
  SelectableChoiceCard* lowStockCard() const { return lowOnly_; }
  QLineEdit* thresholdField() const { return threshold_; }
  ReportStateView* report() const { return report_; }
  ReportActionButtons* actions() const { return actions_; }

private:
  void refreshCategories();
  void refreshFilters();
  void refreshReport();
  QWidget* buildContent(const std::vector<InventoryStockItemModel>& items);

  Ref ref_;
  QComboBox* category_;
  SelectableChoiceCard* lowOnly_;
  QLineEdit* threshold_;
  ReportStateView* report_;
  ReportActionButtons* actions_;
  ProviderSubscription filters_, stock_, categories_;
};

// The stock table: scrolls sideways, by mouse drag too, when wider than the panel.
class StockTable : public QWidget {
  Q_OBJECT
public:
  StockTable(Ref ref, const std::vector<InventoryStockItemModel>& items, QWidget* parent = nullptr);
  QScrollArea* scrollArea() const { return scroll_; }
  // The texts of one cell, for checks.
  QString cellText(int row, int column) const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QScrollArea* scroll_;
  std::vector<QStringList> cells_;
  int dragX_ = -1;
  int dragStart_ = 0;
};
