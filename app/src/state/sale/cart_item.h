#pragma once
// One line of the cart: a product and its quantity (at least 1).

#include "domain/catalog/catalog_product.h"

struct CartItem {
  domain::Product product;
  qint64 cant = 1;

  double total() const { return product.price * double(cant); }
  CartItem copyWith(qint64 newCant) const { return CartItem{product, newCant}; }

  friend bool operator==(const CartItem&, const CartItem&) = default;
};
