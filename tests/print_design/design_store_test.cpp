// Storing print designs one at a time: quick changes against a slow store end
// with the last design stored and published, and nothing older is published
// in between; a failed store still gives the error state.

#include "print_db_fixture.h"

#include "store/engine/app_database.h"
#include "data/settings/billing_settings_repository.h"
#include "state/printing/billing_preview_provider.h"
#include "state/register/closing_settings_provider.h"
#include "state/settings/settings_access_providers.h"

#include <gtest/gtest.h>

namespace {

using testing_support::runTask;

// A holder over a store that takes 100 ms of the virtual clock per write.
class SlowHolder : public SettingsHolder<QString> {
public:
  // Publishes an empty text at once, so record() has a value before the first save. This happens
  // before a test can connect to changed, so it is not counted among the published texts.
  SlowHolder() { publish(Value::data(QString())); }
  QCoro::Task<void> save(QString text) {
    QCoro::Task<void> done = storeLatest(std::move(text), [this](QString t) { return write(std::move(t)); });
    co_await std::move(done);
  }
  QStringList written;
  // The text whose write throws. Left empty it matches nothing here, because typeQuickly adds a
  // character before its first save.
  QString failOn;
  int inFlight = 0;
  int maxInFlight = 0;

private:
  // inFlight is raised before the pause, so a second write starting while one sleeps would push
  // maxInFlight to 2.
  QCoro::Task<void> write(QString text) {
    ++inFlight;
    maxInFlight = std::max(maxInFlight, inFlight);
    QCoro::Task<void> pause = TimeSource::current().sleep(100);
    co_await std::move(pause);
    // Lowered before the throw, so a failed write does not stay counted as running. The text is
    // added to written after the throw, so that list holds successful writes alone.
    --inFlight;
    if (text == failOn) throw std::runtime_error("disco lleno");
    written << text;
  }
};

class DesignStoreTest : public print_test::PrintHelperTest {};

// Types `count` keystrokes 10 ms apart, each saved at once without waiting.
QCoro::Task<int> typeQuickly(SlowHolder* holder, int count) {
  std::vector<QCoro::Task<void>> saves;
  QString text;
  for (int i = 0; i < count; ++i) {
    // Each text is a prefix of the next one, so a longer text is a later one and lengths are
    // enough to check the order.
    text += QChar(u'a' + i);
    saves.push_back(holder->save(text));
    QCoro::Task<void> pause = TimeSource::current().sleep(10);
    co_await std::move(pause);
  }
  // The saves are awaited only after the last keystroke; awaiting each inside the loop would let
  // every write finish first and nothing would be folded.
  for (QCoro::Task<void>& s : saves) co_await std::move(s);
  co_return 0;
}

// Twenty keystrokes span 200 ms of the virtual clock, while twenty writes in a row would need 2000
// ms, so texts typed during a write have to be folded into a later one.
TEST_F(DesignStoreTest, QuickChangesAgainstASlowStoreEndWithTheLastOne) {
  SlowHolder holder;
  QStringList published;
  QObject::connect(&holder, &NotifierBase::changed, [&] {
    if (const QString* v = holder.record()) published << *v;
  });
  drive(typeQuickly(&holder, 20));
  const QString last = QStringLiteral("abcdefghijklmnopqrst");
  ASSERT_NE(holder.record(), nullptr);
  EXPECT_EQ(*holder.record(), last);
  EXPECT_EQ(holder.written.last(), last);
  EXPECT_EQ(holder.maxInFlight, 1);
  EXPECT_LT(holder.written.size(), 20);     // folded while a store ran
  EXPECT_EQ(published, QStringList{last});  // nothing older ever published
  for (qsizetype i = 1; i < holder.written.size(); ++i)
    EXPECT_GT(holder.written[i].size(), holder.written[i - 1].size());
  EXPECT_FALSE(holder.storing());
}

// "a" is still being written when "ab" arrives 10 ms later. "ab" then fails, and record() gives
// null rather than the earlier "a".
TEST_F(DesignStoreTest, AFailedStoreGivesTheErrorState) {
  SlowHolder holder;
  holder.failOn = QStringLiteral("ab");
  drive(typeQuickly(&holder, 2));
  EXPECT_TRUE(holder.state().hasError());
  EXPECT_EQ(holder.record(), nullptr);
  // A later store succeeds again.
  holder.failOn.clear();
  drive(typeQuickly(&holder, 3));
  ASSERT_NE(holder.record(), nullptr);
  EXPECT_EQ(*holder.record(), QStringLiteral("abc"));
}

using DesignNotifierTest = print_design_test::PrintDbTest;

TEST_F(DesignNotifierTest, TwentyKeystrokesStoreAndShowTheLastText) {
  auto& notifier = container_->read(billingPreviewProvider);
  runTask(untilLoaded(&notifier));
  ASSERT_NE(notifier.record(), nullptr);
  BillingPreviewModel design = *notifier.record();
  QStringList published;
  QObject::connect(&notifier, &NotifierBase::changed, [&] {
    if (const BillingPreviewModel* v = notifier.record()) published << v->businessName;
  });
  std::vector<QCoro::Task<void>> saves;
  for (int i = 1; i <= 20; ++i) {
    // The names run from "Px" to "P" with twenty x, so here too the length tells the order of the
    // published values.
    design.businessName = QStringLiteral("P") + QString(i, u'x');
    saves.push_back(notifier.save(design));
  }
  for (QCoro::Task<void>& s : saves) runTask(std::move(s));
  const QString last = design.businessName;
  ASSERT_NE(notifier.record(), nullptr);
  EXPECT_EQ(notifier.record()->businessName, last);
  ASSERT_FALSE(published.isEmpty());
  EXPECT_EQ(published.last(), last);
  for (qsizetype i = 1; i < published.size(); ++i) EXPECT_GT(published[i].size(), published[i - 1].size());
  // Read through the repository, not the notifier, so the check covers what reached the database
  // and not just the value held in memory.
  const BillingPreviewModel stored =
      runTask(container_->read(billingSettingsRepositoryProvider).run([](BillingSettingsRepository& r) {
        return r.loadPreview();
      }));
  EXPECT_EQ(stored.businessName, last);
}

}  // namespace
