#pragma once
// The card of the open register: the closing as a whole ("Cierre Global") or,
// for a cashier working an open shift, that shift; its figures, deposits and
// withdrawals, and the actions "Agregar dinero", "Retirar dinero",
// "CERRAR TURNO" and "CERRAR CAJA". It writes nothing itself.

#include "base/state/provider_container.h"
#include "domain/register/amounts_by_method.h"
#include "domain/register/cash_movement_model.h"
#include "domain/register/fiscal_closure_model.h"
#include "domain/register/work_shift_model.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>
#include <vector>

class QVBoxLayout;
class QPushButton;

class CurrentClosureCard : public QWidget {
  Q_OBJECT
public:
  explicit CurrentClosureCard(Ref ref, QWidget* parent = nullptr);

  // The open closing and its movements, narrowed by the screen.
  void setInputs(FiscalClosureModel closure, std::vector<CashMovementModel> movements);

  QString title() const { return title_; }
  QPushButton* closeBoxButton() const { return closeBox_; }
  QPushButton* closeShiftButton() const { return closeShift_; }  // null outside the shift view
  QPushButton* addMoneyButton() const { return addMoney_; }      // null without money actions
  QPushButton* withdrawMoneyButton() const { return withdrawMoney_; }
  bool isCompact() const;

  // Rebuilds from the state holders now (a change of theirs is built on the
  // next turn of the event loop).
  void rebuild();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void scheduleRebuild();
  void buildBody(QVBoxLayout* body, const std::optional<WorkShiftModel>& shift, bool compact);
  QCoro::Task<void> loadBreakdown(qint64 shiftId, quint64 generation);
  void showBreakdown(const AmountsByMethod* breakdown, bool failed);
  void onCloseBox();
  void onCloseShift();
  void onMoney(bool add);

  Ref ref_;
  std::optional<FiscalClosureModel> closure_;
  std::vector<CashMovementModel> movements_;
  QString title_;
  QWidget* content_ = nullptr;
  QWidget* shiftBody_ = nullptr;
  QPushButton* closeBox_ = nullptr;
  QPushButton* closeShift_ = nullptr;
  QPushButton* addMoney_ = nullptr;
  QPushButton* withdrawMoney_ = nullptr;
  quint64 generation_ = 0;
  bool lastCompact_ = false;
  bool rebuildPending_ = false;
  std::optional<WorkShiftModel> shift_;
  std::vector<ProviderSubscription> subscriptions_;
};
