/*
 * Exposes the closing settings as column accessors, a plain row struct and a companion for writes,
 * all arranged in the order of `descriptor()`. With 21 columns, many of them booleans, that order
 * is the main thing to protect: a swap between two flags of the same type compiles and would only
 * show up as the wrong switch being read or set. A new setting needs an entry in the schema, an
 * accessor, a member in both structs, a place in both tuples and a parameter in `insert`.
 */
#pragma once
// Table `closing_settings_table`: the register's printer and the closing report's design (one row).

#include "store/engine/record_kit.h"

struct ClosingSettingsTable {
  static const TableDescriptor& descriptor();
  // Numbers are zero-based positions in the schema list, so the 21 columns end at index 20. They
  // are literals, and moving a column in the list doesn't update them.
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& autoPrint() { return descriptor().columnAt(1); }
  static const ColumnDecl& paperSize() { return descriptor().columnAt(2); }
  static const ColumnDecl& printerName() { return descriptor().columnAt(3); }
  static const ColumnDecl& printerMacAddress() { return descriptor().columnAt(4); }
  static const ColumnDecl& businessName() { return descriptor().columnAt(5); }
  static const ColumnDecl& address() { return descriptor().columnAt(6); }
  static const ColumnDecl& phone() { return descriptor().columnAt(7); }
  // The report switches fill the unbroken range 8 to 19. A further switch placed next to them
  // would push `emailClosureReportEnabled` from 20 to 21.
  static const ColumnDecl& showClosingNumber() { return descriptor().columnAt(8); }
  static const ColumnDecl& showOpenCloseTime() { return descriptor().columnAt(9); }
  static const ColumnDecl& showUsers() { return descriptor().columnAt(10); }
  static const ColumnDecl& showTotalSales() { return descriptor().columnAt(11); }
  static const ColumnDecl& showTotalReported() { return descriptor().columnAt(12); }
  static const ColumnDecl& showOpeningAmount() { return descriptor().columnAt(13); }
  static const ColumnDecl& showWithdrawals() { return descriptor().columnAt(14); }
  static const ColumnDecl& showAdditions() { return descriptor().columnAt(15); }
  static const ColumnDecl& showDifference() { return descriptor().columnAt(16); }
  static const ColumnDecl& showMovementsDetail() { return descriptor().columnAt(17); }
  static const ColumnDecl& showPaymentMethodsDetail() { return descriptor().columnAt(18); }
  static const ColumnDecl& showObservations() { return descriptor().columnAt(19); }
  static const ColumnDecl& emailClosureReportEnabled() { return descriptor().columnAt(20); }
};

// A default-constructed object is not the same as a row of default settings. Its strings are empty
// and its flags false, whereas the schema gives, for instance, "80mm" as paper size and true for
// the report switches. Code that needs the defaults without a stored row has to set them itself.
struct ClosingSettingsTableData {
  qint64 id = 0;
  bool autoPrint = false;
  QString paperSize;
  QString printerName;
  // The only optional member, matching the only nullable column; the printer name next to it
  // always holds a string.
  std::optional<QString> printerMacAddress;
  QString businessName;
  QString address;
  QString phone;
  // False is just the initial value of the member. The column default for this and the eleven
  // switches after it is true.
  bool showClosingNumber = false;
  bool showOpenCloseTime = false;
  bool showUsers = false;
  bool showTotalSales = false;
  bool showTotalReported = false;
  bool showOpeningAmount = false;
  bool showWithdrawals = false;
  bool showAdditions = false;
  bool showDifference = false;
  bool showMovementsDetail = false;
  bool showPaymentMethodsDetail = false;
  bool showObservations = false;
  bool emailClosureReportEnabled = false;

  // Pairs each member with its column by position: `showClosingNumber` is entry 8, like its
  // accessor. The pointers have the type of the member they name, so two exchanged `bool` entries
  // leave the tuple type unchanged and the compiler silent.
  static constexpr auto fields() {
    return std::make_tuple(&ClosingSettingsTableData::id, &ClosingSettingsTableData::autoPrint,
                           &ClosingSettingsTableData::paperSize, &ClosingSettingsTableData::printerName,
                           &ClosingSettingsTableData::printerMacAddress, &ClosingSettingsTableData::businessName,
                           &ClosingSettingsTableData::address, &ClosingSettingsTableData::phone,
                           &ClosingSettingsTableData::showClosingNumber, &ClosingSettingsTableData::showOpenCloseTime,
                           &ClosingSettingsTableData::showUsers, &ClosingSettingsTableData::showTotalSales,
                           &ClosingSettingsTableData::showTotalReported, &ClosingSettingsTableData::showOpeningAmount,
                           &ClosingSettingsTableData::showWithdrawals, &ClosingSettingsTableData::showAdditions,
                           &ClosingSettingsTableData::showDifference, &ClosingSettingsTableData::showMovementsDetail,
                           &ClosingSettingsTableData::showPaymentMethodsDetail,
                           &ClosingSettingsTableData::showObservations,
                           &ClosingSettingsTableData::emailClosureReportEnabled);
  }
  TALLORA_ROW_RECORD(ClosingSettingsTableData, ClosingSettingsTable)
};

