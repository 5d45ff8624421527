// The settings holders' writes: one at a time in call order, each on the
// record held when its turn comes; a failed write keeps the record, is logged
// once and reaches the caller.

#include "signin/signin_fixture.h"

#include "state/settings/billing_settings_provider.h"
#include "state/register/closing_settings_provider.h"
#include "state/settings/general_settings_provider.h"

using namespace signin_test;

namespace {

// Drives the general, billing and closing settings notifiers against a database and compares two
// things after a write: the record the notifier holds and the row read back with SQL. Each test
// waits for the records to load first, because the expectations dereference `record()`. Writes are
// coroutine tasks that `runTask` carries to their end, which is also where a failure surfaces as
// an exception. Failures are raised by triggers inside the database, so they travel the same way
// as a real SQL error.
class SettingsHoldersTest : public ShellTest {
protected:
  template <class H>
  H& loaded(const Provider<H>& provider) {
    H& h = ref().read(provider);
    // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns void.
    // After a timeout the test is marked failed, but the reference is still handed back.
    EXPECT_TRUE(waitUntil([&] { return h.record() != nullptr; }));
    return h;
  }
  SqlValue scalar(const QString& sql) {
    // Takes the first column of the first row, so the query must return at least one row.
    return run([sql](AppDatabase& d) { return d.customSelect(sql).front().at(0); });
  }
  // Every later write of `table` fails inside the database.
  void breakWrites(const QString& table) {
    // Both events are covered, so the write fails whether the save updates or inserts. Table and
    // event are part of the trigger name, for example `fail_billing_settings_UPDATE`, which lets
    // several tables be broken in one test; a second call for the same table would clash.
    // RAISE(ABORT) undoes the statement, so the stored row stays as it was.
    run([table](AppDatabase& d) {
      for (const char* when : {"UPDATE", "INSERT"})
        d.customStatement(QStringLiteral("CREATE TRIGGER fail_%1_%2 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, "
                                         "'disco lleno'); END")
                              .arg(table, QLatin1String(when)));
    });
  }
  // Counts over the whole log so far, so callers compare with a running total.
  int logCount(const QString& text) { return int(logText().count(text)); }
};

}  // namespace

TEST_F(SettingsHoldersTest, AFailedWriteKeepsTheRecordIsLoggedOnceAndReachesTheCaller) {
  openLog();
  GeneralSettingsNotifier& general = loaded(generalSettingsProvider);
  BillingSettingsNotifier& billing = loaded(billingSettingsProvider);
  ClosingSettingsNotifier& closing = loaded(closingSettingsProvider);
  // Copies, not references, so that they still hold the old values whatever the notifiers do with
  // their records.
  const GeneralSettingsModel generalBefore = *general.record();
  const BillingSettingsModel billingBefore = *billing.record();
  const ClosingPreviewModel closingBefore = *closing.record();
  struct Case {
    const char* table;
    std::function<QCoro::Task<void>()> write;
    std::function<bool()> kept;
  };
  // The writes are wrapped in lambdas because a QCoro task starts as soon as its function is
  // called; the trigger has to be in place before that.
  const Case cases[] = {
      {"general_settings_table", [&] { return general.updateEnableShifts(true); },
       [&] { return general.record() && general.record()->enableShifts == generalBefore.enableShifts; }},
      {"billing_settings",
       [&] { return billing.change([](BillingSettingsModel& m) { m.showQuantityDialog = !m.showQuantityDialog; }); },
       [&] { return billing.record() && billing.record()->showQuantityDialog == billingBefore.showQuantityDialog; }},
      {"closing_settings_table",
       [&] { return closing.change([](ClosingPreviewModel& m) { m.emailClosureReportEnabled = true; }); },
       [&] {
         // The null check turns a dropped record into a failed expectation instead of a crash.
         return closing.record() &&
                closing.record()->emailClosureReportEnabled == closingBefore.emailClosureReportEnabled;
       }},
  };
  int expectedLogs = 0;
  for (const Case& c : cases) {
    breakWrites(QString::fromLatin1(c.table));
    // Stays empty when the write does not throw, which the ASSERT below reports. An exception of
    // another type is not caught here and fails the test.
    std::optional<QString> error;
    try {
      testing_support::runTask(c.write());
    } catch (const SettingsSaveError& e) {
      error = e.text();
    }
    ASSERT_TRUE(error) << c.table;
    EXPECT_TRUE(error->contains(QStringLiteral("disco lleno"))) << c.table;
    EXPECT_TRUE(c.kept()) << c.table;
    // The three notifiers share one log text, so the total must read 1, 2 and 3 after the
    // successive cases. A second line for the same failure would break the count.
    EXPECT_EQ(logCount(settings_detail::kSaveFailedLog), ++expectedLogs) << c.table;
  }
  EXPECT_TRUE(logText().contains(QStringLiteral("disco lleno")));
  // A whole billing save fails the same way and keeps the record too.
  EXPECT_THROW(testing_support::runTask(billing.saveSettings(billingBefore)), SettingsSaveError);
  // The failure goes to the caller only; the published state must not turn into an error.
  EXPECT_TRUE(billing.state().hasValue());
}

