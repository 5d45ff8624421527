// The counter's rules without widgets: the key buffer, the search over the
// held catalogue, the highlight, the grid and header texts, and the cart
// panel's way around the payment dialog.

#include "base/state/async_value.h"
#include "base/time/virtual_time_source.h"
#include "state/catalog/products_provider.h"
#include "state/sale/cart_panel_state.h"
#include "state/sale/cart_provider.h"
#include "state/sale/sale_key_buffer.h"
#include "state/sale/ventas_rules.h"
#include "state/shell/format_currency.h"
#include "sales/sales_fixture.h"
#include "support/async_test.h"
#include "support/event_loop.h"
#include "support/scoped_clock.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

#include <string>

using testing_support::runTask;

namespace {

QKeyEvent counterKey(int key, const QString& text, bool repeat = false, QEvent::Type type = QEvent::KeyPress) {
  return QKeyEvent(type, key, Qt::NoModifier, text, repeat);
}

domain::Product counterProduct(qint64 id, const QString& name, std::optional<QString> barcode = std::nullopt,
                               bool active = true, bool favourite = false, qint64 stock = 10) {
  domain::Product p;
  p.id = id;
  p.name = name;
  p.barcode = std::move(barcode);
  p.isActive = active;
  p.isFavorite = favourite;
  p.stock = stock;
  p.price = 1000;
  return p;
}

QList<qint64> idsOf(const QList<domain::Product>& list) {
  QList<qint64> out;
  for (const auto& p : list) out << p.id;
  return out;
}

class KeyBufferTest : public ::testing::Test {
protected:
  VirtualTimeSource time;
  testing_support::ScopedClock clock{time};
  SaleKeyBuffer buffer;
};

// The cart panel's waits on a virtual clock.
class CartPanelTest : public SalesTest {
protected:
  VirtualTimeSource time;
  testing_support::ScopedClock clock{time};
};

}  // namespace

TEST_F(KeyBufferTest, KeepsAmountCharactersAndArrowsAndPassesTheRestOn) {
  // Inactive: nothing is kept.
  EXPECT_FALSE(buffer.handle(counterKey(Qt::Key_1, QStringLiteral("1"))));
  buffer.start();
  EXPECT_TRUE(buffer.handle(counterKey(Qt::Key_1, QStringLiteral("1"))));
  EXPECT_TRUE(buffer.handle(counterKey(Qt::Key_2, QStringLiteral("2"))));
  EXPECT_TRUE(buffer.handle(counterKey(Qt::Key_Comma, QStringLiteral(","))));
  EXPECT_TRUE(buffer.handle(counterKey(Qt::Key_5, QStringLiteral("5"), /*repeat=*/true)));
  // Letters, keys without a character and releases pass on.
  EXPECT_FALSE(buffer.handle(counterKey(Qt::Key_A, QStringLiteral("a"))));
  EXPECT_FALSE(buffer.handle(counterKey(Qt::Key_F5, QString())));
  EXPECT_FALSE(buffer.handle(counterKey(Qt::Key_7, QStringLiteral("7"), false, QEvent::KeyRelease)));
  EXPECT_TRUE(buffer.handle(counterKey(Qt::Key_Down, QString())));
  EXPECT_TRUE(buffer.handle(counterKey(Qt::Key_Down, QString(), /*repeat=*/true)));
  EXPECT_TRUE(buffer.handle(counterKey(Qt::Key_Up, QString())));
  EXPECT_TRUE(buffer.handle(counterKey(Qt::Key_Down, QString())));
  EXPECT_FALSE(buffer.handle(counterKey(Qt::Key_Down, QString(), false, QEvent::KeyRelease)));
  const auto [moves, typed] = buffer.take();
  EXPECT_EQ(moves, 2);
  EXPECT_EQ(typed, QStringLiteral("12.5"));
  EXPECT_FALSE(buffer.isActive());
}

