/*
 * Keeps the cart as a list with one line per product id and derives the total from it. The
 * changing methods work on a copy of the list and publish it through setState, so readers of the
 * old list see no half-made change. cartTotalProvider watches the cart, while the other providers
 * hold single values for the counter.
 */
#include "state/sale/cart_provider.h"

#include "base/state/provider_container.h"

#include <algorithm>

namespace {

qsizetype indexOf(const CartList& cart, qint64 productId) {
  for (qsizetype i = 0; i < cart.size(); ++i)
    if (cart[i].product.id == productId) return i;
  return -1;
}

}  // namespace

void CartNotifier::addProductMultiple(const domain::Product& product, qint64 quantity) {
  CartList next = state();
  const qsizetype i = indexOf(next, product.id);
  // An existing line keeps its own product, so its price stays as first added even if the one
  // passed in differs.
  if (i >= 0)
    next[i] = next[i].copyWith(next[i].quantity + quantity);
  else
    next.append(CartItem{product, quantity});
  setState(std::move(next));
}

void CartNotifier::removeProduct(const domain::Product& product) {
  const qsizetype i = indexOf(state(), product.id);
  if (i < 0) return;
  CartList next = state();
  // A quantity of 2 becomes 1, while 1 or less removes the line.
  if (next[i].quantity < 2) {
    next.removeIf([&](const CartItem& item) { return item.product.id == product.id; });
  } else {
    next[i] = next[i].copyWith(next[i].quantity - 1);
  }
  setState(std::move(next));
}

void CartNotifier::removeProductCompletely(const domain::Product& product) {
  CartList next = state();
  // Publishes a list even when the product is absent, unlike removeProduct.
  next.removeIf([&](const CartItem& item) { return item.product.id == product.id; });
  setState(std::move(next));
}

double cartTotal(const CartList& cart) {
  double sum = 0.0;
  for (const CartItem& item : cart) sum += item.total();
  return sum;
}

const Provider<CartNotifier> cartProvider("cartProvider", [](Ref&) { return std::make_unique<CartNotifier>(); });

const Provider<double> cartTotalProvider("cartTotalProvider",
                                         [](Ref& ref) { return cartTotal(ref.watch(cartProvider).state()); });

const Provider<StateController<QString>> searchQueryProvider("searchQueryProvider", [](Ref&) {
  return std::make_unique<StateController<QString>>(QString());
});

const Provider<StateController<std::optional<QString>>> topMessageProvider("topMessageProvider", [](Ref&) {
  return std::make_unique<StateController<std::optional<QString>>>(std::nullopt);
});

const Provider<StateController<std::optional<CustomerModel>>> selectedCustomerProvider(
    "selectedCustomerProvider", [](Ref&) { return std::make_unique<StateController<std::optional<CustomerModel>>>(); });
