#pragma once
// The floating bar of a temporary administrator session: the time left, the
// user the session returns to, and "Terminar sesión". Hidden while no such
// session is open; ticks every second while one is.

#include "base/state/provider_container.h"
#include "base/time/time_source.h"

#include <QDateTime>
#include <QWidget>

class QLabel;
class QPushButton;

class AdminSessionBanner : public QWidget {
  Q_OBJECT
public:
  explicit AdminSessionBanner(Ref ref, QWidget* parent = nullptr);
  ~AdminSessionBanner() override;

  // Whole seconds from `now` to `until`, 0 once passed, at most 9999.
  static int remainingSeconds(const QDateTime& until, const QDateTime& now);
  // "3:00", "1:05", "0:00".
  static QString formatRemaining(int seconds);
  // 30 seconds or less: the warning colours.
  static bool isWarning(int seconds) { return seconds <= 30; }

  QString text() const;
  bool warning() const { return warning_; }
  QPushButton* endButton() const { return end_; }

  // Reads the session again (the timer does this every second).
  void refresh();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Ref ref_;
  TimeSource* time_;
  QLabel* icon_;
  QLabel* label_;
  QPushButton* end_;
  TimerHandle tick_;
  ProviderSubscription auth_;
  bool warning_ = false;
};
