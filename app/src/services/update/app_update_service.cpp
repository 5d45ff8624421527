/*
 * Finds out whether a newer version is published, decides whether it may be postponed, downloads
 * it and hands it to the system. find produces the offer that canSkip and download work from,
 * while postponements and install attempts are kept in the preferences, each for one version at a
 * time. Failed checks, preference errors and failed openings of the disk image or store page are
 * logged and reported as none, zero or false. download is different: its failures reach the caller
 * as exceptions.
 */
#include "services/update/app_update_service.h"

#include "base/async/detach.h"
#include "base/config/install_config.h"
#include "base/platform/path_provider.h"
#include "base/platform/url_launcher.h"
#include "base/time/time_source.h"
#include "services/log/local_log_service.h"
#include "services/settings/safe_shared_preferences.h"
#include "services/update/app_version_service.h"
#include "services/update/update_manifest.h"
#include "services/update/verified_download.h"

#include <QProcess>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>
#include <stdexcept>

const QString AppUpdateService::kCheckFailed =
    QStringLiteral("ℹ️ [Actualización] No se pudo revisar si hay versión nueva");
const QString AppUpdateService::kNoFile = QStringLiteral("No hay archivo de descarga para este sistema.");
const QString AppUpdateService::kInstallerStarted = QStringLiteral("🚀 [Actualización] Instalador iniciado: ");
const QString AppUpdateService::kInstallerNotStarted =
    QStringLiteral("⚠️ [Actualización] No se inició el instalador (¿permiso cancelado?)");

namespace {

const QString kPreferencesFailed =
    QStringLiteral("⚠️ [Actualización] No se pudo usar el registro de posposiciones");

QString preferenceText(const QVariantMap& values, const char* key) {
  return values.value(QString::fromLatin1(key)).toString();
}

// How often `version` was postponed, as the preferences record it.
int skipCount(const QVariantMap& values, const QString& version) {
  // The stored count belongs to a single version. If 2.1 was postponed twice and 2.2 is asked
  // about, the answer is 0, so each new release starts afresh.
  if (preferenceText(values, AppUpdateService::kSkipVersionKey) != version) return 0;
  // Clamped while still 64 bits wide, so the narrowing to int cannot overflow: -5 becomes 0 and
  // 5000 becomes 1000.
  return int(
      std::clamp<qint64>(values.value(QString::fromLatin1(AppUpdateService::kSkipCountKey)).toLongLong(), 0, 1000));
}

// Reads what find offers from the manifest; none when nothing newer is published.
QCoro::Task<std::optional<AvailableUpdate>> lookUp(KeptAppVersion kept, QString rootsPath) {
  const AppVersionInfo running = co_await AppVersionService::current(kept);
  const QString host = co_await update_manifest::updateHost();
  const QUrl url = update_manifest::manifestUrl(host, TimeSource::current().nowMsSinceEpoch());
  QCoro::Task<HttpResponseData> reading = VerifiedDownload::get(url, AppUpdateService::kManifestLimitMs, rootsPath);
  const HttpResponseData response = co_await std::move(reading);
  // Another status quietly means no update. A network failure or an invalid version throws instead
  // and is logged by find.
  if (response.status != 200) co_return std::nullopt;
  const nlohmann::json root = update_manifest::parse(response.body);
  const std::optional<UpdateManifestEntry> entry = update_manifest::platformEntry(root, running.installSource);
  if (!entry || entry->version.isEmpty()) co_return std::nullopt;
  // The version names the installer's file and goes into its address.
  if (!AppUpdateService::isSafeVersion(entry->version))
    throw std::invalid_argument("la versión publicada no es válida: " + entry->version.left(40).toStdString());
  // Equal and older versions both stop here, so a manifest that steps back does not offer a
  // downgrade.
  if (AppVersionService::compare(entry->version, running.appVersion) <= 0) co_return std::nullopt;

  const std::optional<UpdateManifestRelease> release = update_manifest::release(root, entry->version);
  AvailableUpdate update;
  update.version = entry->version;
  update.releasedAt = entry->releasedAt;
  if (entry->file) update.fileUrl = update_manifest::fileUrl(host, *entry->file);
  // Upper and lower case hex digits mean the same digest; one case gives the download a single
  // form to work with.
  if (entry->sha256) update.sha256 = entry->sha256->toLower();
  update.sizeBytes = entry->sizeBytes;
  // Either place can make the update mandatory. Without release notes for this version, the
  // platform entry decides alone.
  update.mandatory = entry->mandatory || (release && release->mandatory);
  if (release) update.highlights = release->highlights;
  update.channel =
      running.installSource == QLatin1String("microsoft_store") ? UpdateChannel::microsoftStore : UpdateChannel::macDmg;
  co_return update;
}

}  // namespace