// Wraps each setting in `Value`, so a member left at `{}` differs from one holding a real value
// such as false. That difference matters for the switches, where false is a meaningful choice and
// the column default is true.
struct ClosingSettingsTableCompanion {
  Value<qint64> id{};
  Value<bool> autoPrint{};
  Value<QString> paperSize{};
  Value<QString> printerName{};
  // Holds a `QString` and not an optional one, though the column is nullable; the row struct is
  // where the null case appears as `std::optional`.
  Value<QString> printerMacAddress{};
  Value<QString> businessName{};
  Value<QString> address{};
  Value<QString> phone{};
  Value<bool> showClosingNumber{};
  Value<bool> showOpenCloseTime{};
  Value<bool> showUsers{};
  Value<bool> showTotalSales{};
  Value<bool> showTotalReported{};
  Value<bool> showOpeningAmount{};
  Value<bool> showWithdrawals{};
  Value<bool> showAdditions{};
  Value<bool> showDifference{};
  Value<bool> showMovementsDetail{};
  Value<bool> showPaymentMethodsDetail{};
  Value<bool> showObservations{};
  Value<bool> emailClosureReportEnabled{};

  // The insert form: no value is required.
  static ClosingSettingsTableCompanion insert(
      Value<qint64> id = {}, Value<bool> autoPrint = {}, Value<QString> paperSize = {}, Value<QString> printerName = {},
      Value<QString> printerMacAddress = {}, Value<QString> businessName = {}, Value<QString> address = {},
      Value<QString> phone = {}, Value<bool> showClosingNumber = {}, Value<bool> showOpenCloseTime = {},
      Value<bool> showUsers = {}, Value<bool> showTotalSales = {}, Value<bool> showTotalReported = {},
      Value<bool> showOpeningAmount = {}, Value<bool> showWithdrawals = {}, Value<bool> showAdditions = {},
      Value<bool> showDifference = {}, Value<bool> showMovementsDetail = {}, Value<bool> showPaymentMethodsDetail = {},
      Value<bool> showObservations = {}, Value<bool> emailClosureReportEnabled = {}) {
    // Parameters and members have the same order here, since there are no required values to move
    // to the front, so the list passes them straight through. Callers still have to count
    // positions: to set only `paperSize`, the third parameter, they pass `{}` for `id` and
    // `autoPrint` first. Setting the member by name on a default-constructed companion avoids that
    // for the later switches.
    return ClosingSettingsTableCompanion{std::move(id),
                                         std::move(autoPrint),
                                         std::move(paperSize),
                                         std::move(printerName),
                                         std::move(printerMacAddress),
                                         std::move(businessName),
                                         std::move(address),
                                         std::move(phone),
                                         std::move(showClosingNumber),
                                         std::move(showOpenCloseTime),
                                         std::move(showUsers),
                                         std::move(showTotalSales),
                                         std::move(showTotalReported),
                                         std::move(showOpeningAmount),
                                         std::move(showWithdrawals),
                                         std::move(showAdditions),
                                         std::move(showDifference),
                                         std::move(showMovementsDetail),
                                         std::move(showPaymentMethodsDetail),
                                         std::move(showObservations),
                                         std::move(emailClosureReportEnabled)};
  }

  // Repeats the sequence of the row's `fields()` with the companion's own members. Both tuples
  // have 21 entries, and a member left out of one would shift all later entries against the
  // columns.
  static constexpr auto fields() {
    return std::make_tuple(
        &ClosingSettingsTableCompanion::id, &ClosingSettingsTableCompanion::autoPrint,
        &ClosingSettingsTableCompanion::paperSize, &ClosingSettingsTableCompanion::printerName,
        &ClosingSettingsTableCompanion::printerMacAddress, &ClosingSettingsTableCompanion::businessName,
        &ClosingSettingsTableCompanion::address, &ClosingSettingsTableCompanion::phone,
        &ClosingSettingsTableCompanion::showClosingNumber, &ClosingSettingsTableCompanion::showOpenCloseTime,
        &ClosingSettingsTableCompanion::showUsers, &ClosingSettingsTableCompanion::showTotalSales,
        &ClosingSettingsTableCompanion::showTotalReported, &ClosingSettingsTableCompanion::showOpeningAmount,
        &ClosingSettingsTableCompanion::showWithdrawals, &ClosingSettingsTableCompanion::showAdditions,
        &ClosingSettingsTableCompanion::showDifference, &ClosingSettingsTableCompanion::showMovementsDetail,
        &ClosingSettingsTableCompanion::showPaymentMethodsDetail, &ClosingSettingsTableCompanion::showObservations,
        &ClosingSettingsTableCompanion::emailClosureReportEnabled);
  }
  TALLORA_COMPANION(ClosingSettingsTableCompanion, ClosingSettingsTable)
};
