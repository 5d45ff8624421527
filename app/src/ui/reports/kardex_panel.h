#pragma once
// "kardex": the stock movements, newest first, live while shown. The list is
// read in pages as it scrolls; a change reads again only the rows down to the
// end of what is on screen.

#include "base/state/provider_container.h"
#include "domain/inventory/stock_movement_model.h"

#include <QWidget>
#include <vector>

class CompactDateRangeRow;
class ProductMultiSearchField;
class QComboBox;
class ReportActionButtons;
class ReportStateView;

class KardexListModel;
class QLabel;
class QListView;

class KardexPanel : public QWidget {
  Q_OBJECT
public:
  explicit KardexPanel(Ref ref, QWidget* parent = nullptr);

  CompactDateRangeRow* dateRange() const { return range_; }
  ProductMultiSearchField* productField() const { return products_; }
  QComboBox* typeField() const { return type_; }
  ReportStateView* report() const { return report_; }
  ReportActionButtons* actions() const { return actions_; }
  KardexListModel* model() const { return model_; }
  QListView* listView() const { return list_; }

private:
  void refreshFilters();
  void refreshList();

  Ref ref_;
  CompactDateRangeRow* range_;
  ProductMultiSearchField* products_;
  QComboBox* type_;
  ReportStateView* report_;
  ReportActionButtons* actions_;
  KardexListModel* model_;
  QWidget* content_;
  QLabel* empty_;
  QListView* list_;
  ProviderSubscription filters_;
};
