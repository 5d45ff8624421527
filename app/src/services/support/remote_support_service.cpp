/*
 * Turns answers from outside (the update manifest, the environment, the disk, the support
 * functions) into typed values, and decides which oddities are tolerated and which become an
 * error. The configuration starts from the installation's values and is overlaid with the
 * manifest's, so there is a result even with no network. Finding RustDesk only checks paths; the
 * path found is then passed to the opening step, and the prepare step serves the case where none
 * was found. A support request yields the id that the later status and contact calls need. No
 * state is kept between calls, so the caller holds the host, the configuration and that id.
 */
#include "services/support/remote_support_service.h"

#include <engine/outside_json.h>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>
#include <QVersionNumber>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "base/config/install_config.h"
#include "base/platform/platform.h"
#include "base/platform/url_launcher.h"
#include "base/time/time_source.h"
#include "services/log/local_log_service.h"
#include "services/support/support_chat.h"
#include "services/support/support_chat_service.h"
#include "services/update/app_version_service.h"
#include "services/update/update_manifest.h"
#include "services/update/verified_download.h"

using nlohmann::ordered_json;

const QString RemoteSupportService::kCodeNotVerified =
    QStringLiteral("No se pudo verificar el código. Por favor, revise su conexión a internet.");
const QString RemoteSupportService::kNotRegistered = QStringLiteral("No se pudo registrar la solicitud.");
const QString RemoteSupportService::kRequestNotSent =
    QStringLiteral("No se pudo enviar la solicitud. Por favor, revise su conexión a internet.");
const QString RemoteSupportService::kContactNotSent =
    QStringLiteral("No se pudieron enviar sus datos. Por favor, intente nuevamente.");
const QString RemoteSupportService::kBrowserNotOpened =
    QStringLiteral("No se pudo abrir el navegador para descargar RustDesk.");
const QString RemoteSupportService::kInstallOnLinux = QStringLiteral(
    "RustDesk no está instalado en este equipo y es necesario para la asistencia remota. Instálelo desde "
    "rustdesk.com (paquete .deb para Ubuntu o Debian, .rpm para Fedora u openSUSE) o desde Flathub "
    "(com.rustdesk.RustDesk); si prefiere la versión AppImage, guárdela en la carpeta Applications de su carpeta "
    "personal y márquela como ejecutable. Luego seleccione \"Reintentar\".");
const QString RemoteSupportService::kConfigFallbackLog =
    QStringLiteral("ℹ️ [Asistencia] No se pudo leer la configuración de RustDesk; uso la incluida");

namespace {

// Throws when the value is not text, so each caller tests is_string() first.
QString jsonText(const ordered_json& v) { return QString::fromStdString(v.get<std::string>()); }

// The exception leaves readConfig and is caught in loadConfig, which logs its text and falls back
// to the built-in configuration as a whole.
[[noreturn]] void wrongKind(const char* what) {
  throw std::invalid_argument(std::string("\"") + what + "\" no es del tipo esperado");
}

// Only a secure web address may be handed to the system; anything else
// (file:, a custom scheme) counts as no asset.
bool isHttps(const QString& url) {
  const QUrl parsed(url, QUrl::StrictMode);
  return parsed.isValid() && parsed.scheme() == QLatin1String("https") && !parsed.host().isEmpty();
}

}  // namespace

RemoteSupportHost RemoteSupportHost::system() {
  RemoteSupportHost h;
  h.environment = [](const QString& name) -> std::optional<QString> {
    const QByteArray key = name.toUtf8();
    // Keeps an unset variable (none) apart from one set to empty text, which qEnvironmentVariable
    // alone would report alike.
    if (!qEnvironmentVariableIsSet(key.constData())) return std::nullopt;
    return qEnvironmentVariable(key.constData());
  };
  h.cpuArchitecture = QSysInfo::currentCpuArchitecture();
  h.startDetached = [](const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
  };
  return h;
}

