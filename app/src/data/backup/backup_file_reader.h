#pragma once
// Reads a backup file straight into the values its rows will be inserted
// with, checking every value on the way.
//
// The file is parsed once, strictly (RFC 8259, valid UTF-8), without building
// a JSON tree: a backup holds hundreds of thousands of rows and the tree cost
// more than the inserts. Nesting deeper than kMaxDepth and whole numbers
// outside the signed 64-bit range are refused while parsing, before anything
// is written. Texts without escapes point into the mapped file.

#include <QByteArray>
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

struct TableRows {
  const TableSpec* spec = nullptr;
  int columns = 0;
  bool present = false;     // given, and not null
  std::vector<Cell> cells;  // rows × columns

  std::size_t rowCount() const { return columns ? cells.size() / std::size_t(columns) : 0; }
  const Cell* row(std::size_t i) const { return cells.data() + i * std::size_t(columns); }
};

struct Metadata {
  bool present = false;
  bool isObject = false;
  std::optional<QString> version;  // when given as a text
  bool schemaGiven = false;
  std::optional<std::int64_t> schemaVersion;  // when given as a whole number
};

class BackupContent {
public:
  // Reads and checks the file; BackupFileError when it is not a well-formed
  // backup, std::runtime_error when it cannot be read at all.
  static std::unique_ptr<BackupContent> read(const QString& path, const std::vector<TableSpec>& specs);
  ~BackupContent();
  BackupContent(const BackupContent&) = delete;
  BackupContent& operator=(const BackupContent&) = delete;

  const Metadata& metadata() const { return metadata_; }
  // The rows of a member of "data"; `present` is false when it was missing or null.
  const TableRows& table(const char* key) const;
  std::size_t rowCount() const;

private:
  friend class Reader;
  BackupContent() = default;

  std::unique_ptr<QFile> file_;
  QByteArray bytes_;                              // when the file could not be mapped
  std::vector<std::unique_ptr<char[]>> decoded_;  // texts that had escapes
  Metadata metadata_;
  std::vector<TableRows> tables_;
};

// "{id: 2, username: \"ana\", passwordHash: <redacted>, …}": the row's known
// members in column order, secrets redacted, cut at kQuoteLimit characters.
// The first `storedColumns` cells hold their stored forms (booleans 0/1,
// date-times in seconds) and are shown again as the file writes them.
QString quoteRow(const TableDescriptor& table, const Cell* row, int storedColumns);

// Refuses the file for a fault of one row: "\"users\", fila 2: <reason>: {…}".
[[noreturn]] void refuseRow(const TableRows& rows, std::size_t index, const QString& reason, int storedColumns);

}  // namespace backup_file
