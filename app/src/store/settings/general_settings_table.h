/*
 * Gives typed access to the general settings columns and carries their values as a full row or as
 * a companion for an insert. The descriptor in the .cpp file fixes the order of the 29 columns,
 * and everything here repeats it: accessor numbers, members, insert parameters and both fields()
 * lists. Nothing in these structs checks the order by name, and many neighbouring columns share
 * the type qint64, so a slip usually compiles. To add a column, extend each of those places at the
 * same position.
 */
#pragma once
// Table `general_settings_table`: the application's general settings, in the single row with id 1.

#include "store/engine/record_kit.h"

struct GeneralSettingsTable {
  // Defined in the .cpp file, where the descriptor is created on the first call; the accessors
  // below may be called in any order, because each goes through this function.
  static const TableDescriptor& descriptor();
  // The number is the zero-based place in the descriptor's list. For example, enable_inventory is
  // the seventeenth column there and so is columnAt(16).
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& isFirstSetupCompleted() { return descriptor().columnAt(1); }
  static const ColumnDecl& businessEmail() { return descriptor().columnAt(2); }
  static const ColumnDecl& businessName() { return descriptor().columnAt(3); }
  static const ColumnDecl& blockClosingExit() { return descriptor().columnAt(4); }
  static const ColumnDecl& isClosingInProcess() { return descriptor().columnAt(5); }
  static const ColumnDecl& showCurrentSaleData() { return descriptor().columnAt(6); }
  static const ColumnDecl& hideCurrentBoxData() { return descriptor().columnAt(7); }
  static const ColumnDecl& hideCashInMovements() { return descriptor().columnAt(8); }
  static const ColumnDecl& hideCashInClosing() { return descriptor().columnAt(9); }
  static const ColumnDecl& hideClosingIndicator() { return descriptor().columnAt(10); }
  static const ColumnDecl& personalExpenseEnabled() { return descriptor().columnAt(11); }
  static const ColumnDecl& accumulatedInvoiceEnabled() { return descriptor().columnAt(12); }
  static const ColumnDecl& onboardingTourStatus() { return descriptor().columnAt(13); }
  static const ColumnDecl& onboardingTourStep() { return descriptor().columnAt(14); }
  static const ColumnDecl& enableShifts() { return descriptor().columnAt(15); }
  static const ColumnDecl& enableInventory() { return descriptor().columnAt(16); }
  // The number counts columns of every type, so the nullable ones take a place as well.
  static const ColumnDecl& lowStockAlertThreshold() { return descriptor().columnAt(17); }
  static const ColumnDecl& blockSaleWhenOutOfStock() { return descriptor().columnAt(18); }
  static const ColumnDecl& inventoryPrinterName() { return descriptor().columnAt(19); }
  static const ColumnDecl& inventoryPrinterMacAddress() { return descriptor().columnAt(20); }
  static const ColumnDecl& inventoryPaperSize() { return descriptor().columnAt(21); }
  static const ColumnDecl& cloudBusinessId() { return descriptor().columnAt(22); }
  static const ColumnDecl& cloudSyncEnabled() { return descriptor().columnAt(23); }
  static const ColumnDecl& clientId() { return descriptor().columnAt(24); }
  static const ColumnDecl& currencyCode() { return descriptor().columnAt(25); }
  static const ColumnDecl& themeMode() { return descriptor().columnAt(26); }
  static const ColumnDecl& themeStyleId() { return descriptor().columnAt(27); }
  // The last valid number, 28, for a list of 29 columns. A column appended to the descriptor would
  // be columnAt(29).
  static const ColumnDecl& keyboardFloatingFieldsEnabled() { return descriptor().columnAt(28); }
};

// One full row. The member initialisers only give a defined start to an object built in code; they
// are not the table's defaults. The id starts at 0 here although the settings row has id 1, so
// code that builds a row by hand has to set it.
struct GeneralSettingsTableData {
  qint64 id = 0;
  // An integer, not a bool, because the column is an integer. The other on/off settings below
  // follow the same form, so test them against 0 and store 0 or 1.
  qint64 isFirstSetupCompleted = 0;
  // Empty when the column is NULL, which is not the same as an empty string.
  std::optional<QString> businessEmail;
  std::optional<QString> businessName;
  qint64 blockClosingExit = 0;
  qint64 isClosingInProcess = 0;
  qint64 showCurrentSaleData = 0;
  qint64 hideCurrentBoxData = 0;
  qint64 hideCashInMovements = 0;
  qint64 hideCashInClosing = 0;
  qint64 hideClosingIndicator = 0;
  qint64 personalExpenseEnabled = 0;
  qint64 accumulatedInvoiceEnabled = 0;
  // Not limited to 0 and 1 like a plain flag: the tour status is a number, and the big shop seed
  // sets it to 2.
  qint64 onboardingTourStatus = 0;
  qint64 onboardingTourStep = 0;
  qint64 enableShifts = 0;
  qint64 enableInventory = 0;
  // Empty means that no threshold is set. A stored 0 is a real value and must not be used to mean
  // the same thing.
  std::optional<qint64> lowStockAlertThreshold;
  qint64 blockSaleWhenOutOfStock = 0;
  std::optional<QString> inventoryPrinterName;
  std::optional<QString> inventoryPrinterMacAddress;
  // Empty in a newly built object, while the column default is A4.
  QString inventoryPaperSize;
  std::optional<QString> cloudBusinessId;
  qint64 cloudSyncEnabled = 0;
  std::optional<QString> clientId;
  // This and the two theme members also start empty, although their columns default to CRC, light
  // and purpura_clasico. Writing a hand-built row without setting them would carry empty strings.
  QString currencyCode;
  QString themeMode;
  QString themeStyleId;
  qint64 keyboardFloatingFieldsEnabled = 0;

