/*
 * Declares a panel that keeps its filter controls, result view and buttons as child widgets, and
 * hands them out through getters.
 */
#pragma once
// "kardex": the stock movements, newest first, live while shown.

#include "core/state/provider_container.h"
#include "domain/models/stock_movement_model.h"

#include <QWidget>
#include <vector>

class CompactDateRangeRow;
class ProductMultiSearchField;
class QComboBox;
class ReportActionButtons;
class ReportStateView;

class KardexPanel : public QWidget {
  Q_OBJECT
public:
  explicit KardexPanel(Ref ref, QWidget* parent = nullptr);

  CompactDateRangeRow* dateRange() const { return range_; }
  ProductMultiSearchField* productField() const { return products_; }
  QComboBox* typeField() const { return type_; }
  ReportStateView* report() const { return report_; }
  ReportActionButtons* actions() const { return actions_; }

private:
  void refreshFilters();
  void refreshList();
  QWidget* buildList(const std::vector<StockMovementModel>& lines);

  Ref ref_;
  CompactDateRangeRow* range_;
  ProductMultiSearchField* products_;
  QComboBox* type_;
  ReportStateView* report_;
  ReportActionButtons* actions_;
  // Declared last, so they are destroyed first, before ref_, and while the child widgets still
  // exist, since QWidget deletes its children in its own destructor.
  ProviderSubscription filters_, list_;
};
