// The provider container: lazy creation, invalidate, watch, auto-dispose,
// families, overrides and the asynchronous notifiers.

#include "support/async_test.h"
#include "base/state/async_notifiers.h"
#include "base/state/provider_container.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs providers through real containers and checks when values are built, shared, rebuilt and
// dropped. The providers at the top serve several tests, and their builders and dispose callbacks
// write to global counters and lists, from which the tests read what the container did. The
// fixture clears those records before each of its tests, while the values live in containers local
// to a test. Auto-disposal and deletion wait for the event loop, so flushEventLoop has to run
// before they are checked. The asynchronous tests use a timed coroutine and a captured stream sink
// to move notifiers out of loading.
int counterBuilds = 0;
int counterDisposals = 0;
// Filled by the dispose callbacks of the base, middle, top and lone providers, so the order of its
// entries is the order of disposal.
std::vector<QString> disposalOrder;

class Counter : public Notifier<int> {
public:
  Counter() : Notifier(0) {}
  // Goes through setState rather than changing a number in place, because that is what tells
  // listeners and watching providers about the change.
  void increment() { setState(state() + 1); }
};

// Both counts belong to this builder alone: a container that overrides the provider leaves them at
// zero.
const Provider<Counter> counterProvider("counterProvider", [](Ref& ref) {
  ++counterBuilds;
  ref.onDispose([] { ++counterDisposals; });
  return std::make_unique<Counter>();
});

// Derived value: rebuilt whenever the counter changes.
const Provider<QString> labelProvider("labelProvider", [](Ref& ref) {
  // watch, unlike read, records the dependency, so an increment from 0 to 1 turns the label from
  // "n=0" into "n=1".
  return QStringLiteral("n=%1").arg(ref.watch(counterProvider).state());
});

int autoBuilds = 0;
int autoDisposals = 0;
// Each rebuild starts again from "vacío", so a test that finds its own text still there knows the
// value was never dropped in between.
const AutoDisposeProvider<StateController<QString>> draftProvider("draftProvider", [](Ref& ref) {
  ++autoBuilds;
  ref.onDispose([] { ++autoDisposals; });
  return std::make_unique<StateController<QString>>(QStringLiteral("vacío"));
});

// Watches the auto-dispose draft: keeps it alive while this one exists.
const Provider<QString> draftEchoProvider("draftEchoProvider",
                                          [](Ref& ref) { return ref.watch(draftProvider).state(); });

std::vector<int> familyBuilds;
// Records the argument of each build, so a repeated read served from the container leaves no
// second entry.
const ProviderFamily<QString, int> invoiceLabelProvider("invoiceLabelProvider", [](Ref&, int id) {
  familyBuilds.push_back(id);
  return QStringLiteral("Factura #%1").arg(id);
});

// The starting score is the length of the name, which ties each value to its argument: "luis"
// gives 4.
const AutoDisposeProviderFamily<StateController<int>, QString> scoreProvider("scoreProvider", [](Ref&,
                                                                                                 const QString& name) {
  return std::make_unique<StateController<int>>(name.size());
});

// base, middle and top form a chain, each watching the one before, while lone stands apart. That
// lets the tests tell ordering by dependency from ordering by age.
const Provider<QString> baseProvider("baseProvider", [](Ref& ref) {
  ref.onDispose([] { disposalOrder.push_back(QStringLiteral("base")); });
  return QStringLiteral("base");
});
const Provider<QString> middleProvider("middleProvider", [](Ref& ref) {
  ref.onDispose([] { disposalOrder.push_back(QStringLiteral("middle")); });
  return ref.watch(baseProvider) + QStringLiteral("+middle");
});
const Provider<QString> topProvider("topProvider", [](Ref& ref) {
  ref.onDispose([] { disposalOrder.push_back(QStringLiteral("top")); });
  return ref.watch(middleProvider) + QStringLiteral("+top");
});
const Provider<QString> loneProvider("loneProvider", [](Ref& ref) {
  ref.onDispose([] { disposalOrder.push_back(QStringLiteral("lone")); });
  return QStringLiteral("lone");
});

