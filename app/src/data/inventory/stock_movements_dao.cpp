#include "data/inventory/stock_movements_dao.h"

#include "store/engine/database_records.h"
#include "data/common/row_cursor.h"
#include "store/engine/watch.h"
#include "store/inventory/stock_movements_table.h"

#include <QHash>
#include <optional>
#include <algorithm>
#include <utility>
#include <vector>

qint64 StockMovementsDao::insertMovement(const StockMovementsCompanion& movement) { return db_.insert(movement); }

std::vector<StockMovement> StockMovementsDao::getInvoiceMovements(qint64 invoiceId, StockMovementType type) {
  return db_.selectFrom<StockMovement>()
      .where(Where::eq(StockMovementsTable::referenceInvoiceId(), invoiceId))
      .where(Where::eq(StockMovementsTable::type(), StockMovementTypeX::dbValue(type)))
      .orderBy(StockMovementsTable::id())
      .get();
}

namespace {

StockMovementType typeOf(QByteArrayView stored) {
  // The stored texts as bytes, made once from the enum's own: a year of rows
  // is compared without decoding each one.
  static const auto kStored = [] {
    std::vector<std::pair<QByteArray, StockMovementType>> out;
    for (StockMovementType type :
         {StockMovementType::sale, StockMovementType::purchase, StockMovementType::adjustmentIn,
          StockMovementType::adjustmentOut, StockMovementType::saleReversal})
      out.emplace_back(StockMovementTypeX::dbValue(type).toUtf8(), type);
    return out;
  }();
  for (const auto& [text, type] : kStored)
    if (stored == text) return type;
  return StockMovementTypeX::fromDbValue(QString::fromUtf8(stored.data(), stored.size()));
}

// The movement columns of every kardex read, in the order `MovementRows` reads them.
const QLatin1String kMovementColumns(
    "\"m\".\"id\", \"m\".\"product_id\", \"m\".\"type\", \"m\".\"quantity\", \"m\".\"previous_stock\","
    " \"m\".\"new_stock\", \"m\".\"user_id\", \"m\".\"note\", \"m\".\"created_at\"");

// The local times of stored seconds. Each lookup of the time zone costs about
// a microsecond (several where the zone comes from /etc/localtime), and a year
// of sales has some hundred thousand distinct seconds: the offset from UTC is
// looked up at the ends of each local day, and a day that keeps one offset
// throughout has its seconds placed by arithmetic. A day whose offset changes
// (a daylight-saving switch) is converted second by second.
class LocalTimes {
public:
  QDateTime at(qint64 seconds) {
    if (seconds == lastSeconds_ && last_.isValid()) return last_;
    const Offset o = offset(seconds);
    lastSeconds_ = seconds;
    last_ =
        o.fixed ? QDateTime::fromSecsSinceEpoch(seconds, Qt::OffsetFromUTC, o.seconds) : dateTimeFromSeconds(seconds);
    return last_;
  }

  // The offset from UTC at a second, and whether its local day keeps it throughout.
  struct Offset {
    int seconds = 0;
    bool fixed = false;
  };
  Offset offset(qint64 seconds) {
    if (seconds < dayStart_ || seconds >= dayEnd_) findDay(seconds);
    if (dayOffset_) return {*dayOffset_, true};
    if (seconds != lastLocalSeconds_) lastLocal_ = {dateTimeFromSeconds(seconds).offsetFromUtc(), false};
    lastLocalSeconds_ = seconds;
    return lastLocal_;
  }

private:
  void findDay(qint64 seconds) {
    const QDate day = dateTimeFromSeconds(seconds).date();
    const QDateTime start = day.startOfDay(Qt::LocalTime);
    const QDateTime next = day.addDays(1).startOfDay(Qt::LocalTime);
    dayStart_ = start.toSecsSinceEpoch();
    dayEnd_ = next.toSecsSinceEpoch();
    const int offset = start.offsetFromUtc();
    if (start.isValid() && next.isValid() && dayStart_ <= seconds && seconds < dayEnd_ &&
        dateTimeFromSeconds(dayEnd_ - 1).offsetFromUtc() == offset)
      dayOffset_ = offset;
    else
      dayOffset_.reset();
  }

  qint64 lastSeconds_ = 0;
  QDateTime last_;
  std::optional<qint64> lastLocalSeconds_;
  Offset lastLocal_;
  qint64 dayStart_ = 0, dayEnd_ = 0;  // the local day of the last second, [start, end)
  std::optional<int> dayOffset_;
};

// Builds the movements of one read: a year of them repeats the same products,
// users and seconds, so each name and each time is made once and shared by its
// rows.
class MovementRows {
public:
  QHash<qint64, QString> products;
  QHash<qint64, QString> users;

