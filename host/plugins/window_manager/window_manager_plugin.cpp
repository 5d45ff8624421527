/*
 * Lets the app drive its main window through method calls and hear of the window's changes through
 * an event stream. One service object does both: handle acts on the window that holds the view,
 * and an event filter on that window turns Qt events into short texts for the current listener.
 * The minimum size and the resizable flag are kept here because a fixed size overwrites the
 * widget's own limits. Both channels hold the service weakly and stop acting when it is gone.
 */
#include "window_manager/window_manager_plugin.h"

#include "plugin_support.h"

#include <engine/channels.h>
#include <engine/event_channel.h>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <optional>

namespace {

class WindowManagerService : public QObject {
public:
  explicit WindowManagerService(QWidget* view) : view_(view) {
    // The filter stays for the service's lifetime; whether anything is sent depends on the sink,
    // not on the filter.
    if (QWidget* w = window()) w->installEventFilter(this);
  }

  // A new listener replaces the one before; no value stops the events.
  void setSink(std::optional<engine::EventSink> sink) { sink_ = std::move(sink); }

  void handle(const engine::MethodCall& call, const engine::MethodResult& result) {
    QWidget* w = window();
    if (!w) return result.error(QStringLiteral("no-window"), QStringLiteral("There is no main window"));
    const QString& m = call.method;
    const auto done = [&result]() { result.success(); };
    // Drops the fraction, so 799.9 becomes 799; a value that is not a number reads as 0.
    const auto number = [&call](const char* key) { return int(host::arg(call, key).toDouble()); };

    // Accepted without effect: the window already exists when the call gets this far.
    if (m == QLatin1String("ensureInitialized") || m == QLatin1String("waitUntilReadyToShow")) return done();
    if (m == QLatin1String("setTitleBarStyle")) {
      const QString style = host::arg(call, "style").toString();
      if (style != QLatin1String("hidden") && style != QLatin1String("normal"))
        return host::invalidArgument(result, QStringLiteral("style must be \"hidden\" or \"normal\""));
      setFlag(w, Qt::FramelessWindowHint, style == QLatin1String("hidden"));
      return done();
    }
    if (m == QLatin1String("getSize")) {
      QCborMap size;
      // The area inside the frame, the same measure that setSize takes, so a size read here can be
      // set again unchanged.
      size.insert(QStringLiteral("width"), w->width());
      size.insert(QStringLiteral("height"), w->height());
      return result.success(size);
    }
    if (m == QLatin1String("setSize")) {
      w->resize(number("width"), number("height"));
      return done();
    }
    if (m == QLatin1String("setMinimumSize")) {
      minimum_ = QSize(number("width"), number("height"));
      // On a fixed-size window the new minimum is only remembered; applying it would loosen or
      // break the fixed size. setResizable applies it later.
      if (resizable_) w->setMinimumSize(minimum_);
      return done();
    }
    if (m == QLatin1String("getPosition")) {
      QCborMap position;
      position.insert(QStringLiteral("x"), w->x());
      position.insert(QStringLiteral("y"), w->y());
      return result.success(position);
    }
    if (m == QLatin1String("setPosition")) {
      w->move(number("x"), number("y"));
      return done();
    }
    if (m == QLatin1String("center")) {
      const QScreen* screen = w->screen();
      if (screen) {
        const QRect area = screen->availableGeometry();
        // Measured with the frame, since move places the frame's corner. A frame of 800 by 600 in
        // an area of 1920 by 1040 at 0, 0 goes to 560, 220.
        const QSize frame = w->frameGeometry().size();
        w->move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
      }
      return done();
    }
    if (m == QLatin1String("maximize")) return w->showMaximized(), done();
    if (m == QLatin1String("unmaximize")) {
      // showNormal also ends the minimized and full-screen states, so it is called only when there
      // is something to undo.
      if (w->isMaximized()) w->showNormal();
      return done();
    }
    if (m == QLatin1String("minimize")) return w->showMinimized(), done();
    if (m == QLatin1String("restore")) {
      if (w->isMinimized()) w->showNormal();
      return done();
    }
    if (m == QLatin1String("show")) {
      w->show();
      // Must follow show, because it does nothing for a hidden window.
      syncActive(w);
      return done();
    }
    if (m == QLatin1String("hide")) return w->hide(), done();
    if (m == QLatin1String("focus")) {
      w->raise();
      w->activateWindow();
      syncActive(w);
      return done();
    }
    // The answer does not tell whether the window did close: it may ignore the close event.
    if (m == QLatin1String("close")) return w->close(), done();
    if (m == QLatin1String("isMaximized")) return result.success(w->isMaximized());
    if (m == QLatin1String("isMinimized")) return result.success(w->isMinimized());
    if (m == QLatin1String("isFullScreen")) return result.success(w->isFullScreen());
    if (m == QLatin1String("isResizable")) return result.success(resizable_);
    if (m == QLatin1String("isVisible")) return result.success(w->isVisible());
    if (m == QLatin1String("isFocused")) return result.success(w->isActiveWindow());
    if (m == QLatin1String("setFullScreen")) {
      // Turning it off acts only on a full-screen window, so a maximized one is not shrunk by a
      // needless call.
      if (host::arg(call, "isFullScreen").toBool())
        w->showFullScreen();
      else if (w->isFullScreen())
        w->showNormal();
      return done();
    }
    if (m == QLatin1String("setResizable")) {
      resizable_ = host::arg(call, "isResizable").toBool();
      if (resizable_) {
        // setFixedSize had made minimum and maximum equal, so both must be put back. A window
        // fixed at 1000 by 700 with a remembered minimum of 800 by 600 can again be sized from 800
        // by 600 upwards.
        w->setMinimumSize(minimum_);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      } else {
        w->setFixedSize(w->size());
      }
      return done();
    }
    if (m == QLatin1String("setSkipTaskbar")) {
      // Qt has no portable way to leave the task bar; the app only asks to stay in it.
      if (host::arg(call, "isSkipTaskbar").toBool())
        return result.error(QStringLiteral("unsupported"), QStringLiteral("Hiding from the task bar is not supported"));
      return done();
    }
    if (m == QLatin1String("setBackgroundColor")) {
      // The number holds alpha, red, green and blue from the highest byte down: 0x80FFFFFF is
      // white with alpha 128, which takes the translucent way below.
      const QColor color = QColor::fromRgba(QRgb(host::arg(call, "color").toInteger()));
      QPalette palette = w->palette();
      palette.setColor(QPalette::Window, color);
      w->setPalette(palette);
      // This and the next line are opposites: an opaque colour is painted by the widget, any lower
      // alpha leaves the background translucent.
      w->setAutoFillBackground(color.alpha() == 255);
      w->setAttribute(Qt::WA_TranslucentBackground, color.alpha() < 255);
      return done();
    }
    if (m == QLatin1String("setTitle")) return w->setWindowTitle(host::arg(call, "title").toString()), done();
    if (m == QLatin1String("getTitle")) return result.success(w->windowTitle());
    result.notImplemented();
  }

protected:
  // Only watches: it returns false on every path, so the window still handles each event itself.
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Also guards send, which uses the sink without testing it.
    if (watched != window() || !sink_ || !sink_->active()) return false;
    switch (event->type()) {
      // Sent before the window has handled the event, so it announces a wish to close, not a
      // closed window.
      case QEvent::Close:
        send(QStringLiteral("close"));
        break;
      case QEvent::WindowActivate:
        send(QStringLiteral("focus"));
        break;
      case QEvent::WindowDeactivate:
        send(QStringLiteral("blur"));
        break;
      case QEvent::Resize:
        send(QStringLiteral("resize"));
        break;
      case QEvent::Move:
        send(QStringLiteral("move"));
        break;
      case QEvent::WindowStateChange: {
        const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
        // The event carries only the old state; the window already has the new one.
        const Qt::WindowStates now = window()->windowState();
        // Compares one state at a time, so minimizing a maximized window, which keeps its
        // maximized bit, sends "minimize" alone. A change of several bits sends several events, in
        // the order of the calls below.
        const auto changed = [&](Qt::WindowState s, const char* on, const char* off) {
          if ((before & s) == (now & s)) return;
          send(QString::fromLatin1((now & s) ? on : off));
        };
        changed(Qt::WindowMinimized, "minimize", "restore");
        changed(Qt::WindowMaximized, "maximize", "unmaximize");
        changed(Qt::WindowFullScreen, "enter-full-screen", "leave-full-screen");
        break;
      }
      default:
        break;
    }
    return false;
  }

private:
  // Null once the view is destroyed; looked up at each use, so no stale window is kept.
  QWidget* window() const { return view_ ? view_->window() : nullptr; }

