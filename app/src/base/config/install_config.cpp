/*
 * Turns the installation's JSON file into an InstallConfig and writes one value back, the
 * generated administrator password. Loading finds the path, parses the file under a size limit and
 * checks the type of the keys it knows; a wrong type throws with the key's name but not its value.
 * load() turns such a failure into a renamed file and an empty config, while loadFile() lets it
 * through. ensureInitialAdminPassword() reads the file again instead of writing out the struct, so
 * keys unknown to the struct survive.
 */
#include "base/config/install_config.h"
#include "base/io/atomic_file.h"

#include "base/platform/path_provider.h"
#include "base/time/time_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QDateTime>
#include <engine/outside_json.h>
#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

namespace {

std::string fileLabel(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

// The message starts with the file's path, so `what` has to continue that Spanish sentence.
[[noreturn]] void fail(const QString& path, const std::string& what) {
  throw InstallConfigError("El archivo de configuración " + fileLabel(path) + " " + what);
}

// Reads the file as a JSON object; a missing file is an empty object.
ordered_json readObject(const QString& path) {
  QFile file(path);
  // Absence is normal, not an error: an installation without the file runs on the defaults.
  if (!file.exists()) return ordered_json::object();
  if (!file.open(QIODevice::ReadOnly)) fail(path, "no se puede leer (" + file.errorString().toStdString() + ").");
  // One byte over the limit is enough to know the file is too large.
  const QByteArray bytes = file.read(qint64(InstallConfig::kMaxBytes) + 1);
  ordered_json json;
  try {
    json = outside_json::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                               {.maxBytes = InstallConfig::kMaxBytes});
  } catch (const outside_json::Error& e) {
    // The reason never quotes the text, which may hold secrets.
    fail(path, std::string("no se puede usar: ") + e.what());
  }
  // Valid JSON can also be an array or a bare number, where looking up keys would make no sense.
  if (!json.is_object()) fail(path, "no se puede usar: debe contener un objeto JSON.");
  return json;
}

// Missing, null and blank values all give nullopt; any other type than text throws. `key` is
// looked up in `object`, while `label` is the full name for the error text: key "url" goes with
// label "rustDesk.windows.url". Values are trimmed, so " abc " is read as "abc".
std::optional<QString> text(const QString& path, const ordered_json& object, const char* key,
                            const std::string& label) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) fail(path, "no se puede usar: \"" + label + "\" debe ser un texto.");
  const QString value = QString::fromStdString(it->get<std::string>()).trimmed();
  if (value.isEmpty()) return std::nullopt;
  return value;
}

}  // namespace

QString InstallConfig::locate(const QString& supportDir) {
  // An unset variable and an empty one both read as empty, and both fall back to the support
  // folder.
  const QString overridePath = qEnvironmentVariable(kPathVariable);
  if (!overridePath.isEmpty()) return overridePath;
  return QDir(supportDir).filePath(QString::fromLatin1(kFileName));
}

InstallConfig InstallConfig::loadFile(const QString& path) {
  const ordered_json json = readObject(path);
  InstallConfig config;
  config.path = path;
  config.projectId = text(path, json, "projectId", "projectId");
  config.webApiKey = text(path, json, "webApiKey", "webApiKey");
  config.appId = text(path, json, "appId", "appId");
  config.messagingSenderId = text(path, json, "messagingSenderId", "messagingSenderId");
  config.storageBucket = text(path, json, "storageBucket", "storageBucket");
  config.updateHost = text(path, json, "updateHost", "updateHost");
  config.microsoftStoreProductId = text(path, json, "microsoftStoreProductId", "microsoftStoreProductId");
  config.initialAdminPassword = text(path, json, "initialAdminPassword", "initialAdminPassword");
  // From here on the fields have built-in defaults, so they are assigned only when the file gives
  // a value. The optional fields above take nullopt directly.
  if (auto v = text(path, json, "supportPhoneDisplay", "supportPhoneDisplay")) config.supportPhoneDisplay = *v;
  if (auto v = text(path, json, "supportPhoneLink", "supportPhoneLink")) config.supportPhoneLink = *v;
  if (auto v = text(path, json, "supportEmail", "supportEmail")) config.supportEmail = *v;
  if (auto v = text(path, json, "messagingChatUrl", "messagingChatUrl")) config.messagingChatUrl = *v;
  if (const auto loopback = json.find("allowHttpLoopbackUpdates"); loopback != json.end() && !loopback->is_null()) {
    // Only a JSON true or false counts; the text "true" or the number 1 is refused, so plain http
    // is not switched on by a loose conversion.
    if (!loopback->is_boolean())
      fail(path, "no se puede usar: \"allowHttpLoopbackUpdates\" debe ser verdadero o falso.");
    config.allowHttpLoopbackUpdates = loopback->get<bool>();
  }
  const auto rustDesk = json.find("rustDesk");
  if (rustDesk != json.end() && !rustDesk->is_null()) {
    if (!rustDesk->is_object()) fail(path, "no se puede usar: \"rustDesk\" debe ser un objeto.");
    if (auto v = text(path, *rustDesk, "version", "rustDesk.version")) config.rustDeskVersion = *v;
    if (auto v = text(path, *rustDesk, "host", "rustDesk.host")) config.rustDeskHost = *v;
    if (auto v = text(path, *rustDesk, "key", "rustDesk.key")) config.rustDeskKey = *v;
    // Reads one platform's installer entry. Each part overrides its default separately: an entry
    // with only "url" keeps the built-in sizeBytes, and a missing or null entry changes nothing.
    const auto asset = [&](const char* name, InstallConfig::RustDeskAssetConfig& into) {
      const auto found = rustDesk->find(name);
      if (found == rustDesk->end() || found->is_null()) return;
      const std::string where = std::string("rustDesk.") + name;
      if (!found->is_object()) fail(path, "no se puede usar: \"" + where + "\" debe ser un objeto.");
      if (auto v = text(path, *found, "url", (where + ".url").c_str())) into.url = *v;
      if (auto v = text(path, *found, "sha256", (where + ".sha256").c_str())) into.sha256 = *v;
      const auto size = found->find("sizeBytes");
      if (size != found->end() && !size->is_null()) {
        // The type is checked before the value is converted, so 25887600.0 is refused as a float,
        // as are negative numbers; 0 is accepted.
        if (!size->is_number_integer() || size->get<qint64>() < 0)
          fail(path, "no se puede usar: \"" + where + ".sizeBytes\" debe ser un número entero.");
        into.sizeBytes = size->get<qint64>();
      }
    };
    asset("windows", config.rustDeskWindows);
    asset("macosArm64", config.rustDeskMacArm64);
    asset("macosX64", config.rustDeskMacX64);
  }
  const auto endpoints = json.find("endpoints");
  if (endpoints != json.end() && !endpoints->is_null()) {
    if (!endpoints->is_object()) fail(path, "no se puede usar: \"endpoints\" debe ser un objeto.");
    config.identityEndpoint = text(path, *endpoints, "identity", "endpoints.identity");
    config.tokenEndpoint = text(path, *endpoints, "token", "endpoints.token");
    config.documentStoreEndpoint = text(path, *endpoints, "documentStore", "endpoints.documentStore");
    config.functionsBaseUrl = text(path, *endpoints, "functions", "endpoints.functions");
  }
  return config;
}

