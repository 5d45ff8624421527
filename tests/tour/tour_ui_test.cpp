// The tour's widgets: the target registry, the geometry of the spotlight,
// pointer and card, and which clicks the overlay takes or lets through to
// the page beneath.

#include "ui/tour/onboarding_tour_overlay.h"
#include "ui/tour/tour_geometry.h"
#include "ui/tour/tour_target.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Both calls are needed, because processEvents() on its own does not carry out deleteLater() here.
// Several rounds are run since handling one event can post another, for example a layout request
// after a widget is deleted.
void settleEvents() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

}  // namespace

// ---- registry -----------------------------------------------------------------

TEST(TourTargetsTest, ATargetIsFoundWhileShownAndLaidOutUnderItsLatestId) {
  QWidget window;
  window.resize(800, 600);
  window.show();
  auto* panel = new QWidget(&window);
  panel->setGeometry(30, 40, 500, 400);
  panel->show();
  auto* button = new QPushButton(QStringLiteral("Nuevo Producto"), panel);
  auto* target = new TourTarget(QStringLiteral("tourTestNew"), button);
  EXPECT_FALSE(target->isRegistered());  // not shown yet

  button->show();  // shown, but nothing has placed it
  EXPECT_TRUE(target->isRegistered());
  // Registration and position are separate: a shown button with no geometry set is registered but
  // has no rectangle, so nothing would point at a meaningless default position.
  EXPECT_EQ(TourTargets::rectOf(QStringLiteral("tourTestNew")), std::nullopt);
  button->setGeometry(100, 50, 120, 40);
  // The panel's offset is added to the button's own position: 30 + 100 = 130 and 40 + 50 = 90. The
  // size stays as it is.
  EXPECT_EQ(TourTargets::rectOf(QStringLiteral("tourTestNew")), QRect(130, 90, 120, 40));  // window coordinates
  EXPECT_FALSE(TourTargets::isDone(QStringLiteral("tourTestNew")));                        // no done test

  // A changed id frees the old one.
  target->setId(QStringLiteral("tourTestRenamed"));
  // The rectangle moves to the new id without the button being hidden, shown or placed again.
  EXPECT_EQ(TourTargets::rectOf(QStringLiteral("tourTestNew")), std::nullopt);
  EXPECT_EQ(TourTargets::find(QStringLiteral("tourTestNew")), nullptr);
  EXPECT_EQ(TourTargets::rectOf(QStringLiteral("tourTestRenamed")), QRect(130, 90, 120, 40));

  // Hidden: unregistered; shown again: back.
  panel->hide();
  // Only the parent was hidden, not the button itself, so registration has to follow the button's
  // effective visibility.
  EXPECT_EQ(TourTargets::find(QStringLiteral("tourTestRenamed")), nullptr);
  panel->show();
  EXPECT_EQ(TourTargets::find(QStringLiteral("tourTestRenamed")), target);

  delete button;
  // Deleting the host widget must also take its entry out, or the registry would keep a pointer to
  // a dead target.
  EXPECT_EQ(TourTargets::find(QStringLiteral("tourTestRenamed")), nullptr);
  EXPECT_EQ(TourTargets::rectOf(QStringLiteral("tourTestRenamed")), std::nullopt);
}

TEST(TourTargetsTest, TheLastRegistrationWinsAndRemovingTheOlderKeepsIt) {
  QWidget window;
  window.resize(800, 600);
  window.show();
  auto* first = new QPushButton(&window);
  first->setGeometry(10, 10, 50, 20);
  first->show();
  auto* second = new QPushButton(&window);
  second->setGeometry(300, 200, 80, 30);
  second->show();
  new TourTarget(QStringLiteral("tourTestShared"), first);
  auto* newer = new TourTarget(QStringLiteral("tourTestShared"), second);
  // Both targets are shown and share one id, so the later registration decides which one is found.
  EXPECT_EQ(TourTargets::find(QStringLiteral("tourTestShared")), newer);
  delete first;
  // An unregistering target may remove the entry only if it is its own. Removing by id alone would
  // drop the newer target here, although its button is still on screen.
  EXPECT_EQ(TourTargets::find(QStringLiteral("tourTestShared")), newer);
  EXPECT_EQ(TourTargets::rectOf(QStringLiteral("tourTestShared")), QRect(300, 200, 80, 30));
  delete second;
  EXPECT_EQ(TourTargets::find(QStringLiteral("tourTestShared")), nullptr);
}

