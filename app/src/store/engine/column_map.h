#pragma once
// Column map of a record: SQL column name -> value, in declaration order.

#include "store/engine/column_decl.h"

#include <QStringList>
#include <vector>

class ColumnMap {
public:
  struct Entry {
    int index;                 // position of the column in its table
    const ColumnDecl* column;  // declaration (owned by the table descriptor)
    SqlValue value;
  };

  void add(int index, const ColumnDecl& column, SqlValue value) {
    entries_.push_back({index, &column, std::move(value)});
  }
  bool empty() const { return entries_.empty(); }
  int size() const { return int(entries_.size()); }
  const std::vector<Entry>& entries() const { return entries_; }
  bool contains(const QString& sqlName) const { return find(sqlName) != nullptr; }
  const SqlValue* find(const QString& sqlName) const {
    for (const auto& e : entries_)
      if (e.column->name() == sqlName) return &e.value;
    return nullptr;
  }
  QStringList names() const {
    QStringList out;
    for (const auto& e : entries_) out << e.column->name();
    return out;
  }
  // Bit i set when the column of index i is in the map (tables up to 64 columns).
  quint64 mask() const {
    quint64 m = 0;
    for (const auto& e : entries_) m |= (quint64(1) << e.index);
    return m;
  }

  friend bool operator==(const ColumnMap& a, const ColumnMap& b) {
    if (a.entries_.size() != b.entries_.size()) return false;
    for (size_t i = 0; i < a.entries_.size(); ++i) {
      if (a.entries_[i].column->name() != b.entries_[i].column->name()) return false;
      if (!(a.entries_[i].value == b.entries_[i].value)) return false;
    }
    return true;
  }

private:
  std::vector<Entry> entries_;
};
