/*
 * Reads the running program's version from the platform and builds the version report, the
 * published-release lookup and the bundled release notes on it. current() is the base: it answers
 * from the shared KeptAppVersion state or reads the host anew, and reportToServer() and
 * latestPublished() both start from it. Failures mostly end in a log line and an empty answer;
 * latestPublished() alone lets NotConfiguredError through to its caller.
 */
#include "services/update/app_version_service.h"

#include "base/config/not_configured_error.h"

#include "base/async/detach.h"
#include "base/platform/package_info.h"
#include "base/platform/platform.h"
#include "services/cloud/callable_function_client.h"
#include "services/log/local_log_service.h"
#include "services/settings/safe_shared_preferences.h"
#include "services/update/update_manifest.h"
#include "services/update/verified_download.h"
#include "base/time/time_source.h"

#include <QFile>
#include <QMutex>
#include <exception>
#include <stdexcept>
#include <nlohmann/json.hpp>

namespace {


// A missing part counts as 0, so "1.2" equals "1.2.0". Only ASCII digits are kept ("7b" reads as
// 7); a part without digits, or one too large for an int, fails toInt and also reads as 0.
int versionPart(const QStringList& parts, int index) {
  if (index >= parts.size()) return 0;
  QString digits;
  for (const QChar c : parts[index])
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
  bool ok = false;
  const int value = digits.toInt(&ok);
  return ok ? value : 0;
}

}  // namespace

QString AppVersionInfo::fullLabel() const {
  if (appBuild.isEmpty()) return QStringLiteral("Versión ") + appVersion;
  return QStringLiteral("Versión ") + appVersion + QStringLiteral(" (compilación ") + appBuild + QStringLiteral(")");
}

// The source codes are compared literally, and a code not listed here falls through to
// "Desconocido". updatesThroughStore() tests the same codes, so a renamed one has to change in
// both.
QString AppVersionInfo::installSourceLabel() const {
  if (installSource == QLatin1String("web")) return QStringLiteral("Descarga directa (sitio web)");
  if (installSource == QLatin1String("app_store")) return QStringLiteral("App Store");
  if (installSource == QLatin1String("microsoft_store")) return QStringLiteral("Microsoft Store");
  if (installSource == QLatin1String("google_play")) return QStringLiteral("Google Play");
  if (installSource == QLatin1String("android_direct")) return QStringLiteral("Instalación manual (APK)");
  if (installSource == QLatin1String("android_other")) return QStringLiteral("Otra tienda de Android");
  return QStringLiteral("Desconocido");
}

bool AppVersionInfo::updatesThroughStore() const {
  return installSource == QLatin1String("app_store") || installSource == QLatin1String("microsoft_store") ||
         installSource == QLatin1String("google_play");
}

// An absent or null member leaves its default, while a present one of the wrong type throws.
// Inside "highlights" the rule is softer: items that are not text are skipped and the others keep
// their order.
ReleaseNote ReleaseNote::fromJson(const nlohmann::json& object) {
  ReleaseNote note;
  if (!object.is_object()) throw std::invalid_argument("una nota de versión debe ser un objeto");
  if (auto v = object.find("version"); v != object.end() && !v->is_null()) {
    if (!v->is_string()) throw std::invalid_argument("\"version\" no es texto");
    note.version = QString::fromStdString(v->get<std::string>());
  }
  if (auto d = object.find("date"); d != object.end() && !d->is_null()) {
    if (!d->is_string()) throw std::invalid_argument("\"date\" no es texto");
    note.date = update_manifest::parseIsoDateTime(QString::fromStdString(d->get<std::string>()));
  }
  if (auto h = object.find("highlights"); h != object.end() && !h->is_null()) {
    if (!h->is_array()) throw std::invalid_argument("\"highlights\" no es una lista");
    for (const auto& item : *h)
      if (item.is_string()) note.highlights << QString::fromStdString(item.get<std::string>());
  }
  return note;
}

// The version as read from the host, with the messenger generation it was read through.
struct KeptAppVersion::State {
  // Guards the two members below. It is held only while they are copied or stored, never across a
  // co_await.
  QMutex mutex;
  quint64 generation = 0;
  std::optional<AppVersionInfo> info;
};

// Each default-constructed object gets its own empty state, which is why a fresh one makes
// current() read from the host.
KeptAppVersion::KeptAppVersion() : state_(std::make_shared<State>()) {}

QCoro::Task<AppVersionInfo> AppVersionService::current(KeptAppVersion kept) {
  // Taken before the read is awaited. If the messenger changes meanwhile, the result is stored
  // under the old number and the next call reads again.
  const quint64 generation = Platform::messengerGeneration();
  std::optional<AppVersionInfo> known;
  {
    // The lock ends with this block, before the host is asked. Two early calls may therefore both
    // read; the later one to finish overwrites what the other stored.
    QMutexLocker lock(&kept.state().mutex);
    // A copy: co_return moves from what it is given.
    if (kept.state().info && kept.state().generation == generation) known = kept.state().info;
  }
  if (known) co_return *known;
  QString version;
  QString build;
  try {
    const PackageInfo package = co_await PackageInfo::fromPlatform();
    version = package.version;
    build = package.buildNumber;
  } catch (...) {
    // Both are cleared so that a failed read never leaves a version without its build. The
    // resulting "—" is kept below like a real answer, until the generation changes.
    version.clear();
    build.clear();
  }
  AppVersionInfo info{version.isEmpty() ? QStringLiteral("—") : version, build, InstallSourceService::detect(),
                      QString::fromLatin1(kPlatform)};
  {
    QMutexLocker lock(&kept.state().mutex);
    kept.state().generation = generation;
    kept.state().info = info;
  }
  co_return info;
}

