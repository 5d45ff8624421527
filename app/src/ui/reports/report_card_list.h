#pragma once
// The long result lists of the reports (profit per product, the sales of the
// chosen products) as one view over a model: each line is painted as the card
// it used to be built as (name in bold, a muted line under it, a muted note,
// the amount in its colour, a muted trailing text), so a year of lines costs
// what the visible ones cost. The view takes the height of all its lines and
// scrolls with the report's panel.

#include <QAbstractListModel>
#include <QColor>
#include <QListView>
#include <QString>
#include <functional>
#include <vector>

struct ReportCardLine {
  QString title;
  QString subtitle;
  QString note;
  QString amount;
  QColor amountColor;
  QString trailing;
};

// Makes the line of one row when it is drawn.
using ReportCardLineAt = std::function<ReportCardLine(int row)>;

class ReportCardListModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { TitleRole = Qt::UserRole + 1, SubtitleRole, NoteRole, AmountRole, AmountColorRole, TrailingRole };
  ReportCardListModel(int count, ReportCardLineAt lineAt, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  ReportCardLine line(int row) const { return lineAt_(row); }

private:
  int count_;
  ReportCardLineAt lineAt_;
};

class ReportCardList : public QListView {
  Q_OBJECT
public:
  static constexpr int kLineHeight = 64;  // the card and the gap under it
  // Its lines are made as they are drawn.
  ReportCardList(int count, ReportCardLineAt lineAt, QWidget* parent = nullptr);
  QSize sizeHint() const override;

private:
  void setUp();
  ReportCardListModel* model_;
};
