#pragma once
// How a sale's invoice is printed and two options of the sales counter: one
// view on the single row of billing_settings.

#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>

class BillingSettingsModel {
public:
  bool autoPrint = false;
  QString paperSize = QStringLiteral("80mm");
  // "None" and "Ninguna" both stand for no printer chosen.
  QString printerName = QStringLiteral("None");
  std::optional<QString> printerMacAddress{};
  // Carried unchanged; only a restore changes it.
  std::optional<QString> templateJson{};
  bool showQuantityDialog = true;
  bool enableCreditSales = false;

  // Fields to replace; an unset field keeps its value (so the address cannot be cleared here).
  struct Changes {
    std::optional<bool> autoPrint{};
    std::optional<QString> paperSize{};
    std::optional<QString> printerName{};
    std::optional<QString> printerMacAddress{};
    std::optional<bool> showQuantityDialog{};
    std::optional<bool> enableCreditSales{};
  };
  BillingSettingsModel copyWith(const Changes& changes) const;

  // Flags as 1/0, absent texts as null.
  nlohmann::ordered_json toJson() const;

  // The record that stands in before the row exists.
  static BillingSettingsModel defaults() { return BillingSettingsModel{}; }
};
