/*
 * Combines settings, user name, progress counts, path and popup count into one TourView and moves
 * the tour on as the counts grow. Each input is stored in a field and ends in update(), which runs
 * rebuild() and emits viewChanged() only when the result differs. rebuild() also has effects: it
 * may queue a celebration, start the guide timer or queue a return to the step's screen, and their
 * state changes run in a later turn of the TimeSource. Progress through the steps is kept both in
 * the stored settings and in furthestStep_, and the larger one wins.
 */
#include "state/tour/tour_engine.h"

#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace {

const QString kCheckout = QStringLiteral("checkout");

// The paths a guided step may be on; elsewhere the user is taken back to the
// step's route.
QStringList allowedPaths(TourStep step) {
  switch (step) {
    case TourStep::product:
      return {QStringLiteral("/productos")};
    case TourStep::openCash:
    case TourStep::sale:
      // openCash tolerates the sales page too, although spotFor() has no spot for it there: the
      // user is left alone but sees no page hint.
      return {QStringLiteral("/inicio"), TourEngine::kSalesPath};
    case TourStep::closure:
      return {QStringLiteral("/caja"), QStringLiteral("/caja/hoy")};
    case TourStep::welcome:
    case TourStep::shifts:
    case TourStep::done:
      break;
  }
  // An empty list means the step has no screen of its own, so keepOnStepScreen() leaves the user
  // where they are.
  return {};
}

TourSpot spot(const char* id, QString hint, bool dimsPage, std::optional<qint64> showForMs = std::nullopt) {
  return TourSpot{QString::fromLatin1(id), std::move(hint), dimsPage, showForMs};
}

// The controls inside the step's dialogs, in the order they are used; the
// earlier entry wins when several are on screen.
std::vector<TourSpot> popupSpots(TourStep step) {
  switch (step) {
    case TourStep::product:
      return {spot("productName", QStringLiteral("Escribe el nombre del producto"), false),
              spot("productPrice", QStringLiteral("Escribe el precio de venta"), false),
              spot("productSave", QStringLiteral("Toca \"Agregar\" para guardarlo"), false)};
    case TourStep::openCash:
      return {spot("openingConfirm", QStringLiteral("Coloca el monto inicial y presiona \"Aceptar\""), false)};
    case TourStep::sale:
      // The amount may be right already, so this hint gives way after kPaymentAmountShowMs and
      // popupSpotFor() falls through to paymentConfirm even if the field was never touched.
      return {spot("paymentAmount", QStringLiteral("Escribe con cuánto te paga el cliente. Si paga exacto, déjalo así"),
                   false, TourEngine::kPaymentAmountShowMs),
              spot("paymentConfirm", QStringLiteral("Toca aquí para completar la venta"), false)};
    case TourStep::closure:
      // The final confirmation comes first so that it wins if the controls of the earlier dialogs
      // still have a rectangle at the same time.
      return {spot("closureFinalConfirm", QStringLiteral("Toca para terminar el cierre"), false),
              spot("closureStart", QStringLiteral("Toca \"Sí, continuar\""), false),
              spot("closureReported", QStringLiteral("Escribe aquí el dinero que contaste en caja"), false),
              spot("closureConfirm", QStringLiteral("Toca \"Confirmar cierre\""), false)};
    case TourStep::welcome:
    case TourStep::shifts:
    case TourStep::done:
      break;
  }
  return {};
}

}  // namespace

TourEngine::TourEngine(TimeSource& time, const TourTargetLookup& targets, QObject* parent)
    : QObject(parent), time_(time), targets_(targets) {}

TourEngine::~TourEngine() {
  popupTimer_.cancel();
  guideTimer_.cancel();
  celebrationTimer_.cancel();
}

void TourEngine::start(int popupCount) {
  // path_ starts as kSplashPath, which keeps the gate closed, so the real path has to be read
  // before the first update().
  readPath();
  popupCount_ = popupCount;
  popupOpen_ = popupCount > 0;
  update();
}

