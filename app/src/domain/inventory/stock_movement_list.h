#pragma once
// The kardex of a period as one compact block: the whole list its print and
// export buttons read. A year of movements is some hundred thousand rows, too
// many to give each its own date-time and strings. A row keeps its figures,
// its second and that second's offset from UTC, and indexes into the list's
// tables of names and notes, which its rows share; the local time and the
// texts are made only when a row is read out as a StockMovementModel or
// printed.

#include "base/iteration/indexed_iterator.h"
#include "domain/inventory/stock_movement_model.h"

#include <QDateTime>
#include <QString>
#include <cstddef>
#include <iterator>
#include <optional>
#include <vector>

class StockMovementList {
public:
  // An index into a table that stands for "none".
  static constexpr quint32 kNone = 0xffffffffu;

  // How a row's time reads back as a QDateTime.
  enum class TimeForm : quint8 {
    offset,  // with its fixed offset: the day it falls on keeps one offset throughout
    local,   // in local time: its day has a clock change
    none,    // no valid time
  };

  // One movement in one cache line: its product and user are indexes into
  // the list's tables of ids and names, its note into the table of notes.
  struct Row {
    qint64 id = 0;
    qint64 quantity = 0;
    qint64 previousStock = 0;
    qint64 newStock = 0;
    qint64 seconds = 0;  // since the epoch
    qint32 offset = 0;   // seconds east of UTC at `seconds`
    quint32 product = kNone;
    quint32 user = kNone;  // kNone without a user
    quint32 note = kNone;  // kNone without a note
    StockMovementType type = StockMovementType::adjustmentIn;
    TimeForm time = TimeForm::offset;
  };

  // A product or user: its id and its name (none when it has none or is gone).
  struct Named {
    qint64 id = 0;
    std::optional<QString> name;
  };

  // Reads the rows out as models, one made per step.
  using const_iterator = IndexedIterator<StockMovementList, StockMovementModel>;

  // The same movements in the same order.
  static StockMovementList of(const std::vector<StockMovementModel>& models);

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Row& row(size_t at) const { return chunks_[at >> kChunkBits][at & kChunkMask]; }
  // Row `at` as a model, made on each call.
  StockMovementModel operator[](size_t at) const;
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }
  std::vector<StockMovementModel> models() const;

  const Named& product(const Row& row) const { return products_[row.product]; }
  const std::optional<QString>& productName(const Row& row) const { return products_[row.product].name; }
  // Null without a user.
  const Named* user(const Row& row) const { return row.user == kNone ? nullptr : &users_[row.user]; }
  const std::optional<QString>& note(const Row& row) const;
  QDateTime createdAt(const Row& row) const;

  // Building. Each add answers the new entry's index.
  quint32 addProduct(qint64 id, std::optional<QString> name);
  quint32 addUser(qint64 id, std::optional<QString> name);
  quint32 addNote(QString note);
  void append(const Row& row);
  // Puts the rows from `first` to the end in the reverse order.
  void reverseFrom(size_t first);

private:
  // The rows sit in chunks of 1024 (64 KB): a list of unknown length grows
  // without moving the rows it holds.
  static constexpr size_t kChunkBits = 10;
  static constexpr size_t kChunkMask = (size_t(1) << kChunkBits) - 1;

  Row& rowAt(size_t at) { return chunks_[at >> kChunkBits][at & kChunkMask]; }

  std::vector<std::vector<Row>> chunks_;
  size_t size_ = 0;
  std::vector<Named> products_;
  std::vector<Named> users_;
  std::vector<std::optional<QString>> notes_;
};
