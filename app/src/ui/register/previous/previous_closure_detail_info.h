#pragma once
// The summary blocks of a past closing: who and what it was (number, balance,
// start and end, opening, cashier, observation) and its count per payment
// method with a totals bar.

#include "base/state/provider_container.h"
#include "domain/register/fiscal_closure_model.h"

#include <QFrame>
#include <vector>

class QLabel;

class PreviousClosureDetailInfo : public QFrame {
  Q_OBJECT
public:
  PreviousClosureDetailInfo(Ref ref, FiscalClosureModel closure, std::vector<FiscalClosureDetailModel> rows,
                            QWidget* parent = nullptr);
  QString cashierText() const;
  QString statusText() const;
  QString observationText() const;  // "Sin observaciones registradas." or the note

private:
  QCoro::Task<void> resolveCashier(qint64 closureId);
  Ref ref_;
  QLabel* cashier_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* observation_ = nullptr;
};

class PreviousClosureDetailTable : public QWidget {
  Q_OBJECT
public:
  PreviousClosureDetailTable(Ref ref, std::vector<FiscalClosureDetailModel> rows, QWidget* parent = nullptr);
  // Method names of the rows shown, and the totals bar's three amounts.
  QStringList shownMethods() const { return shown_; }
  QStringList totalsTexts() const { return totals_; }
  bool isEmptyBox() const { return empty_; }

private:
  QStringList shown_;
  QStringList totals_;
  bool empty_ = true;
};