// Parts are compared as numbers, not as text: for "1.10.0" against "1.9.3" the first parts match
// and 10 - 9 gives 1, so the first is newer. Parts are never negative, so the subtraction cannot
// overflow.
int AppVersionService::compare(const QString& a, const QString& b) {
  const QStringList pa = a.split(QLatin1Char('.'));
  const QStringList pb = b.split(QLatin1Char('.'));
  for (int i = 0; i < 3; ++i) {
    const int x = versionPart(pa, i);
    const int y = versionPart(pb, i);
    if (x != y) return x - y;
  }
  return 0;
}

// Gives for example "abc|1.4.0+12|web|macos". A change in any of the five values makes a different
// key and so a new report.
QString AppVersionService::reportKey(const QString& installationId, const AppVersionInfo& info) {
  return installationId + u'|' + info.appVersion + u'+' + info.appBuild + u'|' + info.installSource + u'|' +
         info.platform;
}

QCoro::Task<void> AppVersionService::reportToServer(CallableFunctions functions, KeptAppVersion kept,
                                                    QString installationId) {
  const AppVersionInfo info = co_await current(kept);
  // An unread version is not reported, and no key is stored for it, so a later call can still
  // report the real one.
  if (info.appVersion == QStringLiteral("—")) co_return;
  const QString key = reportKey(installationId, info);
  std::exception_ptr failure;
  try {
    const SharedPreferencesInstance prefs = co_await SafeSharedPreferences::getInstance();
    // Only the last accepted key is remembered. Going back to an earlier version therefore counts
    // as a change and is reported again.
    if (prefs.values.value(QString::fromLatin1(kReportKeyPreference)).toString() == key) co_return;
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    data["clientId"] = installationId.toStdString();
    data["appVersion"] = info.appVersion.toStdString();
    data["appBuild"] = info.appBuild.toStdString();
    data["installSource"] = info.installSource.toStdString();
    data["platform"] = info.platform.toStdString();
    const auto client = functions.client();
    const nlohmann::ordered_json result = co_await client->call(QStringLiteral("reportAppInfo"), std::move(data));
    // The key is stored only after the server answers a boolean "ok" of true. With another answer
    // or an exception the old key stays, and the next call tries again.
    const auto ok = result.find("ok");
    if (ok != result.end() && ok->is_boolean() && ok->get<bool>())
      co_await prefs.store.setString(QString::fromLatin1(kReportKeyPreference), key);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure)
    LocalLogService::log(QStringLiteral("ℹ️ [Versión] No se pudo reportar la versión al servidor"),
                         exceptionText(failure));
}

QCoro::Task<std::optional<LatestRelease>> AppVersionService::latestPublished(KeptAppVersion kept) {
  std::optional<LatestRelease> latest;
  try {
    const AppVersionInfo info = co_await current(kept);
    const QString host = co_await update_manifest::updateHost();
    const QUrl url = update_manifest::manifestUrl(host, TimeSource::current().nowMsSinceEpoch());
    QCoro::Task<HttpResponseData> reading = VerifiedDownload::get(url, kLatestReleaseLimitMs);
    const HttpResponseData response = co_await std::move(reading);
    // Another status, or a manifest without an entry for this platform and install source, answers
    // none without a log line; only exceptions are logged.
    if (response.status == 200) {
      const nlohmann::json root = update_manifest::parse(response.body);
      if (const std::optional<UpdateManifestEntry> entry = update_manifest::platformEntry(root, info.installSource)) {
        LatestRelease release;
        release.version = entry->version;
        release.releasedAt = entry->releasedAt;
        if (entry->file) release.fileUrl = update_manifest::fileUrl(host, *entry->file);
        latest = release;
      }
    }
  } catch (const NotConfiguredError&) {
    // Nothing to ask: the about page says so instead of blaming the connection.
    throw;
  } catch (...) {
    LocalLogService::log(QStringLiteral("ℹ️ [Versión] No se pudo consultar la última versión publicada"),
                         currentExceptionText());
    latest.reset();
  }
  co_return latest;
}

// The list is all or nothing where types are concerned: one entry with a wrongly typed member
// throws in fromJson() and empties the whole answer. Elements that are not objects are just
// skipped, and a missing "releases" gives an empty list without a log line.
QList<ReleaseNote> AppVersionService::bundledReleaseNotes() {
  QList<ReleaseNote> notes;
  try {
    QFile file(QStringLiteral(":/assets/release_notes.json"));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no se pudo abrir el recurso");
    const QByteArray bytes = file.readAll();
    const nlohmann::json root = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd());
    if (!root.is_object()) throw std::runtime_error("el recurso no es un objeto JSON");
    const auto releases = root.find("releases");
    if (releases != root.end()) {
      if (!releases->is_array()) throw std::runtime_error("\"releases\" no es una lista");
      for (const auto& element : *releases)
        if (element.is_object()) notes << ReleaseNote::fromJson(element);
    }
  } catch (const std::exception& e) {
    LocalLogService::log(QStringLiteral("⚠️ [Versión] No se pudo leer release_notes.json"),
                         QString::fromUtf8(e.what()));
    return {};
  }
  return notes;
}