  StockMovementModel read(const RowCursor& c) {
    StockMovementModel m;
    m.id = c.integer(0);
    m.productId = c.integer(1);
    m.type = typeOf(c.utf8(2));
    m.quantity = c.integer(3);
    m.previousStock = c.integer(4);
    m.newStock = c.integer(5);
    if (!c.isNull(6)) m.userId = c.integer(6);
    if (!c.isNull(7)) m.note = note(c.utf8(7));
    m.createdAt = times_.at(c.integer(8));
    return m;
  }

  // Names from the joined columns 9 and 10 (a page).
  StockMovementModel readJoined(const RowCursor& c) {
    StockMovementModel m = read(c);
    if (!c.isNull(9)) m.productName = shared(products, m.productId, c, 9);
    if (m.userId && !c.isNull(10)) m.userName = shared(users, *m.userId, c, 10);
    return m;
  }

private:
  // The notes of a year are a handful of texts ("Inventario inicial", ...):
  // each is decoded once and shared by its rows.
  QString note(QByteArrayView stored) {
    for (const auto& [bytes, text] : notes_)
      if (stored == bytes) return text;
    QString text = QString::fromUtf8(stored.data(), stored.size());
    if (notes_.size() < kSharedNotes) notes_.emplace_back(stored.toByteArray(), text);
    return text;
  }

  static QString shared(QHash<qint64, QString>& names, qint64 id, const RowCursor& c, int column) {
    auto it = names.constFind(id);
    if (it == names.constEnd()) it = names.insert(id, c.text(column));
    return *it;
  }

  static constexpr size_t kSharedNotes = 16;
  std::vector<std::pair<QByteArray, QString>> notes_;
  LocalTimes times_;
};

// Where the products a whole list may show sit in its product table, by id.
// The ids of a shop's catalogue are nearly all those from 1 up (a new product
// takes the smallest free one), so they index a table; scattered ones go to a
// hash instead. A row looks its product up by id once, with no hashing.
class ProductIndex {
public:
  static constexpr quint32 kGone = StockMovementList::kNone;

  void add(qint64 id, quint32 entry) {
    if (id >= 0 && id < kDenseLimit) {
      if (size_t(id) >= dense_.size()) dense_.resize(size_t(id) + 1, kGone);
      dense_[size_t(id)] = entry;
    } else {
      sparse_.insert(id, entry);
    }
  }
  // The product's entry; kGone when the product is gone.
  quint32 find(qint64 id) const {
    if (id >= 0 && size_t(id) < dense_.size()) return dense_[size_t(id)];
    return sparse_.value(id, kGone);
  }
  // `highestId` is the catalogue's MAX(id): none, negative or past the table's
  // limit reserves nothing beyond it.
  void reserve(qint64 highestId) {
    if (highestId > 0) dense_.reserve(size_t(std::min<qint64>(highestId, kDenseLimit - 1) + 1));
  }

private:
  // Ids past this go to the hash, so a stray huge id cannot size the table.
  static constexpr qint64 kDenseLimit = 1 << 22;
  std::vector<quint32> dense_;
  QHash<qint64, quint32> sparse_;
};

// The kardex filters as SQL over "m": its condition, its arguments, and the
// marks of the product list (empty without one).
struct KardexWhere {
  QString sql;
  SqlArgs args;
  QString productMarks;
};

KardexWhere kardexWhere(const StockMovementFilter& filter) {
  QStringList conditions;
  KardexWhere w;
  if (filter.from && filter.to) {
    conditions << QStringLiteral("\"m\".\"created_at\" BETWEEN ? AND ?");
    w.args.emplace_back(*filter.from);
    w.args.emplace_back(*filter.to);
  }
  if (!filter.productIds.isEmpty()) {
    QStringList marks;
    for (qint64 id : filter.productIds) {
      marks << QStringLiteral("?");
      w.args.emplace_back(id);
    }
    w.productMarks = marks.join(QStringLiteral(", "));
    conditions << QStringLiteral("\"m\".\"product_id\" IN (") + w.productMarks + QLatin1Char(')');
  }
  if (filter.type) {
    conditions << QStringLiteral("\"m\".\"type\" = ?");
    w.args.emplace_back(StockMovementTypeX::dbValue(*filter.type));
  }
  if (!conditions.isEmpty()) w.sql = QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
  return w;
}

// The notes of a whole list: a year's are a handful of texts ("Inventario
// inicial", ...), each decoded once and shared by its rows.
class ListNotes {
public:
  explicit ListNotes(StockMovementList& list) : list_(list) {}

  quint32 find(QByteArrayView stored) {
    for (const auto& [bytes, at] : shared_)
      if (stored == bytes) return at;
    const quint32 at = list_.addNote(QString::fromUtf8(stored.data(), stored.size()));
    if (shared_.size() < kShared) shared_.emplace_back(stored.toByteArray(), at);
    return at;
  }

private:
  static constexpr size_t kShared = 16;
  StockMovementList& list_;
  std::vector<std::pair<QByteArray, quint32>> shared_;
};

}  // namespace

