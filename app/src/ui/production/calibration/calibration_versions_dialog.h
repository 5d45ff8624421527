#pragma once
// The calibration page's version history: the stored versions, and the
// restore of an older one after a question.
//
//   co_await showDialog<bool>(ref, new CalibrationVersionsDialog(ref, rows));

#include "base/state/provider_container.h"
#include "store/production/production_calibrations_table.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <vector>

class QListView;

// The stored versions, newest first, with "Restaurar" on the inactive ones,
// painted over a model (a version is stored on every save, adjustment and import).
class CalibrationVersionsDialog : public QWidget {
  Q_OBJECT
public:
  CalibrationVersionsDialog(Ref ref, std::vector<ProductionCalibrationRow> rows, QWidget* parent = nullptr);
  // "v1.0.3" and "manual_edit — 2026-03-14 09:05:00.000" per row; whether it offers "Restaurar".
  struct RowTexts {
    QString title;
    QString subtitle;
    bool restorable = false;
  };
  QList<RowTexts> rows() const { return texts_; }
  QListView* listView() const { return list_; }
  // Where "Restaurar" of `row` is drawn in the list's viewport (empty on the active row).
  QRect restoreRect(int row) const;
  QCoro::Task<void> restore(qint64 rowId, QString version);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  Ref ref_;
  QList<RowTexts> texts_;
  QListView* list_ = nullptr;
};
