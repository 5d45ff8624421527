#pragma once
// Reads a backup file straight into the values its rows will be inserted
// with, checking every value on the way.
//
// The file is parsed once, strictly (RFC 8259, valid UTF-8), without building
// a JSON tree and without holding the file: it is read a piece at a time and
// each member of "data" is handed on a batch of checked rows at a time, so a
// backup of hundreds of thousands of rows costs a few megabytes, not the
// file's size twice over. Nesting deeper than kMaxDepth and whole numbers
// outside the signed 64-bit range are refused while parsing. Texts without
// escapes point into the read buffer while their batch is handed on.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TableDescriptor;
class QFile;

namespace backup_file {

// The document needs four levels (document, "data", table, row); anything
// much deeper is a damaged or hostile file.
inline constexpr int kMaxDepth = 32;
// A refusal quotes at most this many characters of the offending row.
inline constexpr int kQuoteLimit = 150;

// One value of a row. After reading, a row holds only Null, Integer, Real and
// Text cells, in the table's column order (booleans as 0/1, date-times as
// whole seconds).
struct Cell {
  enum Kind : std::uint8_t { Absent, Null, Integer, Real, Text, Boolean, OutOfRange, Object, Array };
  Kind kind = Absent;
  bool decoded = false;    // a text that had escapes, held apart from the read buffer
  std::uint32_t size = 0;  // bytes of a text or of an out-of-range number
  union {
    std::int64_t integer = 0;
    double real;
    const char* text;  // UTF-8, not terminated
  };
};

// A member of "data": its table and the members that backups of earlier
// versions lack, read as 0 (or false) when missing.
struct TableSpec {
  const char* key;
  const TableDescriptor* table;
  QStringList zeroWhenMissing;
};

// Receives the members of "data" as they are read, every value already
// checked and in its stored form.
class RowSink {
public:
  virtual ~RowSink() = default;
  // A member begins, or "data" is given again: whatever was handed on for
  // this member before no longer counts.
  virtual void begin(const TableSpec& table) = 0;
  // `count` rows (count × columns cells, in column order), the first being row
  // `first` (from 0) of the member. The texts are valid only during the call.
  virtual void rows(const TableSpec& table, const Cell* cells, std::size_t count, std::size_t first) = 0;
  // The member's rows have all been handed on.
  virtual void end(const TableSpec& table) = 0;
};

struct Metadata {
  bool present = false;
  bool isObject = false;
  std::optional<QString> version;  // when given as a text
  bool schemaGiven = false;
  std::optional<std::int64_t> schemaVersion;  // when given as a whole number
};

// What the file holds besides the rows.
struct Summary {
  Metadata metadata;
  std::vector<const TableSpec*> present;  // the members given as a list of rows

  bool has(const char* key) const;
};

class BackupFile {
public:
  // The file is read into a buffer of this size to begin with; it grows when
  // one value or the rows not yet handed on need more.
  static constexpr std::size_t kBufferBytes = std::size_t(1) << 20;

  // Opens the file; std::runtime_error when it cannot be read.
  explicit BackupFile(const QString& path, std::size_t bufferBytes = kBufferBytes);
  ~BackupFile();
  BackupFile(const BackupFile&) = delete;
  BackupFile& operator=(const BackupFile&) = delete;

  // Reads the whole file once, handing the rows of each member of "data" named
  // in `specs` to `sink` on the calling thread (a file larger than
  // kBufferBytes is parsed on a thread of its own meanwhile). BackupFileError
  // when it is not a well-formed backup (the first fault in the file's order),
  // std::runtime_error when it cannot be read; a fault of the sink is thrown
  // only when the file has none.
  Summary read(const std::vector<TableSpec>& specs, RowSink& sink);

private:
  QString path_;
  std::unique_ptr<QFile> file_;
  std::size_t bufferBytes_;
};

// "{id: 2, username: \"ana\", passwordHash: <redacted>, …}": the row's known
// members in column order, secrets redacted, cut at kQuoteLimit characters.
// The first `storedColumns` cells hold their stored forms (booleans 0/1,
// date-times in seconds) and are shown again as the file writes them.
QString quoteRow(const TableDescriptor& table, const Cell* row, int storedColumns);

// The fault of one row, for BackupFileError: "\"users\", fila 2: <reason>: {…}".
QString rowFault(const TableSpec& spec, std::size_t index, const Cell* row, const QString& reason, int storedColumns);

}  // namespace backup_file