  // Ties members to columns by place: the n-th pointer belongs to columnAt(n), so currencyCode
  // stands at 25. Optional and plain members sit side by side, which is why a tuple is used and
  // not an array of one pointer type.
  static constexpr auto fields() {
    return std::make_tuple(
        &GeneralSettingsTableData::id, &GeneralSettingsTableData::isFirstSetupCompleted,
        &GeneralSettingsTableData::businessEmail, &GeneralSettingsTableData::businessName,
        &GeneralSettingsTableData::blockClosingExit, &GeneralSettingsTableData::isClosingInProcess,
        &GeneralSettingsTableData::showCurrentSaleData, &GeneralSettingsTableData::hideCurrentBoxData,
        &GeneralSettingsTableData::hideCashInMovements, &GeneralSettingsTableData::hideCashInClosing,
        &GeneralSettingsTableData::hideClosingIndicator, &GeneralSettingsTableData::personalExpenseEnabled,
        &GeneralSettingsTableData::accumulatedInvoiceEnabled, &GeneralSettingsTableData::onboardingTourStatus,
        &GeneralSettingsTableData::onboardingTourStep, &GeneralSettingsTableData::enableShifts,
        &GeneralSettingsTableData::enableInventory, &GeneralSettingsTableData::lowStockAlertThreshold,
        &GeneralSettingsTableData::blockSaleWhenOutOfStock, &GeneralSettingsTableData::inventoryPrinterName,
        &GeneralSettingsTableData::inventoryPrinterMacAddress, &GeneralSettingsTableData::inventoryPaperSize,
        &GeneralSettingsTableData::cloudBusinessId, &GeneralSettingsTableData::cloudSyncEnabled,
        &GeneralSettingsTableData::clientId, &GeneralSettingsTableData::currencyCode,
        &GeneralSettingsTableData::themeMode, &GeneralSettingsTableData::themeStyleId,
        &GeneralSettingsTableData::keyboardFloatingFieldsEnabled);
  }
  // Joins this struct with GeneralSettingsTable; the .cpp file has the matching
  // TALLORA_ROW_RECORD_IMPL line.
  TALLORA_ROW_RECORD(GeneralSettingsTableData, GeneralSettingsTable)
};

// Values for a write, with every member in a Value wrapper that starts empty. Use it to name just
// the settings at hand, where GeneralSettingsTableData has to hold something for each column.
struct GeneralSettingsTableCompanion {
  // The settings live in the row with id 1, so a writer has to pass 1 here and not count on the
  // column default.
  Value<qint64> id{};
  Value<qint64> isFirstSetupCompleted{};
  // The empty braces matter: they leave the member without a given value, which is different from
  // giving it 0.
  Value<QString> businessEmail{};
  Value<QString> businessName{};
  Value<qint64> blockClosingExit{};
  Value<qint64> isClosingInProcess{};
  Value<qint64> showCurrentSaleData{};
  Value<qint64> hideCurrentBoxData{};
  Value<qint64> hideCashInMovements{};
  Value<qint64> hideCashInClosing{};
  Value<qint64> hideClosingIndicator{};
  Value<qint64> personalExpenseEnabled{};
  Value<qint64> accumulatedInvoiceEnabled{};
  Value<qint64> onboardingTourStatus{};
  Value<qint64> onboardingTourStep{};
  Value<qint64> enableShifts{};
  Value<qint64> enableInventory{};
  // The wrapper holds a plain qint64 although the row record uses an optional, so the type alone
  // does not show that this column is nullable.
  Value<qint64> lowStockAlertThreshold{};
  Value<qint64> blockSaleWhenOutOfStock{};
  Value<QString> inventoryPrinterName{};
  Value<QString> inventoryPrinterMacAddress{};
  Value<QString> inventoryPaperSize{};
  Value<QString> cloudBusinessId{};
  Value<qint64> cloudSyncEnabled{};
  Value<QString> clientId{};
  Value<QString> currencyCode{};
  Value<QString> themeMode{};
  Value<QString> themeStyleId{};
  Value<qint64> keyboardFloatingFieldsEnabled{};