void TourEngine::setSettings(std::optional<GeneralSettingsModel> settings) {
  settings_ = std::move(settings);
  update();
}

void TourEngine::setUserName(std::optional<QString> name) {
  userName_ = std::move(name);
  update();
}

void TourEngine::setProgress(std::optional<TourProgress> progress) {
  progress_ = progress;
  update();
}

void TourEngine::routeChanged() {
  time_.singleShot(0, this, [this] { onRouteChanged(); });
}

void TourEngine::popupsChanged(int count) {
  // The count is stored at once while popupOpen_ follows later, so a running quiet timer already
  // sees a dialog that has just opened.
  popupCount_ = std::max(count, 0);
  time_.singleShot(0, this, [this] { onPopupsChanged(); });
}

// ---- actions ----------------------------------------------------------------

void TourEngine::primary() {
  // Presses count only on a normal modal; one that arrives during a celebration or the skip
  // question is dropped.
  if (view_.kind != TourView::Kind::modal || view_.mode != TourModalMode::normal) return;
  // The tip is handled before the step because its view carries TourStep::sale; without the return
  // the press would go on to startDoing() and navigate. Nothing resets the dismissal, so the tip
  // does not come back during this engine's life.
  if (view_.paymentTip) {
    paymentTipDismissed_ = true;
    paymentTipShown_ = false;
    update();
    return;
  }
  switch (view_.step) {
    case TourStep::welcome:
    case TourStep::shifts:
      // isStepDone() is false for these two steps, so the button itself has to move the tour on.
      next(view_.step);
      break;
    case TourStep::product:
    case TourStep::openCash:
    case TourStep::sale:
    case TourStep::closure:
      startDoing(view_.content);
      break;
    case TourStep::done:
      finish(kStatusCompleted);
      break;
  }
}

void TourEngine::requestSkip() {
  skipAsked_ = true;
  update();
}

void TourEngine::cancelSkip() {
  skipAsked_ = false;
  update();
}

void TourEngine::confirmSkip() { finish(kStatusSkipped); }

void TourEngine::showInstructions() {
  guiding_ = false;
  update();
}

void TourEngine::exitGuided() {
  // Guided mode must end first, since rebuild() shows the skip question only in a modal. After
  // cancelSkip() the user is therefore on the step's explanation, not back in guided mode.
  guiding_ = false;
  skipAsked_ = true;
  update();
}

// ---- rules ------------------------------------------------------------------

bool TourEngine::computeGate() const {
  return settings_ && settings_->isFirstSetupCompleted && settings_->onboardingTourStatus == kStatusPending &&
         userName_ && *userName_ == kAdminUserName && path_ != kSplashPath;
}

TourStep TourEngine::currentStep() const {
  // The settings may lag behind next(): with step 2 still stored and furthestStep_ at 3, the tour
  // stays at 3 instead of slipping back.
  return tourStepAt(std::max(settings_ ? settings_->onboardingTourStep : 0, furthestStep_));
}

bool TourEngine::isStepDone(TourStep step) {
  // Leaving before a baseline is taken matters: a baseline of 0 from absent counts would make 5
  // existing products look like a new one.
  if (!progress_) return false;
  qint64 count = 0;
  switch (step) {
    case TourStep::openCash:
      // Judged by the present state, without a baseline: a register that is already open completes
      // the step.
      return progress_->openClosures > 0;
    case TourStep::product:
      count = progress_->products;
      break;
    case TourStep::sale:
      count = progress_->invoices;
      break;
    case TourStep::closure:
      count = progress_->closedClosures;
      break;
    case TourStep::welcome:
    case TourStep::shifts:
    case TourStep::done:
      return false;
  }
  // The first check of the step sets what "one more" is measured against.
  const auto baseline = baselines_.try_emplace(step, count).first->second;
  // With 5 products at the first check the baseline is 5, so 5 is not done and 6 is. Deleting one
  // and adding another goes 5, 4, 5 and stays not done.
  return count > baseline;
}

