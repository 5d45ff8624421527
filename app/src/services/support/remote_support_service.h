#pragma once
// Remote assistance by the support team through RustDesk, a remote-desktop
// application outside this program: its configuration (from the update
// manifest, else the installation's), finding and opening it (on a Mac, else
// the download in the browser; on Linux, else a note on how to install it),
// the assistance request with its follow-up, and redeeming a support-access
// code. Static; UI thread only. What it asks of the machine goes through the
// RemoteSupportHost it is given (the provider container's).
//
//   RustDeskConfig config = co_await RemoteSupportService::loadConfig();   // never fails
//   if (auto path = RemoteSupportService::installedPath(host)) co_await RemoteSupportService::openRustDesk(host, *path);
//   else co_await RemoteSupportService::prepare(host, config);   // SupportException
//   RemoteSupportRequest r = co_await RemoteSupportService::sendRequest(cloud.functions, kept, chatId, {}, {}, id);   // SupportException

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>

#include "services/cloud/callable_function_client.h"
#include "services/update/app_version_service.h"

struct InstallConfig;

struct RustDeskAsset {
  QString url;
  std::optional<QString> sha256;  // read and kept; the browser downloads, nothing here verifies
  std::optional<qint64> sizeBytes;

  // None when `value` is not an object or its "url" is not a string. Throws
  // std::invalid_argument for a "sha256" or "sizeBytes" of another kind.
  static std::optional<RustDeskAsset> fromJson(const nlohmann::ordered_json& value);
  bool operator==(const RustDeskAsset&) const = default;
};

struct RustDeskConfig {
  QString version;
  RustDeskAsset windows;
  RustDeskAsset macosArm64;
  RustDeskAsset macosX64;
  QString host;  // the support team's ID/relay server
  QString key;   // its public key

  bool hasOwnServer() const { return !host.isEmpty() && !key.isEmpty(); }
  // The installation's values (version and sizes have defaults).
  static RustDeskConfig builtIn(const InstallConfig& config);
  bool operator==(const RustDeskConfig&) const = default;
};

struct RemoteSupportRequest {
  QString id;
  std::optional<qint64> number;
};

struct RemoteSupportStatus {
  bool hasContact = false;
  QString status;  // "pending" when the answer has none
};

// What remote assistance asks of the machine: which desktop it is, the
// environment, whether a folder or program exists, the processor, and starting
// a program. The app reads the real ones; tests play a Mac or a Linux desktop.
struct RemoteSupportHost {
#if defined(Q_OS_MACOS)
  static constexpr bool kBuiltForMac = true;
#else
  static constexpr bool kBuiltForMac = false;
#endif
  bool mac = kBuiltForMac;  // else a Linux desktop
  std::function<std::optional<QString>(const QString& name)> environment;
  QString fileSystemRoot;   // prefixed to every path checked ("" for "/")
  QString cpuArchitecture;  // "arm64" on Apple processors
  // Starts `program` on its own with an argument vector (never a shell); false when it could not.
  std::function<bool(const QString& program, const QStringList& arguments)> startDetached;

  // The machine this program runs on.
  static RemoteSupportHost system();
};

class RemoteSupportService {
public:
  static constexpr qint64 kManifestLimitMs = 6000;
  static constexpr qint64 kStatusLimitMs = 10000;
  static constexpr qint64 kDefaultSessionMinutes = 60;
  // A session longer than a day is clamped: timers cannot hold much more.
  static constexpr qint64 kMinSessionMinutes = 1;
  static constexpr qint64 kMaxSessionMinutes = 1440;
  static constexpr const char* kAppPath = "/Applications/RustDesk.app";

  static const QString kCodeNotVerified;   // "No se pudo verificar el código. …"
  static const QString kNotRegistered;     // "No se pudo registrar la solicitud."
  static const QString kRequestNotSent;    // "No se pudo enviar la solicitud. …"
  static const QString kContactNotSent;    // "No se pudieron enviar sus datos. …"
  static const QString kBrowserNotOpened;  // "No se pudo abrir el navegador para descargar RustDesk."
  static const QString kInstallOnLinux;    // "RustDesk no está instalado en este equipo …": how to install it
  static const QString
      kConfigFallbackLog;  // "ℹ️ [Asistencia] No se pudo leer la configuración de RustDesk; uso la incluida"

  // The manifest's "rustdesk" part, else the built-in configuration. Never fails.
  static QCoro::Task<RustDeskConfig> loadConfig();
  // Reads the manifest's root object (also for tests); throws on a bad "rustdesk".
  static RustDeskConfig readConfig(const nlohmann::ordered_json& root, const RustDeskConfig& builtIn);
  // This desktop's: macInstalledPath or linuxInstalledPath, openMacRustDesk
  // or openLinuxRustDesk; prepare: prepareMac, or on Linux the SupportException
  // kInstallOnLinux (no Linux download is published to send the user to).
  static std::optional<QString> installedPath(const RemoteSupportHost& host);
  static QCoro::Task<bool> openRustDesk(RemoteSupportHost host, QString path);
  static QCoro::Task<void> prepare(RemoteSupportHost host, RustDeskConfig config);

  // "/Applications/RustDesk.app", else the same inside the user's own home.
  static std::optional<QString> macInstalledPath(const RemoteSupportHost& host);
  static QCoro::Task<bool> openMacRustDesk(QString path);
  // Opens the disk image for this Mac's processor in the browser; SupportException.
  static QCoro::Task<void> prepareMac(RemoteSupportHost host, RustDeskConfig config);
  // The first runnable RustDesk: "rustdesk" on the PATH, in /usr/bin,
  // /usr/local/bin or /opt/rustdesk; the Flatpak's exported command (system,
  // then the user's); "rustdesk" in ~/.local/bin; an AppImage named "rustdesk…" in ~/Applications,
  // ~/.local/bin, /opt or a folder of /opt (the newest version by name).
  static std::optional<QString> linuxInstalledPath(const RemoteSupportHost& host);
  // Starts the program found above, without arguments.
  static QCoro::Task<bool> openLinuxRustDesk(RemoteSupportHost host, QString path);
  // The Linux session whose screen RustDesk shares: "wayland" or "x11" from
  // XDG_SESSION_TYPE, else from WAYLAND_DISPLAY or DISPLAY; empty when none says.
  static QString linuxSession(const RemoteSupportHost& host);
  // How the user starts the RustDesk found at `path` again from a terminal:
  // "flatpak run com.rustdesk.RustDesk" for the Flatpak, else the path itself.
  static QString linuxStartCommand(const QString& path);
  // The calls go through `functions`, the app root's callable functions.
  static QCoro::Task<RemoteSupportRequest> sendRequest(CallableFunctions functions, KeptAppVersion kept,
                                                       std::optional<QString> chatRequestId, QString contact,
                                                       QString message, QString rustDeskId);
  // None on any failure.
  static QCoro::Task<std::optional<RemoteSupportStatus>> getStatus(CallableFunctions functions, QString requestId);
  static QCoro::Task<void> updateContact(CallableFunctions functions, QString requestId, QString contact);
  // Minutes granted for `code` (60 when the answer has none), clamped to 1..1440.
  static QCoro::Task<qint64> redeemAccessCode(CallableFunctions functions, QString code);
};
