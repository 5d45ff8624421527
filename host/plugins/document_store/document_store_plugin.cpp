/*
 * Answers setSettings alone, and accepts it only with persistenceEnabled set to false. A true
 * value gets the error "unsupported", while a value of another type is reported as an invalid
 * argument.
 */
#include "document_store/document_store_plugin.h"

#include "plugin_support.h"

#include <engine/channels.h>

void RegisterDocumentStorePlugin(engine::PluginRegistrar* registrar) {
  auto settings = std::make_shared<QCborMap>();
  registrar->addPlugin(settings);
  host::channelOf(registrar, engine::channels::kDocumentStore)
      .setMethodCallHandler([settings](const engine::MethodCall& call, const engine::MethodResult& result) {
        if (call.method != QLatin1String("setSettings")) return result.notImplemented();
        const QCborValue persistence = host::arg(call, "persistenceEnabled");
        // Checked before toBool, which reads a text or a number as false and would let it pass as
        // "persistence off".
        if (!persistence.isBool())
          return host::invalidArgument(result, QStringLiteral("persistenceEnabled must be a boolean"));
        if (persistence.toBool())
          return result.error(QStringLiteral("unsupported"),
                              QStringLiteral("Local persistence of the document store is not available"));
        settings->insert(QStringLiteral("persistenceEnabled"), false);
        result.success();
      });
}
