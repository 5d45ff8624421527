/*
 * Turns window operations into requests on a method channel and delivers window events from a
 * separate event channel. Plain commands and yes/no queries share two member helpers that forward
 * to free coroutines; getSize, getPosition and getTitle decode other reply shapes and so are
 * coroutines themselves. No window state is kept here, so a getter asks the host again on each
 * call. A failed request surfaces when its task is awaited, whereas listen throws directly to its
 * caller if there is no messenger.
 */
#include "base/platform/window_manager.h"

namespace {

// A free function, so its frame holds its own channel, method and arguments and no pointer to a
// WindowManager. The reply's value is ignored; errors still propagate through the await.
QCoro::Task<void> runCommand(engine::MethodChannel channel, QString method, QCborValue args) {
  co_await channel.invokeMethod(method, args);
}

// Same ownership as runCommand, but the reply must be a boolean; null or a number throws
// "bad-reply" rather than counting as false.
QCoro::Task<bool> runQuery(engine::MethodChannel channel, QString method) {
  const QCborValue reply = co_await channel.invokeMethod(method);
  co_return platform_detail::boolean(reply, channel.name(), method);
}

QCborMap sizeArgs(QSize size) {
  QCborMap args;
  args.insert(QStringLiteral("width"), size.width());
  args.insert(QStringLiteral("height"), size.height());
  return args;
}

// The key is not derived from the method name: setSkipTaskbar sends "isSkipTaskbar". Both must
// match what the host reads.
QCborMap flag(const char* key, bool value) {
  QCborMap args;
  args.insert(QString::fromLatin1(key), value);
  return args;
}

}  // namespace

// Deliberately not a coroutine: channel_ is copied into runCommand's frame during this call, while
// the object still exists. Adding a co_await here would tie the pending task to this.
QCoro::Task<void> WindowManager::command(QString method, QCborValue args) const {
  return runCommand(channel_, std::move(method), std::move(args));
}

QCoro::Task<bool> WindowManager::query(QString method) const { return runQuery(channel_, std::move(method)); }

QCoro::Task<void> WindowManager::ensureInitialized() const { return command(QStringLiteral("ensureInitialized")); }
QCoro::Task<void> WindowManager::waitUntilReadyToShow() const {
  return command(QStringLiteral("waitUntilReadyToShow"));
}

QCoro::Task<void> WindowManager::setTitleBarStyle(TitleBarStyle style) const {
  QCborMap args;
  // Whatever is not Hidden is sent as "normal", so a new enum value needs its own case here.
  args.insert(QStringLiteral("style"),
              style == TitleBarStyle::Hidden ? QStringLiteral("hidden") : QStringLiteral("normal"));
  return command(QStringLiteral("setTitleBarStyle"), args);
}

QCoro::Task<QSize> WindowManager::getSize() const {
  // channel.name() is read again after the await, when channel_ may no longer exist, hence the
  // copy.
  const engine::MethodChannel channel = channel_;
  const QString method = QStringLiteral("getSize");
  const QCborValue reply = co_await channel.invokeMethod(method);
  const QCborMap map = platform_detail::map(reply, channel.name(), method);
  co_return QSize(int(map.value(QStringLiteral("width")).toDouble()),
                  int(map.value(QStringLiteral("height")).toDouble()));
}

QCoro::Task<void> WindowManager::setSize(QSize size) const {
  return command(QStringLiteral("setSize"), sizeArgs(size));
}
QCoro::Task<void> WindowManager::setMinimumSize(QSize size) const {
  return command(QStringLiteral("setMinimumSize"), sizeArgs(size));
}

QCoro::Task<QPoint> WindowManager::getPosition() const {
  const engine::MethodChannel channel = channel_;
  const QString method = QStringLiteral("getPosition");
  const QCborValue reply = co_await channel.invokeMethod(method);
  const QCborMap map = platform_detail::map(reply, channel.name(), method);
  // The cast truncates toward zero, so on a screen left of the origin -10.6 becomes -10, not -11.
  co_return QPoint(int(map.value(QStringLiteral("x")).toDouble()), int(map.value(QStringLiteral("y")).toDouble()));
}

