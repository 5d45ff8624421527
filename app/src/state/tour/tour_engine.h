#pragma once
// The rules of the onboarding tour, without widgets. It walks the
// administrator through a first working day (product, register, shifts,
// sale, closing) and counts a step as done only when the database shows it.
//
// Inputs: the general settings, the signed-in user's name, the latest
// progress counts, the current path (read through a reader, after the
// current frame), the number of open popups, and a lookup of the controls
// the screens registered as tour targets. Time and "after the current frame"
// (a zero-delay deferral) come from the TimeSource.
//
// Output: view() — hidden, a modal (step, content, mode, payment tip or not)
// or guided (step, content, spot, target rectangle, step bar) — plus two
// commands: store the step (and status), and go to a route.
//
//   TourEngine engine(TimeSource::current(), TourTargets::lookup());
//   engine.setPathReader([router] { return router->currentPath(); });
//   engine.setStoreStep(storeInSettings);
//   engine.setNavigate([router](const QString& route) { router->go(route); });
//   engine.start(popupRouteTracker.count());
//   connect(&engine, &TourEngine::viewChanged, overlay, [&] { overlay->showView(engine.view()); });

#include "base/time/time_source.h"
#include "domain/settings/general_settings_model.h"
#include "state/tour/tour_step_content.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <functional>
#include <map>
#include <optional>

enum class TourModalMode { normal, celebrating, confirmSkip };

// What guided mode points at.
struct TourSpot {
  QString targetId;
  QString hint;
  bool dimsPage = false;            // the page outside the spotlight is darkened and blocked
  std::optional<qint64> showForMs;  // offered only this long after it was first seen

  bool operator==(const TourSpot&) const = default;
};

// The counts the steps are judged by.
struct TourProgress {
  qint64 products = 0;
  qint64 openClosures = 0;
  qint64 invoices = 0;
  qint64 closedClosures = 0;

  bool operator==(const TourProgress&) const = default;
};

// Where the controls the tour points at are.
class TourTargetLookup {
public:
  virtual ~TourTargetLookup() = default;
  // The control's rectangle in window coordinates; none when it is not
  // registered, not shown or not laid out yet.
  virtual std::optional<QRect> rectOf(const QString& id) const = 0;
  // Its done test; false when it is not registered or has none.
  virtual bool isDone(const QString& id) const = 0;
};

struct TourView {
  enum class Kind { hidden, modal, guided };

  Kind kind = Kind::hidden;
  TourStep step = TourStep::welcome;
  TourStepContent content;
  // Modal.
  TourModalMode mode = TourModalMode::normal;
  bool paymentTip = false;  // the payment tip in place of the step's explanation
  // Guided.
  std::optional<TourSpot> spot;
  std::optional<QRect> targetRect;  // window coordinates
  bool showStepBar = false;

  bool operator==(const TourView&) const = default;
};

class TourEngine : public QObject {
  Q_OBJECT
public:
  static constexpr qint64 kCelebrationMs = 1800;
  static constexpr qint64 kPopupQuietMs = 600;
  static constexpr qint64 kGuideTickMs = 120;
  static constexpr qint64 kRedirectGapMs = 1000;
  static constexpr qint64 kPaymentAmountShowMs = 6000;
  // Stored statuses: 0 pending, 1 completed, 2 skipped.
  static constexpr int kStatusPending = 0;
  static constexpr int kStatusCompleted = 1;
  static constexpr int kStatusSkipped = 2;
  static inline const QString kAdminUserName = QStringLiteral("admin");
  static inline const QString kSplashPath = QStringLiteral("/splash");
  static inline const QString kSalesPath = QStringLiteral("/ventas");

  using PathReader = std::function<std::optional<QString>()>;
  using StoreStep = std::function<void(int step, std::optional<int> status)>;
  using Navigate = std::function<void(const QString& route)>;

  // `time` and `targets` must outlive the engine.
  TourEngine(TimeSource& time, const TourTargetLookup& targets, QObject* parent = nullptr);
  ~TourEngine() override;

