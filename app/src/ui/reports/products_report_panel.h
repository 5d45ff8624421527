/*
 * Keeps the mode cards and action buttons for the panel's whole life, and replaces the section of
 * filters and results whenever the mode changes.
 */
#pragma once
// "productos": the ten best sellers of a period, or the sales history of the
// products the user picks.

#include "base/state/provider_container.h"
#include "ui/reports/product_multi_search_field.h"
#include "ui/reports/report_panel_widgets.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

class ProductsReportPanel : public QWidget {
  Q_OBJECT
public:
  explicit ProductsReportPanel(Ref ref, QWidget* parent = nullptr);

  SelectableChoiceCard* topSellingCard() const { return topCard_; }
  SelectableChoiceCard* singleProductCard() const { return singleCard_; }
  ReportStateView* report() const { return report_; }
  ReportActionButtons* actions() const { return actions_; }
  CompactDateRangeRow* dateRange() const { return range_; }
  ProductMultiSearchField* productField() const { return field_; }

private:
  void showMode();
  void refreshTopSelling();
  void refreshSalesDetail();

  Ref ref_;
  SelectableChoiceCard* topCard_;
  SelectableChoiceCard* singleCard_;
  QVBoxLayout* section_;
  // QPointer because showMode deletes this section and its widgets: a raw pointer kept from
  // dateRange() or report() goes stale at a mode switch.
  QPointer<QWidget> sectionBody_;
  QPointer<CompactDateRangeRow> range_;
  QPointer<ProductMultiSearchField> field_;
  QPointer<ReportStateView> report_;
  ReportActionButtons* actions_;
  // Declared last so they are destroyed before the pointers their callbacks use.
  ProviderSubscription mode_, period_, value_, selection_;
};