// A comma stays only where it separates thousands, as the amounts are printed.
TEST_F(KeyBufferTest, ACommaThatStartsNoThousandsGroupComesOutAsThePoint) {
  const std::pair<const char*, const char*> cases[] = {
      {"12,5", "12.5"},       {"3,50", "3.50"},     {"1,000", "1,000"}, {"10,000", "10,000"}, {"1,000.50", "1,000.50"},
      {"1,000,5", "1,000.5"}, {"1,0005", "1.0005"}, {"5,", "5."},       {",5", ".5"},         {"12.5", "12.5"},
  };
  for (const auto& [typed, taken] : cases) {
    buffer.start();
    for (const char c : std::string(typed)) {
      const QString text(QChar::fromLatin1(c));
      const int key = c == ',' ? int(Qt::Key_Comma) : c == '.' ? int(Qt::Key_Period) : Qt::Key_0 + (c - '0');
      ASSERT_TRUE(buffer.handle(counterKey(key, text))) << typed;
    }
    EXPECT_EQ(buffer.take().second, QString::fromLatin1(taken)) << typed;
  }
}

TEST_F(KeyBufferTest, DropsWhatIsNotTakenAfterThreeSecondsAndRestartsClean) {
  buffer.start();
  buffer.handle(counterKey(Qt::Key_9, QStringLiteral("9")));
  time.advance(2000);
  // A restart clears and gives a fresh 3 seconds.
  buffer.start();
  EXPECT_EQ(buffer.take().second, QString());
  buffer.start();
  buffer.handle(counterKey(Qt::Key_4, QStringLiteral("4")));
  time.advance(2999);
  EXPECT_TRUE(buffer.isActive());
  time.advance(1);
  EXPECT_FALSE(buffer.isActive());
  EXPECT_FALSE(buffer.handle(counterKey(Qt::Key_4, QStringLiteral("4"))));
  EXPECT_EQ(buffer.take(), std::make_pair(0, QString()));
}

// Each container has its own buffer: what one keeps the other never sees.
TEST_F(KeyBufferTest, EachContainerKeepsItsOwnKeys) {
  ProviderContainer first;
  ProviderContainer second;
  SaleKeyBuffer& a = first.read(saleKeyBufferProvider);
  SaleKeyBuffer& b = second.read(saleKeyBufferProvider);
  a.start();
  EXPECT_TRUE(a.handle(counterKey(Qt::Key_1, QStringLiteral("1"))));
  EXPECT_FALSE(b.isActive());
  EXPECT_FALSE(b.handle(counterKey(Qt::Key_2, QStringLiteral("2"))));
  b.start();
  EXPECT_TRUE(b.handle(counterKey(Qt::Key_3, QStringLiteral("3"))));
  EXPECT_EQ(a.take().second, QStringLiteral("1"));
  EXPECT_TRUE(b.isActive());
  EXPECT_EQ(b.take().second, QStringLiteral("3"));
}

TEST(CounterSearchTest, MatchesNamesBarcodesAndTheStartOfTheId) {
  const QList<domain::Product> products{
      counterProduct(12, QStringLiteral("Pan")),
      counterProduct(120, QStringLiteral("Queque")),
      counterProduct(123, QStringLiteral("Leche")),
      counterProduct(512, QStringLiteral("Café")),
      counterProduct(7, QStringLiteral("Caja de 12 huevos")),
      counterProduct(8, QStringLiteral("Jugo"), QStringLiteral("7501234")),
      counterProduct(9, QStringLiteral("Arroz"), QStringLiteral("   ")),
      counterProduct(30, QStringLiteral("ABC Galletas"), std::nullopt, /*active=*/false),
  };
  EXPECT_EQ(idsOf(ProductsNotifier::searchIn(products, QStringLiteral(" 12 "))), (QList<qint64>{12, 120, 123, 7, 8}));
  EXPECT_EQ(idsOf(ProductsNotifier::searchIn(products, QStringLiteral("ABC"))),
            idsOf(ProductsNotifier::searchIn(products, QStringLiteral("abc"))));
  // An inactive product is found.
  EXPECT_EQ(idsOf(ProductsNotifier::searchIn(products, QStringLiteral("abc"))), (QList<qint64>{30}));
  EXPECT_EQ(ProductsNotifier::searchIn(products, QStringLiteral("  ")).size(), products.size());
  EXPECT_TRUE(ProductsNotifier::searchIn(products, QStringLiteral("zzz")).isEmpty());
  // The drop-down asks for its eight rows only, in list order.
  const auto index = ProductsNotifier::SearchIndex::build(products);
  EXPECT_EQ(idsOf(ProductsNotifier::searchWith(products, index, QStringLiteral("12"), 2)), (QList<qint64>{12, 120}));
  // A match by name or barcode and one by id keep the list order; nothing matches across two fields.
  EXPECT_EQ(idsOf(ProductsNotifier::searchWith(products, index, QStringLiteral("7"))), (QList<qint64>{7, 8}));
  EXPECT_TRUE(ProductsNotifier::searchWith(products, index, QStringLiteral("pan\u0001")).isEmpty());
  EXPECT_TRUE(ProductsNotifier::searchWith(products, index, QStringLiteral("jugo7501")).isEmpty());
}