  void send(const QString& event) { sink_->success(event); }

  // On a created window the flag goes to the platform window in place: the
  // widget's way (setWindowFlag) hides and shows it, which leaves
  // QApplication's active window and focus widget null while the platform
  // still gives the window the focus.
  static void setFlag(QWidget* w, Qt::WindowType flag, bool on) {
    // Nothing to do when the flag already stands, which spares the window a needless change.
    if (w->windowFlags().testFlag(flag) == on) return;
    Qt::WindowFlags flags = w->windowFlags();
    flags.setFlag(flag, on);
    if (QWindow* handle = w->windowHandle()) {
      // Changes only the widget's own record, and the next line the real window. Both are needed:
      // without the record, the test above would compare with old flags on the next call.
      w->overrideWindowFlags(flags);
      handle->setFlags(flags);
      return;
    }
    // No platform window exists yet, so the flags are simply in place when it is created.
    w->setWindowFlags(flags);
  }

  // A window shown again while the platform kept its focus is never announced
  // to QApplication: say it here, so its focus widget is the application's.
  static void syncActive(QWidget* w) {
    // Acts only when the platform's focus is on this window and QApplication names another or
    // none, so it does not take focus from elsewhere.
    if (w->isVisible() && w->windowHandle() && QGuiApplication::focusWindow() == w->windowHandle() &&
        QApplication::activeWindow() != w)
      QApplication::setActiveWindow(w);
  }

