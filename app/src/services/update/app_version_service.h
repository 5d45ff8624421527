#pragma once
// Which version of the program runs, how versions compare, the once-per-key
// version report to the cloud, and the release notes bundled as an asset.

#include "services/cloud/callable_function_client.h"
#include "services/update/app_version_info.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// The running program's version once read from the host, kept for as long as
// the host's messenger is the same one. One per app root (keptAppVersionProvider;
// the start-up's own until its container takes it over); copies share what
// was read.
class KeptAppVersion {
public:
  KeptAppVersion();
  struct State;
  State& state() const { return *state_; }

private:
  std::shared_ptr<State> state_;
};

class AppVersionService {
public:
  static constexpr const char* kReportKeyPreference = "last_reported_app_info";
  // The system this build runs on, as requests and reports name it.
#if defined(Q_OS_MACOS)
  static constexpr const char* kPlatform = "macos";
#elif defined(Q_OS_WIN)
  static constexpr const char* kPlatform = "windows";
#else
  static constexpr const char* kPlatform = "linux";
#endif
  static constexpr qint64 kLatestReleaseLimitMs = 8000;

  // Computed on the first call and kept in `kept` (for as long as the host's
  // messenger is the same one). Never throws.
  static QCoro::Task<AppVersionInfo> current(KeptAppVersion kept);
  // Negative when `a` is older, 0 when equal, positive when newer; only the
  // first three numeric parts count.
  static int compare(const QString& a, const QString& b);
  // Reports this installation once per distinct key. Never throws.
  static QCoro::Task<void> reportToServer(CallableFunctions functions, KeptAppVersion kept, QString installationId);
  // The newest release published for this platform, read anew from the
  // update manifest. Never throws: failures are logged and answer none.
  // The running version is read through `kept` (a fresh one reads it anew).
  static QCoro::Task<std::optional<LatestRelease>> latestPublished(KeptAppVersion kept = {});
  // The entries of "assets/release_notes.json" in order; empty on any failure.
  static QList<ReleaseNote> bundledReleaseNotes();

  static QString reportKey(const QString& installationId, const AppVersionInfo& info);
};