void TourEngine::celebrateAndAdvance(TourStep step) {
  if (celebratedStep_ == step) return;
  celebrationTimer_.cancel();
  // rebuild() calls this, so the state change waits for the next turn. Several rebuilds may queue
  // it before it runs; the second check lets only the first one start the celebration.
  time_.singleShot(0, this, [this, step] {
    if (celebratedStep_ == step) return;
    celebratedStep_ = step;
    guiding_ = false;
    skipAsked_ = false;
    celebrationTimer_ = time_.singleShot(kCelebrationMs, this, [this, step] { next(step); });
    update();
  });
}

void TourEngine::next(TourStep step) {
  const int following = std::min(tourStepIndex(step) + 1, kTourStepCount - 1);
  // A call for an earlier step cannot lower the mark, and the last index follows itself.
  furthestStep_ = std::max(furthestStep_, following);
  celebratedStep_.reset();
  skipAsked_ = false;
  guiding_ = false;
  // A slot on viewChanged() may delete the engine during update(), so store_ is touched only if
  // the engine still exists.
  QPointer<TourEngine> self(this);
  update();
  if (self && store_) store_(following, std::nullopt);
}

void TourEngine::startDoing(const TourStepContent& content) {
  // `content` refers to view_.content, which update() replaces, so it is read only before that
  // call. navigate_ may also lead to the engine's deletion, hence the guard.
  QPointer<TourEngine> self(this);
  if (content.route && navigate_) navigate_(*content.route);
  if (!self) return;
  guiding_ = true;
  update();
}

void TourEngine::finish(int status) {
  // A celebration still running would otherwise call next() later and store an ordinary step after
  // the final one. The view is not hidden here: that happens when setSettings() brings a status
  // other than pending and the gate closes.
  celebrationTimer_.cancel();
  if (store_) store_(kTourStepCount - 1, status);
}

std::optional<TourSpot> TourEngine::spotFor(TourStep step, const QString& path, const TourTargetLookup& targets) {
  switch (step) {
    case TourStep::product:
      if (path == QLatin1String("/productos"))
        return spot("newProduct", QStringLiteral("Toca aquí para crear tu producto"), true);
      break;
    case TourStep::openCash:
      if (path == QLatin1String("/inicio"))
        return spot("dashboardMain", QStringLiteral("Toca aquí para abrir la caja"), true);
      break;
    case TourStep::sale:
      if (path == QLatin1String("/inicio"))
        return spot("dashboardMain", QStringLiteral("Toca aquí para empezar a vender"), true);
      if (path == kSalesPath) {
        // The done test of the checkout control chooses the hint. Neither spot dims the page, so
        // the product list and the cart stay usable.
        if (targets.isDone(kCheckout))
          return spot("checkout", QStringLiteral("Toca COBRAR para cobrar la venta"), false);
        return spot("saleSearch",
                    QStringLiteral("Busca tu producto aquí (o tócalo en la lista) para agregarlo al carrito"), false);
      }
      break;
    case TourStep::closure:
      if (path == QLatin1String("/caja") || path == QLatin1String("/caja/hoy"))
        return spot("closeBox", QStringLiteral("Toca \"CERRAR CAJA\""), true);
      break;
    case TourStep::welcome:
    case TourStep::shifts:
    case TourStep::done:
      break;
  }
  return std::nullopt;
}

// Same scan as popupSpotFor(), but it ignores showForMs and records nothing, which lets it be
// static.
std::optional<TourSpot> TourEngine::dialogSpotFor(TourStep step, const TourTargetLookup& targets) {
  for (TourSpot& entry : popupSpots(step))
    if (targets.rectOf(entry.targetId) && !targets.isDone(entry.targetId)) return entry;
  return std::nullopt;
}

