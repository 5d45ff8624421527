/*
 * Counts left presses on a wrapped widget tree and opens the log viewer when enough follow each
 * other closely. Presses arrive through the event filter on the child's tree and through
 * mousePressEvent(), and both lead to tap(), which drops repeats of one press. While the viewer is
 * open, presses are not counted.
 */
#include "ui/log/hidden_log_viewer.h"

#include "base/async/detach.h"
#include "base/time/time_source.h"
#include "ui/log/local_log_dialog.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QCoro::Task<void> runViewer(QPointer<HiddenLogViewer> owner, bool* openFlag) {
  co_await showLocalLogDialog(owner.data());
  // openFlag points into the owner, so it may be written only while the owner still exists.
  if (owner) *openFlag = false;
}

}  // namespace

HiddenLogViewer::HiddenLogViewer(QWidget* child, QWidget* parent, TimeSource* time)
    : QWidget(parent), child_(child), time_(time ? time : &TimeSource::current()) {
  previousTapMs_ = time_->monotonicMs();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (child_) {
    layout->addWidget(child_);
    watch(child_);
  }
}

// Taps anywhere on the child count, also on its own children (present and future).
void HiddenLogViewer::watch(QObject* object) {
  // When ChildAdded arrives the child may still be under construction, so only its being a widget
  // can be relied on. Installing the same filter twice is harmless: Qt keeps one entry.
  if (!object->isWidgetType()) return;
  object->installEventFilter(this);
  for (QObject* c : object->children()) watch(c);
}

bool HiddenLogViewer::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded:
      watch(static_cast<QChildEvent*>(event)->child());
      break;
    case QEvent::MouseButtonPress:
      tap(static_cast<QMouseEvent*>(event));
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void HiddenLogViewer::mousePressEvent(QMouseEvent* event) {
  tap(event);
  event->accept();
}

void HiddenLogViewer::tap(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A press ignored by a child is delivered again to each parent with the
  // same time stamp and position; only the first delivery counts.
  if (event->timestamp() == lastPressTimestamp_ && event->globalPosition() == lastPressGlobal_ &&
      lastPressTimestamp_ != 0) {
    return;
  }
  lastPressTimestamp_ = event->timestamp();
  lastPressGlobal_ = event->globalPosition();
  if (viewerOpen_) return;

  const qint64 now = time_->monotonicMs();
  // Integer division: a gap of 2999 ms gives 2 and still counts, 3000 ms gives 3 and makes this
  // press the first of a new series.
  if ((now - previousTapMs_) / 1000 > kMaxGapSeconds) count_ = 0;
  previousTapMs_ = now;
  ++count_;
  if (count_ >= kTapsToOpen) {
    count_ = 0;
    openViewer();
  }
}

void HiddenLogViewer::openViewer() {
  // Set before the task starts, since the task may finish at once and clear it.
  viewerOpen_ = true;
  emit viewerRequested();
  detach(runViewer(QPointer<HiddenLogViewer>(this), &viewerOpen_), QStringLiteral("HiddenLogViewer"));
}

#include "moc_hidden_log_viewer.cpp"
