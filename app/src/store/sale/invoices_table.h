/*
 * Carries a sale in two shapes: a full row for code that works with stored invoices, and a
 * companion for code that writes them. The columns that every sale needs are required arguments of
 * insert(), and the rest are nullable or have a default in the schema. With thirteen columns
 * matched purely by position, the accessor indexes, both fields() tuples and the brace list in
 * insert() must be changed together.
 */
#pragma once
// Table `invoices`: one row per recorded sale; voided, never deleted.

#include "store/engine/record_kit.h"

struct InvoicesTable {
  static const TableDescriptor& descriptor();
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& customerId() { return descriptor().columnAt(1); }
  // The column is called fiscal_close_id, not fiscal_closure_id as in `work_shifts`, though both
  // refer to the same table.
  static const ColumnDecl& fiscalCloseId() { return descriptor().columnAt(2); }
  static const ColumnDecl& userId() { return descriptor().columnAt(3); }
  static const ColumnDecl& date() { return descriptor().columnAt(4); }
  static const ColumnDecl& subtotal() { return descriptor().columnAt(5); }
  static const ColumnDecl& tax() { return descriptor().columnAt(6); }
  static const ColumnDecl& total() { return descriptor().columnAt(7); }
  static const ColumnDecl& isSynced() { return descriptor().columnAt(8); }
  static const ColumnDecl& workShiftId() { return descriptor().columnAt(9); }
  static const ColumnDecl& isCredit() { return descriptor().columnAt(10); }
  static const ColumnDecl& balance() { return descriptor().columnAt(11); }
  static const ColumnDecl& status() { return descriptor().columnAt(12); }
};

struct Invoice {
  qint64 id = 0;
  qint64 customerId = 0;
  qint64 fiscalCloseId = 0;
  qint64 userId = 0;
  QDateTime date;
  double subtotal = 0.0;
  // Empty means no tax was recorded, which can be told apart from a recorded tax of 0.0.
  std::optional<double> tax;
  double total = 0.0;
  bool isSynced = false;
  // Empty when the sale is not linked to a shift; code that groups invoices by shift has to handle
  // that case.
  std::optional<qint64> workShiftId;
  bool isCredit = false;
  // Zero by default in both the record and the schema. Nothing here ties it to isCredit or total,
  // so a writer that records a credit sale must set the balance itself.
  double balance = 0.0;
  QString status;

  static constexpr auto fields() {
    return std::make_tuple(&Invoice::id, &Invoice::customerId, &Invoice::fiscalCloseId, &Invoice::userId,
                           &Invoice::date, &Invoice::subtotal, &Invoice::tax, &Invoice::total, &Invoice::isSynced,
                           &Invoice::workShiftId, &Invoice::isCredit, &Invoice::balance, &Invoice::status);
  }
  TALLORA_ROW_RECORD(Invoice, InvoicesTable)
};

struct InvoicesCompanion {
  Value<qint64> id{};
  Value<qint64> customerId{};
  Value<qint64> fiscalCloseId{};
  Value<qint64> userId{};
  Value<QDateTime> date{};
  Value<double> subtotal{};
  Value<double> tax{};
  Value<double> total{};
  Value<bool> isSynced{};
  Value<qint64> workShiftId{};
  Value<bool> isCredit{};
  Value<double> balance{};
  Value<QString> status{};

  // The insert form: the required values are plain, the rest optional.
  static InvoicesCompanion insert(qint64 customerId, qint64 fiscalCloseId, qint64 userId, QDateTime date,
                                  double subtotal, double total, Value<qint64> id = {}, Value<double> tax = {},
                                  Value<bool> isSynced = {}, Value<qint64> workShiftId = {}, Value<bool> isCredit = {},
                                  Value<double> balance = {}, Value<QString> status = {}) {
    // Three ids in a row share one type: 3, 12, 5 means customer 3, closure 12, user 5, and a swap
    // would still compile. Total is the sixth parameter but the eighth member, after tax. Passing
    // a subtotal of 100.0 and a total of 119.0 leaves tax unset, as the difference of 19.0 is not
    // worked out here.
    return InvoicesCompanion{std::move(id),
                             Value<qint64>(customerId),
                             Value<qint64>(fiscalCloseId),
                             Value<qint64>(userId),
                             Value<QDateTime>(std::move(date)),
                             Value<double>(subtotal),
                             std::move(tax),
                             Value<double>(total),
                             std::move(isSynced),
                             std::move(workShiftId),
                             std::move(isCredit),
                             std::move(balance),
                             std::move(status)};
  }

  static constexpr auto fields() {
    return std::make_tuple(&InvoicesCompanion::id, &InvoicesCompanion::customerId, &InvoicesCompanion::fiscalCloseId,
                           &InvoicesCompanion::userId, &InvoicesCompanion::date, &InvoicesCompanion::subtotal,
                           &InvoicesCompanion::tax, &InvoicesCompanion::total, &InvoicesCompanion::isSynced,
                           &InvoicesCompanion::workShiftId, &InvoicesCompanion::isCredit, &InvoicesCompanion::balance,
                           &InvoicesCompanion::status);
  }
  TALLORA_COMPANION(InvoicesCompanion, InvoicesTable)
};
