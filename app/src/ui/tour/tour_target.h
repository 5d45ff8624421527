#pragma once
// Marks a control that the onboarding tour points at, without the tour
// knowing the screen. While the control is shown it is registered under its
// id; the tour finds it only through TourTargets.
//
//   new TourTarget(QStringLiteral("checkout"), payButton, [this] { return !cart().isEmpty(); });
//
// The target lives as the control's child: it registers when the control is
// shown, unregisters when it is hidden or destroyed, and moves to the new id
// when setId changes it. When two shown controls share an id, the one
// registered last is found, and removing the older one leaves it registered.

#include "state/tour/tour_engine.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>

class TourTarget : public QObject {
  Q_OBJECT
public:
  // True, false, or nothing (counts as false).
  using DoneWhen = std::function<std::optional<bool>()>;

  TourTarget(QString id, QWidget* control, DoneWhen doneWhen = {});
  ~TourTarget() override;

  const QString& id() const { return id_; }
  void setId(QString id);
  QWidget* control() const { return control_; }
  void setDoneWhen(DoneWhen doneWhen) { doneWhen_ = std::move(doneWhen); }
  bool isRegistered() const { return registered_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  friend class TourTargets;
  void mount();
  void unmount();

  QString id_;
  QPointer<QWidget> control_;
  DoneWhen doneWhen_;
  bool registered_ = false;
};

class TourTargets {
public:
  // The control's rectangle in its window's coordinates; none when nothing is
  // registered under `id`, the control is gone or hidden, or it has not been
  // laid out yet. Reads the current geometry; never lays anything out.
  static std::optional<QRect> rectOf(const QString& id);
  // The target's done test; false when nothing is registered, the control is
  // gone, or it has no test (or the test gives nothing).
  static bool isDone(const QString& id);
  // The target registered under `id`, if any.
  static TourTarget* find(const QString& id);
  // The lookup the tour engine reads.
  static const TourTargetLookup& lookup();

private:
  friend class TourTarget;
  // Stores `target` under `id`, replacing whatever was there.
  static void registerTarget(const QString& id, TourTarget* target);
  // Removes `id` only when it still maps to `target`.
  static void unregisterTarget(const QString& id, const TourTarget* target);
};
