/*
 * Keeps one map from id to target for the whole program and answers the tour's questions from it.
 * An event filter on each control turns its show and hide into mount and unmount, which add and
 * remove the map's entry. rectOf and isDone look the id up at every call and read the control or
 * run its test then, so nothing about a screen is cached.
 */
#include "ui/tour/tour_target.h"

#include <QEvent>
#include <QHash>

namespace {

// Built at first use. The QPointer turns null once its target is destroyed, so a leftover entry
// reads as nothing found.
QHash<QString, QPointer<TourTarget>>& registry() {
  static QHash<QString, QPointer<TourTarget>> map;
  return map;
}

class RegistryLookup : public TourTargetLookup {
public:
  std::optional<QRect> rectOf(const QString& id) const override { return TourTargets::rectOf(id); }
  bool isDone(const QString& id) const override { return TourTargets::isDone(id); }
};

}  // namespace

TourTarget::TourTarget(QString id, QWidget* control, DoneWhen doneWhen)
    : QObject(control), id_(std::move(id)), control_(control), doneWhen_(std::move(doneWhen)) {
  if (!control) return;
  control->installEventFilter(this);
  // An already visible control sends no further Show event, so it is registered here.
  if (control->isVisible()) mount();
}

TourTarget::~TourTarget() { unmount(); }

void TourTarget::setId(QString id) {
  if (id == id_) return;
  // Read before unmount(), which clears the flag.
  const bool wasRegistered = registered_;
  unmount();
  id_ = std::move(id);
  if (wasRegistered) mount();
}

void TourTarget::mount() {
  TourTargets::registerTarget(id_, this);
  registered_ = true;
}

void TourTarget::unmount() {
  if (!registered_) return;
  TourTargets::unregisterTarget(id_, this);
  registered_ = false;
}

bool TourTarget::eventFilter(QObject* watched, QEvent* event) {
  // Spontaneous show and hide (the window minimised and restored) change nothing.
  if (watched == control_ && !event->spontaneous()) {
    if (event->type() == QEvent::Show) {
      mount();
    } else if (event->type() == QEvent::Hide) {
      unmount();
    }
  }
  return QObject::eventFilter(watched, event);
}

void TourTargets::registerTarget(const QString& id, TourTarget* target) { registry().insert(id, target); }

void TourTargets::unregisterTarget(const QString& id, const TourTarget* target) {
  auto it = registry().find(id);
  // With A and then B shown under one id, the entry holds B; hiding A finds B here and leaves it.
  if (it != registry().end() && (it.value() == target || it.value().isNull())) registry().erase(it);
}

TourTarget* TourTargets::find(const QString& id) { return registry().value(id); }

std::optional<QRect> TourTargets::rectOf(const QString& id) {
  const TourTarget* target = find(id);
  const QWidget* control = target ? target->control() : nullptr;
  if (!control || !control->isVisible()) return std::nullopt;
  // A control no layout has placed yet still has its construction geometry.
  if (!control->testAttribute(Qt::WA_Resized) || control->size().isEmpty()) return std::nullopt;
  return QRect(control->mapTo(control->window(), QPoint(0, 0)), control->size());
}

bool TourTargets::isDone(const QString& id) {
  const TourTarget* target = find(id);
  if (!target || !target->control() || !target->doneWhen_) return false;
  return target->doneWhen_().value_or(false);
}

const TourTargetLookup& TourTargets::lookup() {
  static const RegistryLookup instance;
  return instance;
}

#include "moc_tour_target.cpp"