std::optional<TourSpot> TourEngine::popupSpotFor(TourStep step) {
  for (TourSpot& entry : popupSpots(step)) {
    if (!targets_.rectOf(entry.targetId) || targets_.isDone(entry.targetId)) continue;
    if (!entry.showForMs) return entry;
    const qint64 now = time_.monotonicMs();
    // The first sighting is kept per control and never cleared. Seen at 10000 ms, a 6000 ms hint
    // is offered up to 15999 and skipped from 16000 on, also when the dialog is opened again.
    const qint64 firstSeen = firstSeenAt_.try_emplace(entry.targetId, now).first->second;
    if (now - firstSeen < *entry.showForMs) return entry;
  }
  return std::nullopt;
}

std::optional<TourSpot> TourEngine::currentSpot(TourStep step) {
  return popupOpen_ ? popupSpotFor(step) : spotFor(step, path_, targets_);
}

void TourEngine::keepOnStepScreen(TourStep step, const TourStepContent& content) {
  const QStringList allowed = allowedPaths(step);
  if (allowed.isEmpty() || allowed.contains(path_) || !content.route) return;
  const qint64 now = time_.monotonicMs();
  // One return may be queued at a time, and a new one is refused for kRedirectGapMs after the
  // last, so repeated rebuilds cannot flood the router.
  if (redirectPending_ || (lastRedirectAt_ && now - *lastRedirectAt_ < kRedirectGapMs)) return;
  // The go waits for the next turn; a router that had already been asked to go
  // there (the step's own "go") has arrived by then, and going again would
  // be a second go that also blocks the next real return for a second.
  redirectPending_ = true;
  const QString route = *content.route;
  time_.singleShot(0, this, [this, route, allowed] {
    redirectPending_ = false;
    const std::optional<QString> at = readPath_ ? readPath_() : std::nullopt;
    // The live path is checked again because path_ may lag behind the router; path_ serves only
    // when the reader gives nothing. The gap starts only after this check, so a return that proved
    // needless does not delay a needed one.
    if (allowed.contains(at && !at->isEmpty() ? *at : path_)) return;
    lastRedirectAt_ = time_.monotonicMs();
    if (navigate_) navigate_(route);
  });
}

void TourEngine::ensureGuideTimer() {
  // TourTargetLookup has no change signal, so controls that appear, move or become done are found
  // by polling. Leaving an active timer alone keeps frequent rebuilds from restarting its period.
  if (guideTimer_.isActive()) return;
  guideTimer_ = time_.repeating(kGuideTickMs, this, [this] { guideTick(); });
}

void TourEngine::guideTick() {
  // The timer stops itself here once guided mode has ended; the next guided rebuild starts a new
  // one.
  if (!guiding_ || !guidedStep_) {
    guideTimer_.cancel();
    guideTimer_ = TimerHandle();
    return;
  }
  const std::optional<TourSpot> spot = currentSpot(*guidedStep_);
  const std::optional<QString> id = spot ? std::optional<QString>(spot->targetId) : std::nullopt;
  const std::optional<QRect> rect = id ? targets_.rectOf(*id) : std::nullopt;
  const bool tip = shouldShowPaymentTip(*guidedStep_);
  // A tick that finds nothing new ends here, so polling every 120 ms does not mean rebuilding
  // every 120 ms.
  if (id == lastSpotId_ && rect == lastSpotRect_ && tip == paymentTipShown_) return;
  lastSpotId_ = id;
  lastSpotRect_ = rect;
  paymentTipShown_ = tip;
  update();
}

bool TourEngine::shouldShowPaymentTip(TourStep step) const {
  return step == TourStep::sale && !paymentTipDismissed_ && !popupOpen_ && path_ == kSalesPath &&
         targets_.isDone(kCheckout);
}

