/*
 * Answers launch and canLaunch with a boolean after the same check of the URL's form. An unusable
 * URL is a false, while a value that is not a text is an error.
 */
#include "url_launcher/url_launcher_plugin.h"

#include "plugin_support.h"

#include <engine/channels.h>

#include <QDesktopServices>
#include <QUrl>

void RegisterUrlLauncherPlugin(engine::PluginRegistrar* registrar) {
  host::channelOf(registrar, engine::channels::kUrlLauncher)
      .setMethodCallHandler([](const engine::MethodCall& call, const engine::MethodResult& result) {
        const bool launch = call.method == QLatin1String("launch");
        if (!launch && call.method != QLatin1String("canLaunch")) return result.notImplemented();
        const QCborValue text = host::arg(call, "url");
        if (!text.isString()) return host::invalidArgument(result, QStringLiteral("url must be a text"));
        const QUrl url(text.toString(), QUrl::StrictMode);
        // Only absolute URLs go to the desktop; a bare word is not a URL.
        const bool usable = url.isValid() && !url.scheme().isEmpty();
        // Says only that the form is right, not that some application can open it.
        if (!launch) return result.success(usable);
        // The desktop is asked only when the URL is usable.
        result.success(usable && QDesktopServices::openUrl(url));
      });
}
