#pragma once
// The register counted by hand (no shifts, or the sign-in finishing a close
// left unfinished): the expected amount per method, the counted one, the
// difference, an observation. A confirmed count is answered to the close flow
// that opened it (RegisterCount), which closes the register and tells the
// modal how it went; it goes with true after the close, nothing otherwise.
// Under "blockClosingExit" it cannot be left (for every user) until the close
// is stored; the administrator password only reveals hidden amounts.
//
//   bool done = co_await showClosureDetailModal(ref, /*isRecovery=*/false);   // register_close_ui.h

#include "base/state/provider_container.h"
#include "domain/register/amounts_by_method.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "ui/register/register_widgets.h"

class AppButton;
class ClosureDetailTable;
class ClosureTotalSection;
class CloseObservationSection;
class MiniActionButton;
class QLabel;
class QScrollArea;

class ClosureDetailModal : public LockableCountModal {
  Q_OBJECT
public:
  ClosureDetailModal(Ref ref, bool isRecovery, QWidget* parent = nullptr);

  bool isRevealed() const { return revealed_; }
  std::int64_t differenceCents() const { return difference_; }
  QHash<QString, QString>& counts() { return texts_; }
  ClosureDetailTable* table() const { return table_; }
  ClosureTotalSection* totals() const { return totals_; }
  CloseObservationSection* observation() const { return observation_; }
  AppButton* cancelButton() const { return cancel_; }
  AppButton* confirmButton() const { return confirm_; }
  // "Cerrar" with no open closing; "Reintentar" after a failed load.
  AppButton* stateButton() const { return stateButton_; }
  QString stateText() const;  // the centred text instead of the content; empty with content
  bool showsRecoveryBanner() const;
  MiniActionButton* accumulatedButton() const { return accumulated_; }

  QCoro::Task<void> checkLockStatus();
  QCoro::Task<void> handleConfirm();
  QCoro::Task<void> requestUnlock();

  // The close flow's answer that the close is stored: what is shown stays
  // until the modal goes.
  void closeStored();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void refresh() override;
  QString closedNote() const override;
  void recompute();
  QCoro::Task<void> closeWithoutClosing();
  QCoro::Task<void> openMoney(QString type);
  QCoro::Task<void> openAccumulated();
  void refreshBadge();

  Ref ref_;
  bool isRecovery_;
  bool revealed_ = false;
  bool started_ = false;
  bool stored_ = false;  // the close is stored: what is shown stays until the modal goes
  std::int64_t difference_ = 0;
  std::optional<qint64> closureId_;
  AmountsByMethod expected_;
  double totalGeneral_ = 0;
  QHash<QString, QString> texts_;
  QLabel* start_;
  QWidget* banner_;
  QLabel* state_;
  AppButton* stateButton_;
  QScrollArea* scroll_;
  QLabel* opening_;
  MiniActionButton* accumulated_;
  ClosureDetailTable* table_;
  ClosureTotalSection* totals_;
  CloseObservationSection* observation_;
  AppButton* cancel_;
  AppButton* confirm_;
  ProviderSubscription summary_;
  ProviderSubscription settings_;
  ProviderSubscription badge_;
};