TEST(TourTargetsTest, TheDoneTestCountsOnlyATrueAnswer) {
  QWidget window;
  window.show();
  auto* field = new QWidget(&window);
  field->show();
  std::optional<bool> answer;
  // The test function reads `answer` by reference, so the changes below show that isDone() asks
  // again at each call instead of keeping an earlier reply.
  new TourTarget(QStringLiteral("tourTestDone"), field, [&answer] { return answer; });
  // An empty answer means not known, and it counts as not done, just like false and an id that
  // nobody registered.
  EXPECT_FALSE(TourTargets::isDone(QStringLiteral("tourTestDone")));
  answer = false;
  EXPECT_FALSE(TourTargets::isDone(QStringLiteral("tourTestDone")));
  answer = true;
  EXPECT_TRUE(TourTargets::isDone(QStringLiteral("tourTestDone")));
  EXPECT_FALSE(TourTargets::isDone(QStringLiteral("tourTestMissing")));
  delete field;
  // `answer` is still true here, so this false can come only from the target having gone with its
  // widget.
  EXPECT_FALSE(TourTargets::isDone(QStringLiteral("tourTestDone")));
}

// ---- geometry -----------------------------------------------------------------

TEST(TourGeometryTest, TheBarrierLetsTheWholeHoleRectangleThrough) {
  using namespace tour_geometry;
  const QRectF area(0, 0, 1440, 900);
  const QRectF hole = holeFor(QRectF(400, 300, 200, 40));
  // The hole is the target grown by 8 on each side: 400 − 8 = 392, 300 − 8 = 292, 200 + 16 = 216
  // and 40 + 16 = 56.
  EXPECT_EQ(hole, QRectF(392, 292, 216, 56));
  // `taken` is true where the barrier keeps the click. The full rectangle decides this, including
  // the corners that are drawn rounded, and a point outside the barrier's area is not taken
  // either.
  struct Case {
    const char* name;
    QPointF point;
    bool taken;
  } cases[] = {
      {"centre of the hole", hole.center(), false},
      {"rounded-off corner", hole.topLeft() + QPointF(1, 1), false},
      {"bottom-right corner", hole.bottomRight() - QPointF(1, 1), false},
      {"just outside", hole.topLeft() - QPointF(1, 1), true},
      {"far on the page", QPointF(50, 800), true},
      {"outside the barrier", QPointF(-5, 10), false},
  };
  // The same rule in whole pixels. The region has to agree with barrierTakes() for each case; the
  // hole has whole coordinates, so toRect() loses nothing.
  const QRegion region = barrierRegion(area.toRect(), hole.toRect());
  for (const Case& c : cases) {
    EXPECT_EQ(barrierTakes(area, hole, c.point), c.taken) << c.name;
    EXPECT_EQ(region.contains(c.point.toPoint()), c.taken) << c.name;
  }
  // The painted shape keeps the corners dark: they are outside the rounded hole.
  EXPECT_FALSE(barrierShape(area, hole).contains(hole.center()));
  // This same point lets clicks through in the table above, so the painted shape cannot stand in
  // for the click test.
  EXPECT_TRUE(barrierShape(area, hole).contains(hole.topLeft() + QPointF(1, 1)));
}

