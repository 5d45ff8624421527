// The paged customer list: pages of 50 by name, refresh, the whole-table
// search, and the insert of a new customer.

#include "domain/customers/customer_model.h"
#include "store/sale/customers_table.h"
#include "state/customers/customer_providers.h"
#include "sales/sales_fixture.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

using testing_support::runTask;
using testing_support::waitUntil;

namespace {

// Puts rows straight into the customers table, asks the notifier to refresh, search or load more,
// and compares the names it publishes. The inserts bypass the notifier, so a test that already
// holds a list calls refresh() or search() after them. Loading is asynchronous: names() and
// searchFor() wait for it to settle before anything is compared. Counts include the stored
// customer 1, "Consumidor final", unless a test deletes it or filters it out.
class CustomerListTest : public SalesTest {
protected:
  void addCustomer(qint64 id, const QString& name, std::optional<QString> email = {}, std::optional<QString> phone = {},
                   std::optional<QString> identification = {}) {
    CustomerModel c{id,
                    name,
                    identification,
                    phone,
                    email,
                    {},
                    QStringLiteral("Cédula Fisica"),
                    QDateTime(QDate(2024, 1, 1), QTime(8, 0))};
    run([c](AppDatabase& d) { return d.insert(c.toCompanion()); });
  }
  // "Cliente 001" … : sorts by number.
  void addNumbered(int from, int to) {
    // Ids from 1001 stay clear of customer 1 and of the small ids used elsewhere. Without the
    // padding to three digits "Cliente 10" would sort before "Cliente 9".
    for (int i = from; i <= to; ++i)
      addCustomer(1000 + i, QStringLiteral("Cliente %1").arg(i, 3, 10, QLatin1Char('0')));
  }
  PaginatedCustomersNotifier& list() { return ref().read(paginatedCustomersProvider); }
  // The published list once it is not loading (and no page is on its way).
  QStringList names() {
    // A failed wait is recorded but does not stop the helper. With no value published it answers
    // an empty list, so a test expecting emptiness must also check hasValue().
    EXPECT_TRUE(waitUntil([&] { return !list().state().isLoading() && !list().isLoadingPage(); }));
    QStringList out;
    if (const CustomerList* l = list().state().valueOrNull())
      for (const CustomerModel& c : *l) out << c.name;
    return out;
  }
  void searchFor(const QString& text) {
    list().search(text);
    EXPECT_TRUE(waitUntil([&] { return !list().isLoadingPage(); }));
  }
};

TEST_F(CustomerListTest, PagesOfFiftyByNameAndTheMoreFlag) {
  struct Case {
    int extra;  // customers besides "Consumidor final"
    int firstPage;
    bool moreAfterFirst;
    int afterLoadMore;
  };
  // The table holds one customer more than extra. With 48 the page has 49 rows, is short and ends
  // the list. With 49 it has exactly 50, so more is assumed; loadMore() then adds nothing and
  // clears the flag. With 60 the second page adds the last 11.
  for (const Case& c :
       {Case{0, 1, false, 1}, Case{48, 49, false, 49}, Case{49, 50, true, 50}, Case{60, 50, true, 61}}) {
    SCOPED_TRACE(c.extra);
    // Clears the previous round's rows, whose ids addNumbered() is about to use again.
    run([](AppDatabase& d) {
      return d.customUpdate(QStringLiteral("DELETE FROM customers WHERE id <> 1"), {}, {"customers"});
    });
    addNumbered(1, c.extra);
    list().refresh();
    // Loading must show at once, or names() could return the previous round's list without
    // waiting.
    EXPECT_TRUE(list().state().isLoading());
    EXPECT_EQ(names().size(), c.firstPage);
    EXPECT_EQ(list().hasMore(), c.moreAfterFirst);
    runTask(list().loadMore());
    EXPECT_EQ(names().size(), c.afterLoadMore);
    EXPECT_FALSE(list().hasMore());
  }
  // By name: "Cliente 001" … then "Consumidor final".
  EXPECT_EQ(names().first(), QStringLiteral("Cliente 001"));
  EXPECT_EQ(names().last(), QStringLiteral("Consumidor final"));
}

TEST_F(CustomerListTest, AnEmptyTableIsAnEmptyListAndRefreshReplacesTheList) {
  EXPECT_EQ(names(),
            QStringList{QStringLiteral("Consumidor final")});  // the repository's first use restores customer 1
  // Customer 1 goes too, and the refresh must not bring it back.
  run([](AppDatabase& d) { return d.customUpdate(QStringLiteral("DELETE FROM customers"), {}, {"customers"}); });
  list().refresh();
  EXPECT_TRUE(names().isEmpty());
  ASSERT_TRUE(list().state().hasValue());
  EXPECT_FALSE(list().hasMore());
  addCustomer(2, QStringLiteral("Ana"));
  list().refresh();
  list().refresh();  // a second refresh before the first page: one list, not two
  EXPECT_EQ(names(), QStringList{QStringLiteral("Ana")});
}

TEST_F(CustomerListTest, SearchCoversTheWholeTableInAnyCaseAndScript) {
  addNumbered(1, 80);
  addCustomer(2, QStringLiteral("Ángela Mora"));
  addCustomer(3, QStringLiteral("Pedro"), QStringLiteral("pedro@ANA.com"));
  addCustomer(4, QStringLiteral("Luis"), {}, QStringLiteral("8888-0000"));
  addCustomer(5, QStringLiteral("Sofía"), {}, {}, QStringLiteral("ana-123"));  // identification is not searched
  addCustomer(6, QStringLiteral("Mariana"));
  addCustomer(7, QStringLiteral("100% Pan_Dulce"));
  addCustomer(8, QStringLiteral("1000 Panes"));
  addCustomer(9, QStringLiteral("Pan Dulce X"));
  EXPECT_EQ(names().size(), 50);
  struct Case {
    QString typed;
    QStringList found;
  };
  // The text is trimmed and matched anywhere in name, e-mail or phone: " ANA " finds Mariana by
  // name and Pedro by e-mail. "%" and "_" are plain characters; as a wildcard, "n_d" would also
  // find "Pan Dulce X".
  const QList<Case> cases{
      {QStringLiteral(" ANA "), {QStringLiteral("Mariana"), QStringLiteral("Pedro")}},
      {QStringLiteral("ángela"), {QStringLiteral("Ángela Mora")}},
      {QStringLiteral("ÁNGELA"), {QStringLiteral("Ángela Mora")}},
      {QStringLiteral("8888"), {QStringLiteral("Luis")}},
      {QStringLiteral("cliente 075"), {QStringLiteral("Cliente 075")}},
      {QStringLiteral("%"), {QStringLiteral("100% Pan_Dulce")}},
      {QStringLiteral("_"), {QStringLiteral("100% Pan_Dulce")}},
      {QStringLiteral("n_d"), {QStringLiteral("100% Pan_Dulce")}},
      {QStringLiteral("zz"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    searchFor(c.typed);
    EXPECT_EQ(names(), c.found);
  }
  // Back to the whole list.
  searchFor(QString());
  EXPECT_EQ(names().size(), 50);
}

TEST_F(CustomerListTest, ASearchWithMoreThanAPageLoadsTheRestOnRequest) {
  addNumbered(1, 70);
  // 70 rows match, a page of 50 and then 20. A second page read without the text would add 21 and
  // end in "Consumidor final".
  searchFor(QStringLiteral("cliente"));
  EXPECT_EQ(names().size(), 50);
  EXPECT_TRUE(list().hasMore());
  runTask(list().loadMore());
  EXPECT_EQ(names().size(), 70);
  EXPECT_EQ(names().last(), QStringLiteral("Cliente 070"));
  EXPECT_FALSE(list().hasMore());
}

TEST_F(CustomerListTest, AddingACustomerAnswersItsIdAndAFailedInsertFails) {
  const CustomerModel fresh{1700000000123,
                            QStringLiteral("Nueva"),
                            {},
                            QStringLiteral("7000"),
                            {},
                            {},
                            QStringLiteral("Pasaporte"),
                            QDateTime(QDate(2024, 5, 1), QTime(9, 0))};
  EXPECT_EQ(runTask(awaitAddCustomer(ref(), fresh)), 1700000000123);
  EXPECT_EQ(count(QStringLiteral("customers"), QStringLiteral("id = 1700000000123 AND phone = '7000'")), 1);
  CustomerModel clash = fresh;
  // The error must come out of the awaited task; swallowed, a caller would take the customer as
  // stored.
  clash.name = QStringLiteral("Otra");  // same id: the insert fails
  EXPECT_THROW(runTask(awaitAddCustomer(ref(), clash)), std::exception);
}

}  // namespace
