// The onboarding tour's rules on the virtual clock: the gate, the current
// step, completion against baselines, the celebration, the popups' grace,
// the spots and their timing, the return to the step's screen, the guide
// timer, skipping and finishing.

#include "base/time/virtual_time_source.h"
#include "state/tour/tour_engine.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

// Targets a test puts on and off "screen".
class StubTargets : public TourTargetLookup {
public:
  // Presence and completion are kept apart, so a target can leave the screen and come back still
  // done.
  std::map<QString, QRect> shown;
  std::map<QString, bool> done;

  void show(const QString& id, QRect rect = QRect(600, 300, 160, 48)) { shown[id] = rect; }
  void hide(const QString& id) { shown.erase(id); }
  std::optional<QRect> rectOf(const QString& id) const override {
    auto it = shown.find(id);
    return it == shown.end() ? std::nullopt : std::optional<QRect>(it->second);
  }
  // A done mark counts while its target is on screen; one left over from an earlier dialog has no
  // effect once the target is hidden.
  bool isDone(const QString& id) const override {
    auto it = done.find(id);
    return shown.count(id) && it != done.end() && it->second;
  }
};

// One write the engine asked for. An empty status means that the step alone moved and the stored
// status stays as it was.
struct Stored {
  int step;
  std::optional<int> status;
  bool operator==(const Stored&) const = default;
};

// Everything runs on one virtual clock, so a test decides when each timer fires. The settings,
// path, stored writes and navigations belong to the fixture and outlive makeEngine, which is how a
// restart is played; a test that needs empty lists after it clears them itself.
class TourEngineTest : public ::testing::Test {
protected:
  TourEngineTest() {
    settings.isFirstSetupCompleted = true;
    settings.onboardingTourStatus = 0;
    makeEngine();
  }

  // A new layer, as after a restart: only the stored step and status survive.
  void makeEngine() {
    engine = std::make_unique<TourEngine>(time, targets);
    engine->setPathReader([this] { return std::optional<QString>(path); });
    engine->setStoreStep([this](int step, std::optional<int> status) {
      stored.push_back({step, status});
      settings.onboardingTourStep = step;
      if (status) settings.onboardingTourStatus = *status;
      engine->setSettings(settings);  // the notifier publishes the written record
    });
    // Like the overlay's: going where the router already is does nothing.
    engine->setNavigate([this](const QString& route) {
      if (route == path) return;
      navigations << route;
      // The path changes before routeChanged is called, since the engine learns the new path
      // through the reader set above. go() keeps the same order.
      path = route;
      engine->routeChanged();
    });
  }

  // The admin signed in on `path` with the stored `step` and `progress`.
  void open(int step, std::optional<TourProgress> progress = TourProgress{}, QString at = QStringLiteral("/inicio")) {
    // The counts arrive after start, so a step's first check is made against the progress given
    // here. With std::nullopt the counts are still unknown, which differs from counts of zero.
    path = std::move(at);
    settings.onboardingTourStep = step;
    engine->setSettings(settings);
    engine->setUserName(QStringLiteral("admin"));
    engine->start(0);
    engine->setProgress(progress);
    frame();
  }

  // Advancing by 0 runs what is due now without moving the clock, so a frame adds no time to the
  // interval checks.
  void frame() { time.advance(0); }
  void advance(qint64 ms) { time.advance(ms); }
  void go(const QString& to) {
    path = to;
    engine->routeChanged();
    frame();
  }
  void popups(int count) {
    engine->popupsChanged(count);
    frame();
  }
  void progress(TourProgress p) {
    engine->setProgress(p);
    frame();
  }
  // Guided mode of the step shown, with the guide timer's first sample taken.
  void startGuided() {
    // On a working step the primary button goes to the step's route and enters guided mode.
    // Targets are looked up on timer ticks, so one tick passes before a test reads the spot.
    engine->primary();
    frame();
    advance(TourEngine::kGuideTickMs);
  }

