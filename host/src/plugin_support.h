#pragma once
// Small helpers shared by the native services.

#include <engine/method_channel.h>
#include <engine/plugin_registry.h>

#include <QCborMap>
#include <QCborValue>
#include <QString>
#include <memory>

namespace host {

inline engine::MethodChannel channelOf(engine::PluginRegistrar* registrar, const char* name) {
  return engine::MethodChannel(registrar->messenger(), QString::fromLatin1(name));
}

// A service that is registered on its channel and answers nothing (every call
// gets the empty "not implemented" reply): App does not call it.
inline void registerSilentService(engine::PluginRegistrar* registrar, const char* channel) {
  channelOf(registrar, channel).setMethodCallHandler([](const engine::MethodCall&, const engine::MethodResult& result) {
    result.notImplemented();
  });
}

inline QCborValue arg(const engine::MethodCall& call, const char* key) {
  return call.args.toMap().value(QString::fromLatin1(key));
}

inline void invalidArgument(const engine::MethodResult& result, const QString& message) {
  result.error(QStringLiteral("invalid-argument"), message);
}

}  // namespace host
