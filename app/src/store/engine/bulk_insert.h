#pragma once
// Many rows into one table, every column of the table bound in declaration
// order. For loads of thousands of rows (the backup restore), where building
// and validating a record per row costs more than the insert itself. Inside a
// unit of work, and inside a transaction that the caller rolls back when the
// load fails: rows go in many to a statement, and a statement that fails
// keeps the rows before the failing one.

#include "store/engine/db_errors.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

class AppDatabase;
class TableDescriptor;
struct sqlite3;
struct sqlite3_stmt;

// A row the database refused: its index among the rows given, and SQLite's error.
class BulkInsertError : public DbError {
public:
  BulkInsertError(const DbError& error, std::size_t row) : DbError(error), row_(row) {}
  std::size_t row() const { return row_; }

private:
  std::size_t row_;
};

class BulkInsert {
public:
  // Binds the values of one row; columns by their index in the descriptor.
  // A text is UTF-8 and must stay alive until insert() returns.
  class Row {
  public:
    void bindNull(int column);
    void bindInteger(int column, std::int64_t value);
    void bindReal(int column, double value);
    void bindText(int column, const char* utf8, std::size_t size);

  private:
    friend class BulkInsert;
    Row(const BulkInsert& owner, sqlite3_stmt* stmt, int offset) : owner_(owner), stmt_(stmt), offset_(offset) {}
    const BulkInsert& owner_;
    sqlite3_stmt* stmt_;
    int offset_;
  };
  using BindRow = std::function<void(std::size_t row, Row& values)>;

  BulkInsert(AppDatabase& db, const TableDescriptor& table);
  ~BulkInsert();
  BulkInsert(const BulkInsert&) = delete;
  BulkInsert& operator=(const BulkInsert&) = delete;

  // Inserts `count` rows, each bound by `bindRow`. A refused row throws
  // BulkInsertError; any other failure DbError.
  void insert(std::size_t count, const BindRow& bindRow);

private:
  sqlite3_stmt* prepare(int rows);
  void run(sqlite3_stmt* stmt, std::size_t firstRow);
  void check(int rc) const;
  [[noreturn]] void fail() const;

  sqlite3* db_;
  const TableDescriptor& table_;
  int columns_;
  int rowsPerBatch_;
  sqlite3_stmt* batch_ = nullptr;
  sqlite3_stmt* single_ = nullptr;
};