TEST(CounterSearchTest, HighlightWrapsAndFollowsTheShownRows) {
  // Three results: down three times from the first comes back; up from the first goes to the third.
  int i = ventas::clampHighlight(-1, 3);
  EXPECT_EQ(i, 0);
  for (int step = 0; step < 3; ++step) i = ventas::moveHighlight(i, +1, 3);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(ventas::moveHighlight(0, -1, 3), 2);
  // The third row is kept while three results remain, the first when fewer.
  EXPECT_EQ(ventas::clampHighlight(2, 3), 2);
  EXPECT_EQ(ventas::clampHighlight(2, 2), 0);
  EXPECT_EQ(ventas::clampHighlight(2, 0), -1);
  EXPECT_EQ(ventas::moveHighlight(-1, +1, 0), -1);
  EXPECT_EQ(ventas::submitIndex(-1, 3), 0);
  EXPECT_EQ(ventas::submitIndex(1, 3), 1);
  EXPECT_EQ(ventas::submitIndex(0, 0), -1);
  // Wrapping stays within the eight rows shown, so Enter never takes an unseen product.
  EXPECT_EQ(ventas::moveHighlight(7, +1, ventas::kDropdownRows), 0);
}

TEST(CounterRulesTest, GridHeaderBadgeAndButtonTexts) {
  const std::pair<double, int> widths[] = {{279, 2}, {420, 3}, {700, 5}, {1400, 8}, {0, 2}};
  for (const auto& [w, cols] : widths) EXPECT_EQ(ventas::gridColumns(w), cols) << w;

  const std::pair<const char*, bool> names[] = {{"500", true},  {"2.5", true}, {"12 ", false}, {"Pan 500", false},
                                                {"1e3", false}, {"-5", false}, {"", false},    {".5", true}};
  for (const auto& [name, large] : names) EXPECT_EQ(ventas::nameReadsAsNumber(QString::fromUtf8(name)), large) << name;

  EXPECT_EQ(ventas::invoiceNumberText(42), QStringLiteral("#000042"));
  EXPECT_EQ(ventas::invoiceNumberText(1000000), QStringLiteral("#1000000"));

  const std::tuple<qint64, const char*, ventas::StockTone> badges[] = {{0, "Agotado", ventas::StockTone::error},
                                                                       {3, "Stock: 3", ventas::StockTone::error},
                                                                       {5, "Stock: 5", ventas::StockTone::warning},
                                                                       {8, "Stock: 8", ventas::StockTone::success}};
  for (const auto& [stock, text, tone] : badges) {
    EXPECT_EQ(ventas::stockBadge(stock).text, QString::fromUtf8(text));
    EXPECT_EQ(ventas::stockBadge(stock).tone, tone) << stock;
  }

  // "SIN STOCK" only with the settings loaded and both switches on.
  EXPECT_TRUE(ventas::markedOutOfStock(true, true, true, 0));
  EXPECT_FALSE(ventas::markedOutOfStock(true, true, false, 0));
  EXPECT_FALSE(ventas::markedOutOfStock(true, false, true, 0));
  EXPECT_FALSE(ventas::markedOutOfStock(false, true, true, 0));
  EXPECT_FALSE(ventas::markedOutOfStock(true, true, true, 1));

  const QList<domain::Product> catalogue{counterProduct(1, QStringLiteral("a"), {}, true, true),
                                         counterProduct(2, QStringLiteral("b"), {}, false, true),
                                         counterProduct(3, QStringLiteral("c"), {}, true, false)};
  EXPECT_EQ(idsOf(ventas::favouritesOf(catalogue)), (QList<qint64>{1}));

  EXPECT_EQ(ventas::checkoutLabel(12345.5, false), QStringLiteral("COBRAR ₡12345.50"));
  EXPECT_EQ(ventas::checkoutLabel(0, true), QStringLiteral("CARRITO VACÍO"));
  EXPECT_EQ(formatCurrencyForCode(u"CRC", 12345.5), QStringLiteral("₡12,345.50"));

  EXPECT_EQ(ventas::bodySplitFor(1023).left, 6);
  EXPECT_EQ(ventas::bodySplitFor(1023).right, 4);
  EXPECT_EQ(ventas::bodySplitFor(1024).left, 7);
  EXPECT_EQ(ventas::bodySplitFor(1024).right, 3);
}