TEST(TourGeometryTest, ThePointerGoesAboveNearTheBottomAndStaysInsideTheWindow) {
  using namespace tour_geometry;
  const QSizeF window(1440, 900);
  // Near the top: below, centred on the hole, bobbing from 6 to 16.
  PointerPlacement p = placePointer(QRectF(600, 100, 200, 50), window, 0);
  EXPECT_TRUE(p.below);
  // The hole's centre is x = 700 and the pointer starts 150 to the left of it, at 550. The edge is
  // the hole's bottom, 150, plus the bob of 6 at phase 0 or 16 at phase 1.
  EXPECT_EQ(p.left, 550);
  EXPECT_EQ(p.edge, 156);
  EXPECT_EQ(placePointer(QRectF(600, 100, 200, 50), window, 1).edge, 166);
  // Hole bottom + 170 not below height − 140: above.
  p = placePointer(QRectF(600, 540, 200, 50), window, 0);
  // 540 + 50 + 170 = 760, which equals 900 − 140, so there is no longer room below. The edge is
  // then 6 above the hole: 540 − 6 = 534. One pixel higher gives 759 and still fits below.
  EXPECT_FALSE(p.below);
  EXPECT_EQ(p.edge, 534);
  EXPECT_TRUE(placePointer(QRectF(600, 539, 200, 50), window, 0).below);
  // At the left edge the pointer keeps 16; at the right, width − 316.
  EXPECT_EQ(placePointer(QRectF(0, 100, 40, 40), window, 0).left, 16);
  // The centre at 1420 would put the left side at 1270, so it is held at 1440 − 316 = 1124.
  EXPECT_EQ(placePointer(QRectF(1400, 100, 40, 40), window, 0).left, 1124);
  // The right limit would be 200 − 316 = −116, lower than the left limit of 16. The left limit
  // must win; std::clamp with its bounds in that order would be undefined.
  EXPECT_EQ(placePointer(QRectF(0, 100, 40, 40), QSizeF(200, 900), 0).left, 16);  // too narrow for both
}

