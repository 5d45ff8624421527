/*
 * Gives typed access to the billing settings columns and carries their values in two shapes.
 * BillingSetting is a whole row with a value for each column, while BillingSettingsCompanion wraps
 * each value so that an insert can leave some out. All parts line up by position, 0 for the id to
 * 19 for the update time. The descriptor in the .cpp file sets that order, and the accessors,
 * members, insert arguments and both fields() lists repeat it.
 */
#pragma once
// Table `billing_settings`: invoice printing, sale-counter options and the invoice print design (one row).

#include "store/engine/record_kit.h"

struct BillingSettingsTable {
  // The accessors below return references into this one shared descriptor, so calling them
  // repeatedly builds nothing new.
  static const TableDescriptor& descriptor();
  // The number must be the column's place in the descriptor's list. A wrong number still compiles
  // and quietly names another column: 12 instead of 13 would give show_quantity for the unit
  // price.
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& autoPrint() { return descriptor().columnAt(1); }
  static const ColumnDecl& showQuantityDialog() { return descriptor().columnAt(2); }
  static const ColumnDecl& enableCreditSales() { return descriptor().columnAt(3); }
  static const ColumnDecl& paperSize() { return descriptor().columnAt(4); }
  static const ColumnDecl& printerName() { return descriptor().columnAt(5); }
  static const ColumnDecl& printerMacAddress() { return descriptor().columnAt(6); }
  static const ColumnDecl& businessName() { return descriptor().columnAt(7); }
  static const ColumnDecl& phone() { return descriptor().columnAt(8); }
  static const ColumnDecl& address() { return descriptor().columnAt(9); }
  static const ColumnDecl& alignment() { return descriptor().columnAt(10); }
  static const ColumnDecl& showColumnHeaders() { return descriptor().columnAt(11); }
  static const ColumnDecl& showQuantity() { return descriptor().columnAt(12); }
  static const ColumnDecl& showUnitPrice() { return descriptor().columnAt(13); }
  static const ColumnDecl& showSubtotal() { return descriptor().columnAt(14); }
  static const ColumnDecl& showIva() { return descriptor().columnAt(15); }
  static const ColumnDecl& showDiscount() { return descriptor().columnAt(16); }
  static const ColumnDecl& footerMessage() { return descriptor().columnAt(17); }
  static const ColumnDecl& templateJson() { return descriptor().columnAt(18); }
  static const ColumnDecl& updatedAt() { return descriptor().columnAt(19); }
};

// One row as plain values. The initial values here are C++ starting points and not the table's
// defaults, so a freshly constructed object does not describe a row that the table filled in by
// itself.
struct BillingSetting {
  qint64 id = 0;
  bool autoPrint = false;
  // Starts false, while the column defaults to true; the quantity, unit price, subtotal, IVA and
  // discount flags below differ in the same way.
  bool showQuantityDialog = false;
  bool enableCreditSales = false;
  // Starts as an empty string, whereas the column default is 80mm.
  QString paperSize;
  QString printerName;
  // Optional because the column is nullable; phone, address and templateJson follow the same rule,
  // and the other text members always hold a string.
  std::optional<QString> printerMacAddress;
  QString businessName;
  std::optional<QString> phone;
  std::optional<QString> address;
  QString alignment;
  bool showColumnHeaders = false;
  bool showQuantity = false;
  bool showUnitPrice = false;
  bool showSubtotal = false;
  bool showIva = false;
  bool showDiscount = false;
  QString footerMessage;
  std::optional<QString> templateJson;
  QDateTime updatedAt;

  // Pointers to the members, not values, so the list is a compile-time constant shared by all
  // rows. Each one stands at its column's number, for example footerMessage at 17.
  static constexpr auto fields() {
    return std::make_tuple(&BillingSetting::id, &BillingSetting::autoPrint, &BillingSetting::showQuantityDialog,
                           &BillingSetting::enableCreditSales, &BillingSetting::paperSize, &BillingSetting::printerName,
                           &BillingSetting::printerMacAddress, &BillingSetting::businessName, &BillingSetting::phone,
                           &BillingSetting::address, &BillingSetting::alignment, &BillingSetting::showColumnHeaders,
                           &BillingSetting::showQuantity, &BillingSetting::showUnitPrice, &BillingSetting::showSubtotal,
                           &BillingSetting::showIva, &BillingSetting::showDiscount, &BillingSetting::footerMessage,
                           &BillingSetting::templateJson, &BillingSetting::updatedAt);
  }
  TALLORA_ROW_RECORD(BillingSetting, BillingSettingsTable)
};