  const TourView& view() const { return engine->view(); }
  // The payment tip is a modal of the sale step too, so it is ruled out here and has to be checked
  // by its own flag.
  bool isModal(TourStep step, TourModalMode mode = TourModalMode::normal) const {
    return view().kind == TourView::Kind::modal && view().step == step && view().mode == mode && !view().paymentTip;
  }
  QString spotId() const { return view().spot ? view().spot->targetId : QString(); }

  VirtualTimeSource time;
  StubTargets targets;
  GeneralSettingsModel settings;
  QString path = QStringLiteral("/inicio");
  std::vector<Stored> stored;
  QStringList navigations;
  // Declared last and so destroyed first: its callbacks reach the fields above, and it is built on
  // time and targets.
  std::unique_ptr<TourEngine> engine;
};

}  // namespace

TEST_F(TourEngineTest, TheGateShowsTheStoredStepOnlyToAdminAwayFromTheSplash) {
  struct Case {
    const char* name;
    // Steps run from 0, welcome, to 6, done, so 9 becomes 6 and -1 becomes 0. Each hidden row
    // breaks a single condition and leaves the others as in the shown rows, so a failure points at
    // its cause.
    int step;
    std::optional<QString> user;
    bool setupDone;
    int status;
    QString at;
    std::optional<TourStep> shown;  // none: hidden
  } cases[] = {
      {"step 9 clamps to done", 9, QStringLiteral("admin"), true, 0, QStringLiteral("/inicio"), TourStep::done},
      {"step -1 clamps to welcome", -1, QStringLiteral("admin"), true, 0, QStringLiteral("/inicio"), TourStep::welcome},
      {"stored step", 4, QStringLiteral("admin"), true, 0, QStringLiteral("/caja"), TourStep::sale},
      {"Admin differs in case", 0, QStringLiteral("Admin"), true, 0, QStringLiteral("/inicio"), std::nullopt},
      {"another user", 0, QStringLiteral("cajero"), true, 0, QStringLiteral("/inicio"), std::nullopt},
      {"nobody signed in", 0, std::nullopt, true, 0, QStringLiteral("/inicio"), std::nullopt},
      {"on the splash", 0, QStringLiteral("admin"), true, 0, QStringLiteral("/splash"), std::nullopt},
      {"setup not completed", 0, QStringLiteral("admin"), false, 0, QStringLiteral("/inicio"), std::nullopt},
      {"completed", 0, QStringLiteral("admin"), true, 1, QStringLiteral("/inicio"), std::nullopt},
      {"skipped", 0, QStringLiteral("admin"), true, 2, QStringLiteral("/inicio"), std::nullopt},
  };
  for (const Case& c : cases) {
    makeEngine();
    settings.isFirstSetupCompleted = c.setupDone;
    settings.onboardingTourStatus = c.status;
    settings.onboardingTourStep = c.step;
    path = c.at;
    engine->setSettings(settings);
    engine->setUserName(c.user);
    engine->start(0);
    frame();
    if (c.shown) {
      EXPECT_TRUE(isModal(*c.shown)) << c.name;
      EXPECT_TRUE(engine->isGateOpen()) << c.name;
    } else {
      EXPECT_EQ(view().kind, TourView::Kind::hidden) << c.name;
      EXPECT_FALSE(engine->isGateOpen()) << c.name;
    }
  }

  // Settings still loading (or failed): nothing.
  makeEngine();
  engine->setSettings(std::nullopt);
  engine->setUserName(QStringLiteral("admin"));
  engine->start(0);
  EXPECT_EQ(view().kind, TourView::Kind::hidden);
}