// Each builder names the other provider, so B must be declared before A is defined; without extern
// this line would be a definition. The builders run only when read, so B being constructed after A
// does no harm.
extern const Provider<int> cycleBProvider;
const Provider<int> cycleAProvider("cycleAProvider", [](Ref& ref) { return ref.read(cycleBProvider) + 1; });
const Provider<int> cycleBProvider("cycleBProvider", [](Ref& ref) { return ref.read(cycleAProvider) + 1; });

int failingAttempts = 0;
// Fails on the first attempt and gives 7 on the second, which shows whether a failed build is
// tried again. It depends on SetUp resetting the attempt count.
const Provider<int> failingProvider("failingProvider", [](Ref&) -> int {
  if (++failingAttempts == 1) throw std::runtime_error("first build fails");
  return 7;
});

// processEvents alone does not promise to carry out deleteLater, so deferred deletions are sent
// explicitly. The first pass deletes what is already queued, the middle step runs pending work,
// and the second pass deletes what that work released.
void flushEventLoop() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class ProviderContainerTest : public ::testing::Test {
protected:
  // The records are global and outlive the containers, so without this reset the exact counts
  // below would depend on which tests ran before.
  void SetUp() override {
    counterBuilds = counterDisposals = autoBuilds = autoDisposals = failingAttempts = 0;
    familyBuilds.clear();
    disposalOrder.clear();
  }
};

TEST_F(ProviderContainerTest, CreatesLazilyOnceAndKeepsTheValue) {
  ProviderContainer container;
  EXPECT_FALSE(container.exists(counterProvider));
  EXPECT_EQ(counterBuilds, 0);
  Counter& first = container.read(counterProvider);
  Counter& again = container.ref().read(counterProvider);
  // Addresses are compared, not states: two separate counters at 0 would also have equal states.
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(counterBuilds, 1);
  first.increment();
  EXPECT_EQ(container.read(counterProvider).state(), 1);

  ProviderContainer other;  // containers do not share values
  EXPECT_EQ(other.read(counterProvider).state(), 0);
  EXPECT_EQ(counterBuilds, 2);
}

TEST_F(ProviderContainerTest, InvalidateDropsTheValueAndRebuildsOnNextRead) {
  ProviderContainer container;
  // A QPointer turns null when its object is destroyed, which a plain pointer could not show at
  // the end of the test.
  QPointer<Counter> old = &container.read(counterProvider);
  old->increment();
  container.invalidate(counterProvider);
  EXPECT_EQ(counterDisposals, 1);
  EXPECT_FALSE(container.exists(counterProvider));
  EXPECT_EQ(counterBuilds, 1);  // not rebuilt until read
  // The fresh counter starts at 0; the increment made before invalidating went with the old one.
  EXPECT_EQ(container.read(counterProvider).state(), 0);
  EXPECT_EQ(counterBuilds, 2);
  flushEventLoop();
  EXPECT_TRUE(old.isNull());  // the dropped notifier is deleted
}

TEST_F(ProviderContainerTest, ListenersHearChangesAndRebuildsUntilClosed) {
  ProviderContainer container;
  std::vector<int> heard;
  {
    // The final true asks for a call with the current value at once, which is the leading 0 in the
    // expected list. The inner scope closes the subscription when sub is destroyed.
    auto sub = container.listen<Counter>(
        counterProvider, [&](Counter& c) { heard.push_back(c.state()); }, true);
    container.read(counterProvider).increment();
    container.read(counterProvider).increment();
    container.invalidate(counterProvider);  // a listened provider is rebuilt at once
    EXPECT_TRUE(container.exists(counterProvider));
    container.read(counterProvider).increment();
  }
  container.read(counterProvider).increment();  // closed: not heard
  // 0 comes from the immediate call, 1 and 2 from the increments, the second 0 from the rebuild
  // and the last 1 from the fresh counter. The increment to 2 after the scope is missing.
  EXPECT_EQ(heard, (std::vector<int>{0, 1, 2, 0, 1}));
}

