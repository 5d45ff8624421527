/*
 * Holds the movements read so far in rows_ and paints each as a card. A new filter, a scroll to
 * the end and a table change all go through start(), which sets offset and limit and launches
 * read(); the answer comes back through apply(), which tells the view what changed. busy_ keeps a
 * second read of the same filter from starting, dirty_ remembers a table change that came
 * meanwhile, and generation_ discards the answer to a replaced filter. The delegate draws from the
 * model's roles.
 */
#include "ui/reports/kardex_list.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "store/engine/app_database.h"
#include "services/log/user_error_text.h"
#include "state/reports/report_panels_providers.h"
#include "state/reports/report_table.h"
#include "ui/widgets/painted_item.h"

#include <QPainter>
#include <exception>

namespace {

// A row shows the names of its product and user beside the movement, so a rename in either table
// has to refresh the list too.
const QSet<QString> kWatched{QStringLiteral("stock_movements"), QStringLiteral("products"), QStringLiteral("users")};

}  // namespace

KardexListModel::KardexListModel(AppDatabase* db, QObject* parent) : QAbstractListModel(parent), db_(db) {
  connect(db_, &AppDatabase::tablesChanged, this, &KardexListModel::onTablesChanged);
}

int KardexListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

// Texts are made on each call. Stock going from 10 to 7 gives "10 → 7" for StockChangeRole; a
// missing product name gives an empty string, a missing user leaves the detail at type and time.
QVariant KardexListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const StockMovementModel& m = movementAt(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      return m.productName.value_or(QString());
    case DetailRole: {
      QString detail = StockMovementTypeX::label(m.type) + QStringLiteral(" · ") +
                       m.createdAt.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
      if (m.userName) detail += QStringLiteral(" · ") + *m.userName;
      return detail;
    }
    case QuantityTextRole:
      return kardexQuantityText(m);
    case StockChangeRole:
      return QStringLiteral("%1 → %2").arg(m.previousStock).arg(m.newStock);
    case InboundRole:
      return StockMovementTypeX::isInbound(m.type);
    default:
      return {};
  }
}

// False while a read runs, so a view that keeps asking during a scroll cannot start the same page
// twice. After an error, paging waits until another read has succeeded.
bool KardexListModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && phase_ == Phase::ready && !exhausted_ && !busy_;
}

void KardexListModel::fetchMore(const QModelIndex& parent) {
  if (canFetchMore(parent)) start(Read::more);
}

void KardexListModel::setFilter(StockMovementFilter filter) {
  filter_ = std::move(filter);
  // A read still running for the old filter carries the old number and is dropped on return,
  // without touching busy_. That is why busy_ can be cleared below without waiting for it.
  ++generation_;
  beginResetModel();
  rows_.clear();
  endResetModel();
  exhausted_ = false;
  busy_ = false;
  dirty_ = false;
  phase_ = Phase::loading;
  emit phaseChanged();
  start(Read::first);
}

void KardexListModel::onTablesChanged(const QSet<QString>& tables) {
  if (!tables.intersects(kWatched)) return;
  if (busy_) {
    dirty_ = true;  // read once more when the running read ends
    return;
  }
  start(Read::again);
}

void KardexListModel::start(Read kind) {
  busy_ = true;
  qint64 offset = 0;
  qint64 limit = kPage;
  if (kind == Read::more) offset = qint64(rows_.size());
  if (kind == Read::again) {
    // From the top down to the last row on screen, whole pages.
    const qint64 shown = std::min<qint64>(qint64(rows_.size()), std::max(0, visibleEnd_ + 1));
    // Rounded up to whole pages, at least one: with 300 rows loaded and row 149 the last on
    // screen, shown is 150 and the limit 200; with nothing on screen it is 100.
    limit = std::max<qint64>(kPage, (shown + kPage - 1) / kPage * kPage);
  }
  // One more than asked tells whether anything lies beyond.
  detach(read(QPointer<KardexListModel>(this), db_, filter_, generation_, kind, offset, limit + 1),
         QStringLiteral("KardexListModel::read"));
}

// Static and working on copies, because the coroutine may outlive the model; self turns null if
// the model is destroyed during the wait.
QCoro::Task<void> KardexListModel::read(QPointer<KardexListModel> self, AppDatabase* db, StockMovementFilter filter,
                                        quint64 generation, Read kind, qint64 offset, qint64 limit) {
  std::vector<StockMovementModel> rows;
  std::exception_ptr failure;
  QString failureText;
  try {
    auto task = readStockMovements(db, filter, offset, limit);
    rows = co_await std::move(task);
  } catch (...) {
    failure = std::current_exception();
    failureText = userErrorTextLogged(QStringLiteral("❌ [Kardex] Error al leer los movimientos"));
  }
  if (!self || self->generation_ != generation) co_return;
  self->busy_ = false;
  self->rowsRead_ += qint64(rows.size());
  if (failure) {
    self->error_ = failureText;
    self->phase_ = Phase::error;
    emit self->phaseChanged();
    co_return;
  }
  self->apply(kind, limit - 1, std::move(rows));
  // apply() emits signals whose receivers may delete the model or set a new filter, so self and
  // busy_ are tested again before the postponed read starts.
  if (self && self->dirty_ && !self->busy_) {
    self->dirty_ = false;
    self->start(Read::again);
  }
}

