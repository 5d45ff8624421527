#pragma once
// "/planilla/historial": the closed payroll periods, newest first, each with
// its total, the outcome of its print and its e-mail, and the actions to
// print the report again or send it again. Statuses follow the table live.
//
// The periods are painted cards over a model (a weekly payroll adds 52 a
// year): the view builds nothing per period, the delegate draws the card and
// its two buttons as zones, and the screen runs a card's work by period id,
// so a card's running flags outlive a reload of the list.

#include "base/state/provider_container.h"
#include "store/payroll/payroll_periods_table.h"
#include "ui/widgets/painted_item.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QTimer>
#include <QWidget>

class QLabel;
class QListView;

// The texts of one period's card, as the card shows them.
struct PayrollPeriodCardText {
  QString title;  // "Periodo #" + id, and " · " + the name when it is not blank
  QString dates;  // start — end in dd/MM/yyyy, "—" for an absent end
  QString total;
  QString emailChip;
  QString emailChipDetail;  // the tooltip over the e-mail chip
  QString printChip;
  QString emailButton;  // "Enviar correo" / "Reenviar correo"
};
PayrollPeriodCardText payrollPeriodCardText(const PayrollPeriod& period, const QString& total);

// The closed periods as the holder gives them, with each card's running work.
class PayrollPeriodsModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role {
    TitleRole = Qt::UserRole + 1,
    DatesRole,
    TotalRole,
    EmailChipRole,
    EmailChipDetailRole,
    EmailChipToneRole,  // ChipTone
    PrintChipRole,
    PrintChipToneRole,
    SnapshotNoteRole,  // bool: "Cerrado antes del historial: …"
    EmailButtonRole,
    ReprintingRole,
    SendingRole,
    PeriodIdRole,
  };
  enum ChipTone { muted, success, failure };

  PayrollPeriodsModel(Ref ref, QObject* parent = nullptr) : QAbstractListModel(parent), ref_(ref) {}

  // The same periods in the same order change in place (the view keeps its
  // scroll); any other list replaces the rows. Stored reports are checked off
  // the UI thread (a long history holds one per period): until their check
  // ends, periods with a report show no note.
  void setPeriods(std::vector<PayrollPeriod> rows);
  // Whether every stored report of the rows has been checked.
  bool snapshotsChecked() const { return pendingChecks_ == 0; }
  const PayrollPeriod& period(int row) const { return rows_[size_t(row)]; }
  int rowOf(qint64 periodId) const;

  bool isRunning(qint64 periodId) const;
  void setReprinting(qint64 periodId, bool on);
  void setSending(qint64 periodId, bool on);
  bool anyRunning() const { return !running_.isEmpty(); }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;

  // "Cerrado antes del historial: …" when the snapshot is absent or unreadable.
  static bool needsSnapshotNote(const PayrollPeriod& period);

private:
  struct Running {
    bool reprinting = false;
    bool sending = false;
  };
  void setRunning(qint64 periodId, bool Running::*flag, bool on);
  void checkSnapshots();

  Ref ref_;
  std::vector<PayrollPeriod> rows_;
  // Per row: -1 its report not checked yet, else whether the note shows.
  std::vector<signed char> note_;
  int pendingChecks_ = 0;
  quint64 checkRound_ = 0;
  QHash<qint64, Running> running_;
};

// Paints a period card: the head row with the total, the chips (wrapping),
// the note, a divider and the two buttons at the right.
class PayrollPeriodDelegate : public ClickableItemDelegate {
  Q_OBJECT
public:
  enum Zone { kReprint = 1, kEmail, kEmailChip };
  using ClickableItemDelegate::ClickableItemDelegate;

  QList<ItemZone> zones(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The turn of the busy buttons' progress arc, in degrees.
  void setSpinAngle(int degrees) { angle_ = degrees; }

private:
  int angle_ = 0;
};

class PayrollHistoryScreen : public QWidget {
  Q_OBJECT
public:
  explicit PayrollHistoryScreen(Ref ref, QWidget* parent = nullptr);

  QString stateText() const;  // the centred text of the loading, error or empty state
  QListView* list() const { return list_; }
  PayrollPeriodsModel* periods() const { return model_; }
  PayrollPeriodDelegate* delegate() const { return delegate_; }

  // A card's two actions, by its period; a second tap while the card works does nothing.
  QCoro::Task<void> reprint(qint64 periodId);
  QCoro::Task<void> resendEmail(qint64 periodId);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void refresh();
  void onZone(const QModelIndex& index, int zone);
  void syncSpinner();
  void showResult(const QString& text, bool isError);

  Ref ref_;
  QLabel* state_;
  QListView* list_;
  PayrollPeriodsModel* model_;
  PayrollPeriodDelegate* delegate_;
  QTimer spin_;  // a look only: it turns on the real clock
  int angle_ = 0;
  ProviderSubscription periods_;
};
