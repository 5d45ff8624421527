#pragma once
// A way to pay ("Efectivo", "Tarjeta", …). Inactive methods stay listed.

#include <QString>
#include <optional>

struct PaymentMethodModel {
  qint64 id = 0;
  QString name;
  bool isActive = true;
  bool acceptsChange = false;  // the customer may hand over more and get change

  // The id is always kept.
  PaymentMethodModel copyWith(std::optional<QString> name = std::nullopt, std::optional<bool> isActive = std::nullopt,
                              std::optional<bool> acceptsChange = std::nullopt) const {
    PaymentMethodModel c = *this;
    if (name) c.name = *name;
    if (isActive) c.isActive = *isActive;
    if (acceptsChange) c.acceptsChange = *acceptsChange;
    return c;
  }

  friend bool operator==(const PaymentMethodModel&, const PaymentMethodModel&) = default;
};