bool AppUpdateService::isSafeVersion(const QString& version) {
  // At most 32 characters, starting with a letter or digit and without slashes, so the text can be
  // part of a file name. "2.4.1+7" passes, "../x" fails on its first character and "2/4" on the
  // slash.
  static const QRegularExpression pattern(QStringLiteral("^[0-9A-Za-z][0-9A-Za-z.+_-]{0,31}$"));
  return pattern.match(version).hasMatch();
}

bool AppUpdateService::startDetached(const QString& program, const QStringList& arguments) {
  // A detached process keeps running after this app exits, which an installer that replaces the
  // app depends on. True means the process started, not that the installation worked.
  return QProcess::startDetached(program, arguments);
}

QCoro::Task<std::optional<AvailableUpdate>> AppUpdateService::find(KeptAppVersion kept, QString rootsPath) {
  std::optional<AvailableUpdate> found;
  try {
    QCoro::Task<std::optional<AvailableUpdate>> task = lookUp(std::move(kept), std::move(rootsPath));
    found = co_await std::move(task);
  } catch (...) {
    // The exception text has to be read inside the handler. The caller sees the same result as
    // when nothing is newer, and the log holds the difference.
    LocalLogService::log(kCheckFailed, currentExceptionText());
    found.reset();
  }
  co_return found;
}

QCoro::Task<int> AppUpdateService::skipsUsed(QString version) {
  int used = 0;
  try {
    const SharedPreferencesInstance prefs = co_await SafeSharedPreferences::getInstance();
    used = skipCount(prefs.values, version);
  } catch (...) {
    // With unreadable preferences the count stays 0, so the version counts as not yet postponed.
    LocalLogService::log(kPreferencesFailed, currentExceptionText());
  }
  co_return used;
}

QCoro::Task<void> AppUpdateService::registerSkip(QString version) {
  try {
    const SharedPreferencesInstance prefs = co_await SafeSharedPreferences::getInstance();
    // Taken before the new version is stored. For a version other than the recorded one it is 0,
    // so 1 is written below even if an older release had reached 3.
    const int used = skipCount(prefs.values, version);
    QCoro::Task<void> storingVersion = prefs.store.setString(QString::fromLatin1(kSkipVersionKey), version);
    co_await std::move(storingVersion);
    QCoro::Task<void> storingCount = prefs.store.setInt(QString::fromLatin1(kSkipCountKey), used + 1);
    co_await std::move(storingCount);
    LocalLogService::log(QStringLiteral("⏭️ [Actualización] 'Ahora no' para v%1 (%2/%3)")
                             .arg(version)
                             .arg(used + 1)
                             .arg(kMaxSkips));
  } catch (...) {
    LocalLogService::log(kPreferencesFailed, currentExceptionText());
  }
}

QCoro::Task<bool> AppUpdateService::installFailedBefore(QString version) {
  bool attempted = false;
  try {
    const SharedPreferencesInstance prefs = co_await SafeSharedPreferences::getInstance();
    // Only a recorded attempt is checked. It implies failure because find offers nothing but
    // versions newer than the running one: if 2.2 was attempted and is offered again, it did not
    // take effect.
    attempted = preferenceText(prefs.values, kInstallAttemptKey) == version;
  } catch (...) {
    LocalLogService::log(kPreferencesFailed, currentExceptionText());
  }
  co_return attempted;
}

// Neither openMacDmg nor launchWindowsInstaller records the attempt, so the caller has to, and
// before starting the installer, which may close this app.
QCoro::Task<void> AppUpdateService::registerInstallAttempt(QString version) {
  try {
    const SharedPreferencesInstance prefs = co_await SafeSharedPreferences::getInstance();
    QCoro::Task<void> storing = prefs.store.setString(QString::fromLatin1(kInstallAttemptKey), version);
    co_await std::move(storing);
  } catch (...) {
    LocalLogService::log(kPreferencesFailed, currentExceptionText());
  }
}

// The order of the checks is the rule. Store updates can always be postponed, without touching the
// preferences. An earlier attempt comes before the mandatory flag, so an installer that keeps
// failing does not lock the user out. Only then does the count matter: with a limit of 3, two
// postponements still allow another and three do not.
QCoro::Task<bool> AppUpdateService::canSkip(AvailableUpdate update) {
  if (update.channel == UpdateChannel::microsoftStore) co_return true;
  QCoro::Task<bool> attempted = installFailedBefore(update.version);
  if (co_await std::move(attempted)) co_return true;
  if (update.mandatory) co_return false;
  QCoro::Task<int> counting = skipsUsed(update.version);
  const int used = co_await std::move(counting);
  co_return used < kMaxSkips;
}