std::optional<RustDeskAsset> RustDeskAsset::fromJson(const ordered_json& value) {
  if (!value.is_object()) return std::nullopt;
  auto url = value.find("url");
  if (url == value.end() || !url->is_string()) return std::nullopt;
  RustDeskAsset a;
  a.url = jsonText(*url);
  auto sha = value.find("sha256");
  // An explicit null counts as missing here and for "sizeBytes"; only a present value of another
  // kind throws.
  if (sha != value.end() && !sha->is_null()) {
    if (!sha->is_string()) wrongKind("sha256");
    a.sha256 = jsonText(*sha);
  }
  auto size = value.find("sizeBytes");
  if (size != value.end() && !size->is_null()) {
    if (!size->is_number()) wrongKind("sizeBytes");
    const double d = size->get<double>();
    if (!std::isfinite(d)) wrongKind("sizeBytes");
    // Whole numbers skip the double, which cannot hold every integer above 2^53. A fraction is cut
    // toward zero, so 1024.9 gives 1024.
    a.sizeBytes = size->is_number_integer() ? size->get<qint64>() : qint64(std::trunc(d));
  }
  return a;
}

RustDeskConfig RustDeskConfig::builtIn(const InstallConfig& config) {
  const auto asset = [](const InstallConfig::RustDeskAssetConfig& a) {
    RustDeskAsset r;
    r.url = a.url;
    // An empty checksum becomes none, because the defaulted == treats none and a present but empty
    // text as different.
    if (!a.sha256.isEmpty()) r.sha256 = a.sha256;
    r.sizeBytes = a.sizeBytes;
    return r;
  };
  RustDeskConfig c;
  c.version = config.rustDeskVersion;
  c.windows = asset(config.rustDeskWindows);
  c.macosArm64 = asset(config.rustDeskMacArm64);
  c.macosX64 = asset(config.rustDeskMacX64);
  c.host = config.rustDeskHost;
  c.key = config.rustDeskKey;
  return c;
}

// Overlays the manifest on a copy of the built-in values, field by field: a "rustdesk" part
// holding just a version keeps the built-in server and all three assets. A root that is no object
// throws, while a missing "rustdesk" part simply returns the built-in values.
RustDeskConfig RemoteSupportService::readConfig(const ordered_json& root, const RustDeskConfig& builtIn) {
  RustDeskConfig c = builtIn;
  if (!root.is_object()) throw std::invalid_argument("el manifiesto no es un objeto");
  auto part = root.find("rustdesk");
  if (part == root.end() || !part->is_object()) return builtIn;
  auto version = part->find("version");
  if (version != part->end() && !version->is_null()) {
    if (!version->is_string()) wrongKind("version");
    c.version = jsonText(*version);
  }
  auto server = part->find("server");
  // A server, host or key of another kind is skipped and the built-in value stays, unlike a wrong
  // "version" or "sha256", which throws.
  if (server != part->end() && server->is_object()) {
    auto host = server->find("host");
    if (host != server->end() && host->is_string()) c.host = jsonText(*host);
    auto key = server->find("key");
    if (key != server->end() && key->is_string()) c.key = jsonText(*key);
  }
  // An asset is replaced whole or not at all. A manifest entry with only a "url" therefore also
  // clears the built-in checksum and size, which described a different download. An entry without
  // a usable https address leaves the built-in asset untouched.
  const auto readAsset = [&](const char* name, RustDeskAsset& into) {
    auto found = part->find(name);
    if (found == part->end()) return;
    std::optional<RustDeskAsset> a = RustDeskAsset::fromJson(*found);
    if (a && isHttps(a->url)) into = *a;
  };
  readAsset("windows", c.windows);
  readAsset("macosArm64", c.macosArm64);
  readAsset("macosX64", c.macosX64);
  return c;
}

