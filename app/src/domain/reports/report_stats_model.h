#pragma once
// The figures of the custom sales report over one period.

#include <QString>
#include <utility>
#include <vector>

struct ReportStatsModel {
  qint64 invoiceCount = 0;  // active invoices of the period
  double totalSales = 0.0;
  // By method name, in order of first appearance; equal names share an entry.
  std::vector<std::pair<QString, double>> paymentMethodTotals;
  double overage = 0.0;
  double shortage = 0.0;          // positive
  double withdrawalsTotal = 0.0;  // positive
  qint64 withdrawalsCount = 0;

  friend bool operator==(const ReportStatsModel&, const ReportStatsModel&) = default;
};