QCoro::Task<QString> AppUpdateService::download(AvailableUpdate update, Progress progress) {
  if (!update.fileUrl) throw UpdateException(kNoFile);
  const QString version = update.version;
  std::optional<QString> failure;
  QString file;
  try {
    // Checked again because the update comes from the caller and its version goes into a path. The
    // exception is caught below, so it is logged and reported like a failed download.
    if (!isSafeVersion(version)) throw DownloadException(VerifiedDownload::kNotValid);
    const PathProvider paths;
    QCoro::Task<QString> asking = paths.getTemporaryDirectory();
    const QString temp = co_await std::move(asking);
    const QString extension = update.channel == UpdateChannel::macDmg ? QStringLiteral("dmg") : QStringLiteral("exe");
    const QString target = temp + QStringLiteral("/TalloraPOS_") + version + QLatin1Char('.') + extension;
    QUrl url(*update.fileUrl);
    // Encoding matters for a version with a plus sign, which many servers read as a space: 2.4.1+7
    // becomes v=2.4.1%2B7. Strict mode keeps that escape as written, and setQuery replaces a query
    // the address already had.
    url.setQuery(QStringLiteral("v=") + QString::fromLatin1(QUrl::toPercentEncoding(version)), QUrl::StrictMode);
    QCoro::Task<QString> fetching = VerifiedDownload::download(target, update.sizeBytes, std::move(progress),
                                                               update.sha256.value_or(QString()), url);
    file = co_await std::move(fetching);
  } catch (const DownloadException& e) {
    // Only download failures are converted into UpdateException; another exception, for instance
    // from finding the temporary folder, reaches the caller unchanged.
    failure = e.message();
  }
  if (failure) {
    LocalLogService::log(QStringLiteral("❌ [Actualización] Falló la descarga de v") + version + QStringLiteral(": ") +
                         *failure);
    throw UpdateException(*failure);
  }
  LocalLogService::log(QStringLiteral("✅ [Actualización] v") + version + QStringLiteral(" descargada y verificada"));
  co_return file;
}

QCoro::Task<bool> AppUpdateService::openMacDmg(QString file) {
  bool accepted = false;
  try {
    QCoro::Task<bool> opening = UrlLauncher().openFile(file);
    // True means the system accepted the request to open the file, not that the user installed
    // anything.
    accepted = co_await std::move(opening);
  } catch (...) {
    LocalLogService::log(QStringLiteral("⚠️ [Actualización] No se pudo abrir el instalador"),
                         currentExceptionText());
  }
  co_return accepted;
}

QCoro::Task<bool> AppUpdateService::launchWindowsInstaller(QString file, ProgramStarter start) {
  // Its own program with separate switches: no shell ever parses the path.
  const QStringList switches{QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                             QStringLiteral("/NORESTART"), QStringLiteral("/CLOSEAPPLICATIONS")};
  // The starter is a parameter, so the logging and result handling here do not depend on how the
  // program is launched.
  const bool started = start(file, switches);
  if (started) {
    LocalLogService::log(kInstallerStarted + file);
  } else {
    LocalLogService::log(kInstallerNotStarted);
  }
  co_return started;
}

QCoro::Task<bool> AppUpdateService::openStore() {
  bool opened = false;
  try {
    const InstallConfig config = co_await InstallConfig::load(Platform::messenger());
    const QString product = config.microsoftStoreProductId.value_or(QString()).trimmed();
    // Thrown inside its own try block so that a missing or blank product id takes the same path as
    // a failed launch: logged, then false.
    if (product.isEmpty()) throw std::runtime_error("la instalación no tiene producto de Microsoft Store");
    QUrl page(QStringLiteral("ms-windows-store://pdp/"));
    page.setQuery(QStringLiteral("productid=") + QString::fromLatin1(QUrl::toPercentEncoding(product)),
                  QUrl::StrictMode);
    QCoro::Task<bool> launching = UrlLauncher().launchUrl(page);
    opened = co_await std::move(launching);
  } catch (...) {
    LocalLogService::log(QStringLiteral("⚠️ [Actualización] No se pudo abrir Microsoft Store"),
                         currentExceptionText());
  }
  co_return opened;
}
