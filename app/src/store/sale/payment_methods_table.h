/*
 * Offers a means of payment as a stored row and as values to write, with accessors for its
 * columns. The four columns are matched by position throughout, so their order must stay the same
 * in the descriptor, the accessors and both fields() tuples.
 */
#pragma once
// Table `payment_methods`: the means of payment (name, active, accepts change).

#include "store/engine/record_kit.h"

struct PaymentMethodsTable {
  static const TableDescriptor& descriptor();
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& name() { return descriptor().columnAt(1); }
  static const ColumnDecl& isActive() { return descriptor().columnAt(2); }
  static const ColumnDecl& acceptsChange() { return descriptor().columnAt(3); }
};

struct PaymentMethod {
  qint64 id = 0;
  QString name;
  // False in a newly constructed record, while the column default is true; a record built in code
  // has to set this itself to be active.
  bool isActive = false;
  bool acceptsChange = false;

  static constexpr auto fields() {
    return std::make_tuple(&PaymentMethod::id, &PaymentMethod::name, &PaymentMethod::isActive,
                           &PaymentMethod::acceptsChange);
  }
  TALLORA_ROW_RECORD(PaymentMethod, PaymentMethodsTable)
};

struct PaymentMethodsCompanion {
  Value<qint64> id{};
  Value<QString> name{};
  Value<bool> isActive{};
  Value<bool> acceptsChange{};

  // The insert form: the required values are plain, the rest optional.
  static PaymentMethodsCompanion insert(QString name, Value<qint64> id = {}, Value<bool> isActive = {},
                                        Value<bool> acceptsChange = {}) {
    // Leaving isActive unset is different from passing false: unset leaves the choice to the
    // column default, which is true.
    return PaymentMethodsCompanion{std::move(id), Value<QString>(std::move(name)), std::move(isActive),
                                   std::move(acceptsChange)};
  }

  static constexpr auto fields() {
    return std::make_tuple(&PaymentMethodsCompanion::id, &PaymentMethodsCompanion::name,
                           &PaymentMethodsCompanion::isActive, &PaymentMethodsCompanion::acceptsChange);
  }
  TALLORA_COMPANION(PaymentMethodsCompanion, PaymentMethodsTable)
};