  QPointer<QWidget> view_;
  std::optional<engine::EventSink> sink_;
  // The last minimum asked for, kept while the window is fixed; 0 by 0 sets no limit.
  QSize minimum_{0, 0};
  bool resizable_ = true;
};

}  // namespace

void RegisterWindowManagerPlugin(engine::PluginRegistrar* registrar) {
  auto service = std::make_shared<WindowManagerService>(registrar->view());
  registrar->addPlugin(service);
  // The local pointer ends with this function and the handlers do not own the service, so it lives
  // on only through addPlugin.
  std::weak_ptr<WindowManagerService> weak = service;
  host::channelOf(registrar, engine::channels::kWindowManager)
      .setMethodCallHandler([weak](const engine::MethodCall& call, const engine::MethodResult& result) {
        if (auto s = weak.lock()) return s->handle(call, result);
        result.notImplemented();
      });
  engine::EventChannel(registrar->messenger(), QString::fromLatin1(engine::channels::kWindowEvents))
      .setStreamHandler({[weak](const QCborValue&, engine::EventSink sink) {
                           if (auto s = weak.lock()) s->setSink(std::move(sink));
                           return QString();
                         },
                         [weak](const QCborValue&) {
                           // After a cancel the filter sees no sink and stays quiet until the next
                           // listener.
                           if (auto s = weak.lock()) s->setSink(std::nullopt);
                         }});
}
