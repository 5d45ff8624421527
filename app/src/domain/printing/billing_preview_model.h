#pragma once
// The print design of the invoice, with the printer values it shares with the
// billing settings (the design never changes those).

#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>

class BillingPreviewModel {
public:
  bool autoPrint = false;
  QString paperSize = QStringLiteral("80mm");
  QString printerName = QStringLiteral("Ninguna");
  QString businessName;
  QString phone;
  QString address;
  // "left", "center" or "right"; anything else prints centred.
  QString alignment = QStringLiteral("center");
  bool showColumnHeaders = false;
  bool showQuantity = true;
  bool showUnitPrice = true;
  bool showSubtotal = true;
  bool showIva = true;
  bool showDiscount = true;
  bool showCustomer = true;  // always true; nothing stores it
  bool showUser = true;      // always true; nothing stores it
  QString footerMessage = QStringLiteral("¡GRACIAS POR SU COMPRA!");

  struct Changes {
    std::optional<QString> businessName{};
    std::optional<QString> phone{};
    std::optional<QString> address{};
    std::optional<QString> alignment{};
    std::optional<bool> showColumnHeaders{};
    std::optional<bool> showQuantity{};
    std::optional<bool> showUnitPrice{};
    std::optional<bool> showSubtotal{};
    std::optional<bool> showDiscount{};
    std::optional<QString> footerMessage{};
  };
  BillingPreviewModel copyWith(const Changes& changes) const;

  // Flags as JSON booleans.
  nlohmann::ordered_json toJson() const;

  static BillingPreviewModel defaults() { return BillingPreviewModel{}; }
};