TEST_F(ProviderContainerTest, WatchRebuildsTheDerivedProvider) {
  ProviderContainer container;
  EXPECT_EQ(container.read(labelProvider), "n=0");
  container.read(counterProvider).increment();
  EXPECT_EQ(container.read(labelProvider), "n=1");

  std::vector<QString> heard;
  auto sub = container.listen<QString>(labelProvider, [&](QString& s) { heard.push_back(s); });
  container.read(counterProvider).increment();
  container.invalidate(counterProvider);  // a rebuilt dependency counts as a change
  // Without the immediate flag "n=1" is not reported. The increment gives "n=2", and the rebuilt
  // counter, back at 0, gives "n=0".
  EXPECT_EQ(heard, (std::vector<QString>{"n=2", "n=0"}));
}

TEST_F(ProviderContainerTest, AutoDisposeKeepsTheValueOnlyWhileSomeoneListens) {
  ProviderContainer container;
  container.read(draftProvider).set(QStringLiteral("borrador"));
  flushEventLoop();  // read without listener: dropped on the next turn
  EXPECT_FALSE(container.exists(draftProvider));
  EXPECT_EQ(autoDisposals, 1);

  auto sub = container.listen<StateController<QString>>(draftProvider, [](auto&) {});
  container.read(draftProvider).set(QStringLiteral("borrador"));
  flushEventLoop();
  EXPECT_EQ(container.read(draftProvider).state(), "borrador");

  // A watcher keeps it too.
  EXPECT_EQ(container.read(draftEchoProvider), "borrador");
  // The echo provider still watches the draft, so closing the last direct listener must not drop
  // it.
  sub.close();
  flushEventLoop();
  EXPECT_TRUE(container.exists(draftProvider));
  // Nobody listens to the echo provider, so it is dropped without a rebuild and the draft loses
  // its last watcher.
  container.invalidate(draftEchoProvider);
  flushEventLoop();
  EXPECT_FALSE(container.exists(draftProvider));
  // One build for the value dropped at the start and one for the value that lived through the
  // listener and then the watcher.
  EXPECT_EQ(autoBuilds, 2);
  EXPECT_EQ(autoDisposals, 2);

  // Closing and reopening within one turn keeps the value.
  auto a = container.listen<StateController<QString>>(draftProvider, [](auto&) {});
  container.read(draftProvider).set(QStringLiteral("x"));
  a.close();
  // Must come before the event loop runs: the pending disposal then finds a listener again and
  // leaves "x" in place.
  auto b = container.listen<StateController<QString>>(draftProvider, [](auto&) {});
  flushEventLoop();
  EXPECT_EQ(container.read(draftProvider).state(), "x");
}

TEST_F(ProviderContainerTest, FamiliesKeepOneValuePerArgument) {
  ProviderContainer container;
  EXPECT_EQ(container.read(invoiceLabelProvider(7)), "Factura #7");
  EXPECT_EQ(container.read(invoiceLabelProvider(9)), "Factura #9");
  EXPECT_EQ(container.read(invoiceLabelProvider(7)), "Factura #7");
  EXPECT_EQ(familyBuilds, (std::vector<int>{7, 9}));
  // The family hands out the same provider object for equal arguments, so separate calls lead to
  // the same stored value.
  EXPECT_EQ(&invoiceLabelProvider(7), &invoiceLabelProvider(7));
  EXPECT_EQ(invoiceLabelProvider(7).name(), "invoiceLabelProvider(7)");

  container.invalidate(invoiceLabelProvider(9));
  EXPECT_TRUE(container.exists(invoiceLabelProvider(7)));
  EXPECT_FALSE(container.exists(invoiceLabelProvider(9)));
  container.invalidate(invoiceLabelProvider);  // the whole family
  EXPECT_FALSE(container.exists(invoiceLabelProvider(7)));

  // Auto-dispose family members go one by one.
  auto keep = container.listen<StateController<int>>(scoreProvider(QStringLiteral("ana")), [](auto&) {});
  // The value is used within the same turn, before the flush. With no listener it does not survive
  // that flush, while "ana" does.
  EXPECT_EQ(container.read(scoreProvider(QStringLiteral("luis"))).state(), 4);
  flushEventLoop();
  EXPECT_TRUE(container.exists(scoreProvider(QStringLiteral("ana"))));
  EXPECT_FALSE(container.exists(scoreProvider(QStringLiteral("luis"))));
}

