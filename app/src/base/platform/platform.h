#pragma once
// Access to the host's native services. App reaches them only over the
// engine's channels; each service has one typed facade in this folder
// (PathProvider, Preferences, FileSelector, UrlLauncher, PackageInfo,
// WindowManager, PrinterList, BleCentral, ScreenInfo, CloudCore,
// SunmiChannel). Facade calls are coroutines that return typed values and
// throw engine::PlatformException (the service answered an error) or
// engine::MissingPluginException (nothing answers on the channel).
//
// A facade is a cheap value over a messenger; it may be a temporary and may be
// destroyed while its call is still running:
//   const QString docs = co_await PathProvider().getApplicationDocumentsDirectory();

#include <engine/channels.h>
#include <engine/method_channel.h>

#include <QCborMap>
#include <QCborValue>
#include <QString>
#include <optional>

class Platform {
public:
  // The App endpoint of the channels: set by tallora_app_main, or by tests
  // (TestEngine). Null until then, and every facade call then throws
  // MissingPluginException.
  static engine::BinaryMessenger* messenger();
  static void setMessenger(engine::BinaryMessenger* messenger);
  // Changes with every setMessenger: what was read from the host through one
  // setting (the package's version) is kept until the next.
  static quint64 messengerGeneration();
};

namespace platform_detail {
// Checked reads of a reply; a reply of the wrong shape is a PlatformException
// with the code "bad-reply".
[[noreturn]] void badReply(const QString& channel, const QString& method, const char* expected);
QString text(const QCborValue& v, const QString& channel, const QString& method);
std::optional<QString> optionalText(const QCborValue& v, const QString& channel, const QString& method);
bool boolean(const QCborValue& v, const QString& channel, const QString& method);
QCborMap map(const QCborValue& v, const QString& channel, const QString& method);
}  // namespace platform_detail
