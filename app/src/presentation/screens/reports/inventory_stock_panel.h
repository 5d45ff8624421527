#pragma once
// "inventario": the current stock of every product, optionally one category
// and only the low ones, with the value of the stock at cost.

#include "core/state/provider_container.h"
#include "domain/models/inventory_stock_item_model.h"

#include <QAbstractTableModel>
#include <QWidget>
#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QScrollArea;
class QTableView;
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
  QWidget* buildContent(std::shared_ptr<const std::vector<InventoryStockItemModel>> items);

  Ref ref_;
  QComboBox* category_;
  SelectableChoiceCard* lowOnly_;
  QLineEdit* threshold_;
  ReportStateView* report_;
  ReportActionButtons* actions_;
  ProviderSubscription filters_, stock_, categories_;
};

// The stock rows: the report's items, shared with the panel, and the texts of
// their cells computed when a cell is drawn.
class StockTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Role { LowRole = Qt::UserRole + 1 };
  StockTableModel(Ref ref, std::shared_ptr<const std::vector<InventoryStockItemModel>> items, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
  Ref ref_;
  std::shared_ptr<const std::vector<InventoryStockItemModel>> items_;
};

// The stock table: a table view that paints only the rows on screen (its own
// height bounded, so a long list scrolls inside it); sideways, by mouse drag
// too, when wider than the panel.
class StockTable : public QWidget {
  Q_OBJECT
public:
  StockTable(Ref ref, std::shared_ptr<const std::vector<InventoryStockItemModel>> items, QWidget* parent = nullptr);
  QTableView* view() const { return view_; }
  // The texts of one cell, for checks.
  QString cellText(int row, int column) const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  StockTableModel* model_;
  QTableView* view_;
  int dragX_ = -1;
  int dragStart_ = 0;
};