InstallConfig InstallConfig::load(const QString& supportDir) {
  const QString path = locate(supportDir);
  try {
    return loadFile(path);
  } catch (const InstallConfigError& e) {
    // loadFile() does not throw for a missing file, so this is true only when the file vanished
    // after the failure. There is nothing to rename then, and the bare throw passes on the
    // original error.
    if (!QFile::exists(path)) throw;
    // A damaged file would stop every start: it is kept beside, under a new
    // name, for the support team, and the installation starts without it.
    const QString aside = path + QStringLiteral(".danado-") +
                          TimeSource::current().localNow().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // QFile::rename never overwrites: if a file of that name exists, from a failure in the same
    // second, it returns false and the original error goes on to the caller.
    if (!QFile::rename(path, aside)) throw;
    InstallConfig config;
    // The old path is kept although its file has moved, so that ensureInitialAdminPassword() can
    // later create a new file there.
    config.path = path;
    config.setAside = SetAside{aside, QString::fromStdString(e.what())};
    return config;
  }
}

// `paths` lives in the coroutine frame, so it outlasts the wait for the folder. The final call
// picks the overload that takes a folder.
QCoro::Task<InstallConfig> InstallConfig::load(engine::BinaryMessenger* messenger) {
  PathProvider paths(messenger);
  const QString supportDir = co_await paths.getApplicationSupportDirectory();
  co_return load(supportDir);
}

QCoro::Task<QString> InstallConfig::readInitialAdminPassword(engine::BinaryMessenger* messenger) {
  try {
    QCoro::Task<InstallConfig> loading = load(messenger);
    const InstallConfig config = co_await std::move(loading);
    QString password = config.initialAdminPassword.value_or(QString());
    co_return password;
  } catch (...) {
    // A failure looks the same as no password configured: callers get an empty text and no
    // exception.
    co_return QString();
  }
}

bool InstallConfig::isValidInitialAdminPassword(const QString& value) {
  static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
  return sixDigits.match(value).hasMatch();
}

// A configured value is checked and returned without touching the disk. Otherwise the steps are:
// read the file, add the new password, write the file, and only then remember the value.
QString InstallConfig::ensureInitialAdminPassword() {
  if (initialAdminPassword) {
    // Refused rather than hashed as it is: the administrator could not sign in
    // with what the first-run notice promises. The value itself is never shown.
    if (!isValidInitialAdminPassword(*initialAdminPassword))
      throw InstallConfigError(
          QStringLiteral("La contraseña inicial del administrador de %1 (clave \"initialAdminPassword\") "
                         "debe tener exactamente seis dígitos.")
              .arg(QDir::toNativeSeparators(path))
              .toStdString());
    return *initialAdminPassword;
  }
  // Only a config built by hand has no path; loadFile() and load() both set it.
  if (path.isEmpty()) throw InstallConfigError("install config has no file to write to");

  // A missing file starts as an empty object, and an unusable one throws here, before anything is
  // written. The ordered JSON type keeps the keys in the order the file had them.
  ordered_json json = readObject(path);
  // The upper bound is exclusive, so the range is 100000 to 999999: six digits without a leading
  // zero, which isValidInitialAdminPassword() accepts. system() draws from the operating system's
  // generator, not a seeded sequence.
  const QString generated = QString::number(QRandomGenerator::system()->bounded(100000, 1000000));
  json["initialAdminPassword"] = generated.toStdString();

  QDir().mkpath(QFileInfo(path).absolutePath());
  try {
    // Owner-only from its creation, so the secret is never readable by others.
    AtomicFile file(path, AtomicFile::Access::OwnerOnly);
    file.write(QByteArray::fromStdString(json.dump(2) + "\n"));
    file.commit();
  } catch (const FileWriteError& e) {
    // This type derives from InstallConfigError, so a caller that treats write failures
    // differently must catch it before the base type.
    throw InstallConfigWriteError("El archivo de configuración " + fileLabel(path) + " no se puede escribir. " +
                                  e.reason().toStdString());
  }
  // Set only after the commit: if writing fails the field stays empty, and the next call generates
  // and writes a new password instead of returning one the file never received.
  initialAdminPassword = generated;
  return generated;
}
