/*
 * Represents a customer as a complete row and as a set of values to write, both bound to the same
 * table. Four details about the customer may be missing, and they are optionals in the record and
 * optional arguments in insert(). Column position links the accessors, the record and the
 * companion, so a change to the column list must be carried through all three.
 */
#pragma once
// Table `customers`: the people and firms invoices are made out to; customer 1 is "Consumidor final".

#include "store/engine/record_kit.h"

struct CustomersTable {
  static const TableDescriptor& descriptor();
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& name() { return descriptor().columnAt(1); }
  static const ColumnDecl& identification() { return descriptor().columnAt(2); }
  static const ColumnDecl& phone() { return descriptor().columnAt(3); }
  static const ColumnDecl& email() { return descriptor().columnAt(4); }
  static const ColumnDecl& address() { return descriptor().columnAt(5); }
  static const ColumnDecl& customerType() { return descriptor().columnAt(6); }
  static const ColumnDecl& createdAt() { return descriptor().columnAt(7); }
};

struct Customer {
  qint64 id = 0;
  QString name;
  // An empty optional stands for null, as it does for phone, email and address; check it before
  // reading the text.
  std::optional<QString> identification;
  std::optional<QString> phone;
  std::optional<QString> email;
  std::optional<QString> address;
  QString customerType;
  // Has to be set by the writer: unlike the timestamps in the detail tables, this column has no
  // default of the current time.
  QDateTime createdAt;

  static constexpr auto fields() {
    return std::make_tuple(&Customer::id, &Customer::name, &Customer::identification, &Customer::phone,
                           &Customer::email, &Customer::address, &Customer::customerType, &Customer::createdAt);
  }
  TALLORA_ROW_RECORD(Customer, CustomersTable)
};

struct CustomersCompanion {
  Value<qint64> id{};
  Value<QString> name{};
  Value<QString> identification{};
  Value<QString> phone{};
  Value<QString> email{};
  Value<QString> address{};
  Value<QString> customerType{};
  Value<QDateTime> createdAt{};

  // The insert form: the required values are plain, the rest optional.
  static CustomersCompanion insert(QString name, QString customerType, QDateTime createdAt, Value<qint64> id = {},
                                   Value<QString> identification = {}, Value<QString> phone = {},
                                   Value<QString> email = {}, Value<QString> address = {}) {
    // The parameters put the three required values first, but the braces follow the members, so
    // customerType and createdAt move from second and third place to seventh and eighth. Name and
    // type are both QString, and swapping them would still compile.
    return CustomersCompanion{std::move(id),
                              Value<QString>(std::move(name)),
                              std::move(identification),
                              std::move(phone),
                              std::move(email),
                              std::move(address),
                              Value<QString>(std::move(customerType)),
                              Value<QDateTime>(std::move(createdAt))};
  }

  static constexpr auto fields() {
    return std::make_tuple(&CustomersCompanion::id, &CustomersCompanion::name, &CustomersCompanion::identification,
                           &CustomersCompanion::phone, &CustomersCompanion::email, &CustomersCompanion::address,
                           &CustomersCompanion::customerType, &CustomersCompanion::createdAt);
  }
  TALLORA_COMPANION(CustomersCompanion, CustomersTable)
};