TEST_F(TourEngineTest, ThePrimaryButtonsWalkTheStepsAndStoreThem) {
  open(0);
  ASSERT_TRUE(isModal(TourStep::welcome));
  EXPECT_EQ(view().content.primaryLabel, QStringLiteral("¡Empecemos!"));
  // The welcome button stores step 1 and shows its modal at once. The product step's button stores
  // nothing: that step moves on when its count rises.
  engine->primary();
  EXPECT_TRUE(isModal(TourStep::product));
  EXPECT_EQ(stored, (std::vector<Stored>{{1, std::nullopt}}));

  // A working step's button goes to its route and guides there.
  engine->primary();
  frame();
  EXPECT_EQ(navigations, QStringList{QStringLiteral("/productos")});
  EXPECT_EQ(view().kind, TourView::Kind::guided);
  EXPECT_EQ(view().step, TourStep::product);
  EXPECT_TRUE(view().showStepBar);

  // "Ver instrucciones" is back to the step's modal.
  engine->showInstructions();
  EXPECT_TRUE(isModal(TourStep::product));

  // The shifts step moves on by its button alone.
  makeEngine();
  stored.clear();
  open(3);
  EXPECT_TRUE(isModal(TourStep::shifts));
  EXPECT_EQ(view().content.primaryLabel, QStringLiteral("Entendido"));
  engine->primary();
  EXPECT_TRUE(isModal(TourStep::sale));
  EXPECT_EQ(stored, (std::vector<Stored>{{4, std::nullopt}}));
}

