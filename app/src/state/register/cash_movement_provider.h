#pragma once
// The register's cash movements (deposits and withdrawals per payment method)
// of the closing last loaded, newest first; and the closing detail rows
// (expected, counted, difference per method) of one or several closings.
//
//   auto& movements = ref.read(cashMovementProvider);
//   co_await movements.addMovement(closureId, u"Cambio"_s, false, methodId, ref, -500.0, "withdraw", std::nullopt);

#include "base/state/async_notifiers.h"
#include "base/state/notifier.h"
#include "base/state/provider.h"
#include "base/state/provider_container.h"
#include "domain/register/cash_movement_model.h"
#include "domain/register/fiscal_closure_model.h"

#include <QCoro/QCoroTask>
#include <optional>
#include <vector>

// One movement of a confirmation, its method already found.
struct CashMovementDraft {
  std::optional<qint64> methodId;
  double amount = 0;  // negative for a withdrawal
  QString type;
  std::optional<QString> description;
  bool personalExpense = false;
  std::optional<qint64> workShiftId;
};

class CashMovementNotifier : public Notifier<AsyncValue<std::vector<CashMovementModel>>> {
public:
  static const char* const kNotSignedIn;  // "Usuario no autenticado — userId null"

  explicit CashMovementNotifier(Ref ref);

  // Stores one movement (negative amount for a withdrawal), mirrors it,
  // rewrites the closing's total and reloads. A failure sets the error state
  // and passes on; a failure after the write leaves the movement stored.
  QCoro::Task<CashMovementModel> addMovement(qint64 closureId, std::optional<QString> description, bool personalExpense,
                                             std::optional<qint64> methodId, Ref caller, double amount, QString type,
                                             std::optional<qint64> workShiftId);
  // Every movement of one confirmation in one transaction (the rules of
  // addMovement each): a failure stores none and passes on, the held list
  // untouched. Once committed: the mirrors start, the closing's total is
  // rewritten once and the list reloaded once; a failure there is logged.
  QCoro::Task<std::vector<CashMovementModel>> addMovements(qint64 closureId, std::vector<CashMovementDraft> drafts,
                                                           Ref caller);
  // A failed read is the error state; nothing is thrown.
  QCoro::Task<void> loadMovements(qint64 closureId);
  // The same read, the state untouched; empty on a failed read.
  QCoro::Task<std::vector<CashMovementModel>> getMovementsByClosure(qint64 closureId);
  // A failed update passes on before anything is mirrored or reloaded.
  QCoro::Task<void> setPersonalExpense(CashMovementModel movement, Ref caller, bool personalExpense);

private:
  Ref ref_;
};

struct FiscalClosureDetailState {
  std::vector<FiscalClosureDetailModel> details;
  bool isLoading = false;
  std::optional<QString> error;
};

class FiscalClosureDetailNotifier : public Notifier<FiscalClosureDetailState> {
public:
  explicit FiscalClosureDetailNotifier(Ref ref);

  // One batch; the held rows become the list as given. A failure passes on
  // and leaves the state.
  QCoro::Task<void> insertMultiple(std::vector<FiscalClosureDetailModel> details);
  // Failures become `error`; the rows held stay.
  QCoro::Task<void> loadDetails(qint64 closureId);
  QCoro::Task<void> loadDetailsForClosures(std::vector<qint64> closureIds);
  // Rows already stored by someone else (the closing service's transaction).
  void publish(std::vector<FiscalClosureDetailModel> details);

private:
  Ref ref_;
};

extern const Provider<CashMovementNotifier> cashMovementProvider;
extern const Provider<FiscalClosureDetailNotifier> fiscalClosureDetailProvider;