// Works in two guarded stages. The first settles the built-in values, so that every later exit has
// something to return; the second tries the manifest and may fail at any step.
QCoro::Task<RustDeskConfig> RemoteSupportService::loadConfig() {
  RustDeskConfig builtIn;
  try {
    QCoro::Task<InstallConfig> reading = InstallConfig::load(Platform::messenger());
    const InstallConfig config = co_await std::move(reading);
    builtIn = RustDeskConfig::builtIn(config);
  } catch (...) {
    // If the installation's configuration cannot be read, a default-constructed one takes its
    // place and the manifest is still tried.
    builtIn = RustDeskConfig::builtIn(InstallConfig{});
  }
  try {
    QCoro::Task<QString> hosting = update_manifest::updateHost();
    const QString host = co_await std::move(hosting);
    const QUrl url = update_manifest::manifestUrl(host, TimeSource::current().nowMsSinceEpoch());
    QCoro::Task<HttpResponseData> fetching = VerifiedDownload::get(url, kManifestLimitMs);
    const HttpResponseData response = co_await std::move(fetching);
    // A status other than 200 returns the built-in values without a log line; only exceptions are
    // logged.
    if (response.status != 200) co_return builtIn;
    // The view points into response.body, which must stay alive until parsing ends. The size limit
    // is the download's own constant, so the two should change together.
    const ordered_json root = outside_json::parse<ordered_json>(
        std::string_view(response.body.constData(), std::size_t(response.body.size())),
        {.maxBytes = std::size_t(VerifiedDownload::kMaxBodyBytes)});
    co_return readConfig(root, builtIn);
  } catch (const std::exception& error) {
    LocalLogService::log(kConfigFallbackLog, QString::fromUtf8(error.what()));
  } catch (...) {
    LocalLogService::log(kConfigFallbackLog);
  }
  co_return builtIn;
}

std::optional<QString> RemoteSupportService::macInstalledPath(const RemoteSupportHost& host) {
  const QString home = host.environment ? host.environment(QStringLiteral("HOME")).value_or(QString()) : QString();
  QStringList candidates{QString::fromLatin1(kAppPath)};
  // Only the leading "/Users/<name>" of HOME is used: "/Users/caja/datos" gives
  // "/Users/caja/Applications/RustDesk.app". A HOME elsewhere, or none, leaves just the shared
  // folder to check.
  const QRegularExpressionMatch own = QRegularExpression(QStringLiteral("^/Users/[^/]+")).match(home);
  if (own.hasMatch()) candidates << own.captured(0) + QString::fromLatin1(kAppPath);
  for (const QString& path : candidates) {
    // The root prefix serves the check alone; the path returned is without it. An .app bundle is a
    // folder, hence isDir().
    if (QFileInfo(host.fileSystemRoot + path).isDir()) return path;
  }
  return std::nullopt;
}

QCoro::Task<bool> RemoteSupportService::openMacRustDesk(QString path) {
  // Only the fixed application folders found above are ever opened.
  QCoro::Task<bool> opening = UrlLauncher().launchUrl(QUrl::fromLocalFile(path));
  const bool opened = co_await std::move(opening);
  co_return opened;
}

std::optional<QString> RemoteSupportService::installedPath(const RemoteSupportHost& host) {
  return host.mac ? macInstalledPath(host) : linuxInstalledPath(host);
}

// The host and path are taken by value because coroutine parameters live in its frame; references
// could dangle if the caller's objects ended before the awaited work did.
QCoro::Task<bool> RemoteSupportService::openRustDesk(RemoteSupportHost host, QString path) {
  QCoro::Task<bool> opening = host.mac ? openMacRustDesk(path) : openLinuxRustDesk(host, path);
  const bool opened = co_await std::move(opening);
  co_return opened;
}

QCoro::Task<void> RemoteSupportService::prepare(RemoteSupportHost host, RustDeskConfig config) {
  if (!host.mac) throw SupportException(kInstallOnLinux);
  QCoro::Task<void> preparing = prepareMac(std::move(host), std::move(config));
  co_await std::move(preparing);
}

