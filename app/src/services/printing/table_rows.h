#pragma once
// The rows of texts of a table report: either held (a short list a panel
// already shows) or made one at a time when the document lays them out. A
// year of kardex is some hundred thousand rows; holding each as a list of
// strings before the document takes them again cost as much as reading the
// movements.
//
//   TableRows rows = TableRows::made(list.size(), [list](size_t at) { return textsOf(list, at); });
//   for (const QStringList& row : rows) ...   // each row made as it is reached

#include "base/iteration/indexed_iterator.h"
#include <QList>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>

class TableRows {
public:
  // Makes the texts of row `at`. It may be called for the same row more than
  // once, from one thread at a time, so it keeps no state of its own.
  using Maker = std::function<QStringList(size_t at)>;

  using const_iterator = IndexedIterator<TableRows, QStringList>;

  TableRows() = default;
  TableRows(QList<QStringList> rows) : held_(std::move(rows)) {}
  TableRows(std::initializer_list<QStringList> rows) : held_(rows) {}
  // `count` rows, each made by `maker` when it is read.
  static TableRows made(size_t count, Maker maker) {
    TableRows rows;
    rows.count_ = count;
    rows.maker_ = std::make_shared<const Maker>(std::move(maker));
    return rows;
  }

  size_t size() const { return maker_ ? count_ : size_t(held_.size()); }
  bool empty() const { return size() == 0; }
  // Made on each call for made rows.
  QStringList operator[](size_t at) const { return maker_ ? (*maker_)(at) : held_[qsizetype(at)]; }
  QStringList back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // Adding a row to made rows makes and holds them all first.
  void push_back(QStringList row) {
    if (maker_) {
      QList<QStringList> held;
      held.reserve(qsizetype(count_) + 1);
      for (size_t i = 0; i < count_; ++i) held.append((*maker_)(i));
      held_ = std::move(held);
      maker_.reset();
      count_ = 0;
    }
    held_.append(std::move(row));
  }
  TableRows& operator<<(QStringList row) {
    push_back(std::move(row));
    return *this;
  }

private:
  QList<QStringList> held_;
  std::shared_ptr<const Maker> maker_;  // null: the rows are held
  size_t count_ = 0;
};
