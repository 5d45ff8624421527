#pragma once
// Direct access to a database file, apart from AppDatabase: builds the old
// files from their SQL fixtures and reads back what an opening left.

#include <sqlite3.h>

#include <QFile>
#include <QString>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace migration_test {

class RawDb {
public:
  explicit RawDb(const QString& path) {
    if (sqlite3_open(path.toUtf8().constData(), &db_) != SQLITE_OK) {
      const std::string e = sqlite3_errmsg(db_);
      sqlite3_close(db_);
      throw std::runtime_error("cannot open " + path.toStdString() + ": " + e);
    }
  }
  ~RawDb() { sqlite3_close(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  void exec(const QString& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
      const std::string e = err ? err : "?";
      sqlite3_free(err);
      throw std::runtime_error("SQL failed: " + e);
    }
  }

  // Every row as text (NULL as "NULL"), columns in select order.
  std::vector<std::vector<std::string>> rows(const QString& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("prepare failed: ") + sqlite3_errmsg(db_));
    std::vector<std::vector<std::string>> out;
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const unsigned char* t = sqlite3_column_text(st, i);
        row.emplace_back(t ? reinterpret_cast<const char*>(t) : "NULL");
      }
      out.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return out;
  }

  std::string scalar(const QString& sql) {
    const auto r = rows(sql);
    return r.empty() || r.front().empty() ? std::string("<no row>") : r.front().front();
  }

  int userVersion() { return std::stoi(scalar(QStringLiteral("PRAGMA user_version"))); }

  std::vector<std::string> columnNames(const QString& table) {
    std::vector<std::string> out;
    for (const auto& r : rows(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table))) out.push_back(r[1]);
    return out;
  }

  bool hasColumn(const QString& table, const std::string& column) {
    for (const auto& c : columnNames(table))
      if (c == column) return true;
    return false;
  }

private:
  sqlite3* db_ = nullptr;
};

inline QString readText(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
  return QString::fromUtf8(f.readAll());
}

// One table's shape: column name → definition text, and the table-level
// constraints, both as the file's CREATE text holds them (whitespace folded).
struct TableShape {
  std::map<std::string, std::string> columns;
  std::vector<std::string> constraints;
  friend bool operator==(const TableShape&, const TableShape&) = default;
};

// Splits a stored CREATE TABLE text into its top-level items. ADD COLUMN
// splices its definition into this same text, so an upgraded table and a new
// one compare item by item whatever order their columns are in.
inline TableShape parseCreateTable(const std::string& sql) {
  TableShape shape;
  const size_t open = sql.find('(');
  const size_t close = sql.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return shape;
  std::vector<std::string> items;
  std::string cur;
  int depth = 0;
  char quote = 0;
  for (size_t i = open + 1; i < close; ++i) {
    const char c = sql[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == ',' && depth == 0) {
      items.push_back(cur);
      cur.clear();
      continue;
    }
    cur += c;
  }
  items.push_back(cur);
  for (std::string item : items) {
    std::string folded;
    bool space = false;
    for (char c : item) {
      if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
        space = !folded.empty();
        continue;
      }
      if (space) folded += ' ';
      space = false;
      folded += c;
    }
    if (!folded.empty() && folded.front() == '"') {
      const size_t end = folded.find('"', 1);
      shape.columns[folded.substr(1, end - 1)] = folded;
    } else {
      shape.constraints.push_back(folded);
    }
  }
  return shape;
}

inline std::map<std::string, TableShape> schemaShape(RawDb& db) {
  std::map<std::string, TableShape> out;
  for (const auto& r :
       db.rows(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")))
    out[r[0]] = parseCreateTable(r[1]);
  return out;
}

}  // namespace migration_test
