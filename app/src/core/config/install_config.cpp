/*
 * Reads the installation's settings from one JSON file and, on request, creates the initial
 * administrator password in it. The path is chosen first, then the file is parsed and each setting
 * is picked out by a shared helper. Absent, null and blank texts leave a setting unset or at its
 * default, whereas a wrong type throws an InstallConfigError naming the file and the key. Creating
 * the password needs a loaded config, because it writes back to the path remembered there.
 */
#include "core/config/install_config.h"

#include "core/platform/path_provider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

namespace {

// Drops the folders, so messages built by fail name the file without its location.
std::string fileLabel(const QString& path) { return QFileInfo(path).fileName().toStdString(); }

[[noreturn]] void fail(const QString& path, const std::string& what) {
  throw InstallConfigError(fileLabel(path) + ": " + what);
}

// Reads the file as a JSON object; a missing file is an empty object.
ordered_json readObject(const QString& path) {
  QFile file(path);
  if (!file.exists()) return ordered_json::object();
  if (!file.open(QIODevice::ReadOnly)) fail(path, "cannot be read (" + file.errorString().toStdString() + ")");
  const QByteArray bytes = file.readAll();
  ordered_json json;
  try {
    // An empty file fails here as invalid JSON, unlike a missing one, which counts as an empty
    // object.
    json = ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size());
  } catch (const ordered_json::parse_error& e) {
    // The parser's own message may quote the text around the error: keep only the position.
    fail(path, "is not valid JSON (near byte " + std::to_string(e.byte) + ")");
  }
  if (!json.is_object()) fail(path, "must hold a JSON object");
  return json;
}

// The key is looked up in the given object, while the label is what an error shows, so a nested
// key is reported in full, as "rustDesk.host". The value is trimmed, and one of blanks only counts
// as absent.
std::optional<QString> text(const QString& path, const ordered_json& object, const char* key,
                            const std::string& label) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) fail(path, "\"" + label + "\" must be a text");
  const QString value = QString::fromStdString(it->get<std::string>()).trimmed();
  if (value.isEmpty()) return std::nullopt;
  return value;
}

}  // namespace

// A non-empty environment variable wins and is used as it stands, without being joined to
// supportDir.
QString InstallConfig::locate(const QString& supportDir) {
  const QString overridePath = qEnvironmentVariable(kPathVariable);
  if (!overridePath.isEmpty()) return overridePath;
  return QDir(supportDir).filePath(QString::fromLatin1(kFileName));
}

InstallConfig InstallConfig::loadFile(const QString& path) {
  const ordered_json json = readObject(path);
  InstallConfig config;
  config.path = path;
  // These settings stay nullopt when the file does not give them.
  config.projectId = text(path, json, "projectId", "projectId");
  config.webApiKey = text(path, json, "webApiKey", "webApiKey");
  config.appId = text(path, json, "appId", "appId");
  config.messagingSenderId = text(path, json, "messagingSenderId", "messagingSenderId");
  config.storageBucket = text(path, json, "storageBucket", "storageBucket");
  config.updateHost = text(path, json, "updateHost", "updateHost");
  config.microsoftStoreProductId = text(path, json, "microsoftStoreProductId", "microsoftStoreProductId");
  config.initialAdminPassword = text(path, json, "initialAdminPassword", "initialAdminPassword");
  // From here on, a setting keeps the value InstallConfig starts with unless the file gives a
  // non-blank text, so writing "" cannot clear one.
  if (auto v = text(path, json, "supportPhoneDisplay", "supportPhoneDisplay")) config.supportPhoneDisplay = *v;
  if (auto v = text(path, json, "supportPhoneLink", "supportPhoneLink")) config.supportPhoneLink = *v;
  if (auto v = text(path, json, "supportEmail", "supportEmail")) config.supportEmail = *v;
  if (auto v = text(path, json, "messagingChatUrl", "messagingChatUrl")) config.messagingChatUrl = *v;
  const auto rustDesk = json.find("rustDesk");
  if (rustDesk != json.end() && !rustDesk->is_null()) {
    if (!rustDesk->is_object()) fail(path, "\"rustDesk\" must be an object");
    if (auto v = text(path, *rustDesk, "version", "rustDesk.version")) config.rustDeskVersion = *v;
    if (auto v = text(path, *rustDesk, "host", "rustDesk.host")) config.rustDeskHost = *v;
    if (auto v = text(path, *rustDesk, "key", "rustDesk.key")) config.rustDeskKey = *v;
    // Fills one platform's entry field by field, so an entry giving only "url" leaves the checksum
    // and size as they were.
    const auto asset = [&](const char* name, InstallConfig::RustDeskAssetConfig& into) {
      const auto found = rustDesk->find(name);
      if (found == rustDesk->end() || found->is_null()) return;
      const std::string where = std::string("rustDesk.") + name;
      if (!found->is_object()) fail(path, "\"" + where + "\" must be an object");
      if (auto v = text(path, *found, "url", (where + ".url").c_str())) into.url = *v;
      if (auto v = text(path, *found, "sha256", (where + ".sha256").c_str())) into.sha256 = *v;
      const auto size = found->find("sizeBytes");
      if (size != found->end() && !size->is_null()) {
        // 0 is accepted, but 12.0 is refused, because the parser stores it as a floating-point
        // number.
        if (!size->is_number_integer() || size->get<qint64>() < 0) fail(path, "\"" + where + ".sizeBytes\" must be a whole number");
        into.sizeBytes = size->get<qint64>();
      }
    };
    asset("windows", config.rustDeskWindows);
    asset("macosArm64", config.rustDeskMacArm64);
    asset("macosX64", config.rustDeskMacX64);
  }
  const auto endpoints = json.find("endpoints");
  if (endpoints != json.end() && !endpoints->is_null()) {
    if (!endpoints->is_object()) fail(path, "\"endpoints\" must be an object");
    config.identityEndpoint = text(path, *endpoints, "identity", "endpoints.identity");
    config.tokenEndpoint = text(path, *endpoints, "token", "endpoints.token");
    config.documentStoreEndpoint = text(path, *endpoints, "documentStore", "endpoints.documentStore");
    config.functionsBaseUrl = text(path, *endpoints, "functions", "endpoints.functions");
  }
  return config;
}

