/*
 * Reads, writes and checks the small JSON record kept beside the database. A stamp taken from the
 * database file is stored in the record, and matchesCleanClose() later takes a fresh one and
 * compares the two. Doubtful content leads to no stamp, so the answer is then that the file does
 * not match.
 */
#include "store/engine/database_state_file.h"

#include "base/io/atomic_file.h"

#include <engine/outside_json.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 kHeaderBytes = 100;
constexpr std::size_t kMaxRecordBytes = 4096;

QString recordPath(const QString& documentsDir) {
  return QDir(documentsDir).filePath(QString::fromLatin1(DatabaseStateRecord::kFileName));
}

std::optional<qint64> integer(const nlohmann::ordered_json& object, const char* key) {
  const auto it = object.find(key);
  // A number with a fraction part, even 5.0, is refused like a missing key.
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<qint64>();
}

std::optional<DatabaseFileStamp> stampFrom(const nlohmann::ordered_json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto size = integer(json, "size");
  const auto modified = integer(json, "modified");
  const auto changed = integer(json, "changed");
  const auto header = json.find("header");
  // A stamp is taken whole or not at all; one missing or mistyped field discards it.
  if (!size || !modified || !changed || header == json.end() || !header->is_string()) return std::nullopt;
  DatabaseFileStamp stamp{*size, *modified, *changed,
                          QByteArray::fromHex(QByteArray::fromStdString(header->get<std::string>()))};
  // fromHex() skips characters that are not hex digits, so damaged text shows up as a wrong
  // length. 200 digits give the 100 bytes needed; a stamp of a file shorter than that is refused
  // here too.
  if (stamp.header.size() != kHeaderBytes) return std::nullopt;
  return stamp;
}

}  // namespace

std::optional<DatabaseFileStamp> DatabaseFileStamp::of(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  DatabaseFileStamp stamp;
  stamp.header = file.read(kHeaderBytes);
  const QFileInfo info(path);
  stamp.size = info.size();
  stamp.modifiedMs = info.lastModified().toMSecsSinceEpoch();
  stamp.changedMs = info.metadataChangeTime().toMSecsSinceEpoch();
  return stamp;
}

std::optional<DatabaseStateRecord> DatabaseStateRecord::read(const QString& documentsDir) {
  QFile file(recordPath(documentsDir));
  if (!file.exists()) return std::nullopt;
  DatabaseStateRecord record;
  // Set before the file is opened, so each early return below still reports that a database was
  // made.
  record.created = true;
  if (!file.open(QIODevice::ReadOnly)) return record;
  // One byte more than the limit is read, 4097 in all, so that an oversized file exceeds maxBytes
  // instead of being cut to a length that passes.
  const QByteArray bytes = file.read(qint64(kMaxRecordBytes) + 1);
  const auto json = outside_json::parseOrDiscarded(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                                   {.maxBytes = kMaxRecordBytes});
  if (!json.is_object()) return record;
  if (const auto created = json.find("created"); created != json.end() && created->is_boolean())
    record.created = created->get<bool>();
  // The null that write() stores when there is no stamp is not an object, so stampFrom() turns it
  // back into none.
  if (const auto clean = json.find("cleanClose"); clean != json.end()) record.cleanClose = stampFrom(*clean);
  return record;
}

void DatabaseStateRecord::write(const QString& documentsDir) const {
  nlohmann::ordered_json json;
  json["created"] = created;
  if (cleanClose) {
    json["cleanClose"] = {{"size", cleanClose->size},
                          {"modified", cleanClose->modifiedMs},
                          {"changed", cleanClose->changedMs},
                          {"header", cleanClose->header.toHex().toStdString()}};
  } else {
    json["cleanClose"] = nullptr;
  }
  AtomicFile file(recordPath(documentsDir));
  file.write(QByteArray::fromStdString(json.dump() + "\n"));
  file.commit();
}

bool DatabaseStateRecord::matchesCleanClose(const QString& documentsDir, const QString& databasePath) const {
  if (!cleanClose) return false;
  // Frames another program left in a WAL are a change the stamp cannot see.
  if (QFileInfo(databasePath + QStringLiteral("-wal")).size() > 0) return false;
  const auto now = DatabaseFileStamp::of(databasePath);
  if (!now || !(*now == *cleanClose)) return false;
  const qint64 recorded = QFileInfo(recordPath(documentsDir)).lastModified().toMSecsSinceEpoch();
  // Equal times count as a mismatch: a file modified at 5000 ms with a record written at 5000 ms
  // fails, while 4999 passes. Both times are tested because a program can set a modification time
  // back.
  return now->modifiedMs < recorded && now->changedMs < recorded;
}