// The held list's search keys follow every replacement of the list.
TEST_F(SalesTest, HeldCatalogueSearchFollowsAReload) {
  addProduct(12, QStringLiteral("Pan casero"), 1000, 5);
  ProductsNotifier& products = ref().read(productsProvider);
  runTask(products.loadProducts());
  EXPECT_EQ(idsOf(products.search(QStringLiteral("casero"))), (QList<qint64>{12}));
  addProduct(512, QStringLiteral("Pan dulce"), 1000, 5);
  runTask(products.loadProducts());
  EXPECT_EQ(idsOf(products.search(QStringLiteral("PAN"))), (QList<qint64>{12, 512}));
  EXPECT_EQ(idsOf(products.search(QStringLiteral("51"))), (QList<qint64>{512}));
}

namespace {

struct CounterDialogScript {
  int opened = 0;
  std::optional<PaymentDialogResult> answer;
  QStringList messages;
  QList<int> durations;
};

QCoro::Task<std::optional<PaymentDialogResult>> counterScriptedDialog(CounterDialogScript* script) {
  ++script->opened;
  co_return script->answer;
}

}  // namespace

TEST_F(CartPanelTest, CartPanelStateRefusesAnEmptyCartAndRunsTheCheckoutOfAConfirmedResult) {
  CounterDialogScript script;
  int closed = 0, completed = 0;
  CartPanelState state(
      ref(), &view_, [&script] { return counterScriptedDialog(&script); },
      [&script](const QString& m, int ms) {
        script.messages << m;
        script.durations << ms;
      },
      [&completed] { ++completed; });

  // Empty cart: the message for 900 ms, no dialog, no callback.
  runTask(state.openPaymentDialogOnly([&closed] { ++closed; }));
  EXPECT_EQ(script.messages, QStringList{QStringLiteral("El carrito está vacío")});
  EXPECT_EQ(script.durations, QList<int>{900});
  EXPECT_EQ(script.opened, 0);
  EXPECT_EQ(closed, 0);

  // Nothing opened (a popup on top): the callback still runs, no sale.
  addProduct(5, QStringLiteral("Pan"), 1500, 10);
  runTask(ref().read(productsProvider).loadProducts());
  ref().read(cartProvider).addProduct(ref().read(productsProvider).state().first());
  runTask(state.openPaymentDialogOnly([&closed] { ++closed; }));
  EXPECT_EQ(script.opened, 1);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(completed, 0);

  // A confirmed result: the sale is stored and onSaleComplete follows 400 ms later.
  openRegister();
  addMethod(QStringLiteral("Efectivo"));
  script.answer = confirmed({entry(1, QStringLiteral("Efectivo"), 1500, 1500)});
  const auto paying = testing_support::start(state.openPaymentDialogOnly([&closed] { ++closed; }));
  ASSERT_TRUE(testing_support::waitUntil([&] { return count(QStringLiteral("invoices")) == 1; }));
  // The 400 ms wait has begun once it is the next timer (the title message's 4 s run too).
  ASSERT_TRUE(testing_support::waitUntil([&] { return time.pendingTimers() > 0 && time.msUntilNextTimer() == 400; }));
  EXPECT_TRUE(ref().read(cartProvider).state().isEmpty());
  EXPECT_EQ(completed, 0);
  time.advance(399);
  EXPECT_EQ(completed, 0);
  time.advance(1);
  ASSERT_TRUE(testing_support::waitUntil([&] { return paying->done; }));
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(closed, 2);
}
