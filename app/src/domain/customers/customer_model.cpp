/*
 * Converts a customer between its domain record, its table row and the companion used for writing.
 */
#include "domain/customers/customer_model.h"

#include "store/sale/customers_table.h"

// Values are matched by position here and in the two methods below. Neighbouring fields of the
// same type, such as phone and email, could be swapped without a compile error, so keep the
// declared order.
CustomerModel CustomerModel::fromRow(const Customer& row) {
  return CustomerModel{row.id,    row.name,    row.identification, row.phone,
                       row.email, row.address, row.customerType,   row.createdAt};
}

Customer CustomerModel::toRow() const {
  return Customer{id, name, identification, phone, email, address, customerType, createdAt};
}

// Missing texts become written NULLs, so an update with this companion clears those columns.
CustomersCompanion CustomerModel::toCompanion() const {
  return CustomersCompanion{Value<qint64>(id),
                            Value<QString>(name),
                            Value<QString>::fromOptional(identification),
                            Value<QString>::fromOptional(phone),
                            Value<QString>::fromOptional(email),
                            Value<QString>::fromOptional(address),
                            Value<QString>(customerType),
                            Value<QDateTime>(createdAt)};
}