QCoro::Task<void> WindowManager::setPosition(QPoint position) const {
  QCborMap args;
  args.insert(QStringLiteral("x"), position.x());
  args.insert(QStringLiteral("y"), position.y());
  return command(QStringLiteral("setPosition"), args);
}

QCoro::Task<void> WindowManager::center() const { return command(QStringLiteral("center")); }
QCoro::Task<void> WindowManager::maximize() const { return command(QStringLiteral("maximize")); }
QCoro::Task<void> WindowManager::unmaximize() const { return command(QStringLiteral("unmaximize")); }
QCoro::Task<void> WindowManager::minimize() const { return command(QStringLiteral("minimize")); }
QCoro::Task<void> WindowManager::restore() const { return command(QStringLiteral("restore")); }
QCoro::Task<void> WindowManager::show() const { return command(QStringLiteral("show")); }
QCoro::Task<void> WindowManager::hide() const { return command(QStringLiteral("hide")); }
QCoro::Task<void> WindowManager::focus() const { return command(QStringLiteral("focus")); }
QCoro::Task<void> WindowManager::close() const { return command(QStringLiteral("close")); }
QCoro::Task<bool> WindowManager::isMaximized() const { return query(QStringLiteral("isMaximized")); }
QCoro::Task<bool> WindowManager::isMinimized() const { return query(QStringLiteral("isMinimized")); }
QCoro::Task<bool> WindowManager::isFullScreen() const { return query(QStringLiteral("isFullScreen")); }
QCoro::Task<bool> WindowManager::isResizable() const { return query(QStringLiteral("isResizable")); }
QCoro::Task<bool> WindowManager::isVisible() const { return query(QStringLiteral("isVisible")); }
QCoro::Task<bool> WindowManager::isFocused() const { return query(QStringLiteral("isFocused")); }

QCoro::Task<void> WindowManager::setFullScreen(bool fullScreen) const {
  return command(QStringLiteral("setFullScreen"), flag("isFullScreen", fullScreen));
}
QCoro::Task<void> WindowManager::setResizable(bool resizable) const {
  return command(QStringLiteral("setResizable"), flag("isResizable", resizable));
}
QCoro::Task<void> WindowManager::setSkipTaskbar(bool skip) const {
  return command(QStringLiteral("setSkipTaskbar"), flag("isSkipTaskbar", skip));
}

QCoro::Task<void> WindowManager::setBackgroundColor(QColor color) const {
  QCborMap args;
  // rgba() is an unsigned 32-bit value; widening to 64 bits keeps it positive. Opaque white,
  // 0xFFFFFFFF, is sent as 4294967295 rather than -1.
  args.insert(QStringLiteral("color"), qint64(color.rgba()));
  return command(QStringLiteral("setBackgroundColor"), args);
}

QCoro::Task<void> WindowManager::setTitle(QString title) const {
  QCborMap args;
  args.insert(QStringLiteral("title"), title);
  return command(QStringLiteral("setTitle"), args);
}

QCoro::Task<QString> WindowManager::getTitle() const {
  const engine::MethodChannel channel = channel_;
  const QString method = QStringLiteral("getTitle");
  const QCborValue reply = co_await channel.invokeMethod(method);
  co_return platform_detail::text(reply, channel.name(), method);
}

std::unique_ptr<engine::EventChannel::Subscription> WindowManager::listen(
    std::function<void(const QString& event)> onEvent) const {
  // Checked here because no task exists to carry the failure; it throws the same exception type as
  // the facade's requests without a messenger.
  if (!messenger_)
    throw engine::MissingPluginException(QString::fromLatin1(engine::channels::kWindowEvents),
                                         QStringLiteral("listen"));
  engine::EventChannel events(messenger_, QString::fromLatin1(engine::channels::kWindowEvents));
  engine::StreamCallbacks callbacks;
  // The callback owns the moved handler, so objects the handler refers to must outlive the
  // subscription.
  callbacks.onEvent = [onEvent = std::move(onEvent)](const QCborValue& event) {
    // Events that are not text are dropped, and an empty handler is tolerated instead of throwing
    // std::bad_function_call.
    if (event.isString() && onEvent) onEvent(event.toString());
  };
  // The EventChannel is a local that ends here; the returned subscription is what the caller must
  // keep.
  return events.listen({}, std::move(callbacks));
}