void TourEngine::onPopupsChanged() {
  // Opening takes effect at once, closing only after kPopupQuietMs. If one dialog closes and
  // another opens 300 ms later, popupOpen_ stays true and the page spot does not flash in between.
  popupTimer_.cancel();
  if (popupCount_ == 0 && popupOpen_) {
    popupTimer_ = time_.singleShot(kPopupQuietMs, this, [this] {
      if (popupCount_ != 0 || !popupOpen_) return;
      popupOpen_ = false;
      update();
    });
  } else if (popupCount_ > 0 && !popupOpen_) {
    popupOpen_ = true;
    update();
  }
}

void TourEngine::onRouteChanged() {
  const QString old = path_;
  readPath();
  if (path_ != old) update();
}

void TourEngine::readPath() {
  if (!readPath_) return;
  const std::optional<QString> path = readPath_();
  // An absent or empty path keeps the last known one.
  if (path && !path->isEmpty()) path_ = *path;
}

// ---- view -------------------------------------------------------------------

void TourEngine::update() {
  // A slot may feed an input back while signals are being emitted. That call only marks the view
  // dirty, and the loop below makes another pass instead of recursing.
  if (updating_) {
    dirty_ = true;
    return;
  }
  QPointer<TourEngine> self(this);
  updating_ = true;
  do {
    dirty_ = false;
    const bool wasOpen = gateOpen_;
    TourView next = rebuild();
    const bool changed = !(next == view_);
    // Stored before the signals so that slots read the new view. The gate signal goes first, and
    // input it brings in is picked up by the next pass.
    view_ = std::move(next);
    if (gateOpen_ != wasOpen) emit gateChanged(gateOpen_);
    // Once a slot has deleted the engine no member may be touched, not even updating_.
    if (!self) return;
    if (changed) emit viewChanged();
    if (!self) return;
  } while (dirty_);
  updating_ = false;
}

TourView TourEngine::rebuild() {
  TourView v;
  gateOpen_ = computeGate();
  if (!gateOpen_) return v;

  const TourStep step = currentStep();
  // The open gate guarantees that settings_ holds a value.
  const TourStepContent content = tourContentFor(step, settings_->enableShifts);
  const bool done = isStepDone(step);
  // While a dialog is open the celebration waits; the update() after the quiet time comes back
  // here.
  if (done && celebratedStep_ != step && !popupOpen_) celebrateAndAdvance(step);

  v.step = step;
  v.content = content;
  if (!guiding_ || celebratedStep_ == step) {
    // The modal is hidden while one of the app's own dialogs is open.
    if (popupOpen_) return TourView{};
    v.kind = TourView::Kind::modal;
    v.mode = celebratedStep_ == step ? TourModalMode::celebrating
             : skipAsked_            ? TourModalMode::confirmSkip
                                     : TourModalMode::normal;
    return v;
  }

  guidedStep_ = step;
  ensureGuideTimer();
  // guideTick() latches the tip; testing the conditions again drops it at once when a dialog opens
  // or the page changes between ticks.
  if (paymentTipShown_ && shouldShowPaymentTip(step)) {
    v.kind = TourView::Kind::modal;
    v.step = TourStep::sale;
    v.content = tourPaymentTipContent();
    v.mode = skipAsked_ ? TourModalMode::confirmSkip : TourModalMode::normal;
    v.paymentTip = true;
    return v;
  }

  v.kind = TourView::Kind::guided;
  v.spot = currentSpot(step);
  // Once the step is done the user may leave its screen while the celebration is pending.
  if (!popupOpen_ && !done) keepOnStepScreen(step, content);
  // The saved rectangle belongs to the spot of the last tick. When the spot moves from newProduct
  // to productName the ids differ, so no rectangle is given until the next tick has measured the
  // new control.
  if (v.spot && lastSpotId_ == v.spot->targetId) v.targetRect = lastSpotRect_;
  v.showStepBar = !popupOpen_;
  return v;
}

#include "moc_tour_engine.cpp"
