#pragma once
// What is running here: version, build, where it was installed from, platform.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <nlohmann/json_fwd.hpp>
#include <optional>

struct AppVersionInfo {
  QString appVersion;  // "—" when the platform reports none
  QString appBuild;    // empty when unknown
  QString installSource;
  QString platform;

  QString shortLabel() const { return QStringLiteral("v") + appVersion; }
  QString fullLabel() const;
  QString installSourceLabel() const;
  bool updatesThroughStore() const;

  bool operator==(const AppVersionInfo&) const = default;
};

// One entry of the bundled release notes.
struct ReleaseNote {
  QString version;
  std::optional<QDateTime> date;
  QStringList highlights;

  // Throws std::invalid_argument when a member has the wrong type.
  static ReleaseNote fromJson(const nlohmann::json& object);
};

// The newest release published for this platform, as the about screen shows it.
struct LatestRelease {
  QString version;  // empty when the manifest gives none
  std::optional<QDateTime> releasedAt;
  std::optional<QString> fileUrl;  // update host + "/" + the entry's "file"

  bool operator==(const LatestRelease&) const = default;
};

class InstallSourceService {
public:
  // This desktop build is always a direct download.
  static QString detect() { return QStringLiteral("web"); }
};
