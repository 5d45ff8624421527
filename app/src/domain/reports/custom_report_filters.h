#pragma once
// The options of the custom sales report: the period and which figures to show.

#include <QDateTime>
#include <optional>

struct CustomReportFilters {
  std::optional<QDateTime> fromDate;
  std::optional<QDateTime> toDate;
  bool showTotalInvoices = true;
  bool showPaymentMethods = true;
  bool showTotalSales = true;
  bool showOverage = true;
  bool showShortage = true;

  struct Changes {
    std::optional<QDateTime> fromDate{};
    std::optional<QDateTime> toDate{};
    std::optional<bool> showTotalInvoices{};
    std::optional<bool> showPaymentMethods{};
    std::optional<bool> showTotalSales{};
    std::optional<bool> showOverage{};
    std::optional<bool> showShortage{};
  };
  // Replaces what is given; a date once set cannot be cleared this way.
  CustomReportFilters copyWith(const Changes& c) const {
    CustomReportFilters out = *this;
    if (c.fromDate) out.fromDate = c.fromDate;
    if (c.toDate) out.toDate = c.toDate;
    if (c.showTotalInvoices) out.showTotalInvoices = *c.showTotalInvoices;
    if (c.showPaymentMethods) out.showPaymentMethods = *c.showPaymentMethods;
    if (c.showTotalSales) out.showTotalSales = *c.showTotalSales;
    if (c.showOverage) out.showOverage = *c.showOverage;
    if (c.showShortage) out.showShortage = *c.showShortage;
    return out;
  }

  friend bool operator==(const CustomReportFilters&, const CustomReportFilters&) = default;
};
