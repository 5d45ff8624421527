#pragma once
// One closing in full: the summary tab (info, count table, deposits and
// withdrawals), the shifts tab, and "Reimprimir". Loads the closing's rows
// into the shared detail state and shows only this closing's rows of it.
//
//   detach(showPreviousClosureDetail(ref, closing), "PreviousClosureCard");

#include "base/state/provider_container.h"
#include "domain/register/cash_movement_model.h"
#include "domain/register/fiscal_closure_model.h"
#include "ui/register/register_widgets.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QStackedWidget;
class QTabBar;
class PreviousClosureDetailInfo;
class PreviousClosureDetailTable;

class PreviousClosureDetailDialog : public RegisterDialogFrame {
  Q_OBJECT
public:
  PreviousClosureDetailDialog(Ref ref, FiscalClosureModel closure, QWidget* parent = nullptr);

  static QCoro::Task<void> show(Ref ref, FiscalClosureModel closure);

  bool isLoading() const { return loading_; }
  QStringList tabLabels() const;
  void selectTab(int index);
  PreviousClosureDetailInfo* info() const;
  PreviousClosureDetailTable* table() const;
  // The movements panel's tile titles and amounts, once loaded.
  QStringList movementTexts() const;
  // The shifts tab's texts (labels, states), once loaded.
  QStringList shiftTexts() const;
  QCoro::Task<void> reprint();

private:
  QCoro::Task<void> firstLoad();
  void rebuildSummary();
  void rebuildShifts();

  Ref ref_;
  FiscalClosureModel closure_;
  bool loading_ = true;
  QTabBar* tabs_;
  QStackedWidget* pages_;
  QWidget* summary_;
  QWidget* shifts_;
  ProviderSubscription subscription_;
};

// A movement as both the summary and the shift cards show it.
QWidget* movementTile(Ref ref, const CashMovementModel& movement, QWidget* parent);

void openPreviousClosureDetail(Ref ref, FiscalClosureModel closure);
