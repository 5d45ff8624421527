// The cart, the cloud identifier and the stock guard.

#include "base/state/provider_container.h"
#include "state/sale/cart_provider.h"
#include "state/sale/checkout_utils.h"
#include "sales_fixture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

// Checks three rules of selling: how cart operations merge and drop lines while the total follows,
// how a business name becomes a cloud identifier, and when the stock guard refuses a product. The
// cart tests build products with product() and compare the cart through lines(), whose pairs of
// product id and quantity cover order and amounts in one expectation. They need only a bare
// ProviderContainer. The guard's test uses the sales fixture, where the port supplies the settings
// and collects the messages.
domain::Product product(qint64 id, double price = 1500.0, qint64 stock = 5) {
  domain::Product p;
  p.id = id;
  p.name = QStringLiteral("Producto %1").arg(id);
  p.price = price;
  p.stock = stock;
  return p;
}

QList<std::pair<qint64, qint64>> lines(const CartList& cart) {
  QList<std::pair<qint64, qint64>> out;
  for (const CartItem& item : cart) out.append({item.product.id, item.quantity});
  return out;
}

using Lines = QList<std::pair<qint64, qint64>>;

TEST(CartTest, LinesKeepTheirPlaceAndQuantitiesFollowTheOperations) {
  ProviderContainer container;
  auto& cart = container.read(cartProvider);
  int published = 0;
  // The handle is kept to the end of the test so that the listener goes on counting.
  auto sub = container.listen<CartNotifier>(cartProvider, [&](CartNotifier&) { ++published; });

  cart.addProduct(product(1));
  cart.addProduct(product(2));
  cart.addProduct(product(1));
  cart.addProduct(product(1));
  // Product 1 was added three times around product 2: the quantity rises on its existing line,
  // which stays first.
  EXPECT_EQ(lines(cart.state()), (Lines{{1, 3}, {2, 1}}));

  cart.addProductMultiple(product(2), 5);
  cart.addProductMultiple(product(3), 5);
  EXPECT_EQ(lines(cart.state()), (Lines{{1, 3}, {2, 6}, {3, 5}}));

  cart.removeProduct(product(1));
  EXPECT_EQ(lines(cart.state()), (Lines{{1, 2}, {2, 6}, {3, 5}}));
  const int before = published;
  cart.removeProduct(product(99));
  EXPECT_EQ(published, before) << "removing an absent product publishes nothing";

  // Two are left, so the first call makes it 1 and the second removes the line instead of leaving
  // a quantity of 0.
  cart.removeProduct(product(1));
  cart.removeProduct(product(1));
  EXPECT_EQ(lines(cart.state()), (Lines{{2, 6}, {3, 5}}));

  cart.addProductMultiple(product(4), 10);
  // Drops the line with all its 10 units at once, where removeProduct would take one.
  cart.removeProductCompletely(product(4));
  EXPECT_EQ(lines(cart.state()), (Lines{{2, 6}, {3, 5}}));

  cart.clearCart();
  EXPECT_TRUE(cart.state().isEmpty());
}

TEST(CartTest, TotalFollowsTheCart) {
  ProviderContainer container;
  EXPECT_EQ(container.read(cartTotalProvider), 0.0);
  container.read(cartProvider).addProductMultiple(product(1, 1500.0), 3);
  EXPECT_EQ(container.read(cartTotalProvider), 4500.0);
  container.read(cartProvider).addProduct(product(2, 250.5));
  // 3 × 1500 + 250.5 = 4750.5; these values are exact in a double, so plain equality holds.
  EXPECT_EQ(container.read(cartTotalProvider), 4750.5);
}

TEST(CloudIdTest, StemFollowsTheNamingRules) {
  // Short leading words are skipped ("La", "Mi"), accents are folded, a hyphen ends the word and
  // the stem is cut at ten letters, so "Supermercado" gives "supermerca". When there are only
  // short words the first one is used: "El Y" gives "el".
  const struct {
    std::optional<QString> name;
    QString stem;
  } cases[] = {
      {QStringLiteral("La Panadería del Sol"), QStringLiteral("panaderia")},
      {QStringLiteral("Supermercado Internacional"), QStringLiteral("supermerca")},
      {QStringLiteral("El Y"), QStringLiteral("el")},
      {QStringLiteral("A 1"), QStringLiteral("a")},
      {QStringLiteral(""), QString()},
      {std::nullopt, QString()},
      {QStringLiteral("¡Ñandú!"), QStringLiteral("nandu")},
      {QStringLiteral("  Mi  Café-Bar  "), QStringLiteral("cafe")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckoutUtils::cloudIdStem(c.name), c.stem) << c.name.value_or("(none)").toStdString();
}

TEST(CloudIdTest, IdentifierIsStemHyphenAndSixCharactersOfTheAlphabet) {
  // The alphabet has 31 characters and leaves out i, l, o, 0 and 1, which are easily misread.
  const QRegularExpression shape(QStringLiteral("^panaderia-[abcdefghjkmnpqrstuvwxyz23456789]{6}$"));
  QSet<QString> seen;
  for (int i = 0; i < 50; ++i) {
    const QString id = CheckoutUtils::generateUniqueCloudId(QStringLiteral("La Panadería del Sol"));
    EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
    seen.insert(id);
  }
  // With 31^6, about 887 million, endings a repeat among 50 is very unlikely. The margin allows
  // for chance, while an ending that hardly varies would fail.
  EXPECT_GT(seen.size(), 45);
  EXPECT_TRUE(CheckoutUtils::generateUniqueCloudId(std::nullopt).startsWith(QStringLiteral("negocio-")));
  EXPECT_TRUE(CheckoutUtils::generateUniqueCloudId(QStringLiteral("")).startsWith(QStringLiteral("negocio-")));
}

class CanSellProductTest : public SalesTest {};

TEST_F(CanSellProductTest, RefusesOnlyWithInventoryAndBlockingOnAndNoStock) {
  // All the conditions must hold for a refusal: settings loaded, inventory on, blocking on and
  // stock at 0 or below. Settings not loaded yet let the sale through.
  const struct {
    bool loaded, inventory, blocking;
    qint64 stock;
    bool allowed;
  } cases[] = {
      {true, true, true, 0, false},  {true, true, true, -2, false}, {true, true, true, 1, true},
      {true, true, false, -3, true}, {true, false, true, 0, true},  {false, true, true, 0, true},
  };
  for (const auto& c : cases) {
    port().snackBars.clear();
    if (c.loaded) {
      SalesSettings s;
      s.enableInventory = c.inventory;
      s.blockSaleWhenOutOfStock = c.blocking;
      port().settings = s;
    } else {
      // An empty optional means settings not loaded, which differs from loaded settings with
      // everything off.
      port().settings.reset();
    }
    domain::Product p = product(7, 100.0, c.stock);
    p.name = QStringLiteral("Café");
    EXPECT_EQ(canSellProduct(&view_, ref(), p), c.allowed) << c.stock;
    if (c.allowed)
      EXPECT_TRUE(port().snackBars.isEmpty());
    else
      EXPECT_EQ(port().snackBars, QStringList{QStringLiteral("Café no tiene stock disponible.")});
  }
}

}  // namespace