// Suspends until the support directory is known, then loads from there. The path provider is a
// local of the coroutine, so it lives across the wait.
QCoro::Task<InstallConfig> InstallConfig::load(engine::BinaryMessenger* messenger) {
  PathProvider paths(messenger);
  const QString supportDir = co_await paths.getApplicationSupportDirectory();
  co_return load(supportDir);
}

// Any exception, from a failed directory look-up to a refused file, ends as an empty text, which
// is also the answer for a file without the password. Callers cannot tell these cases apart.
QCoro::Task<QString> InstallConfig::readInitialAdminPassword(engine::BinaryMessenger* messenger) {
  try {
    QCoro::Task<InstallConfig> loading = load(messenger);
    const InstallConfig config = co_await std::move(loading);
    QString password = config.initialAdminPassword.value_or(QString());
    co_return password;
  } catch (...) {
    co_return QString();
  }
}

// Leading zeros pass, so "012345" written in the file by hand is valid, although generated
// passwords never start with 0.
bool InstallConfig::isValidInitialAdminPassword(const QString& value) {
  static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
  return sixDigits.match(value).hasMatch();
}

// Returns the configured password if it is valid, and otherwise generates and saves one. After a
// successful save the member is set, so further calls on this object return the same value without
// touching the file.
QString InstallConfig::ensureInitialAdminPassword() {
  if (initialAdminPassword) {
    // Refused rather than hashed as it is: the administrator could not sign in
    // with what the first-run notice promises. The value itself is never shown.
    if (!isValidInitialAdminPassword(*initialAdminPassword))
      throw InstallConfigError(QStringLiteral("La contraseña inicial del administrador de %1 (clave \"initialAdminPassword\") "
                                              "debe tener exactamente seis dígitos.")
                                   .arg(QDir::toNativeSeparators(path))
                                   .toStdString());
    return *initialAdminPassword;
  }
  if (path.isEmpty()) throw InstallConfigError("install config has no file to write to");

  // Read again rather than rebuilt from the members, so keys this class does not know survive the
  // rewrite, in their order. A file that is no longer valid throws here, before anything is
  // written.
  ordered_json json = readObject(path);
  // The upper bound is exclusive: results run from 100000 to 999999, always six digits, as
  // isValidInitialAdminPassword requires.
  const QString generated = QString::number(QRandomGenerator::system()->bounded(100000, 1000000));
  json["initialAdminPassword"] = generated.toStdString();

  QDir().mkpath(QFileInfo(path).absolutePath());
  // Writes go to a temporary file that replaces the real one on commit, so a failed save leaves
  // the old settings in place.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) fail(path, "cannot be written (" + file.errorString().toStdString() + ")");
  // Set on the temporary file before anything is written, so the secret is never readable by others.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const std::string bytes = json.dump(2) + "\n";
  // The result is not tested here because commit fails after a write error.
  file.write(bytes.data(), qint64(bytes.size()));
  if (!file.commit()) fail(path, "cannot be written (" + file.errorString().toStdString() + ")");
  // Set only after the commit, so a failed save leaves it unset and a later call tries again.
  initialAdminPassword = generated;
  return generated;
}