TEST_F(SettingsHoldersTest, QuickSettersRunInCallOrderAndKeepEachOthersFields) {
  GeneralSettingsNotifier& s = loaded(generalSettingsProvider);
  // A keystroke each, none awaited before the next: the last one wins in the row and in the holder.
  std::vector<QCoro::Task<void>> writes;
  QString typed;
  for (const QChar ch : QStringLiteral("Panadería")) {
    typed += ch;
    // Each call gets its own prefix, "P", "Pa" and so on, nine in all. The tasks are kept and
    // finished later, so the writes overlap as they would under fast typing.
    writes.push_back(s.updateBusinessName(typed));
  }
  // Other fields are changed while the name writes may still be pending. A write that stored a
  // whole record copied at call time would bring back an older name here.
  writes.push_back(s.updateCurrencyCode(QStringLiteral("USD")));
  writes.push_back(s.updateEnableInventory(true));
  for (QCoro::Task<void>& w : writes) testing_support::runTask(std::move(w));
  EXPECT_EQ(s.record()->businessName, QStringLiteral("Panadería"));
  EXPECT_EQ(s.record()->currencyCode, QStringLiteral("USD"));
  EXPECT_TRUE(s.record()->enableInventory);
  // The row is checked as well as the holder, since the two could end on different values if the
  // writes ran out of order.
  EXPECT_EQ(scalar(QStringLiteral("SELECT business_name FROM general_settings_table")).toText(),
            QStringLiteral("Panadería"));
  EXPECT_EQ(scalar(QStringLiteral("SELECT currency_code FROM general_settings_table")).toText(), QStringLiteral("USD"));

  // None clears the stored text; an empty text stays an empty text.
  testing_support::runTask(s.updateBusinessName(std::nullopt));
  EXPECT_FALSE(s.record()->businessName.has_value());
  EXPECT_TRUE(scalar(QStringLiteral("SELECT business_name FROM general_settings_table")).isNull());
  // A null QString inside a filled optional is still a text, unlike the `nullopt` above.
  testing_support::runTask(s.updateBusinessEmail(QString()));
  EXPECT_EQ(scalar(QStringLiteral("SELECT business_email FROM general_settings_table")).toText(), QString());
}

TEST_F(SettingsHoldersTest, BillingChangesLandOnTheRecordHeldAtTheirTurn) {
  BillingSettingsNotifier& billing = loaded(billingSettingsProvider);
  // Both changes are requested before either is awaited. The lambda receives the record at its
  // turn, so the second one must see the first one's result.
  auto quantity = billing.change([](BillingSettingsModel& m) { m.showQuantityDialog = false; });
  auto credit = billing.change([](BillingSettingsModel& m) { m.enableCreditSales = true; });
  testing_support::runTask(std::move(quantity));
  testing_support::runTask(std::move(credit));
  // Had the second change started from a copy taken at call time, it would have put the old dialog
  // setting back.
  EXPECT_FALSE(billing.record()->showQuantityDialog);
  EXPECT_TRUE(billing.record()->enableCreditSales);
  EXPECT_EQ(scalar(QStringLiteral("SELECT show_quantity_dialog FROM billing_settings")).toInteger(), 0);
  EXPECT_EQ(scalar(QStringLiteral("SELECT enable_credit_sales FROM billing_settings")).toInteger(), 1);
}
