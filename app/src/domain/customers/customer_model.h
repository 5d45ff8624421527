#pragma once
// A customer. Customer 1, "Consumidor final" (type "consumer_final"), is the
// anonymous walk-in customer.

#include <QDateTime>
#include <QString>
#include <optional>

struct Customer;
struct CustomersCompanion;

struct CustomerModel {
  qint64 id = 0;  // new customers: the current time in milliseconds since the epoch
  QString name;
  std::optional<QString> identification;
  std::optional<QString> phone;
  std::optional<QString> email;
  std::optional<QString> address;
  QString customerType;  // "consumer_final", "Cédula Fisica", "Cédula Juridica" or "Pasaporte"
  QDateTime createdAt;

  static CustomerModel fromRow(const Customer& row);
  Customer toRow() const;
  // Every column present, the id included.
  CustomersCompanion toCompanion() const;

  friend bool operator==(const CustomerModel&, const CustomerModel&) = default;
};
