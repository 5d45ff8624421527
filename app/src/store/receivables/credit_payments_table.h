/*
 * Describes a credit payment as table columns, as a typed row and as a companion of `Value`
 * members. The column order in `descriptor()` binds them: accessors use it as an index, and both
 * `fields()` tuples repeat it. A new column therefore needs the same position in each of them.
 */
#pragma once
// Table `credit_payments`: payments received against the balance of credit invoices.

#include "store/engine/record_kit.h"

struct CreditPaymentsTable {
  static const TableDescriptor& descriptor();
  // These numbers must track the column list by hand, as the compiler can't tell one `ColumnDecl`
  // from another.
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& customerId() { return descriptor().columnAt(1); }
  static const ColumnDecl& invoiceId() { return descriptor().columnAt(2); }
  static const ColumnDecl& methodId() { return descriptor().columnAt(3); }
  static const ColumnDecl& fiscalCloseId() { return descriptor().columnAt(4); }
  static const ColumnDecl& workShiftId() { return descriptor().columnAt(5); }
  static const ColumnDecl& amount() { return descriptor().columnAt(6); }
  static const ColumnDecl& date() { return descriptor().columnAt(7); }
  static const ColumnDecl& note() { return descriptor().columnAt(8); }
};

struct CreditPayment {
  // The zeros keep the numeric members from being indeterminate in a fresh object; they are not
  // ids of existing records.
  qint64 id = 0;
  qint64 customerId = 0;
  qint64 invoiceId = 0;
  qint64 methodId = 0;
  qint64 fiscalCloseId = 0;
  // Empty when the payment has no work shift, which is the only nullable reference in this table.
  std::optional<qint64> workShiftId;
  double amount = 0.0;
  QDateTime date;
  std::optional<QString> note;

  // Nine entries for nine columns, in column order, so `workShiftId` is entry 5 just as in its
  // accessor.
  static constexpr auto fields() {
    return std::make_tuple(&CreditPayment::id, &CreditPayment::customerId, &CreditPayment::invoiceId,
                           &CreditPayment::methodId, &CreditPayment::fiscalCloseId, &CreditPayment::workShiftId,
                           &CreditPayment::amount, &CreditPayment::date, &CreditPayment::note);
  }
  TALLORA_ROW_RECORD(CreditPayment, CreditPaymentsTable)
};

struct CreditPaymentsCompanion {
  Value<qint64> id{};
  Value<qint64> customerId{};
  Value<qint64> invoiceId{};
  Value<qint64> methodId{};
  Value<qint64> fiscalCloseId{};
  Value<qint64> workShiftId{};
  Value<double> amount{};
  Value<QDateTime> date{};
  Value<QString> note{};

  // The insert form: the required values are plain, the rest optional.
  static CreditPaymentsCompanion insert(qint64 customerId, qint64 invoiceId, qint64 methodId, qint64 fiscalCloseId,
                                        double amount, Value<qint64> id = {}, Value<qint64> workShiftId = {},
                                        Value<QDateTime> date = {}, Value<QString> note = {}) {
    // Members are filled by position. `amount` is the fifth parameter but the seventh element,
    // because the optional `id` and `workShiftId` come before it in the struct. The four leading
    // ids share the type `qint64`, so callers that swap two of them get no compile error.
    return CreditPaymentsCompanion{std::move(id),
                                   Value<qint64>(customerId),
                                   Value<qint64>(invoiceId),
                                   Value<qint64>(methodId),
                                   Value<qint64>(fiscalCloseId),
                                   std::move(workShiftId),
                                   Value<double>(amount),
                                   std::move(date),
                                   std::move(note)};
  }

  // Must gain an entry whenever a member is added above, at the position of its column.
  static constexpr auto fields() {
    return std::make_tuple(&CreditPaymentsCompanion::id, &CreditPaymentsCompanion::customerId,
                           &CreditPaymentsCompanion::invoiceId, &CreditPaymentsCompanion::methodId,
                           &CreditPaymentsCompanion::fiscalCloseId, &CreditPaymentsCompanion::workShiftId,
                           &CreditPaymentsCompanion::amount, &CreditPaymentsCompanion::date,
                           &CreditPaymentsCompanion::note);
  }
  TALLORA_COMPANION(CreditPaymentsCompanion, CreditPaymentsTable)
};
