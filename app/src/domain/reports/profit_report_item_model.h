#pragma once
// One product of the profit report. The cost is today's catalogue cost times
// the units sold, not the cost at the time of each sale.

#include <QString>

struct ProfitReportItemModel {
  QString productName;
  qint64 quantitySold = 0;
  double revenue = 0.0;
  double cost = 0.0;

  double marginPercent() const { return revenue != 0.0 ? (revenue - cost) / revenue * 100.0 : 0.0; }

  friend bool operator==(const ProfitReportItemModel&, const ProfitReportItemModel&) = default;
};
