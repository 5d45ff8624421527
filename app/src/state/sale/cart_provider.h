#pragma once
// The cart of the sale being rung up and the counter's small shared values.
// The cart lives in memory only; every change publishes a new list.
//
//   ref.read(cartProvider).addProduct(product);
//   const double total = ref.read(cartTotalProvider);
//   ref.read(topMessageProvider).set(QStringLiteral("Venta #3 guardada correctamente"));

#include "base/state/notifier.h"
#include "base/state/provider.h"
#include "domain/customers/customer_model.h"
#include "state/sale/cart_item.h"

#include <QList>
#include <optional>

using CartList = QList<CartItem>;

// Lines are matched by product id; the first matching line counts.
class CartNotifier : public Notifier<CartList> {
public:
  CartNotifier() : Notifier(CartList{}) {}

  void addProduct(const domain::Product& product) { addProductMultiple(product, 1); }
  // The quantity is taken as given (the quantity dialog passes positive numbers).
  void addProductMultiple(const domain::Product& product, qint64 quantity);
  // One unit less; a line below 2 goes. Nothing is published when absent.
  void removeProduct(const domain::Product& product);
  void removeProductCompletely(const domain::Product& product);
  void clearCart() { setState(CartList{}); }
};

// Sum of price × quantity over the cart; follows every cart change.
double cartTotal(const CartList& cart);

extern const Provider<CartNotifier> cartProvider;
extern const Provider<double> cartTotalProvider;
extern const Provider<StateController<QString>> searchQueryProvider;
// The title-bar text of the last sale, shown for 4 seconds.
extern const Provider<StateController<std::optional<QString>>> topMessageProvider;
// The customer chosen for the sale being rung up; none (or customer 1) is the walk-in customer.
extern const Provider<StateController<std::optional<CustomerModel>>> selectedCustomerProvider;
