/*
 * Packs stock movements into small rows plus tables of products, users and notes, and rebuilds
 * full models on request. When building, the table entries are added first, their indexes are put
 * into a Row, and the Row is then appended; reading follows the indexes back.
 */
#include "domain/inventory/stock_movement_list.h"

#include <utility>

StockMovementList StockMovementList::of(const std::vector<StockMovementModel>& models) {
  StockMovementList out;
  for (const StockMovementModel& m : models) {
    Row r;
    r.id = m.id;
    r.quantity = m.quantity;
    r.previousStock = m.previousStock;
    r.newStock = m.newStock;
    if (m.createdAt.isValid()) {
      // Keeps whole seconds only: 12:00:00.750 reads back as 12:00:00.
      r.seconds = m.createdAt.toSecsSinceEpoch();
      r.offset = m.createdAt.offsetFromUtc();
      // Local times are rebuilt as local; other valid times are rebuilt from their offset, for
      // example -21600 for six hours west of UTC.
      r.time = m.createdAt.timeSpec() == Qt::LocalTime ? TimeForm::local : TimeForm::offset;
    } else {
      // The seconds stay 0 here, so this mark is what tells "no time" from the epoch itself.
      r.time = TimeForm::none;
    }
    r.product = out.addProduct(m.productId, m.productName);
    // A user name without a user id is not kept, since both live in the user's table entry.
    if (m.userId) r.user = out.addUser(*m.userId, m.userName);
    if (m.note) r.note = out.addNote(*m.note);
    r.type = m.type;
    out.append(r);
  }
  return out;
}

StockMovementModel StockMovementList::operator[](size_t at) const {
  const Row& r = row(at);
  StockMovementModel m;
  m.id = r.id;
  m.productId = product(r).id;
  m.productName = product(r).name;
  m.type = r.type;
  m.quantity = r.quantity;
  m.previousStock = r.previousStock;
  m.newStock = r.newStock;
  if (const Named* u = user(r)) {
    m.userId = u->id;
    m.userName = u->name;
  }
  m.note = note(r);
  m.createdAt = createdAt(r);
  return m;
}

std::vector<StockMovementModel> StockMovementList::models() const {
  std::vector<StockMovementModel> out;
  out.reserve(size_);
  for (size_t i = 0; i < size_; ++i) out.push_back((*this)[i]);
  return out;
}

const std::optional<QString>& StockMovementList::note(const Row& row) const {
  // The method returns a reference, so the "none" answer needs an object that outlives the call.
  static const std::optional<QString> none;
  return row.note == kNone ? none : notes_[row.note];
}

QDateTime StockMovementList::createdAt(const Row& row) const {
  switch (row.time) {
    case TimeForm::offset:
      return QDateTime::fromSecsSinceEpoch(row.seconds, Qt::OffsetFromUTC, row.offset);
    case TimeForm::local:
      return QDateTime::fromSecsSinceEpoch(row.seconds, Qt::LocalTime);
    case TimeForm::none:
      break;
  }
  return QDateTime();
}

// Does not look for an existing entry: to let rows share a product, keep the returned index and
// reuse it.
quint32 StockMovementList::addProduct(qint64 id, std::optional<QString> name) {
  products_.push_back({id, std::move(name)});
  return quint32(products_.size() - 1);
}

quint32 StockMovementList::addUser(qint64 id, std::optional<QString> name) {
  users_.push_back({id, std::move(name)});
  return quint32(users_.size() - 1);
}

quint32 StockMovementList::addNote(QString note) {
  notes_.emplace_back(std::move(note));
  return quint32(notes_.size() - 1);
}

void StockMovementList::append(const Row& row) {
  // A new chunk starts at sizes 0, 1024, 2048 and so on. Its full capacity is reserved at once, so
  // adding rows never moves those already in it. Row 1500 lands in chunk 1, slot 476.
  if ((size_ & kChunkMask) == 0) chunks_.emplace_back().reserve(kChunkMask + 1);
  chunks_.back().push_back(row);
  ++size_;
}

void StockMovementList::reverseFrom(size_t first) {
  // Also keeps size_ - 1 from wrapping round on an empty list. With five rows and `first` 2, rows
  // 2 and 4 swap and row 3 stays.
  if (size_ < 2) return;
  for (size_t a = first, b = size_ - 1; a < b; ++a, --b) std::swap(rowAt(a), rowAt(b));
}
