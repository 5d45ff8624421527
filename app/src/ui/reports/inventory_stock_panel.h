#pragma once
// "inventario": the current stock of every product, optionally one category
// and only the low ones, with the value of the stock at cost.

#include "base/state/provider_container.h"
#include "state/reports/report_panels_providers.h"

#include <QAbstractTableModel>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <vector>

class AppDatabase;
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
  QWidget* buildContent(const InventoryStockView& view);

  Ref ref_;
  QComboBox* category_;
  SelectableChoiceCard* lowOnly_;
  QLineEdit* threshold_;
  ReportStateView* report_;
  ReportActionButtons* actions_;
  ProviderSubscription filters_, stock_, categories_;
};

// The stock rows: the first page comes with the report, the next ones are read
// on the database worker as the table scrolls to them; the texts of the cells
// are made when a cell is drawn.
class StockTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Role { LowRole = Qt::UserRole + 1 };
  StockTableModel(Ref ref, AppDatabase* db, const InventoryStockView& view, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  // Lines handed by the database so far, for checks.
  qint64 rowsRead() const { return qint64(rows_.size()); }

private:
  static QCoro::Task<void> readMore(QPointer<StockTableModel> self, AppDatabase* db, StockReportFilter filter,
                                    StockReportCursor after);

  Ref ref_;
  AppDatabase* db_;
  StockReportFilter filter_;
  std::vector<InventoryStockItemModel> rows_;
  std::optional<StockReportCursor> next_;
  bool busy_ = false;
};

// The stock table: a table view that paints only the rows on screen (its own
// height bounded, so a long list scrolls inside it); sideways, by mouse drag
// too, when wider than the panel.
class StockTable : public QWidget {
  Q_OBJECT
public:
  StockTable(Ref ref, AppDatabase* db, const InventoryStockView& view, QWidget* parent = nullptr);
  QTableView* view() const { return view_; }
  StockTableModel* model() const { return model_; }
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