StockMovementList StockMovementsDao::getMovements(const StockMovementFilter& filter) {
  const KardexWhere where = kardexWhere(filter);
  StockMovementList out;
  // The names come from one read of the products and users instead of a
  // lookup per row, and the date index is walked backwards alone, with no sort
  // after it; each second's movements are then put back in the order they
  // were written.
  ProductIndex products;
  {
    QString sql = QStringLiteral("SELECT \"id\", \"name\" FROM \"products\"");
    SqlArgs ids;
    if (!where.productMarks.isEmpty()) {
      sql += QStringLiteral(" WHERE \"id\" IN (") + where.productMarks + QLatin1Char(')');
      for (qint64 id : filter.productIds) ids.emplace_back(id);
    } else {
      RowCursor count(db_, QStringLiteral("SELECT MAX(\"id\") FROM \"products\""));
      if (count.next()) products.reserve(count.integer(0));
    }
    RowCursor c(db_, sql, ids);
    while (c.next()) {
      const qint64 id = c.integer(0);
      products.add(id, out.addProduct(id, c.isNull(1) ? std::nullopt : std::optional<QString>(c.text(1))));
    }
  }
  // A movement's user that is gone (or has no name) gets its entry, unnamed,
  // when a row first names it.
  QHash<qint64, quint32> users;
  {
    RowCursor c(db_, QStringLiteral("SELECT \"id\", \"username\" FROM \"users\" WHERE \"username\" IS NOT NULL"));
    while (c.next()) {
      const qint64 id = c.integer(0);
      users.insert(id, out.addUser(id, c.text(1)));
    }
  }
  ListNotes notes(out);
  LocalTimes times;
  RowCursor c(db_,
              QStringLiteral("SELECT ") + kMovementColumns + QStringLiteral(" FROM \"stock_movements\" AS \"m\"") +
                  where.sql + QStringLiteral(" ORDER BY \"m\".\"created_at\" DESC, \"m\".\"id\" DESC"),
              where.args);
  size_t runStart = 0;
  qint64 runSeconds = 0;
  while (c.next()) {
    StockMovementList::Row r;
    r.product = products.find(c.integer(1));
    if (r.product == ProductIndex::kGone) continue;  // its product is gone
    r.id = c.integer(0);
    r.type = typeOf(c.utf8(2));
    r.quantity = c.integer(3);
    r.previousStock = c.integer(4);
    r.newStock = c.integer(5);
    if (!c.isNull(6)) {
      const qint64 user = c.integer(6);
      auto it = users.constFind(user);
      if (it == users.constEnd()) it = users.insert(user, out.addUser(user, std::nullopt));
      r.user = *it;
    }
    if (!c.isNull(7)) r.note = notes.find(c.utf8(7));
    r.seconds = c.integer(8);
    const LocalTimes::Offset offset = times.offset(r.seconds);
    r.offset = offset.seconds;
    r.time = offset.fixed ? StockMovementList::TimeForm::offset : StockMovementList::TimeForm::local;
    if (out.empty() || r.seconds != runSeconds) {
      out.reverseFrom(runStart);
      runStart = out.size();
      runSeconds = r.seconds;
    }
    out.append(r);
  }
  out.reverseFrom(runStart);
  return out;
}

std::vector<StockMovementModel> StockMovementsDao::getMovements(const StockMovementFilter& filter, qint64 offset,
                                                                qint64 limit) {
  KardexWhere where = kardexWhere(filter);
  // The joins name the rows and leave out those of products gone. Movements
  // of the same second (a sale's lines) in the order they were written, as
  // before the date had its index.
  const QString sql = QStringLiteral("SELECT ") + kMovementColumns +
                      QStringLiteral(", \"p\".\"name\", \"u\".\"username\" FROM \"stock_movements\" AS \"m\""
                                     " INNER JOIN \"products\" AS \"p\" ON \"p\".\"id\" = \"m\".\"product_id\""
                                     " LEFT OUTER JOIN \"users\" AS \"u\" ON \"u\".\"id\" = \"m\".\"user_id\"") +
                      where.sql +
                      QStringLiteral(" ORDER BY \"m\".\"created_at\" DESC, \"m\".\"id\" ASC LIMIT ? OFFSET ?");
  where.args.emplace_back(limit);
  where.args.emplace_back(offset);
  MovementRows rows;
  std::vector<StockMovementModel> out;
  out.reserve(size_t(std::clamp<qint64>(limit, 0, 1024)));
  RowCursor c(db_, sql, where.args);
  while (c.next()) out.push_back(rows.readJoined(c));
  return out;
}

std::shared_ptr<Watch<std::vector<StockMovementModel>>> StockMovementsDao::watchMovements(AppDatabase& db,
                                                                                          StockMovementFilter filter) {
  return db.watch<std::vector<StockMovementModel>>(
      QSet<QString>{QStringLiteral("stock_movements"), QStringLiteral("products"), QStringLiteral("users")},
      [filter](AppDatabase& d) { return d.member<StockMovementsDao>().getMovements(filter).models(); });
}
