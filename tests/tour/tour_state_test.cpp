// The tour's progress counts as a database watch, and the binding that feeds
// the engine from the state holders: the counts run only while the gate is
// open, and the engine's writes reach the general settings.

#include "tour_fixture.h"

#include "state/tour/tour_engine_binding.h"
#include "state/tour/tour_progress_provider.h"

using tour_test::TourDbTest;

namespace {

// Finds no target and reports none as done, so in the binding test the engine gets no help from
// the screen and moves on through counts, buttons and the clock.
class NoTargets : public TourTargetLookup {
public:
  std::optional<QRect> rectOf(const QString&) const override { return std::nullopt; }
  bool isDone(const QString&) const override { return false; }
};

class TourStateTest : public TourDbTest {
protected:
  std::optional<TourProgress> latest() {
    const auto& s = container->read(tourProgressProvider).state();
    return s.valueOrNull() ? std::optional<TourProgress>(*s.valueOrNull()) : std::nullopt;
  }
};

}  // namespace

TEST_F(TourStateTest, TheFourCountsFollowProductsClosuresAndInvoices) {
  std::optional<TourProgress> seen;
  ProviderSubscription sub =
      ref().listen<StreamNotifier<TourProgress>>(tourProgressProvider, [&seen](StreamNotifier<TourProgress>& p) {
        if (const TourProgress* v = p.state().valueOrNull()) seen = *v;
      });
  // The first counts arrive through the event loop. The later waits dereference `seen`, so this
  // has to stop the test when nothing came.
  ASSERT_TRUE(waitUntil([&] { return seen.has_value(); }));
  EXPECT_EQ(*seen, (TourProgress{0, 0, 0, 0}));

  addProduct(QStringLiteral("Pan casero"));
  ASSERT_TRUE(waitUntil([&] { return seen->products == 1; }));
  openRegister();
  ASSERT_TRUE(waitUntil([&] { return seen->openClosures == 1; }));
  // The invoice takes its closure from MAX(id), so a register must have been opened first; with no
  // closures that subquery gives NULL.
  addInvoice();
  ASSERT_TRUE(waitUntil([&] { return seen->invoices == 1; }));
  closeRegister();
  ASSERT_TRUE(waitUntil([&] { return seen->closedClosures == 1; }));
  EXPECT_EQ(*seen, (TourProgress{1, 0, 1, 1}));

  // Closing the subscription comes first: the provider can be dropped as unused once nobody
  // listens to it.
  sub.close();
  drain();
  container->disposeUnused();
  EXPECT_FALSE(ref().exists(tourProgressProvider));
}

TEST_F(TourStateTest, TheBindingCountsOnlyWhileTheGateIsOpenAndStoresTheSteps) {
  NoTargets targets;
  TourEngine engine(time, targets);
  QString path = QStringLiteral("/inicio");
  engine.setPathReader([&path] { return std::optional<QString>(path); });
  new TourEngineBinding(ref(), &engine);
  engine.start(0);
  testing_support::runTask(untilLoaded(&settings()));
  drain();
  container->disposeUnused();
  EXPECT_FALSE(engine.isGateOpen());  // the setup is not completed and nobody is signed in
  EXPECT_FALSE(ref().exists(tourProgressProvider));

  completeSetupAndSignIn();
  drain();
  ASSERT_TRUE(engine.isGateOpen());
  EXPECT_TRUE(ref().exists(tourProgressProvider));
  EXPECT_EQ(engine.view().kind, TourView::Kind::modal);
  EXPECT_EQ(engine.view().step, TourStep::welcome);

  engine.primary();
  ASSERT_TRUE(waitUntil([&] { return settings().record()->onboardingTourStep == 1; }));
  // stored() queues an empty unit and waits for it, so writes queued earlier have finished before
  // the record is read.
  EXPECT_EQ(stored().onboardingTourStatus, 0);

  // The product step is judged by the counts the binding delivers.
  ASSERT_TRUE(waitUntil([&] { return latest().has_value(); }));
  addProduct(QStringLiteral("Pan casero"));
  ASSERT_TRUE(waitUntil([&] {
    // Advancing by zero lets no virtual time pass while waiting, so the celebration's full length
    // is still ahead for the advance after the loop.
    time.advance(0);
    return engine.view().mode == TourModalMode::celebrating;
  }));
  time.advance(TourEngine::kCelebrationMs);
  ASSERT_TRUE(waitUntil([&] { return settings().record()->onboardingTourStep == 2; }));

  engine.requestSkip();
  engine.confirmSkip();
  // A confirmed skip stores status 2 and step 6 and closes the gate, after which the counts have
  // no listener left.
  ASSERT_TRUE(waitUntil([&] { return settings().record()->onboardingTourStatus == 2; }));
  EXPECT_EQ(stored().onboardingTourStep, 6);
  EXPECT_FALSE(engine.isGateOpen());
  drain();
  container->disposeUnused();
  EXPECT_FALSE(ref().exists(tourProgressProvider));
}