void KardexListModel::apply(Read kind, qint64 limit, std::vector<StockMovementModel> rows) {
  // limit leaves out the extra row: 101 rows for a limit of 100 mean more lie beyond and the last
  // is removed, while 100 or fewer mean the end was reached.
  exhausted_ = qint64(rows.size()) <= limit;
  if (!exhausted_) rows.pop_back();
  switch (kind) {
    case Read::first:
      beginResetModel();
      rows_ = std::move(rows);
      endResetModel();
      phase_ = Phase::ready;
      emit phaseChanged();
      return;
    case Read::more:
      if (rows.empty()) return;
      beginInsertRows({}, int(rows_.size()), int(rows_.size() + rows.size()) - 1);
      rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
      endInsertRows();
      return;
    case Read::again: {
      const bool wasEmpty = rows_.empty();
      replaceFromTop(std::move(rows));
      // Emitted only when the list turns empty, stops being empty or recovers from an error;
      // otherwise the row signals alone update the view.
      if (wasEmpty != rows_.empty() || phase_ != Phase::ready) {
        phase_ = Phase::ready;
        emit phaseChanged();
      }
      return;
    }
  }
}

// Example by ids: rows_ holds 9 8 7 and fresh 11 10 9 8. Two lie above 9 and are inserted, giving
// 11 10 9 8 7; the first four are overwritten and 7 is removed.
void KardexListModel::replaceFromTop(std::vector<StockMovementModel> fresh) {
  // New movements come in above the old first one: inserted there, so the
  // view keeps its place; the rows read again replace theirs, and those
  // below them are dropped until the view asks for them again.
  if (!rows_.empty()) {
    const qint64 firstId = rows_.front().id;
    size_t above = 0;
    while (above < fresh.size() && fresh[above].id != firstId) ++above;
    if (above < fresh.size() && above > 0) {
      beginInsertRows({}, 0, int(above) - 1);
      rows_.insert(rows_.begin(), fresh.begin(), fresh.begin() + qint64(above));
      endInsertRows();
    }
  }
  const size_t kept = std::min(rows_.size(), fresh.size());
  for (size_t i = 0; i < kept; ++i) rows_[i] = fresh[i];
  if (kept > 0) emit dataChanged(index(0), index(int(kept) - 1));
  if (rows_.size() > fresh.size()) {
    beginRemoveRows({}, int(fresh.size()), int(rows_.size()) - 1);
    rows_.resize(fresh.size());
    endRemoveRows();
    // Overrides the value from apply(): the dropped rows may still be in the database. If they are
    // not, the next fetch comes back empty and sets it again.
    exhausted_ = false;
  } else if (fresh.size() > rows_.size()) {
    beginInsertRows({}, int(rows_.size()), int(fresh.size()) - 1);
    rows_.insert(rows_.end(), fresh.begin() + qint64(rows_.size()), fresh.end());
    endInsertRows();
  }
}

// ---- delegate

QSize KardexRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // The 76 px hold a 68 px card and the 8 px gap below it; inside its margins paint() has 52 px,
  // split into two lines of 26.
  return {option.rect.width(), kRowHeight};
}

void KardexRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const AppTheme& t = AppTheme::current();
  const bool in = index.data(KardexListModel::InboundRole).toBool();
  const QColor colour = in ? t.semantic.success : t.scheme.error;
  QColor tint = colour;
  tint.setAlphaF(0.12f);
  p->save();
  // The card, 8 px apart from the next.
  const QRectF card = QRectF(option.rect).adjusted(0, 0, 0, -8);
  painted::drawCard(p, card, 12, t.semantic.surfaceRaised, t.semantic.hairline);
  const QRect inner = card.toRect().adjusted(12, 8, -12, -8);

  // The arrow badge: down in the success colour for stock in, up in the error colour for stock out.
  const QRect badge(inner.left(), inner.center().y() - 16, 32, 32);
  painted::drawRoundIconButton(p, badge, in ? AppIcon::arrowDownward : AppIcon::arrowUpward, tint, colour, false);

  // The figures at the right: the signed quantity over "before → after".
  QFont quantityFont = option.font;
  quantityFont.setBold(true);
  QFont small = option.font;
  small.setPointSizeF(10);
  const QString quantity = index.data(KardexListModel::QuantityTextRole).toString();
  const QString change = index.data(KardexListModel::StockChangeRole).toString();
  const int figures =
      std::max(QFontMetrics(quantityFont).horizontalAdvance(quantity), QFontMetrics(small).horizontalAdvance(change)) +
      4;
  const QRect right(inner.right() - figures, inner.top(), figures, inner.height());
  const int half = inner.height() / 2;
  p->setFont(quantityFont);
  p->setPen(colour);
  p->drawText(QRect(right.left(), right.top(), right.width(), half), Qt::AlignRight | Qt::AlignBottom, quantity);
  p->setFont(small);
  p->setPen(t.semantic.muted);
  p->drawText(QRect(right.left(), right.top() + half + 2, right.width(), half - 2), Qt::AlignRight | Qt::AlignTop,
              change);

  // The product's name over the type, the time and the user, each cut with "…".
  const int textLeft = badge.right() + 14;
  // The figures take the width they need first; name and detail share what is left, less a 12 px
  // gap.
  const int textWidth = right.left() - 12 - textLeft;
  QFont name = option.font;
  name.setPointSizeF(13);
  name.setBold(true);
  QFont detail = option.font;
  detail.setPointSizeF(11);
  p->setFont(name);
  p->setPen(t.scheme.onSurface);
  painted::drawElidedText(p, QRect(textLeft, inner.top(), textWidth, half), Qt::AlignLeft | Qt::AlignBottom,
                          index.data(Qt::DisplayRole).toString());
  p->setFont(detail);
  p->setPen(t.semantic.muted);
  painted::drawElidedText(p, QRect(textLeft, inner.top() + half + 2, textWidth, half - 2), Qt::AlignLeft | Qt::AlignTop,
                          index.data(KardexListModel::DetailRole).toString());
  p->restore();
}

#include "moc_kardex_list.cpp"
