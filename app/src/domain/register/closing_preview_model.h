/*
 * Holds the settings that shape a printed closing report, each with a default, so a
 * value-initialised object is already a complete design. Edits go through copyWith, which takes a
 * sparse set of changes and returns a new object, and toJson gives the form for storing or passing
 * on. The fields are public and independent of each other; no rule is enforced between them.
 */
#pragma once
// The print design of closing and shift reports with the register's printer:
// the single row of closing_settings_table.

#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>

class ClosingPreviewModel {
public:
  bool autoPrint = false;
  QString paperSize = QStringLiteral("80mm");
  QString printerName = QStringLiteral("Ninguna");
  // None is distinct from an empty text: toJson writes none as null.
  std::optional<QString> printerMacAddress{};
  QString businessName;
  QString address;
  QString phone;
  bool showClosingNumber = true;
  bool showOpenCloseTime = true;
  bool showUsers = true;
  bool showTotalSales = true;
  bool showTotalReported = true;
  bool showOpeningAmount = true;
  bool showWithdrawals = true;
  bool showAdditions = true;
  bool showDifference = true;
  bool showMovementsDetail = true;
  bool showPaymentMethodsDetail = true;
  bool showObservations = true;
  bool emailClosureReportEnabled = false;

  // Every field but showObservations; an unset field keeps its value.
  struct Changes {
    std::optional<bool> autoPrint{};
    std::optional<QString> paperSize{};
    std::optional<QString> printerName{};
    // One optional level only: unset means "keep", so a change can replace the address but cannot
    // turn it back into none.
    std::optional<QString> printerMacAddress{};
    std::optional<QString> businessName{};
    std::optional<QString> address{};
    std::optional<QString> phone{};
    std::optional<bool> showClosingNumber{};
    std::optional<bool> showOpenCloseTime{};
    std::optional<bool> showUsers{};
    std::optional<bool> showTotalSales{};
    std::optional<bool> showTotalReported{};
    std::optional<bool> showOpeningAmount{};
    std::optional<bool> showWithdrawals{};
    std::optional<bool> showAdditions{};
    std::optional<bool> showDifference{};
    std::optional<bool> showMovementsDetail{};
    std::optional<bool> showPaymentMethodsDetail{};
    std::optional<bool> emailClosureReportEnabled{};
  };
  ClosingPreviewModel copyWith(const Changes& changes) const;

  nlohmann::ordered_json toJson() const;

  // Relies on the member initialisers above, so changing one of them changes these defaults.
  static ClosingPreviewModel defaults() { return ClosingPreviewModel{}; }
};