TEST_F(ProviderContainerTest, OverridesReplaceAProviderOrAWholeFamily) {
  // Overrides belong to this container only. The counter's replacement is incremented once before
  // it is returned, so its first visible state is 1.
  ProviderContainer container({
      invoiceLabelProvider.overrideWith([](Ref&, int id) { return QStringLiteral("falsa %1").arg(id); }),
      counterProvider.overrideWith([](Ref&) {
        auto c = std::make_unique<Counter>();
        c->increment();
        return c;
      }),
  });
  EXPECT_EQ(container.read(invoiceLabelProvider(3)), "falsa 3");
  EXPECT_EQ(container.read(counterProvider).state(), 1);
  EXPECT_EQ(container.read(labelProvider), "n=1");  // dependents see the override
  EXPECT_EQ(counterBuilds, 0);
  EXPECT_TRUE(familyBuilds.empty());
}

TEST_F(ProviderContainerTest, EndingTheContainerDropsDependentsFirstThenNewestFirst) {
  {
    ProviderContainer container;
    container.read(baseProvider);
    container.read(loneProvider);
    container.read(topProvider);  // builds middle after lone
  }
  // base is the oldest and already built when top asks for it, so it goes last. lone was built
  // before middle and top and therefore goes after them.
  EXPECT_EQ(disposalOrder, (std::vector<QString>{"top", "middle", "lone", "base"}));
}

TEST_F(ProviderContainerTest, InvalidatingADependencyDropsItsDependentsToo) {
  ProviderContainer container;
  EXPECT_EQ(container.read(topProvider), "base+middle+top");
  container.invalidate(baseProvider);
  // The reverse of the order at the container's end: the invalidated provider goes first, then its
  // dependents outwards.
  EXPECT_EQ(disposalOrder, (std::vector<QString>{"base", "middle", "top"}));
  EXPECT_FALSE(container.exists(topProvider));
  EXPECT_EQ(container.read(topProvider), "base+middle+top");
}

TEST_F(ProviderContainerTest, FailuresAndCyclesAreReportedAndNothingIsKept) {
  ProviderContainer container;
  // Reading A builds B, which reads A while A is still being built. The container reports this
  // instead of recursing without end.
  EXPECT_THROW(container.read(cycleAProvider), std::logic_error);
  EXPECT_FALSE(container.exists(cycleAProvider));
  EXPECT_THROW(container.read(failingProvider), std::runtime_error);
  EXPECT_FALSE(container.exists(failingProvider));
  // The failure left nothing stored, so this read runs the builder a second time.
  EXPECT_EQ(container.read(failingProvider), 7);

  Ref stale;
  {
    ProviderContainer gone;
    stale = gone.ref();
    EXPECT_TRUE(stale.isValid());
  }
  EXPECT_FALSE(stale.isValid());
  // A Ref may outlive its container; using it then throws instead of reaching into the destroyed
  // one.
  EXPECT_THROW(stale.read(counterProvider), std::logic_error);
}

TEST_F(ProviderContainerTest, SubscriptionsOutlivingTheContainerAreHarmless) {
  ProviderSubscription sub;
  {
    ProviderContainer container;
    sub = container.listen<Counter>(counterProvider, [](Counter&) {});
    EXPECT_TRUE(sub.isActive());
  }
  EXPECT_FALSE(sub.isActive());
  // Closing after the container has gone has nothing left to detach from and must simply return.
  sub.close();
}

// --- asynchronous values ---

QCoro::Task<QString> answerLater(int ms, QString text, bool fail) {
  // The timer is a local of the coroutine, so it stays alive in its frame while the coroutine is
  // suspended.
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(ms);
  co_await timer;
  // Thrown after the wait, so the failure reaches whoever awaits the task and not the caller that
  // started it.
  if (fail) throw std::runtime_error(text.toStdString());
  co_return text;
}

