#pragma once
// The cloud SDK's core, over the channel "tallora/cloud_core", and the
// document-store settings, over "tallora/document_store".
//
// Messages of "tallora/cloud_core":
//   initializeApp {name, options: {apiKey, appId, messagingSenderId, projectId,
//                  storageBucket, bundleId}} → {name, options}
//       apiKey and projectId are required: an empty one answers the error
//       "invalid-options"; initialising a name again with other options answers
//       "duplicate-app".
//   apps → [{name, options}…]
// Messages of "tallora/document_store":
//   setSettings {persistenceEnabled: boolean} → null; local persistence is
//       not offered by this host, so only false is accepted (true answers
//       "unsupported").

#include "base/platform/platform.h"

#include <QStringList>

struct InstallConfig;

struct CloudOptions {
  QString apiKey;
  QString appId;
  QString messagingSenderId;
  QString projectId;
  QString storageBucket;
  QString bundleId;

  static CloudOptions fromInstallConfig(const InstallConfig& config);
};

class CloudCore {
public:
  static constexpr const char* kDefaultAppName = "[DEFAULT]";

  explicit CloudCore(engine::BinaryMessenger* messenger = Platform::messenger())
      : core_(messenger, QString::fromLatin1(engine::channels::kCloudCore)),
        documentStore_(messenger, QString::fromLatin1(engine::channels::kDocumentStore)) {}

  QCoro::Task<void> initializeApp(CloudOptions options, QString name = QString::fromLatin1(kDefaultAppName)) const;
  // Names of the initialised apps.
  QCoro::Task<QStringList> apps() const;
  QCoro::Task<void> setDocumentStorePersistence(bool enabled) const;

private:
  engine::MethodChannel core_;
  engine::MethodChannel documentStore_;
};