  void setPathReader(PathReader reader) { readPath_ = std::move(reader); }
  void setStoreStep(StoreStep store) { store_ = std::move(store); }
  void setNavigate(Navigate navigate) { navigate_ = std::move(navigate); }

  // Reads the path and takes the popup count as the layer starts.
  void start(int popupCount);

  // Inputs; each one rebuilds the view.
  void setSettings(std::optional<GeneralSettingsModel> settings);
  void setUserName(std::optional<QString> name);
  void setProgress(std::optional<TourProgress> progress);
  // The router moved: the path is read after the current frame.
  void routeChanged();
  // The number of open popups changed: popupOpen follows after the current
  // frame when they open, and after kPopupQuietMs without any when they close.
  void popupsChanged(int count);

  // What the user does on the view shown.
  void primary();           // the modal's main button
  void requestSkip();       // "Salir del tutorial" on the modal
  void cancelSkip();        // "Seguir con el tutorial"
  void confirmSkip();       // "Sí, saltar"
  void showInstructions();  // the step bar's button
  void exitGuided();        // "Salir del tutorial" in guided mode

  const TourView& view() const { return view_; }
  bool isGateOpen() const { return gateOpen_; }
  bool isPopupOpen() const { return popupOpen_; }
  bool isGuiding() const { return guiding_; }
  QString path() const { return path_; }

  // The page spot of `step` on `path` (none where the step points at nothing).
  static std::optional<TourSpot> spotFor(TourStep step, const QString& path, const TourTargetLookup& targets);
  // The first spot of `step` inside a dialog whose control is on screen and not done yet.
  static std::optional<TourSpot> dialogSpotFor(TourStep step, const TourTargetLookup& targets);

signals:
  void viewChanged();
  // The gate opened or closed: the progress counts are needed only while it is open.
  void gateChanged(bool open);

private:
  bool computeGate() const;
  TourStep currentStep() const;
  bool isStepDone(TourStep step);
  void celebrateAndAdvance(TourStep step);
  void next(TourStep step);
  void startDoing(const TourStepContent& content);
  void finish(int status);
  std::optional<TourSpot> currentSpot(TourStep step);
  std::optional<TourSpot> popupSpotFor(TourStep step);
  void keepOnStepScreen(TourStep step, const TourStepContent& content);
  void ensureGuideTimer();
  void guideTick();
  bool shouldShowPaymentTip(TourStep step) const;
  void onPopupsChanged();
  void onRouteChanged();
  void readPath();
  // Recomputes the view (with the rules that run on every rebuild).
  void update();
  TourView rebuild();

  TimeSource& time_;
  const TourTargetLookup& targets_;
  PathReader readPath_;
  StoreStep store_;
  Navigate navigate_;

  // Inputs.
  std::optional<GeneralSettingsModel> settings_;
  std::optional<QString> userName_;
  std::optional<TourProgress> progress_;
  int popupCount_ = 0;

  // The layer's state, in memory only.
  QString path_ = kSplashPath;
  bool popupOpen_ = false;
  TimerHandle popupTimer_;
  bool guiding_ = false;
  bool skipAsked_ = false;
  std::optional<TourStep> celebratedStep_;
  TimerHandle celebrationTimer_;
  int furthestStep_ = 0;
  std::map<TourStep, qint64> baselines_;
  std::optional<TourStep> guidedStep_;
  std::optional<QString> lastSpotId_;
  std::optional<QRect> lastSpotRect_;
  TimerHandle guideTimer_;
  std::optional<qint64> lastRedirectAt_;  // monotonic ms
  bool redirectPending_ = false;
  std::map<QString, qint64> firstSeenAt_;  // monotonic ms
  bool paymentTipDismissed_ = false;
  bool paymentTipShown_ = false;

  TourView view_;
  bool gateOpen_ = false;
  bool updating_ = false;
  bool dirty_ = false;
};
