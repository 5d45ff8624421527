#pragma once
// Wraps one child (the splash logo, the sidebar header) and opens the log
// viewer after five quick taps on it: a gap of 3 seconds or more between two
// taps starts the count again.
//
//   layout->addWidget(new HiddenLogViewer(logo));

#include <QWidget>

class TimeSource;

class HiddenLogViewer : public QWidget {
  Q_OBJECT
public:
  static constexpr int kTapsToOpen = 5;
  static constexpr qint64 kMaxGapSeconds = 2;  // whole seconds between taps that still count

  // `time` defaults to TimeSource::current(); it must outlive the widget.
  explicit HiddenLogViewer(QWidget* child, QWidget* parent = nullptr, TimeSource* time = nullptr);

  QWidget* child() const { return child_; }
  int tapCount() const { return count_; }
  bool isViewerOpen() const { return viewerOpen_; }

signals:
  // The fifth tap; the viewer opens right after.
  void viewerRequested();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  void watch(QObject* object);
  void tap(QMouseEvent* event);
  void openViewer();

  QWidget* child_;
  TimeSource* time_;
  int count_ = 0;
  qint64 previousTapMs_;
  bool viewerOpen_ = false;
  // One press reaches every ancestor that ignores it; count it once.
  quint64 lastPressTimestamp_ = 0;
  QPointF lastPressGlobal_;
};
