#pragma once
// The installation's own values, kept outside the program so that nothing
// secret is compiled in: the file "install_config.json" in the application
// support folder, or the file named by the environment variable TALLORA_CONFIG.
//
//   {
//     "projectId": "…", "webApiKey": "…",
//     "appId": "…", "messagingSenderId": "…", "storageBucket": "…",
//     "endpoints": { "identity": "https://…", "token": "https://…",
//                    "documentStore": "https://…", "functions": "https://…" },
//     "updateHost": "https://…", "allowHttpLoopbackUpdates": false,
//     "microsoftStoreProductId": "…",
//     "initialAdminPassword": "…",
//     "supportPhoneDisplay": "+506 …", "supportPhoneLink": "506…",
//     "supportEmail": "…", "messagingChatUrl": "https://wa.me",
//     "rustDesk": { "version": "1.5.0", "host": "…", "key": "…",
//                   "windows": { "url": "https://…", "sha256": "…", "sizeBytes": 25887600 },
//                   "macosArm64": { … }, "macosX64": { … } }
//   }
//
// A key that is missing, null or the empty text is absent. Unknown keys are
// ignored. No value of this file is ever logged or put into an error text.

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <stdexcept>

namespace engine {
class BinaryMessenger;
}

// The file exists but cannot be used (unreadable, not JSON, wrong value type).
class InstallConfigError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The file could not be written (a full disk, a folder that cannot be
// written): nothing is wrong with its content.
class InstallConfigWriteError : public InstallConfigError {
public:
  using InstallConfigError::InstallConfigError;
};

struct InstallConfig {
  static constexpr const char* kFileName = "install_config.json";
  static constexpr const char* kPathVariable = "TALLORA_CONFIG";

  // Cloud project.
  std::optional<QString> projectId;
  std::optional<QString> webApiKey;
  std::optional<QString> appId;
  std::optional<QString> messagingSenderId;
  std::optional<QString> storageBucket;
  // Service endpoints (base URLs).
  std::optional<QString> identityEndpoint;
  std::optional<QString> tokenEndpoint;
  std::optional<QString> documentStoreEndpoint;
  std::optional<QString> functionsBaseUrl;
  // The maker's web host that serves the update manifest.
  std::optional<QString> updateHost;
  // Updates and downloads go over https only; this lets them reach a server
  // on this machine over plain http (tests and tools/fake-cloud write it).
  bool allowHttpLoopbackUpdates = false;
  // The store's product page, for installations updated through the Microsoft Store.
  std::optional<QString> microsoftStoreProductId;
  // Password of the first administrator; see ensureInitialAdminPassword.
  std::optional<QString> initialAdminPassword;

  // The support team's contact, shown under the settings; an installation may
  // put its own. The link form of the phone is digits only, country code first.
  QString supportPhoneDisplay = QStringLiteral("+506 4000 0000");
  QString supportPhoneLink = QStringLiteral("50640000000");
  QString supportEmail = QStringLiteral("soporte@tallora.app");
  QString messagingChatUrl = QStringLiteral("https://wa.me");

  // Remote assistance's RustDesk, used when the update manifest gives none:
  // the published installers (addresses and digests as the installation sets
  // them) and the support team's ID/relay server with its public key.
  struct RustDeskAssetConfig {
    QString url;
    QString sha256;
    qint64 sizeBytes = 0;
  };
  QString rustDeskVersion = QStringLiteral("1.5.0");
  RustDeskAssetConfig rustDeskWindows{{}, {}, 25'887'600};
  RustDeskAssetConfig rustDeskMacArm64{{}, {}, 29'874'038};
  RustDeskAssetConfig rustDeskMacX64{{}, {}, 36'878'402};
  QString rustDeskHost;
  QString rustDeskKey;
  // The file these values were read from, and where changes are written.
  QString path;
  // Filled when the file could not be used and was renamed by load().
  struct SetAside {
    QString asidePath;
    QString reason;  // Spanish, never quotes the file's values
  };
  std::optional<SetAside> setAside;
  // A config is a few KB; more is a damaged file.
  static constexpr std::size_t kMaxBytes = 1024 * 1024;

  // Cloud features need at least the project and its key.
  bool hasCloud() const { return projectId.has_value() && webApiKey.has_value(); }

  // $TALLORA_CONFIG when set, else <supportDir>/install_config.json.
  static QString locate(const QString& supportDir);
  // Reads `path`; a missing file gives a config with every value absent.
  // Throws InstallConfigError when the file cannot be used.
  static InstallConfig loadFile(const QString& path);
  // loadFile(locate(supportDir)), except that a file that exists but cannot
  // be used is renamed "<file>.danado-<date>-<time>" and an empty config with
  // `setAside` filled is answered, so that the program starts.
  static InstallConfig load(const QString& supportDir);
  // Finds the support folder through the path service, then loads.
  static QCoro::Task<InstallConfig> load(engine::BinaryMessenger* messenger);
  // The configured initial administrator password, only read (the value that
  // seeded "admin" belongs to the database's creation, and one made up here
  // would not match it); empty when none is configured or the file is unusable.
  static QCoro::Task<QString> readInitialAdminPassword(engine::BinaryMessenger* messenger);

  // Returns the configured initial administrator password. When none is
  // configured, generates a random six-digit one, writes it into the file
  // (keeping its other content; the file is made owner-only, 0600) and returns
  // it. Throws InstallConfigError when the file cannot be written, or when the
  // configured value is not exactly six digits (nothing is written then).
  QString ensureInitialAdminPassword();
  // Exactly six digits 0-9.
  static bool isValidInitialAdminPassword(const QString& value);
};