TEST_F(TourEngineTest, AnOpenRegisterCelebratesAtOnceAndTheShiftsStepFollows) {
  // The second count is already 1 when the step opens. Unlike the product step, this one needs no
  // rise above a baseline, so it celebrates on its first check.
  open(2, TourProgress{0, 1, 0, 0});
  EXPECT_TRUE(isModal(TourStep::openCash, TourModalMode::celebrating));
  // One millisecond short of the full time nothing is stored; the last one stores step 3 and shows
  // it. A restart in mid-celebration would therefore open step 2 again.
  advance(TourEngine::kCelebrationMs - 1);
  EXPECT_TRUE(isModal(TourStep::openCash, TourModalMode::celebrating));
  EXPECT_TRUE(stored.empty());
  advance(1);
  EXPECT_TRUE(isModal(TourStep::shifts));
  EXPECT_EQ(stored, (std::vector<Stored>{{3, std::nullopt}}));
  // Once per step: nothing else is stored later.
  advance(10'000);
  EXPECT_EQ(stored.size(), 1u);
}

TEST_F(TourEngineTest, AStepIsDoneOnlyAboveTheCountOfItsFirstCheck) {
  open(1, std::nullopt);  // no counts yet: nothing is done, no baseline taken
  // These first counts set the baseline at 5. Repeating them is not enough, since 5 is not above
  // 5, but 6 is. Products made before the step thus do not complete it.
  progress({5, 0, 0, 0});
  EXPECT_TRUE(isModal(TourStep::product));
  progress({5, 0, 0, 0});
  EXPECT_TRUE(isModal(TourStep::product));
  progress({6, 0, 0, 0});
  EXPECT_TRUE(isModal(TourStep::product, TourModalMode::celebrating));

  // A restart during the step takes the baseline again: the product made
  // before it does not count.
  makeEngine();
  stored.clear();
  // The new engine's baseline is 6, so waiting changes nothing and it takes a count of 7 to
  // complete the step.
  open(1, TourProgress{6, 0, 0, 0});
  EXPECT_TRUE(isModal(TourStep::product));
  advance(5000);
  EXPECT_TRUE(isModal(TourStep::product));
  progress({7, 0, 0, 0});
  EXPECT_TRUE(isModal(TourStep::product, TourModalMode::celebrating));
  advance(TourEngine::kCelebrationMs);
  EXPECT_TRUE(isModal(TourStep::openCash));
  EXPECT_EQ(stored, (std::vector<Stored>{{2, std::nullopt}}));
}

TEST_F(TourEngineTest, AStepDoneInsideADialogCelebratesAfterSixHundredQuietMilliseconds) {
  open(1, TourProgress{0, 0, 0, 0}, QStringLiteral("/productos"));
  startGuided();
  popups(1);  // the product form
  EXPECT_TRUE(engine->isPopupOpen());
  // The step is complete now, but the open popup holds the celebration back; shown at once, it
  // would come up over the form.
  progress({1, 0, 0, 0});  // saved, the form still closing
  EXPECT_EQ(view().kind, TourView::Kind::guided);
  popups(0);
  advance(TourEngine::kPopupQuietMs - 1);
  EXPECT_TRUE(engine->isPopupOpen());
  EXPECT_EQ(view().kind, TourView::Kind::guided);
  // A popup opening again inside the grace starts it over.
  popups(1);
  popups(0);
  advance(TourEngine::kPopupQuietMs - 1);
  EXPECT_EQ(view().kind, TourView::Kind::guided);
  advance(1);
  frame();
  EXPECT_TRUE(isModal(TourStep::product, TourModalMode::celebrating));
}

TEST_F(TourEngineTest, ThePopupOpensAtTheNextFrameAndHidesTheModal) {
  open(0);
  // popupsChanged is called directly, because the popups() helper also runs a frame and would skip
  // the moment tested here.
  engine->popupsChanged(1);
  EXPECT_TRUE(isModal(TourStep::welcome));  // not before the frame
  frame();
  EXPECT_EQ(view().kind, TourView::Kind::hidden);
  popups(0);
  advance(TourEngine::kPopupQuietMs);
  EXPECT_TRUE(isModal(TourStep::welcome));
}

TEST_F(TourEngineTest, TheSaleStepPointsAtSearchThenTipsOnceThenCheckoutThenPayment) {
  open(4, TourProgress{1, 1, 0, 0});
  targets.show(QStringLiteral("saleSearch"), QRect(40, 20, 900, 56));
  targets.show(QStringLiteral("checkout"), QRect(1100, 780, 300, 64));
  startGuided();
  EXPECT_EQ(path, TourEngine::kSalesPath);
  EXPECT_EQ(spotId(), QStringLiteral("saleSearch"));
  EXPECT_FALSE(view().spot->dimsPage);
  EXPECT_EQ(view().targetRect, QRect(40, 20, 900, 56));

  // The first cart line brings the payment tip.
  targets.done[QStringLiteral("checkout")] = true;
  advance(TourEngine::kGuideTickMs);
  ASSERT_EQ(view().kind, TourView::Kind::modal);
  EXPECT_TRUE(view().paymentTip);
  EXPECT_EQ(view().step, TourStep::sale);
  EXPECT_EQ(view().content.title, QStringLiteral("Cobra como prefieran tus clientes"));
  engine->primary();  // "Entendido"
  EXPECT_EQ(view().kind, TourView::Kind::guided);
  EXPECT_EQ(spotId(), QStringLiteral("checkout"));
  advance(TourEngine::kGuideTickMs);
  EXPECT_EQ(view().targetRect, QRect(1100, 780, 300, 64));

  // Emptied and filled again: no tip before a restart.
  targets.done[QStringLiteral("checkout")] = false;
  advance(TourEngine::kGuideTickMs);
  targets.done[QStringLiteral("checkout")] = true;
  advance(TourEngine::kGuideTickMs);
  EXPECT_EQ(view().kind, TourView::Kind::guided);

  // The payment dialog: the amount for 6 s from its first sighting, then confirm.
  popups(1);
  targets.show(QStringLiteral("paymentAmount"));
  targets.show(QStringLiteral("paymentConfirm"), QRect(700, 600, 200, 52));
  advance(TourEngine::kGuideTickMs);
  EXPECT_EQ(spotId(), QStringLiteral("paymentAmount"));
  EXPECT_FALSE(view().showStepBar);
  // The amount's time runs from the tick that first saw it. Two ticks short of the limit the
  // amount still holds, and two ticks later confirm has taken over. The margin is there because
  // the spot changes on a tick, not at an exact millisecond.
  advance(TourEngine::kPaymentAmountShowMs - 2 * TourEngine::kGuideTickMs);
  EXPECT_EQ(spotId(), QStringLiteral("paymentAmount"));
  advance(2 * TourEngine::kGuideTickMs);
  EXPECT_EQ(spotId(), QStringLiteral("paymentConfirm"));
  EXPECT_EQ(view().targetRect, QRect(700, 600, 200, 52));

  // A later payment dialog goes straight to confirm.
  targets.hide(QStringLiteral("paymentAmount"));
  targets.hide(QStringLiteral("paymentConfirm"));
  popups(0);
  // The quiet time must pass for the first dialog to count as closed, so that the next popup is a
  // new one. The amount is on screen again, but its time has been spent.
  advance(TourEngine::kPopupQuietMs);
  popups(1);
  targets.show(QStringLiteral("paymentAmount"));
  targets.show(QStringLiteral("paymentConfirm"));
  advance(TourEngine::kGuideTickMs);
  EXPECT_EQ(spotId(), QStringLiteral("paymentConfirm"));
}

TEST_F(TourEngineTest, DialogSpotsWalkInOrderPassingOverMissingAndDoneTargets) {
  open(5, TourProgress{1, 1, 1, 0}, QStringLiteral("/caja"));
  targets.show(QStringLiteral("closeBox"));
  startGuided();
  EXPECT_EQ(spotId(), QStringLiteral("closeBox"));
  EXPECT_TRUE(view().spot->dimsPage);

  popups(1);
  targets.show(QStringLiteral("closureReported"));
  targets.show(QStringLiteral("closureConfirm"));
  advance(TourEngine::kGuideTickMs);
  EXPECT_EQ(spotId(), QStringLiteral("closureReported"));
  EXPECT_FALSE(view().spot->dimsPage);
  targets.done[QStringLiteral("closureReported")] = true;  // the amount typed
  // A spot gives way once its target is done: closureReported is still on screen, yet
  // closureConfirm is next.
  advance(TourEngine::kGuideTickMs);
  EXPECT_EQ(spotId(), QStringLiteral("closureConfirm"));
  EXPECT_EQ(view().spot->hint, QStringLiteral("Toca \"Confirmar cierre\""));
  // The final confirmation above it wins while both are on screen.
  targets.show(QStringLiteral("closureFinalConfirm"));
  advance(TourEngine::kGuideTickMs);
  EXPECT_EQ(spotId(), QStringLiteral("closureFinalConfirm"));
}

TEST_F(TourEngineTest, GuidedStepsGoBackToTheirScreenAtMostOnceASecond) {
  open(1, TourProgress{}, QStringLiteral("/inicio"));
  startGuided();
  EXPECT_EQ(navigations, QStringList{QStringLiteral("/productos")});
  // A full gap passes first, so nothing earlier holds back the return below. Counted from that
  // return, the later visits come at 400, 800 and 1000 ms: the first two stay and the third is
  // sent back.
  advance(TourEngine::kRedirectGapMs);
  navigations.clear();
  go(QStringLiteral("/clientes"));
  EXPECT_EQ(navigations, QStringList{QStringLiteral("/productos")});
  EXPECT_EQ(engine->path(), QStringLiteral("/productos"));
  frame();
  // Away again within the second: it stays.
  advance(400);
  go(QStringLiteral("/clientes"));
  advance(400);
  go(QStringLiteral("/clientes/nuevo"));
  EXPECT_EQ(navigations.size(), 1);
  EXPECT_EQ(engine->path(), QStringLiteral("/clientes/nuevo"));
  advance(200);
  go(QStringLiteral("/clientes"));
  EXPECT_EQ(navigations.size(), 2);
  EXPECT_EQ(engine->path(), QStringLiteral("/productos"));

  // Not while a popup is open.
  navigations.clear();
  advance(2000);
  popups(1);
  go(QStringLiteral("/reports"));
  EXPECT_TRUE(navigations.isEmpty());

  // The sale step allows both the dashboard and the sales screen.
  makeEngine();
  open(4, TourProgress{1, 1, 0, 0});
  startGuided();
  navigations.clear();
  go(QStringLiteral("/inicio"));
  // The waits of 1500 ms are longer than the gap, so the empty list shows that both screens are
  // allowed and not that a return came too soon. The cash screen is neither of them and leads back
  // to the sales screen.
  advance(1500);
  go(QStringLiteral("/ventas"));
  advance(1500);
  go(QStringLiteral("/inicio"));
  EXPECT_TRUE(navigations.isEmpty());
  EXPECT_EQ(spotId(), QStringLiteral("dashboardMain"));
  go(QStringLiteral("/caja"));
  EXPECT_EQ(navigations, QStringList{QStringLiteral("/ventas")});
}

TEST_F(TourEngineTest, AStepsOwnGoIsNotFollowedByASecondOneNorBlocksTheNextReturn) {
  // A router that arrives on the next turn.
  engine->setNavigate([this](const QString& route) {
    navigations << route;
    time.singleShot(0, engine.get(), [this, route] {
      path = route;
      engine->routeChanged();
    });
  });
  open(1, TourProgress{}, QStringLiteral("/inicio"));
  startGuided();
  EXPECT_EQ(navigations, QStringList{QStringLiteral("/productos")});
  EXPECT_EQ(engine->path(), QStringLiteral("/productos"));
  navigations.clear();
  // Leaving soon after the step's own go is still answered with a return, so that go does not
  // start the one-second gap.
  go(QStringLiteral("/clientes"));
  frame();
  EXPECT_EQ(navigations, QStringList{QStringLiteral("/productos")});
}

TEST_F(TourEngineTest, TheGuideTimerRepublishesOnlyWhenTheSpotMoves) {
  open(1, TourProgress{}, QStringLiteral("/productos"));
  targets.show(QStringLiteral("newProduct"), QRect(1200, 90, 180, 48));
  startGuided();
  EXPECT_EQ(view().targetRect, QRect(1200, 90, 180, 48));
  // The spy starts after the first sample and so counts later changes alone: twenty ticks with the
  // same rectangle emit nothing, and a move from 90 to 140 emits once.
  QSignalSpy spy(engine.get(), &TourEngine::viewChanged);
  advance(20 * TourEngine::kGuideTickMs);
  EXPECT_EQ(spy.count(), 0);
  targets.show(QStringLiteral("newProduct"), QRect(1200, 140, 180, 48));
  advance(TourEngine::kGuideTickMs);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(view().targetRect, QRect(1200, 140, 180, 48));
  // Hiding the target empties the rectangle but keeps the spot, so the guide still knows which
  // target comes next while it is off screen.
  targets.hide(QStringLiteral("newProduct"));
  advance(TourEngine::kGuideTickMs);
  EXPECT_EQ(view().targetRect, std::nullopt);  // no rectangle: no spotlight
  EXPECT_EQ(spotId(), QStringLiteral("newProduct"));
  // Out of guided mode the timer stops.
  engine->showInstructions();
  // One more tick lets a timer that was already set run out. None may remain, or a tour that shows
  // a modal would keep waking.
  advance(TourEngine::kGuideTickMs);
  EXPECT_EQ(time.pendingTimers(), 0);
}

TEST_F(TourEngineTest, ExitingGuidedModeOverADialogAsksOnceThePopupsAreGone) {
  open(1, TourProgress{}, QStringLiteral("/productos"));
  startGuided();
  popups(1);
  // The request is kept until the popups have been quiet for the whole grace and then becomes the
  // skip question, so it does not cover the dialog.
  engine->exitGuided();
  EXPECT_EQ(view().kind, TourView::Kind::hidden);  // the dialog stays usable
  popups(0);
  advance(TourEngine::kPopupQuietMs - 1);
  EXPECT_EQ(view().kind, TourView::Kind::hidden);
  advance(1);
  EXPECT_TRUE(isModal(TourStep::product, TourModalMode::confirmSkip));
  // "Seguir con el tutorial" is the step's modal, not guided mode.
  engine->cancelSkip();
  EXPECT_TRUE(isModal(TourStep::product));

  engine->requestSkip();
  EXPECT_TRUE(isModal(TourStep::product, TourModalMode::confirmSkip));
  engine->confirmSkip();
  // Skipping stores step 6 with status 2, where finishing stores step 6 with status 1. The gate
  // table above shows that both statuses keep the tour hidden.
  EXPECT_EQ(stored, (std::vector<Stored>{{6, 2}}));
  EXPECT_EQ(view().kind, TourView::Kind::hidden);
  EXPECT_FALSE(engine->isGateOpen());
}

TEST_F(TourEngineTest, TheDoneButtonCompletesTheTour) {
  open(6);
  ASSERT_TRUE(isModal(TourStep::done));
  EXPECT_EQ(view().content.primaryLabel, QStringLiteral("¡A vender!"));
  engine->primary();
  EXPECT_EQ(stored, (std::vector<Stored>{{6, 1}}));
  EXPECT_EQ(view().kind, TourView::Kind::hidden);
}

TEST(TourContentTest, ShiftsChangeTheClosingBulletsAndTheShiftsBody) {
  // The second argument says whether shifts are on. With them the closing step gains a bullet at
  // the front, 4 against 3, because the shift is closed before the register.
  const TourStepContent with = tourContentFor(TourStep::closure, true);
  const TourStepContent without = tourContentFor(TourStep::closure, false);
  ASSERT_EQ(with.bullets.size(), 4);
  EXPECT_EQ(with.bullets.first(), QStringLiteral("Primero cierra tu turno."));
  EXPECT_EQ(without.bullets.size(), 3);
  EXPECT_EQ(without.bullets.first(), QStringLiteral("Ve a Caja y toca \"CERRAR CAJA\"."));
  EXPECT_TRUE(tourContentFor(TourStep::shifts, true).body.startsWith(QStringLiteral("Tienes los turnos activados")));
  EXPECT_TRUE(tourContentFor(TourStep::shifts, false)
                  .body.endsWith(QStringLiteral("\n\nSe activan cuando quieras en Ajustes → Caja.")));

  struct Route {
    TourStep step;
    const char* route;
    const char* bar;
  } routes[] = {{TourStep::product, "/productos", "Crea tu primer producto"},
                {TourStep::openCash, "/inicio", "Abre la caja"},
                {TourStep::sale, "/ventas", "Haz tu primera venta"},
                {TourStep::closure, "/caja", "Haz tu primer cierre"}};
  for (const Route& r : routes) {
    const TourStepContent c = tourContentFor(r.step, false);
    EXPECT_EQ(c.route, QString::fromLatin1(r.route));
    EXPECT_EQ(c.barLabel, QString::fromUtf8(r.bar));
    EXPECT_EQ(c.primaryLabel, QStringLiteral("Hagámoslo"));
  }
  for (TourStep s : {TourStep::welcome, TourStep::shifts, TourStep::done}) {
    EXPECT_FALSE(tourContentFor(s, true).route);
    EXPECT_FALSE(tourContentFor(s, true).barLabel);
  }
  // For the sale step the number equals the stored step, 4. Welcome and done both give 0, even
  // though done is stored as 6.
  EXPECT_EQ(tourStepNumber(TourStep::sale), 4);
  EXPECT_EQ(tourStepNumber(TourStep::welcome), 0);
  EXPECT_EQ(tourStepNumber(TourStep::done), 0);
}
