#pragma once
// The kardex rows: a model that reads the filtered movements page by page on
// the database worker (the first page shows while the rest stays unread) and,
// when the movements, products or users change, reads again only the rows
// from the top to the end of what is on screen; and the delegate that paints
// one movement as its card.

#include "data/inventory/stock_movements_dao.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <vector>

class AppDatabase;

class KardexListModel : public QAbstractListModel {
  Q_OBJECT
public:
  static constexpr int kPage = 100;
  enum Role { QuantityTextRole = Qt::UserRole + 1, StockChangeRole, DetailRole, InboundRole };
  enum class Phase { loading, error, ready };

  explicit KardexListModel(AppDatabase* db, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  // Drops the rows and reads the first page of `filter`.
  void setFilter(StockMovementFilter filter);
  const StockMovementFilter& filter() const { return filter_; }
  const StockMovementModel& movementAt(int row) const { return rows_.at(size_t(row)); }
  Phase phase() const { return phase_; }
  QString errorText() const { return error_; }
  // The last row on screen; a change reads the rows down to it again.
  void setVisibleEnd(int row) { visibleEnd_ = row; }
  // Rows handed by the database so far, for checks.
  qint64 rowsRead() const { return rowsRead_; }

signals:
  void phaseChanged();

private:
  enum class Read { first, more, again };
  void start(Read kind);
  void onTablesChanged(const QSet<QString>& tables);
  static QCoro::Task<void> read(QPointer<KardexListModel> self, AppDatabase* db, StockMovementFilter filter,
                                quint64 generation, Read kind, qint64 offset, qint64 limit);
  void apply(Read kind, qint64 limit, std::vector<StockMovementModel> rows);
  void replaceFromTop(std::vector<StockMovementModel> fresh);

  AppDatabase* db_;
  StockMovementFilter filter_;
  std::vector<StockMovementModel> rows_;
  Phase phase_ = Phase::loading;
  QString error_;
  quint64 generation_ = 0;
  bool busy_ = false;
  bool dirty_ = false;
  bool exhausted_ = false;
  int visibleEnd_ = -1;
  qint64 rowsRead_ = 0;
};

class KardexRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  static constexpr int kRowHeight = 76;
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
