#pragma once
// The update manifest "/version.json" on the installation's update host: where
// it is read and what its platform entry and release descriptions hold.
// Shared by the update check and the latest-release query.
//
// Inside the platform entry and the matching "releases" element a member of
// the wrong type is an error (std::invalid_argument), except "mandatory",
// where anything but true is false; elements of "releases" that are not
// objects and elements of "highlights" that are not texts are skipped.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <nlohmann/json_fwd.hpp>
#include <optional>

struct UpdateManifestEntry {
  QString version;  // empty when missing
  std::optional<QString> file;
  std::optional<QDateTime> releasedAt;  // none when missing or unreadable
  std::optional<QString> sha256;
  std::optional<qint64> sizeBytes;
  bool mandatory = false;
};

struct UpdateManifestRelease {
  bool mandatory = false;
  QStringList highlights;
};

namespace update_manifest {

// A manifest is a few KB.
inline constexpr std::size_t kMaxBytes = 1024 * 1024;

// The configured update host without a trailing "/". Throws std::runtime_error
// when the installation names none.
QCoro::Task<QString> updateHost();
// host + "/version.json?t=" + the time in milliseconds (caches never answer an old copy).
QUrl manifestUrl(const QString& host, qint64 nowMs);
QString fileUrl(const QString& host, const QString& file);
// The body as a JSON object; throws std::invalid_argument otherwise.
nlohmann::json parse(const QByteArray& body);
// The entry of this installation's platform ("microsoftStore" for a store
// installation, else "macos"); none when it is missing or not an object.
std::optional<UpdateManifestEntry> platformEntry(const nlohmann::json& root, const QString& installSource);
// The first object of "releases" whose "version" is exactly `version`.
std::optional<UpdateManifestRelease> release(const nlohmann::json& root, const QString& version);
// An ISO-8601 date-time or date; none when unreadable.
std::optional<QDateTime> parseIsoDateTime(const QString& text);

}  // namespace update_manifest