  // The insert form: no value is required.
  static GeneralSettingsTableCompanion insert(
      Value<qint64> id = {}, Value<qint64> isFirstSetupCompleted = {}, Value<QString> businessEmail = {},
      Value<QString> businessName = {}, Value<qint64> blockClosingExit = {}, Value<qint64> isClosingInProcess = {},
      Value<qint64> showCurrentSaleData = {}, Value<qint64> hideCurrentBoxData = {},
      Value<qint64> hideCashInMovements = {}, Value<qint64> hideCashInClosing = {},
      Value<qint64> hideClosingIndicator = {}, Value<qint64> personalExpenseEnabled = {},
      Value<qint64> accumulatedInvoiceEnabled = {}, Value<qint64> onboardingTourStatus = {},
      Value<qint64> onboardingTourStep = {}, Value<qint64> enableShifts = {}, Value<qint64> enableInventory = {},
      Value<qint64> lowStockAlertThreshold = {}, Value<qint64> blockSaleWhenOutOfStock = {},
      Value<QString> inventoryPrinterName = {}, Value<QString> inventoryPrinterMacAddress = {},
      Value<QString> inventoryPaperSize = {}, Value<QString> cloudBusinessId = {}, Value<qint64> cloudSyncEnabled = {},
      Value<QString> clientId = {}, Value<QString> currencyCode = {}, Value<QString> themeMode = {},
      Value<QString> themeStyleId = {}, Value<qint64> keyboardFloatingFieldsEnabled = {}) {
    // Filled by position, with each parameter in the same place as its member. A caller cannot
    // skip parameters in C++: to pass only currencyCode, the twenty-sixth, it must write {} for
    // the 25 before it. Setting the member on a default-built companion avoids that count. The
    // parameters are taken by value and then moved, so strings are not copied a second time.
    return GeneralSettingsTableCompanion{std::move(id),
                                         std::move(isFirstSetupCompleted),
                                         std::move(businessEmail),
                                         std::move(businessName),
                                         std::move(blockClosingExit),
                                         std::move(isClosingInProcess),
                                         std::move(showCurrentSaleData),
                                         std::move(hideCurrentBoxData),
                                         std::move(hideCashInMovements),
                                         std::move(hideCashInClosing),
                                         std::move(hideClosingIndicator),
                                         std::move(personalExpenseEnabled),
                                         std::move(accumulatedInvoiceEnabled),
                                         std::move(onboardingTourStatus),
                                         std::move(onboardingTourStep),
                                         std::move(enableShifts),
                                         std::move(enableInventory),
                                         std::move(lowStockAlertThreshold),
                                         std::move(blockSaleWhenOutOfStock),
                                         std::move(inventoryPrinterName),
                                         std::move(inventoryPrinterMacAddress),
                                         std::move(inventoryPaperSize),
                                         std::move(cloudBusinessId),
                                         std::move(cloudSyncEnabled),
                                         std::move(clientId),
                                         std::move(currencyCode),
                                         std::move(themeMode),
                                         std::move(themeStyleId),
                                         std::move(keyboardFloatingFieldsEnabled)};
  }

  // Repeats the order of GeneralSettingsTableData::fields(), so that position n is the same column
  // in both. The pointer types differ, since each of these points to a Value.
  static constexpr auto fields() {
    return std::make_tuple(
        &GeneralSettingsTableCompanion::id, &GeneralSettingsTableCompanion::isFirstSetupCompleted,
        &GeneralSettingsTableCompanion::businessEmail, &GeneralSettingsTableCompanion::businessName,
        &GeneralSettingsTableCompanion::blockClosingExit, &GeneralSettingsTableCompanion::isClosingInProcess,
        &GeneralSettingsTableCompanion::showCurrentSaleData, &GeneralSettingsTableCompanion::hideCurrentBoxData,
        &GeneralSettingsTableCompanion::hideCashInMovements, &GeneralSettingsTableCompanion::hideCashInClosing,
        &GeneralSettingsTableCompanion::hideClosingIndicator, &GeneralSettingsTableCompanion::personalExpenseEnabled,
        &GeneralSettingsTableCompanion::accumulatedInvoiceEnabled, &GeneralSettingsTableCompanion::onboardingTourStatus,
        &GeneralSettingsTableCompanion::onboardingTourStep, &GeneralSettingsTableCompanion::enableShifts,
        &GeneralSettingsTableCompanion::enableInventory, &GeneralSettingsTableCompanion::lowStockAlertThreshold,
        &GeneralSettingsTableCompanion::blockSaleWhenOutOfStock, &GeneralSettingsTableCompanion::inventoryPrinterName,
        &GeneralSettingsTableCompanion::inventoryPrinterMacAddress, &GeneralSettingsTableCompanion::inventoryPaperSize,
        &GeneralSettingsTableCompanion::cloudBusinessId, &GeneralSettingsTableCompanion::cloudSyncEnabled,
        &GeneralSettingsTableCompanion::clientId, &GeneralSettingsTableCompanion::currencyCode,
        &GeneralSettingsTableCompanion::themeMode, &GeneralSettingsTableCompanion::themeStyleId,
        &GeneralSettingsTableCompanion::keyboardFloatingFieldsEnabled);
  }
  // The counterpart of the row record line above, with its own _IMPL line in the .cpp file.
  TALLORA_COMPANION(GeneralSettingsTableCompanion, GeneralSettingsTable)
};
