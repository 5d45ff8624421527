#pragma once
// One work shift counted: the shift's expected amount per method, the
// counted one, the difference, a note. A confirmed count is answered to the
// close flow that opened it (ShiftCount), which closes the shift and tells
// the modal how it went; it goes with true after the close. Under
// "blockClosingExit" a user other than "admin" cannot leave it until the
// shift is closed.
//
//   bool done = co_await showCloseShiftModal(ref, shift);   // register_close_ui.h

#include "base/state/provider_container.h"
#include "domain/register/amounts_by_method.h"
#include "domain/register/work_shift_model.h"
#include "ui/register/register_widgets.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <cstdint>

class AppButton;
class CloseShiftDetailTable;
class CloseShiftTotalSection;
class CloseObservationSection;
class QLabel;
class QScrollArea;

class CloseShiftModal : public LockableCountModal {
  Q_OBJECT
public:
  static constexpr int kStartDelayMs = 300;
  static const char* const kTotalsFailed;  // "No se pudieron calcular los totales del turno."

  CloseShiftModal(Ref ref, WorkShiftModel shift, QWidget* parent = nullptr);

  bool totalsLoaded() const { return loaded_; }
  bool loadFailed() const { return failed_; }
  std::int64_t differenceCents() const { return difference_; }
  const AmountsByMethod& expected() const { return totals_; }
  QHash<QString, QString>& counts() { return texts_; }
  CloseShiftDetailTable* table() const { return table_; }
  CloseShiftTotalSection* totalSection() const { return totalSection_; }
  CloseObservationSection* observation() const { return observation_; }
  AppButton* cancelButton() const { return cancel_; }
  AppButton* confirmButton() const { return confirm_; }
  AppButton* retryButton() const { return retry_; }
  QString stateText() const;

  QCoro::Task<void> checkLockStatus();
  QCoro::Task<void> loadShiftTotals();
  QCoro::Task<void> handleConfirm();
  QCoro::Task<bool> requestUnlock();

  // The close flow's answer that the close is stored: never offered again.
  void closeStored();

protected:
  void showEvent(QShowEvent* event) override;

private:
  QCoro::Task<void> start();
  QCoro::Task<void> openMoney(QString type);
  QCoro::Task<void> openAccumulated();
  void refresh() override;
  QString closedNote() const override;
  void recompute();

  Ref ref_;
  WorkShiftModel shift_;
  AmountsByMethod totals_;
  std::int64_t expectedCents_ = 0;
  std::int64_t difference_ = 0;
  QHash<QString, QString> texts_;
  bool loaded_ = false;
  bool failed_ = false;
  bool revealed_ = false;
  bool started_ = false;
  bool stored_ = false;  // the close is stored: never offered again
  QLabel* state_;
  AppButton* retry_;
  QScrollArea* scroll_;
  MiniActionButton* accumulated_;
  CloseShiftDetailTable* table_;
  CloseShiftTotalSection* totalSection_;
  CloseObservationSection* observation_;
  AppButton* cancel_;
  AppButton* confirm_;
  ProviderSubscription settings_;
  ProviderSubscription badge_;
};