TEST(AsyncValueTest, HoldsLoadingDataOrError) {
  auto loading = AsyncValue<int>::loading();
  EXPECT_TRUE(loading.isLoading());
  EXPECT_EQ(loading.valueOrNull(), nullptr);
  EXPECT_THROW(loading.value(), std::logic_error);

  auto data = AsyncValue<int>::data(5);
  EXPECT_TRUE(data.hasValue());
  EXPECT_EQ(data.value(), 5);
  // when calls just the branch for the current state: 5 * 2 is 10, while -1 or -2 would show that
  // the loading or error branch ran.
  EXPECT_EQ(data.when([](int v) { return v * 2; }, [] { return -1; }, [](const AsyncError&) { return -2; }), 10);

  // guard turns the exception thrown by the task into an error state, so runTask returns normally
  // here; value() throws it again below.
  auto failed = testing_support::runTask(AsyncValue<QString>::guard(answerLater(1, QStringLiteral("sin red"), true)));
  ASSERT_TRUE(failed.hasError());
  EXPECT_EQ(failed.errorOrNull()->message, "sin red");
  EXPECT_THROW(failed.value(), std::runtime_error);
}

TEST(AsyncNotifiersTest, FutureNotifierGoesFromLoadingToDataOrError) {
  FutureNotifier<QString> ok(answerLater(1, QStringLiteral("listo"), false));
  FutureNotifier<QString> bad(answerLater(1, QStringLiteral("falló"), true));
  EXPECT_TRUE(ok.state().isLoading());
  // Waiting 20 ms keeps the event loop running long enough for both 1 ms answers to arrive.
  testing_support::runTask(answerLater(20, QString(), false));
  EXPECT_EQ(ok.state().value(), "listo");
  ASSERT_TRUE(bad.state().hasError());
  EXPECT_EQ(bad.state().errorOrNull()->message, "falló");

  // A notifier dropped while loading is left alone by the late answer.
  auto* dropped = new FutureNotifier<QString>(answerLater(1, QStringLiteral("tarde"), false));
  delete dropped;
  // Gives the late answer time to arrive after the deletion; the test passes if nothing touches
  // the deleted notifier.
  testing_support::runTask(answerLater(20, QString(), false));
}

TEST(AsyncNotifiersTest, StreamNotifierFollowsItsSourceAndCancelsOnDisposal) {
  std::optional<StreamSink<int>> sink;
  int cancels = 0;
  // Each build of the notifier calls this again and replaces sink, so sink belongs to the newest
  // notifier. The returned function is what disposal calls to cancel.
  auto subscribe = [&](StreamSink<int> s) {
    sink = s;
    return std::function<void()>([&] { ++cancels; });
  };
  // Its builder refers to locals of this test, so it is declared after them and before the
  // container, which is destroyed first and may still cancel the source.
  const Provider<StreamNotifier<int>> streamProvider("streamProvider", [&](Ref&) {
    return std::make_unique<StreamNotifier<int>>(subscribe);
  });

  ProviderContainer container;
  std::vector<QString> heard;
  auto sub = container.listen<StreamNotifier<int>>(streamProvider, [&](StreamNotifier<int>& n) {
    heard.push_back(n.state().when([](int v) { return QString::number(v); }, [] { return QStringLiteral("…"); },
                                   [](const AsyncError& e) { return e.message; }));
  });
  EXPECT_TRUE(container.read(streamProvider).state().isLoading());
  sink->data(1);
  sink->data(2);
  sink->error(AsyncError::fromMessage(QStringLiteral("cerrado")));
  // The loading state is absent because listen was called without the immediate flag.
  EXPECT_EQ(heard, (std::vector<QString>{"1", "2", "cerrado"}));

  container.invalidate(streamProvider);  // rebuilt for the listener: the old source is cancelled
  flushEventLoop();
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(heard.back(), "…");
  // sink was replaced during the rebuild, so this value reaches the new notifier.
  sink->data(3);
  EXPECT_EQ(container.read(streamProvider).state().value(), 3);
}

}  // namespace