// Values for a write, each wrapped so that it can be left at its empty start. The wrapper is the
// same for nullable and required columns: phone and businessName are both Value<QString>, and only
// the descriptor tells which of them may be NULL.
struct BillingSettingsCompanion {
  Value<qint64> id{};
  Value<bool> autoPrint{};
  Value<bool> showQuantityDialog{};
  Value<bool> enableCreditSales{};
  Value<QString> paperSize{};
  Value<QString> printerName{};
  Value<QString> printerMacAddress{};
  Value<QString> businessName{};
  Value<QString> phone{};
  Value<QString> address{};
  Value<QString> alignment{};
  Value<bool> showColumnHeaders{};
  Value<bool> showQuantity{};
  Value<bool> showUnitPrice{};
  Value<bool> showSubtotal{};
  Value<bool> showIva{};
  Value<bool> showDiscount{};
  Value<QString> footerMessage{};
  Value<QString> templateJson{};
  Value<QDateTime> updatedAt{};

  // The insert form: no value is required.
  static BillingSettingsCompanion insert(Value<qint64> id = {}, Value<bool> autoPrint = {},
                                         Value<bool> showQuantityDialog = {}, Value<bool> enableCreditSales = {},
                                         Value<QString> paperSize = {}, Value<QString> printerName = {},
                                         Value<QString> printerMacAddress = {}, Value<QString> businessName = {},
                                         Value<QString> phone = {}, Value<QString> address = {},
                                         Value<QString> alignment = {}, Value<bool> showColumnHeaders = {},
                                         Value<bool> showQuantity = {}, Value<bool> showUnitPrice = {},
                                         Value<bool> showSubtotal = {}, Value<bool> showIva = {},
                                         Value<bool> showDiscount = {}, Value<QString> footerMessage = {},
                                         Value<QString> templateJson = {}, Value<QDateTime> updatedAt = {}) {
    // Filled by position in member order. Eight of the flags are neighbours of the same type, so
    // two swapped arguments would compile and store one flag under the other's column.
    return BillingSettingsCompanion{
        std::move(id),           std::move(autoPrint),     std::move(showQuantityDialog), std::move(enableCreditSales),
        std::move(paperSize),    std::move(printerName),   std::move(printerMacAddress),  std::move(businessName),
        std::move(phone),        std::move(address),       std::move(alignment),          std::move(showColumnHeaders),
        std::move(showQuantity), std::move(showUnitPrice), std::move(showSubtotal),       std::move(showIva),
        std::move(showDiscount), std::move(footerMessage), std::move(templateJson),       std::move(updatedAt)};
  }

  // Must keep the order of BillingSetting::fields(), with 20 entries in each.
  static constexpr auto fields() {
    return std::make_tuple(&BillingSettingsCompanion::id, &BillingSettingsCompanion::autoPrint,
                           &BillingSettingsCompanion::showQuantityDialog, &BillingSettingsCompanion::enableCreditSales,
                           &BillingSettingsCompanion::paperSize, &BillingSettingsCompanion::printerName,
                           &BillingSettingsCompanion::printerMacAddress, &BillingSettingsCompanion::businessName,
                           &BillingSettingsCompanion::phone, &BillingSettingsCompanion::address,
                           &BillingSettingsCompanion::alignment, &BillingSettingsCompanion::showColumnHeaders,
                           &BillingSettingsCompanion::showQuantity, &BillingSettingsCompanion::showUnitPrice,
                           &BillingSettingsCompanion::showSubtotal, &BillingSettingsCompanion::showIva,
                           &BillingSettingsCompanion::showDiscount, &BillingSettingsCompanion::footerMessage,
                           &BillingSettingsCompanion::templateJson, &BillingSettingsCompanion::updatedAt);
  }
  TALLORA_COMPANION(BillingSettingsCompanion, BillingSettingsTable)
};
