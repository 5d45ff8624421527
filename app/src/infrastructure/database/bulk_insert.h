#pragma once
// Many rows into one table through one prepared statement: every column of
// the table, bound in declaration order, one row after another. For loads of
// thousands of rows (the backup restore), where building and validating a
// record per row costs more than the insert itself. Inside a unit of work only.

#include <QString>

#include <cstddef>
#include <cstdint>

class AppDatabase;
class TableDescriptor;
struct sqlite3;
struct sqlite3_stmt;

class BulkInsert {
 public:
  BulkInsert(AppDatabase& db, const TableDescriptor& table);
  ~BulkInsert();
  BulkInsert(const BulkInsert&) = delete;
  BulkInsert& operator=(const BulkInsert&) = delete;

  // Columns by their index in the descriptor. A text is UTF-8 and must stay
  // alive until step() returns.
  void bindNull(int column);
  void bindInteger(int column, std::int64_t value);
  void bindReal(int column, double value);
  void bindText(int column, const char* utf8, std::size_t size);
  // Inserts the bound row; DbError with SQLite's extended code on failure.
  void step();

 private:
  void check(int rc) const;
  [[noreturn]] void fail() const;

  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  QString sql_;
};
