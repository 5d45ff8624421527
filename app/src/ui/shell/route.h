#pragma once
// Routes of a Navigator: full-size layers stacked inside it. A page route is
// opaque and hides what lies beneath; a popup route (dialog, side sheet, menu)
// is drawn over the page beneath it, on a veil.

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <any>
#include <coroutine>
#include <memory>

class Navigator;

// The outcome of a route, shared with whoever awaits it.
struct RouteOutcome {
  bool finished = false;
  std::any result;  // empty when the route was dismissed or removed
  std::coroutine_handle<> waiter;
  // A dialog that answers while it stays up (answerDialog): the answer not
  // yet taken, and who waits for the next one (woken by the end too).
  std::any answer;
  std::coroutine_handle<> answerWaiter;
};

class Route : public QWidget {
  Q_OBJECT
public:
  ~Route() override;

  virtual bool isPopup() const = 0;
  // The location (pages) or a short name (popups); shown in logs and tests.
  const QString& name() const { return name_; }
  Navigator* navigator() const;
  bool isFinished() const { return outcome_->finished; }
  const std::shared_ptr<RouteOutcome>& outcome() const { return outcome_; }

signals:
  // The route left its navigator; `result` is empty when dismissed.
  void finished();

protected:
  Route(QString name, QWidget* parent);

private:
  friend class Navigator;
  // Records the result and wakes the awaiting coroutine on the next event-loop turn.
  void finish(std::any result);

  QString name_;
  std::shared_ptr<RouteOutcome> outcome_ = std::make_shared<RouteOutcome>();
};

class PageRoute : public Route {
  Q_OBJECT
public:
  // Takes ownership of `page`.
  PageRoute(QString location, QWidget* page, QWidget* parent = nullptr);
  bool isPopup() const override { return false; }
  QWidget* page() const { return page_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QPointer<QWidget> page_;
};

struct PopupOptions {
  enum class Placement { center, end };  // centred dialog, or a sheet along the right edge
  Placement placement = Placement::center;
  bool barrierDismissible = true;  // a click on the veil closes it with no result
  bool escapeDismissible = true;   // so does Escape
  QColor barrierColor = QColor(0, 0, 0, 138);
  QString name = QStringLiteral("popup");
  // Above zero: what lies beneath is shown blurred with this sigma (logical
  // pixels), under `backdropVeil`. Taken when the popup opens and on resize.
  qreal backdropBlurSigma = 0;
  QColor backdropVeil = Qt::transparent;
  // Above zero: the popup fades in while its content scales up (ease-out-back),
  // or, for a sheet with `slideFromEnd`, slides in from the right edge
  // (ease-out cubic), fading in too with `slideFades`.
  int entranceMs = 0;
  bool slideFromEnd = false;
  bool slideFades = false;
};

class PopupRoute : public Route {
  Q_OBJECT
public:
  // Takes ownership of `content`, which keeps its own size hint.
  PopupRoute(QWidget* content, PopupOptions options, QWidget* parent = nullptr);
  bool isPopup() const override { return true; }
  QWidget* content() const { return content_; }
  const PopupOptions& options() const { return options_; }

  // The geometry the content gets inside a route of `size`.
  QRect contentGeometry(const QSize& size) const;
  // Gives the focus to the first focusable control of the content (or the route).
  void focusContent();

  static constexpr int kEntranceFrameMs = 16;

  // The blurred picture of what lies beneath (null without a backdrop blur).
  const QImage& backdrop() const { return backdrop_; }
  bool isEntering() const { return entrance_ < 1; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void dismiss();
  void layoutContent();
  void captureBackdrop();
  void startEntrance();

  QPointer<QWidget> content_;
  PopupOptions options_;
  bool pressOnVeil_ = false;
  bool entranceStarted_ = false;
  qreal entrance_ = 1;  // 0 → 1 while entering
  QImage backdrop_;
};
