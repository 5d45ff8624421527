#pragma once
// One line of the cart: a product and its quantity (at least 1).

#include "domain/catalog/catalog_product.h"

struct CartItem {
  domain::Product product;
  qint64 quantity = 1;

  double total() const { return product.price * double(quantity); }
  CartItem copyWith(qint64 newQuantity) const { return CartItem{product, newQuantity}; }

  friend bool operator==(const CartItem&, const CartItem&) = default;
};
