/*
 * Holds the settings as a plain value with public fields, whose initialisers describe a business
 * with nothing configured yet. fromData turns a stored row into this form, and copyWith returns a
 * new object with the fields named in Changes replaced. Neither writes to the database, so a
 * changed copy has no effect on the stored row by itself.
 */
#pragma once
// The business-wide settings: the one row (id 1) of general_settings_table.

#include <QString>
#include <QtGlobal>
#include <optional>

// Declared only, since fromData takes the row by reference; this keeps the table's header out of
// every file that uses the settings.
struct GeneralSettingsTableData;

// The initial values equal those GeneralSettingsDao::ensureInitialized writes into a new row
// (flags off, "A4", "CRC", "light", "purpura_clasico"). A default changed here has to be changed
// there too for the two to stay equal.
class GeneralSettingsModel {
public:
  qint64 id = 1;
  bool isFirstSetupCompleted = false;
  // Empty stands for a null column, which is not the same as an empty text.
  std::optional<QString> businessEmail{};
  std::optional<QString> businessName{};
  bool blockClosingExit = false;
  bool isClosingInProcess = false;
  bool showCurrentSaleData = false;
  bool hideCurrentBoxData = false;
  bool hideCashInMovements = false;
  bool hideCashInClosing = false;
  bool hideClosingIndicator = false;
  bool personalExpenseEnabled = false;
  bool accumulatedInvoiceEnabled = false;
  int onboardingTourStatus = 0;
  int onboardingTourStep = 0;
  bool enableShifts = false;
  bool enableInventory = false;
  // Empty means that no threshold is stored, unlike 0, which is a threshold.
  std::optional<int> lowStockAlertThreshold{};
  bool blockSaleWhenOutOfStock = false;
  std::optional<QString> inventoryPrinterName{};
  std::optional<QString> inventoryPrinterMacAddress{};
  // Not optional, unlike the two printer fields above, so it has no clear flag.
  QString inventoryPaperSize = QStringLiteral("A4");
  std::optional<QString> cloudBusinessId{};
  bool cloudSyncEnabled = false;
  std::optional<QString> clientId{};
  QString currencyCode = QStringLiteral("CRC");
  QString themeMode = QStringLiteral("light");
  QString themeStyleId = QStringLiteral("purpura_clasico");
  bool keyboardFloatingFieldsEnabled = false;

  // A flag is true only when its column holds exactly 1 (a stored 2 is false).
  static GeneralSettingsModel fromData(const GeneralSettingsTableData& row);

  // Every field but id; an unset field keeps its value. The clear flags empty
  // their field even when a value is given in the same call.
  struct Changes {
    std::optional<bool> isFirstSetupCompleted{};
    // Wrapped once although the setting is itself optional: unset can only mean "keep".
    std::optional<QString> businessEmail{};
    std::optional<QString> businessName{};
    std::optional<bool> blockClosingExit{};
    std::optional<bool> isClosingInProcess{};
    std::optional<bool> showCurrentSaleData{};
    std::optional<bool> hideCurrentBoxData{};
    std::optional<bool> hideCashInMovements{};
    std::optional<bool> hideCashInClosing{};
    std::optional<bool> hideClosingIndicator{};
    std::optional<bool> personalExpenseEnabled{};
    std::optional<bool> accumulatedInvoiceEnabled{};
    std::optional<int> onboardingTourStatus{};
    std::optional<int> onboardingTourStep{};
    std::optional<bool> enableShifts{};
    std::optional<bool> enableInventory{};
    std::optional<int> lowStockAlertThreshold{};
    std::optional<bool> blockSaleWhenOutOfStock{};
    std::optional<QString> inventoryPrinterName{};
    std::optional<QString> inventoryPrinterMacAddress{};
    std::optional<QString> inventoryPaperSize{};
    std::optional<QString> cloudBusinessId{};
    std::optional<bool> cloudSyncEnabled{};
    std::optional<QString> clientId{};
    std::optional<QString> currencyCode{};
    std::optional<QString> themeMode{};
    std::optional<QString> themeStyleId{};
    std::optional<bool> keyboardFloatingFieldsEnabled{};
    bool clearInventoryPrinterName = false;
    bool clearInventoryPrinterMacAddress = false;
    bool clearLowStockAlertThreshold = false;
  };
  GeneralSettingsModel copyWith(const Changes& changes) const;
};
