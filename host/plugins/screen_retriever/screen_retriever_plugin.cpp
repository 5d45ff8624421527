/*
 * Reads screens and cursor from Qt at the moment of each call and keeps nothing between calls. The
 * display calls share describe, so one screen and a list of screens have the same keys.
 */
#include "screen_retriever/screen_retriever_plugin.h"

#include "plugin_support.h"

#include <engine/channels.h>

#include <QCborArray>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace {

QCborMap describe(const QScreen* screen) {
  QCborMap display;
  // Without a primary screen the answer is an empty map, still a success.
  if (!screen) return display;
  const QRect geometry = screen->geometry();
  // The area left by task bars and docks, which can start away from the screen's corner.
  const QRect available = screen->availableGeometry();
  display.insert(QStringLiteral("id"), screen->name());
  // Some screens report no model; the name then serves for both keys.
  display.insert(QStringLiteral("name"), screen->model().isEmpty() ? screen->name() : screen->model());
  display.insert(QStringLiteral("width"), geometry.width());
  display.insert(QStringLiteral("height"), geometry.height());
  display.insert(QStringLiteral("visibleX"), available.x());
  display.insert(QStringLiteral("visibleY"), available.y());
  display.insert(QStringLiteral("visibleWidth"), available.width());
  display.insert(QStringLiteral("visibleHeight"), available.height());
  // The sizes above are in device-independent pixels: a width of 1280 with a factor of 1.5 is 1920
  // physical pixels.
  display.insert(QStringLiteral("scaleFactor"), screen->devicePixelRatio());
  return display;
}

}  // namespace

void RegisterScreenRetrieverPlugin(engine::PluginRegistrar* registrar) {
  host::channelOf(registrar, engine::channels::kScreenRetriever)
      .setMethodCallHandler([](const engine::MethodCall& call, const engine::MethodResult& result) {
        if (call.method == QLatin1String("getPrimaryDisplay"))
          return result.success(describe(QGuiApplication::primaryScreen()));
        if (call.method == QLatin1String("getAllDisplays")) {
          QCborArray displays;
          for (const QScreen* screen : QGuiApplication::screens()) displays.append(describe(screen));
          return result.success(displays);
        }
        if (call.method == QLatin1String("getCursorScreenPoint")) {
          // In the same desktop coordinates as visibleX and visibleY, so the two can be compared
          // directly.
          const QPoint point = QCursor::pos();
          QCborMap map;
          map.insert(QStringLiteral("x"), point.x());
          map.insert(QStringLiteral("y"), point.y());
          return result.success(map);
        }
        result.notImplemented();
      });
}
