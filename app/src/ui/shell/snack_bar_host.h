#pragma once
// Floating messages at the bottom (or the top) of the window, one at a time, each with a
// colour role and a duration. Messages shown while one is up wait their turn.
//
//   showSnackBar(this, QStringLiteral("Venta #12 guardada correctamente"), SnackBarRole::success, 4000);
//
// The application root creates the host; it follows its parent's size. A widget reaches the
// host of the root it lives under (SnackBarHost::of), so two roots never show each other's bars.

#include <QPointer>
#include <QQueue>
#include <functional>
#include <optional>
#include <QWidget>

#include "base/time/time_source.h"

class QLabel;
class QPushButton;

enum class SnackBarRole {
  neutral,  // the theme's inverse surface
  info,     // primary colour: neutral information
  success,  // the semantic success colour
  warning,  // the semantic warning colour
  error,    // the colour scheme's error colour: refusals and failures
  red,      // plain red: print failures
};

enum class SnackBarPlacement { bottom, top };

struct SnackBar {
  QString message;
  SnackBarRole role = SnackBarRole::neutral;
  int durationMs = 4000;
  int width = 0;                                            // design pixels; 0 fits the window
  SnackBarPlacement placement = SnackBarPlacement::bottom;  // top: refusals that must not be missed
  QString actionLabel{};                                    // a button at the bar's end; empty: none
  std::function<void()> action{};                           // run when it is pressed, after the bar hides
};

class SnackBarHost : public QWidget {
  Q_OBJECT
public:
  // Lives over `parent` (the application root).
  explicit SnackBarHost(QWidget* parent);
  ~SnackBarHost() override;

  void show(SnackBar bar);
  void show(const QString& message, SnackBarRole role = SnackBarRole::neutral, int durationMs = 4000) {
    show(SnackBar{message, role, durationMs, 0});
  }
  // Hides the message on screen now; the next waiting one follows.
  void hideCurrent();
  // Hides the message on screen and drops the waiting ones.
  void clear();

  bool isShowing() const { return showing_.has_value(); }
  const SnackBar* currentBar() const { return showing_ ? &*showing_ : nullptr; }
  // The current bar's action button (hidden when it has none).
  QPushButton* actionButton() const { return actionButton_; }
  int waiting() const { return int(queue_.size()); }

  QColor backgroundFor(SnackBarRole role) const;
  QColor foregroundFor(SnackBarRole role) const;

  // The host over the root `from` lives in: the first one found beside `from` or one of its
  // ancestors, through the windows that own a dialog's window too; null when there is none.
  static SnackBarHost* of(const QWidget* from);

signals:
  void barShown(const QString& message);
  void barHidden(const QString& message);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

private:
  void showNext();
  void place();

  QLabel* label_;
  QPushButton* actionButton_;
  QQueue<SnackBar> queue_;
  std::optional<SnackBar> showing_;
  TimerHandle timer_;
};

// On the host of `from`'s root (SnackBarHost::of); dropped when there is none (no root yet).
void showSnackBar(const QWidget* from, const QString& message, SnackBarRole role = SnackBarRole::neutral,
                  int durationMs = 4000, int width = 0);
// For work that reports later (a print's red message): shows on the host of `from`'s root while
// `from` lives, and drops the message once it is gone.
std::function<void(const QString&)> snackBarSink(const QWidget* from, SnackBarRole role, int durationMs = 4000);
