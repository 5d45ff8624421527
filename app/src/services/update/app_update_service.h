#pragma once
// The update check at start-up and what the update dialog does with its
// answer: the postponement record, the verified download of the installer and
// the hand-off that opens it.
//
//   std::optional<AvailableUpdate> u = co_await AppUpdateService::find();   // never throws
//   QString dmg = co_await AppUpdateService::download(*u, progress);       // UpdateException
//   co_await AppUpdateService::openMacDmg(dmg);
//
// The manifest is "/version.json" on the installation's update host
// (InstallConfig::updateHost); without a host the check logs and finds nothing.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

#include "services/update/verified_download.h"
#include "services/update/app_version_service.h"

// How an update is installed.
enum class UpdateChannel {
  macDmg,            // download a disk image and open it
  windowsInstaller,  // download an installer program and start it silently
  microsoftStore,    // open the store's product page
};

// An update on offer.
struct AvailableUpdate {
  QString version;
  std::optional<QDateTime> releasedAt;
  std::optional<QString> fileUrl;  // update host + "/" + the manifest's "file"
  std::optional<QString> sha256;   // lower case, as published
  std::optional<qint64> sizeBytes;
  bool mandatory = false;
  QStringList highlights;
  UpdateChannel channel = UpdateChannel::macDmg;
};

// A failure of the update with a message for the user.
class UpdateException : public std::runtime_error {
public:
  explicit UpdateException(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

private:
  QString message_;
};

class AppUpdateService {
public:
  using Progress = std::function<void(qint64 received, std::optional<qint64> total)>;

  static constexpr const char* kSkipVersionKey = "update_skip_version";
  static constexpr const char* kSkipCountKey = "update_skip_count";
  static constexpr const char* kInstallAttemptKey = "update_install_attempt_version";
  static constexpr int kMaxSkips = 3;
  static constexpr qint64 kManifestLimitMs = 6000;

  // Log texts.
  static const QString kCheckFailed;       // "ℹ️ [Actualización] No se pudo revisar si hay versión nueva"
  static const QString kNoFile;            // "No hay archivo de descarga para este sistema."
  static const QString kInstallerStarted;  // "🚀 [Actualización] Instalador iniciado: "
  static const QString
      kInstallerNotStarted;  // "⚠️ [Actualización] No se inició el instalador (¿permiso cancelado?)"

  // The newer version published for this installation, or none. Never throws:
  // failures are logged once and count as no update. `rootsPath`: the extra
  // roots of the download's TLS retry.
  // The running version is read through `kept` (a fresh one reads it anew).
  static QCoro::Task<std::optional<AvailableUpdate>> find(KeptAppVersion kept = {},
                                                          QString rootsPath = VerifiedDownload::bundledRootsPath());

  // The postponement record. Preference failures are logged; they read as
  // nothing recorded.
  static QCoro::Task<bool> canSkip(AvailableUpdate update);
  static QCoro::Task<int> skipsUsed(QString version);
  static QCoro::Task<void> registerSkip(QString version);
  static QCoro::Task<bool> installFailedBefore(QString version);
  static QCoro::Task<void> registerInstallAttempt(QString version);

  // Downloads and verifies the installer into the temporary folder
  // ("TalloraPOS_<version>.dmg" or ".exe"). Throws UpdateException with the
  // user's message; failures of other kinds pass unchanged.
  static QCoro::Task<QString> download(AvailableUpdate update, Progress progress);

  // Asks the system to open the file in its default application (a disk
  // image is mounted and shown); answers whether the request was accepted.
  static QCoro::Task<bool> openMacDmg(QString file);
  // Starts a program with arguments, detached; answers whether it started.
  using ProgramStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
  // The system's: QProcess::startDetached.
  static bool startDetached(const QString& program, const QStringList& arguments);

  // Starts the installer as its own program, through `start`, with its
  // silent switches as separate arguments; answers whether it started.
  static QCoro::Task<bool> launchWindowsInstaller(QString file, ProgramStarter start = &startDetached);
  // Opens the store's product page; false without a configured product.
  static QCoro::Task<bool> openStore();

  // A version usable in a file name and a query: 1 to 32 of [0-9A-Za-z.+_-],
  // not starting with a punctuation mark.
  static bool isSafeVersion(const QString& version);
};