// Searches in two passes, installed commands first and AppImages second, so a runnable command
// wins over any AppImage, however new. Order within each list is priority: the first hit is
// returned.
std::optional<QString> RemoteSupportService::linuxInstalledPath(const RemoteSupportHost& host) {
  const auto env = [&host](const char* name) {
    return host.environment ? host.environment(QString::fromLatin1(name)).value_or(QString()) : QString();
  };
  // Both tests are needed: folders usually carry the execute permission too, so with "/opt" on the
  // PATH the folder /opt/rustdesk would otherwise pass as the program.
  const auto runnable = [&host](const QString& path) {
    const QFileInfo file(host.fileSystemRoot + path);
    return file.isFile() && file.isExecutable();
  };
  const QString program = QStringLiteral("rustdesk");
  const QString home = env("HOME");
  const bool hasHome = home.startsWith(QLatin1Char('/'));

  QStringList commands;
  // A relative PATH entry would depend on the folder we happen to run in.
  for (const QString& dir : env("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    // cleanPath removes the doubled slash when an entry ends in one: "/usr/bin/" gives
    // "/usr/bin/rustdesk".
    if (dir.startsWith(QLatin1Char('/'))) commands << QDir::cleanPath(dir + QLatin1Char('/') + program);
  }
  // These fixed places are tried even when the PATH lacks them. A path that is listed twice is
  // merely checked twice.
  commands << QStringLiteral("/usr/bin/rustdesk") << QStringLiteral("/usr/local/bin/rustdesk")
           << QStringLiteral("/opt/rustdesk/rustdesk")
           << QStringLiteral("/var/lib/flatpak/exports/bin/com.rustdesk.RustDesk");
  if (hasHome) {
    commands << home + QStringLiteral("/.local/share/flatpak/exports/bin/com.rustdesk.RustDesk")
             << home + QStringLiteral("/.local/bin/rustdesk");
  }
  for (const QString& path : commands) {
    if (runnable(path)) return path;
  }

  QStringList folders;
  // The folder order outranks the version: an AppImage in the user's Applications folder is chosen
  // over a newer one in /opt.
  if (hasHome) folders << home + QStringLiteral("/Applications") << home + QStringLiteral("/.local/bin");
  folders << QStringLiteral("/opt");
  for (const QString& sub :
       QDir(host.fileSystemRoot + QStringLiteral("/opt")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    folders << QStringLiteral("/opt/") + sub;
  }
  const auto versionOf = [](const QString& name) {
    // Takes the first run of digits and dots, so the "86" of a trailing "x86_64" is not reached
    // when a version comes before it. A name without digits gives a null version, which sorts
    // below every other.
    static const QRegularExpression digits(QStringLiteral("\\d+(\\.\\d+)*"));
    return QVersionNumber::fromString(digits.match(name).captured(0));
  };
  // Compares numerically, so 1.10 ranks above 1.9, which text order would reverse. Equal versions
  // are ordered by name, which keeps the choice the same on every run.
  const auto byVersion = [&versionOf](const QString& a, const QString& b) {
    const int c = QVersionNumber::compare(versionOf(a), versionOf(b));
    return c != 0 ? c < 0 : a < b;
  };
  const QRegularExpression appImage(QStringLiteral("^rustdesk.*\\.appimage$"),
                                    QRegularExpression::CaseInsensitiveOption);
  for (const QString& folder : folders) {
    QStringList names = QDir(host.fileSystemRoot + folder).entryList(QDir::Files, QDir::Name);
    // The name is tested first, so the disk is asked only about files that look like a RustDesk
    // AppImage.
    names.removeIf([&](const QString& name) {
      return !appImage.match(name).hasMatch() || !runnable(folder + QLatin1Char('/') + name);
    });
    if (names.isEmpty()) continue;
    std::sort(names.begin(), names.end(), byVersion);
    // The sort is ascending, so the last name is the newest version in this folder, and later
    // folders are not looked at.
    return folder + QLatin1Char('/') + names.last();
  }
  return std::nullopt;
}

// A host without a startDetached function answers false here instead of throwing
// std::bad_function_call.
QCoro::Task<bool> RemoteSupportService::openLinuxRustDesk(RemoteSupportHost host, QString path) {
  // Only a program found in the places above is ever started, with no arguments.
  co_return host.startDetached&& host.startDetached(path, {});
}

QString RemoteSupportService::linuxSession(const RemoteSupportHost& host) {
  const auto env = [&host](const char* name) {
    return host.environment ? host.environment(QString::fromLatin1(name)).value_or(QString()) : QString();
  };
  const QString type = env("XDG_SESSION_TYPE").trimmed().toLower();
  // Any other type, such as "tty", is not an answer and falls through to the display variables.
  if (type == u"wayland" || type == u"x11") return type;
  // Wayland is asked before X11 because a Wayland session commonly sets DISPLAY as well, for its
  // X11 compatibility server; the reverse order would report "x11" there.
  if (!env("WAYLAND_DISPLAY").isEmpty()) return QStringLiteral("wayland");
  if (!env("DISPLAY").isEmpty()) return QStringLiteral("x11");
  return {};
}

QString RemoteSupportService::linuxStartCommand(const QString& path) {
  // Comparing the end of the path covers both the system's export folder and the one in the user's
  // home.
  if (path.endsWith(QLatin1String("/flatpak/exports/bin/com.rustdesk.RustDesk")))
    return QStringLiteral("flatpak run com.rustdesk.RustDesk");
  return path;
}

// Returning normally means that the browser accepted the address, not that RustDesk is installed;
// the caller has to look for it again.
QCoro::Task<void> RemoteSupportService::prepareMac(RemoteSupportHost host, RustDeskConfig config) {
  // "arm64" selects the Arm image; any other text, even an empty one, selects the x64 image.
  const bool apple = host.cpuArchitecture.startsWith(QLatin1String("arm"));
  const QString url = apple ? config.macosArm64.url : config.macosX64.url;
  bool opened = false;
  if (isHttps(url)) {
    try {
      QCoro::Task<bool> opening = UrlLauncher().launchUrl(QUrl(url));
      opened = co_await std::move(opening);
    } catch (...) {
      opened = false;
    }
  }
  // An unusable address, a launcher that throws and one that answers false all end here with one
  // message. The throw stays outside the try, whose catch (...) would swallow it.
  if (!opened) throw SupportException(kBrowserNotOpened);
}

QCoro::Task<RemoteSupportRequest> RemoteSupportService::sendRequest(CallableFunctions functions, KeptAppVersion kept,
                                                                    std::optional<QString> chatRequestId,
                                                                    QString contact, QString message,
                                                                    QString rustDeskId) {
  QCoro::Task<AppVersionInfo> reading = AppVersionService::current(kept);
  const AppVersionInfo version = co_await std::move(reading);
  QString digits = rustDeskId;
  // Removes spaces inside the ID as well as around it: "123 456 789" is sent as "123456789".
  digits.remove(QRegularExpression(QStringLiteral("\\s")));
  ordered_json data = ordered_json::object();
  data["rustdeskId"] = digits.toStdString();
  data["message"] = message.toStdString();
  data["contact"] = contact.toStdString();
  data["platform"] =
      version.platform.isEmpty() ? std::string(AppVersionService::kPlatform) : version.platform.toStdString();
  data["appVersion"] = version.appVersion.toStdString();
  // The key is sent in either case, as null when the request does not come from a chat.
  data["requestId"] = chatRequestId ? ordered_json(chatRequestId->toStdString()) : ordered_json(nullptr);
  QCoro::Task<ordered_json> call = callSupportFunction(functions, QStringLiteral("requestSupport"), std::move(data),
                                                       SupportChatService::kCallLimitMs, kRequestNotSent);
  const ordered_json result = co_await std::move(call);
  // Logged as soon as the call returns, before the answer is examined, so this line can appear
  // although the method then throws.
  LocalLogService::log(QStringLiteral("🆘 [Asistencia] Solicitud enviada (ID ") + rustDeskId + QLatin1Char(')'));
  auto id = result.find("requestId");
  // find() on an answer that is not an object also gives end(), so such an answer is reported as
  // not registered. An id of the wrong kind gets the other message.
  if (id == result.end() || id->is_null()) throw SupportException(kNotRegistered);
  if (!id->is_string()) throw SupportException(kRequestNotSent);
  RemoteSupportRequest r;
  r.id = jsonText(*id);
  auto number = result.find("number");
  // The number is optional, so its absence leaves it unset, but one that is not a finite number
  // rejects the whole answer. A fraction is cut toward zero.
  if (number != result.end() && !number->is_null()) {
    if (!number->is_number() || !std::isfinite(number->get<double>())) throw SupportException(kRequestNotSent);
    r.number = number->is_number_integer() ? number->get<qint64>() : qint64(std::trunc(number->get<double>()));
  }
  co_return r;
}

QCoro::Task<std::optional<RemoteSupportStatus>> RemoteSupportService::getStatus(CallableFunctions functions,
                                                                                QString requestId) {
  try {
    QCoro::Task<ordered_json> call =
        callSupportFunction(functions, QStringLiteral("getSupportRequestStatus"),
                            ordered_json{{"requestId", requestId.toStdString()}}, kStatusLimitMs, kRequestNotSent);
    const ordered_json result = co_await std::move(call);
    RemoteSupportStatus s;
    auto has = result.find("hasContact");
    // A missing or non-boolean "hasContact" counts as false, whereas a "status" of another kind
    // voids the whole answer.
    s.hasContact = has != result.end() && has->is_boolean() && has->get<bool>();
    auto status = result.find("status");
    if (status == result.end() || status->is_null()) {
      s.status = QStringLiteral("pending");
    } else if (status->is_string()) {
      s.status = jsonText(*status);
    } else {
      co_return std::nullopt;
    }
    co_return s;
  } catch (...) {
    // Every exception becomes none, so the caller cannot tell a timeout from a refusal and should
    // treat it as "not known now", not as a status.
    co_return std::nullopt;
  }
}

QCoro::Task<void> RemoteSupportService::updateContact(CallableFunctions functions, QString requestId, QString contact) {
  QCoro::Task<ordered_json> call =
      callSupportFunction(functions, QStringLiteral("updateSupportContact"),
                          ordered_json{{"requestId", requestId.toStdString()}, {"contact", contact.toStdString()}},
                          SupportChatService::kCallLimitMs, kContactNotSent, kContactNotSent);
  // The answer's content is ignored: returning without an exception is the only sign of success.
  co_await std::move(call);
}

QCoro::Task<qint64> RemoteSupportService::redeemAccessCode(CallableFunctions functions, QString code) {
  QCoro::Task<ordered_json> call = callSupportFunction(functions, QStringLiteral("redeemSupportAccessCode"),
                                                       ordered_json{{"code", code.trimmed().toStdString()}},
                                                       SupportChatService::kCallLimitMs, kCodeNotVerified);
  const ordered_json result = co_await std::move(call);
  // Stays at 60 when "minutes" is missing, is not a number or is not finite.
  qint64 minutes = kDefaultSessionMinutes;
  auto found = result.find("minutes");
  if (found != result.end() && found->is_number()) {
    const double value = found->get<double>();
    // Narrowed while still a double, because converting one outside the qint64 range is undefined.
    // The final clamp then applies the session limits: 90.7 gives 90, 0 gives 1, and 1e30 becomes
    // 1e12 and then 1440.
    if (std::isfinite(value)) minutes = qint64(std::clamp(std::trunc(value), -1e12, 1e12));
  }
  co_return std::clamp(minutes, kMinSessionMinutes, kMaxSessionMinutes);
}
