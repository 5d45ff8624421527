#pragma once
// What the documents folder keeps beside the database about it, in
// "app_database.state.json": that this installation made its database (so a
// missing or emptied file is said instead of silently replaced, even when the
// preferences are lost), and the file's stamp at the last clean close. A file
// whose stamp still matches at the next opening has not changed since it was
// closed whole, so the opening need not read every page again.
//
// The record is written atomically (temporary file, sync, rename). While the
// database is open it carries no stamp: a process killed at any moment leaves
// either no stamp or the stamp of a file nothing has written to since, so a
// full check is never skipped after an unclean end.

#include <QByteArray>
#include <QString>
#include <optional>

// Size, modification and status-change times (ms) and the first 100 bytes
// (SQLite's header: page size, change counter, page count, schema cookie).
struct DatabaseFileStamp {
  qint64 size = 0;
  qint64 modifiedMs = 0;
  qint64 changedMs = 0;
  QByteArray header;

  // None when the file cannot be read.
  static std::optional<DatabaseFileStamp> of(const QString& path);
  friend bool operator==(const DatabaseFileStamp&, const DatabaseFileStamp&) = default;
};

struct DatabaseStateRecord {
  static constexpr const char* kFileName = "app_database.state.json";

  bool created = false;
  std::optional<DatabaseFileStamp> cleanClose;

  // The record in `documentsDir`: none when there is no file; a file that
  // cannot be read says only that the database was made (it is ours, and
  // written only once a database existed).
  static std::optional<DatabaseStateRecord> read(const QString& documentsDir);
  // Throws FileWriteError.
  void write(const QString& documentsDir) const;

  // Whether `databasePath` is byte-for-byte the file closed cleanly: the
  // record's stamp matches the file now, no WAL was left beside it, and the
  // file was last touched strictly before the record was written (a change
  // within the same tick of the file system's clock cannot hide).
  bool matchesCleanClose(const QString& documentsDir, const QString& databasePath) const;
};
