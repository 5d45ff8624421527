#pragma once
// The onboarding tour over the whole application: above the root navigator
// (every page and every dialog), below the device prompts and the support
// chat. It shows what the tour engine hands it:
//
//   - the modal: a 40 % black backdrop that swallows every click, and a card
//     with the step's explanation, the celebration or the skip question;
//   - guided mode: the page stays usable while a spotlight, a pulsing ring,
//     a pointer with a hint, an exit button and a step bar point at the next
//     control. A dimming spotlight lets clicks through only its hole.
//
// It is two layers of the root: this one holds what takes clicks (backdrop,
// card, spotlight barrier, exit button, step bar) and lets the rest through
// with a mask; the decoration above it draws the ring, the pointer and the
// hole's rounded corners and never takes a click.
//
//   OnboardingTourOverlay::install(ref, root);   // the app's tour, first layers of the root
//
//   auto* overlay = new OnboardingTourOverlay;    // the presentation alone (gallery, tests)
//   overlay->addTo(root);
//   overlay->showView(view);

#include "base/state/provider_container.h"
#include "state/tour/tour_engine.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AppRootView;
class QVariantAnimation;
class TourDecorationLayer;
class TourExitButton;
class TourModalCard;
class TourStepBar;

// What the buttons of the view shown call.
struct TourViewActions {
  std::function<void()> primary;
  std::function<void()> requestSkip;
  std::function<void()> cancelSkip;
  std::function<void()> confirmSkip;
  std::function<void()> showInstructions;
  std::function<void()> exitGuided;
};

class OnboardingTourOverlay : public QWidget {
  Q_OBJECT
public:
  explicit OnboardingTourOverlay(QWidget* parent = nullptr);
  ~OnboardingTourOverlay() override;

  // The app's tour over `root`: the overlay as its next two layers (add it
  // first, so later layers lie above it), driven by an engine fed from the
  // general settings, the signed-in user, the progress counts, the router's
  // location and the popup tracker.
  static OnboardingTourOverlay* install(Ref ref, AppRootView* root);

  // Adds this overlay and its decoration as `root`'s next two layers.
  void addTo(AppRootView* root);

  void showView(const TourView& view);
  void setActions(TourViewActions actions) { actions_ = std::move(actions); }
  const TourView& shownView() const { return view_; }

  // The engine when installed, else none.
  TourEngine* engine() const { return engine_; }
  // The layer that draws the ring, the pointer and the hole's corners.
  QWidget* decoration() const;
  // The spotlight's hole in this layer's coordinates, when a dimming spot shows one.
  std::optional<QRect> barrierHole() const { return barrier_ ? std::optional<QRect>(hole_) : std::nullopt; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

private:
  void showModal(const TourView& previous);
  void showGuided(const TourView& previous);
  void dropModal();
  void dropGuided();
  void relayout();
  void updateMask();
  QRect toLocal(const QRect& windowRect) const;
  // The dialog the target lies in, in this overlay's coordinates; none for a page's control.
  std::optional<QRect> dialogOfTarget(const QString& targetId) const;

  TourView view_;
  TourViewActions actions_;
  TourEngine* engine_ = nullptr;
  QPointer<TourDecorationLayer> decoration_;
  QPointer<TourModalCard> card_;
  QPointer<TourExitButton> exit_;
  QPointer<TourStepBar> stepBar_;
  QVariantAnimation* fade_ = nullptr;
  qreal modalOpacity_ = 1;
  bool barrier_ = false;
  QRect hole_;
};
