/*
 * Simulates time with two numbers and a map of pending timers. Advancing fires the earliest due
 * entry again and again, moving the monotonic clock to its due time first, so a callback reads the
 * moment it was due and a timer it starts can still fire within the same step.
 */
#include "base/time/virtual_time_source.h"

#include <QTimeZone>
#include <algorithm>

VirtualTimeSource::VirtualTimeSource(QDateTime start) : wallOffsetMs_(start.toMSecsSinceEpoch()) {}

QDateTime VirtualTimeSource::defaultStart() { return QDateTime(QDate(2026, 1, 15), QTime(9, 0)); }

QDateTime VirtualTimeSource::now() const {
  return QDateTime::fromMSecsSinceEpoch(wallOffsetMs_ + monotonicMs_, Qt::UTC);
}

QDateTime VirtualTimeSource::localNow() const { return QDateTime::fromMSecsSinceEpoch(wallOffsetMs_ + monotonicMs_); }

void VirtualTimeSource::setNow(const QDateTime& wallClock) {
  // At monotonic 5,000 a wall time of 1,000,000 gives the offset 995,000; due times are monotonic
  // and stay put.
  wallOffsetMs_ = wallClock.toMSecsSinceEpoch() - monotonicMs_;
}

namespace {
template <class Map>
auto earliest(Map& timers) {
  // The map must not be empty, as callers dereference the result.
  auto best = timers.begin();
  for (auto it = timers.begin(); it != timers.end(); ++it)
    if (it->second.due < best->second.due) best = it;  // ties keep the earlier start
  return best;
}
}  // namespace

qint64 VirtualTimeSource::msUntilNextTimer() const {
  if (timers_->empty()) return -1;
  return std::max<qint64>(0, earliest(*timers_)->second.due - monotonicMs_);
}

void VirtualTimeSource::schedule(qint64 ms, bool repeat, const std::shared_ptr<TimerControl>& control,
                                 std::function<void()> fire) {
  // A repeating timer of 0 ms would never let time move on.
  const qint64 interval = repeat ? std::max<qint64>(ms, 1) : ms;
  const quint64 id = nextId_++;
  timers_->emplace(id, Entry{monotonicMs_ + interval, interval, repeat, std::move(fire)});
  // Weak, because the map holds fire, fire holds the control and the control holds stop: a strong
  // pointer would close a cycle.
  std::weak_ptr<Timers> timers = timers_;
  control->stop = [timers, id]() {
    if (auto t = timers.lock()) t->erase(id);
  };
}

bool VirtualTimeSource::fireNextDueBy(qint64 limit) {
  if (timers_->empty()) return false;
  auto it = earliest(*timers_);
  if (it->second.due > limit) return false;
  monotonicMs_ = std::max(monotonicMs_, it->second.due);
  // Copy: the callback may cancel or start timers, which changes the map.
  std::function<void()> fire = it->second.fire;
  // The next due time counts from the last one: a 300 ms timer advanced by 1,000 fires at 300, 600
  // and 900.
  if (it->second.repeat)
    it->second.due += it->second.intervalMs;
  else
    timers_->erase(it);
  fire();
  return true;
}

void VirtualTimeSource::advance(qint64 ms) {
  const qint64 target = monotonicMs_ + std::max<qint64>(ms, 0);
  while (fireNextDueBy(target)) {
  }
  monotonicMs_ = target;
}

bool VirtualTimeSource::advanceToNext() {
  if (timers_->empty()) return false;
  return fireNextDueBy(earliest(*timers_)->second.due);
}