TEST(TourGeometryTest, AControlInADialogGetsThePointerBesideTheDialogWhereThereIsRoom) {
  using namespace tour_geometry;
  const QSizeF window(1366, 768);
  const QRectF sheet(886, 0, 480, 768);      // a form along the right edge
  // 483 is free on the left and 1366 − 883 = 483 on the right, which makes this the tie.
  const QRectF centred(483, 200, 400, 300);  // a small dialog in the middle
  // 200 is left on either side, too little for the pointer.
  const QRectF wide(200, 100, 966, 560);     // too wide to leave room beside it
  const struct {
    const char* what;
    QRectF hole;
    QRectF dialog;
    // True when the pointer stands to the right of the dialog, its arrow towards the dialog on the
    // left. With the dialog at 283 to 683, the right side has 683 free against 283, so the answer
    // is true.
    std::optional<bool> arrowLeft;  // none: above or below as on a page
  } cases[] = {
      {"sheet at the right: pointer on its left", QRectF(902, 180, 432, 74), sheet, false},
      {"centred: the roomier side, the left on a tie", QRectF(500, 400, 360, 50), centred, false},
      {"centred further left: the right", QRectF(300, 400, 360, 50), QRectF(283, 200, 400, 300), true},
      {"no room beside", QRectF(400, 300, 300, 50), wide, std::nullopt},
      {"a page's control", QRectF(100, 300, 300, 50), sheet, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<SidePlacement> p = placeBesideDialog(c.hole, c.dialog, window, 44, 36, 4, 0);
    // Presence is compared first, so past the next line both optionals are known to hold a value
    // and may be dereferenced.
    ASSERT_EQ(p.has_value(), c.arrowLeft.has_value()) << c.what;
    if (!p) continue;
    EXPECT_EQ(p->arrowLeft, *c.arrowLeft) << c.what;
    // Nothing of the dialog is covered, the pointer stays in the window, level with the hole.
    EXPECT_FALSE(p->bubble.intersects(c.dialog) || p->arrow.intersects(c.dialog)) << c.what;
    EXPECT_TRUE(QRectF(QPointF(0, 0), window).contains(p->bubble.united(p->arrow))) << c.what;
    EXPECT_DOUBLE_EQ(p->arrow.center().y(), c.hole.center().y()) << c.what;
  }
  // A hole at the very top keeps the bubble 16 inside the window.
  EXPECT_EQ(placeBesideDialog(QRectF(902, 0, 432, 10), sheet, window, 44, 36, 4, 1)->bubble.top(), 16);
}

TEST(TourGeometryTest, TheCardShrinksWithTheWindowAndDropsItsSidePanelBelow640) {
  using namespace tour_geometry;
  EXPECT_EQ(cardSize(QSizeF(1440, 900), 1, 1), QSizeF(900, 540));
  // At this height the window sets the limit: 560 − 48 = 512, less than the full 540.
  EXPECT_EQ(cardSize(QSizeF(1440, 560), 1, 1), QSizeF(900, 512));
  // Here the vertical scale sets the limit: 540 × 0.5 = 270, well under 450 − 48 = 402.
  EXPECT_EQ(cardSize(QSizeF(1440, 450), 1, 0.5), QSizeF(900, 270));
  // 900 × 1000 / 1440 is 625, just under the limit for the side panel. A width of exactly 640
  // still keeps it.
  const QSizeF small = cardSize(QSizeF(1000, 700), 1000.0 / 1440, 700.0 / 900);
  EXPECT_LT(small.width(), 640);
  EXPECT_FALSE(cardHasSidePanel(small.width()));
  EXPECT_TRUE(cardHasSidePanel(640));
  EXPECT_FALSE(cardHasSidePanel(639.5));
}

// ---- the overlay over a page --------------------------------------------------

namespace {

// Stacks the overlay on a page with one button, in a real window. The tests show a view, then
// check which widget lies under a point, what a click reaches, and which action names were added
// to `calls`, in order.
class TourOverlayTest : public ::testing::Test {
protected:
  TourOverlayTest() {
    window.resize(1440, 900);
    page = new QWidget(&window);
    page->setObjectName(QStringLiteral("page"));
    page->setGeometry(window.rect());
    control = new QPushButton(QStringLiteral("Nuevo Producto"), page);
    control->setGeometry(1100, 120, 200, 48);
    overlay = new OnboardingTourOverlay(&window);
    overlay->setGeometry(window.rect());
    overlay->decoration()->setGeometry(window.rect());
    overlay->raise();
    // The decoration is sized and raised separately from the overlay, and raised after it so that
    // it ends up on top.
    overlay->decoration()->raise();
    // The callbacks are matched by position. Two swapped entries would still compile and show up
    // only as wrong names in `calls`.
    overlay->setActions(
        {[this] { calls << QStringLiteral("primary"); }, [this] { calls << QStringLiteral("requestSkip"); },
         [this] { calls << QStringLiteral("cancelSkip"); }, [this] { calls << QStringLiteral("confirmSkip"); },
         [this] { calls << QStringLiteral("showInstructions"); }, [this] { calls << QStringLiteral("exitGuided"); }});
    window.show();
    // Clicks go through windowHandle(), so the window must really be on screen first. This is an
    // EXPECT because a constructor cannot use the ASSERT macros, which return from the function.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  TourView modal(TourStep step, TourModalMode mode = TourModalMode::normal) {
    TourView v;
    v.kind = TourView::Kind::modal;
    v.step = step;
    v.content = tourContentFor(step, false);
    v.mode = mode;
    return v;
  }
  TourView guided(TourStep step, bool dims, bool bar = true) {
    TourView v;
    v.kind = TourView::Kind::guided;
    v.step = step;
    v.content = tourContentFor(step, false);
    v.spot = TourSpot{QStringLiteral("newProduct"), QStringLiteral("Toca aquí para crear tu producto"), dims, {}};
    // The control's geometry is relative to the page. It also serves as window coordinates because
    // the page fills the window from (0, 0).
    v.targetRect = control->geometry();
    v.showStepBar = bar;
    return v;
  }
  void show(const TourView& v) {
    overlay->showView(v);
    // Deferred deletes and layout changes from the new view must be done before a test looks up
    // widgets by name or checks what lies under a point.
    settleEvents();
  }
  // The widget a click at `p` (window coordinates) lands on.
  QWidget* hit(QPoint p) const { return window.childAt(p); }
  // Clicks as the user would, through the window, at the centre of `w`.
  void click(QWidget* w) {
    // A widget that was not found fails here instead of crashing. ASSERT leaves just this helper,
    // so the calling test carries on.
    ASSERT_NE(w, nullptr);
    const QPoint p = w->mapTo(&window, w->rect().center());
    // The click goes to the window and Qt picks the receiver. Sent straight to `w`, it would
    // bypass the overlay and prove nothing about blocking.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, p);
    settleEvents();
  }
  template <class W = QWidget>
  W* named(const char* name) const {
    return overlay->findChild<W*>(QString::fromLatin1(name));
  }
  QString texts() const {
    QStringList out;
    for (const QLabel* l : overlay->findChildren<QLabel*>()) {
      // Visibility is judged relative to the overlay, so text in hidden parts is left out. The
      // line breaks between texts keep a search from matching across two widgets.
      if (l->isVisibleTo(overlay)) out << l->text();
    }
    for (const QAbstractButton* b : overlay->findChildren<QAbstractButton*>()) {
      if (b->isVisibleTo(overlay)) out << b->text();
    }
    return out.join(QLatin1Char('\n'));
  }

  // Owns the widgets below through Qt parentage, so the raw pointers are not deleted by the
  // fixture.
  QWidget window;
  QWidget* page;
  QPushButton* control;
  OnboardingTourOverlay* overlay;
  QStringList calls;
};

}  // namespace

TEST_F(TourOverlayTest, TheModalSwallowsEveryClickOutsideItsCard) {
  QSignalSpy clicked(control, &QPushButton::clicked);
  show(modal(TourStep::openCash));
  EXPECT_EQ(hit(control->geometry().center()), overlay);
  click(control);
  EXPECT_EQ(clicked.count(), 0);
  EXPECT_TRUE(texts().contains(QStringLiteral("PASO 2 DE 5")));
  EXPECT_TRUE(texts().contains(QStringLiteral("Ahora, abramos la caja")));
  EXPECT_TRUE(texts().contains(QStringLiteral("Cómo hacerlo")));
  click(named("tourPrimary"));
  click(named("tourExit"));
  EXPECT_EQ(calls, (QStringList{QStringLiteral("primary"), QStringLiteral("requestSkip")}));

  // Hidden: everything reaches the page.
  show(TourView{});
  click(control);
  // The spy counts from the start of the test, so 1 means that the click under the modal added
  // nothing and this one arrived.
  EXPECT_EQ(clicked.count(), 1);
}

TEST_F(TourOverlayTest, TheCardDropsItsSidePanelWhenNarrowerThan640) {
  show(modal(TourStep::welcome));
  auto* side = named("tourSidePanel");
  ASSERT_NE(side, nullptr);
  EXPECT_TRUE(side->isVisible());
  EXPECT_EQ(named("tourCard")->width(), 900);
  window.resize(600, 700);
  // The test moves the overlay to the new size itself. The card's width follows from that: at 600
  // wide it falls below 640.
  overlay->setGeometry(window.rect());
  settleEvents();
  EXPECT_LT(named("tourCard")->width(), 640);
  // Looked up again instead of using `side`, which would dangle if the card had been rebuilt for
  // the new size.
  EXPECT_FALSE(named("tourSidePanel")->isVisible());
  EXPECT_FALSE(texts().contains(QStringLiteral("PASO")));  // welcome has no step number
}

TEST_F(TourOverlayTest, TheDoneModalHasASuccessButtonAndNoExit) {
  show(modal(TourStep::done));
  auto* primary = named<QAbstractButton>("tourPrimary");
  ASSERT_NE(primary, nullptr);
  EXPECT_EQ(primary->text(), QStringLiteral("¡A vender!"));
  EXPECT_TRUE(primary->property("success").toBool());
  // On the done step the exit button exists but is hidden, whereas a celebrating view has no
  // primary button at all and the lookup gives null.
  EXPECT_FALSE(named("tourExit")->isVisible());

  // The closure is the last step, so its celebration has its own text; the product step below
  // promises a next one.
  show(modal(TourStep::closure, TourModalMode::celebrating));
  EXPECT_TRUE(texts().contains(QStringLiteral("¡Muy bien!")));
  EXPECT_TRUE(texts().contains(QStringLiteral("Completaste el último paso.")));
  EXPECT_EQ(named("tourPrimary"), nullptr);  // no buttons while celebrating
  show(modal(TourStep::product, TourModalMode::celebrating));
  EXPECT_TRUE(texts().contains(QStringLiteral("Paso completado. Vamos con el siguiente…")));

  show(modal(TourStep::sale, TourModalMode::confirmSkip));
  EXPECT_TRUE(texts().contains(QStringLiteral("¿Saltar el tutorial?")));
  // Clicking cancel does not change the view, as the overlay just reports the action. That is why
  // confirm can still be clicked right after it.
  click(named("tourSkipCancel"));
  click(named("tourSkipConfirm"));
  EXPECT_EQ(calls, (QStringList{QStringLiteral("cancelSkip"), QStringLiteral("confirmSkip")}));
}

TEST_F(TourOverlayTest, ADimmingSpotLetsClicksThroughItsHoleOnly) {
  QSignalSpy clicked(control, &QPushButton::clicked);
  show(guided(TourStep::product, true));
  // The button at (1100, 120), 200 × 48, gives a hole at (1092, 112), 216 × 64.
  const QRect hole = control->geometry().adjusted(-8, -8, 8, 8);
  ASSERT_EQ(overlay->barrierHole(), hole);
  EXPECT_EQ(hit(control->geometry().center()), control);
  // This point, (1093, 113), is inside the hole but outside the button, so the page itself gets
  // the click.
  EXPECT_EQ(hit(hole.topLeft() + QPoint(1, 1)), page);  // a rounded-off corner of the drawn hole
  EXPECT_EQ(hit(QPoint(200, 600)), overlay);            // the page elsewhere is blocked
  click(control);
  EXPECT_EQ(clicked.count(), 1);

  // The exit button and the step bar still work.
  EXPECT_TRUE(texts().contains(QStringLiteral("TUTORIAL · PASO 1 DE 5")));
  EXPECT_TRUE(texts().contains(QStringLiteral("Ver instrucciones")));
  // Both buttons lie outside the hole, where the barrier blocks the page, yet they must take
  // clicks themselves.
  click(named("tourGuidedExit"));
  click(named("tourStepBarAction"));
  EXPECT_EQ(calls, (QStringList{QStringLiteral("exitGuided"), QStringLiteral("showInstructions")}));
}

TEST_F(TourOverlayTest, WithoutDimmingEveryClickReachesThePageThroughRingAndPointer) {
  show(guided(TourStep::sale, false));
  EXPECT_EQ(overlay->barrierHole(), std::nullopt);
  EXPECT_EQ(hit(control->geometry().center()), control);
  EXPECT_EQ(hit(QPoint(200, 600)), page);
  // Where the ring and the pointer are drawn, the page gets the click.
  const QRect hole = control->geometry().adjusted(-8, -8, 8, 8);
  // QRect::bottom() is 112 + 64 − 1 = 175, so this point is at y = 178, on the ring. The next is
  // at y = 235, where the pointer hangs, since a control this near the top gets it below. Neither
  // may catch the mouse.
  EXPECT_EQ(hit(QPoint(hole.center().x(), hole.bottom() + 3)), page);
  EXPECT_EQ(hit(QPoint(hole.center().x(), hole.bottom() + 60)), page);

  // No known rectangle: no barrier even for a dimming spot.
  TourView unknown = guided(TourStep::product, true);
  unknown.targetRect.reset();
  show(unknown);
  // Without a rectangle there is no place for a hole, so a barrier would block the whole page,
  // including the control the user has to reach.
  EXPECT_EQ(hit(QPoint(200, 600)), page);

  // The shifts step's bar goes back to the tutorial.
  show(guided(TourStep::shifts, false));
  EXPECT_TRUE(texts().contains(QStringLiteral("Volver al tutorial")));
  // Under a popup there is no step bar.
  show(guided(TourStep::sale, false, false));
  // The bar is absent and not merely hidden, so the lookup gives null.
  EXPECT_EQ(named("tourStepBar"), nullptr);
}
