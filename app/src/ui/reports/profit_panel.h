/*
 * Declares a panel whose frame is built once; later changes of dates or rows refill it through the
 * two subscriptions.
 */
#pragma once
// "utilidad": per product sold in a period, units, revenue, today's cost,
// profit and margin.

#include "base/state/provider_container.h"
#include "domain/reports/profit_report_item_model.h"

#include <QWidget>
#include <memory>
#include <vector>

class CompactDateRangeRow;
class ReportActionButtons;
class ReportStateView;

class ProfitPanel : public QWidget {
  Q_OBJECT
public:
  explicit ProfitPanel(Ref ref, QWidget* parent = nullptr);

  CompactDateRangeRow* dateRange() const { return range_; }
  ReportStateView* report() const { return report_; }
  ReportActionButtons* actions() const { return actions_; }

private:
  void refreshReport();
  // Makes a new widget at every call, to be handed to a view that will own it.
  QWidget* buildContent(std::shared_ptr<const std::vector<ProfitReportItemModel>> items);

  Ref ref_;
  CompactDateRangeRow* range_;
  ReportStateView* report_;
  ReportActionButtons* actions_;
  // Last, so both are gone before the pointers above.
  ProviderSubscription period_, profit_;
};
