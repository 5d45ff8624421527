/*
 * Asks the platform side for screen data and turns its CBOR replies into Qt types. Each request
 * sends a method name, waits for the reply and decodes it, passing channel and method names along
 * for error reports.
 */
#include "testsupport/platform/screen_info.h"

#include <QCborArray>

namespace {

// A missing or non-numeric entry gives 0, and fractions are cut toward zero, so 1079.6 becomes
// 1079.
int number(const QCborMap& map, const char* key) { return int(map.value(QString::fromLatin1(key)).toDouble()); }

ScreenDisplay toDisplay(const QCborValue& value, const QString& channel, const QString& method) {
  const QCborMap map = platform_detail::map(value, channel, method);
  ScreenDisplay display;
  display.id = map.value(QStringLiteral("id")).toString();
  display.name = map.value(QStringLiteral("name")).toString();
  display.size = QSize(number(map, "width"), number(map, "height"));
  display.visibleFrame = QRect(number(map, "visibleX"), number(map, "visibleY"), number(map, "visibleWidth"),
                               number(map, "visibleHeight"));
  // Falls back to 1.0, not 0, since a scale of 0 would be unusable.
  display.scaleFactor = map.value(QStringLiteral("scaleFactor")).toDouble(1.0);
  return display;
}

}  // namespace

QCoro::Task<ScreenDisplay> ScreenInfo::getPrimaryDisplay() const {
  // The coroutine keeps its own copy of the channel, so nothing after the co_await reads this
  // object.
  const engine::MethodChannel channel = channel_;
  const QString method = QStringLiteral("getPrimaryDisplay");
  const QCborValue reply = co_await channel.invokeMethod(method);
  co_return toDisplay(reply, channel.name(), method);
}

QCoro::Task<QList<ScreenDisplay>> ScreenInfo::getAllDisplays() const {
  const engine::MethodChannel channel = channel_;
  const QString method = QStringLiteral("getAllDisplays");
  const QCborValue reply = co_await channel.invokeMethod(method);
  // Checked first because toArray() on another type gives an empty list, which would look like no
  // displays.
  if (!reply.isArray()) platform_detail::badReply(channel.name(), method, "a list of displays");
  QList<ScreenDisplay> displays;
  for (const QCborValue& item : reply.toArray()) displays.append(toDisplay(item, channel.name(), method));
  co_return displays;
}

QCoro::Task<QPoint> ScreenInfo::getCursorScreenPoint() const {
  const engine::MethodChannel channel = channel_;
  const QString method = QStringLiteral("getCursorScreenPoint");
  const QCborValue reply = co_await channel.invokeMethod(method);
  const QCborMap map = platform_detail::map(reply, channel.name(), method);
  co_return QPoint(number(map, "x"), number(map, "y"));
}
