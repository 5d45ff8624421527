/*
 * Stores cash movements locally, mirrors them to the cloud, and holds the list of a closing and
 * its detail rows as observable state. A new movement goes through a fixed path: database write,
 * detached mirror, refresh of the closing's totals, reload of the list. The signed-in user and the
 * cloud access are read through the caller's Ref, the repositories through the notifier's own.
 * Coroutines that set state after a wait hold a QPointer to their notifier and skip the state when
 * it is gone.
 */
#include "state/register/cash_movement_provider.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "store/engine/app_database.h"
#include "data/sale/payment_method_repository.h"
#include "data/register/cash_movement_repository.h"
#include "data/register/fiscal_closure_repository.h"
#include "domain/sale/payment_method_kind.h"
#include "services/cloud/cloud_sync_service.h"
#include "services/log/local_log_service.h"
#include "state/shell/app_database_provider.h"
#include "state/shell/data_access_providers.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/register/register_cloud.h"
#include "state/sale/sales_port.h"

#include <QPointer>
#include <stdexcept>

const char* const CashMovementNotifier::kNotSignedIn = "Usuario no autenticado — userId null";

namespace {
const QString kAfterCommit = QStringLiteral("⚠️ [Movimientos] Guardados; falló el reflejo en la nube: ");
}

using MovementList = std::vector<CashMovementModel>;

// Starts as an empty list and not as loading, since no read is under way until a closing is asked
// for.
CashMovementNotifier::CashMovementNotifier(Ref ref) : Notifier(AsyncValue<MovementList>::data({})), ref_(ref) {}

QCoro::Task<CashMovementModel> CashMovementNotifier::addMovement(qint64 closureId, std::optional<QString> description,
                                                                 bool personalExpense, std::optional<qint64> methodId,
                                                                 Ref caller, double amount, QString type,
                                                                 std::optional<qint64> workShiftId) {
  QPointer<CashMovementNotifier> self(this);
  // Copied before the first wait: the later steps go on reading providers even if the notifier is
  // destroyed meanwhile, and only the state changes depend on it.
  const Ref ref = ref_;
  try {
    const auto user = caller.read(salesPortProvider).signedInUser();
    // Tested before the write, so without a user no row is stored; being inside the try, it also
    // becomes the error state.
    if (!user) throw std::runtime_error(kNotSignedIn);
    const qint64 userId = user->id;
    auto store = ref.read(cashMovementRepositoryProvider).run([=](CashMovementRepository& r) {
      return r.addMovement(closureId, description, personalExpense, methodId, type, amount, userId, workShiftId);
    });
    const CashMovementModel stored = co_await std::move(store);

    // Without a business id there is no mirror, and the method names, needed only for it, are not
    // read.
    if (const auto businessId = registerCloudBusinessId(caller)) {
      auto readMethods =
          ref.read(paymentMethodRepositoryProvider).run([](PaymentMethodRepository& r) { return r.getAllMethods(); });
      const std::vector<PaymentMethodModel> methods = co_await std::move(readMethods);
      // The cash name stays when the movement has no method or its id is not among the stored
      // methods.
      QString methodName = kCashMethodName;
      for (const PaymentMethodModel& m : methods)
        if (stored.methodId && m.id == *stored.methodId) {
          methodName = m.name;
          break;
        }
      // Started only once the row is stored, because it carries the row's id. It is not awaited,
      // so a slow cloud does not hold up the totals or the list.
      detach(registerCloud(caller).syncCashMovement(*businessId, closureId, description, methodName, stored.id,
                                                    personalExpense, amount, type, user->username),
             QStringLiteral("CloudSyncService::syncCashMovement"));
    }

    auto refresh = ref.read(fiscalClosureProvider).refreshCurrentClosureTotals(closureId);
    co_await std::move(refresh);
    // The totals belong to the closing and are refreshed even without this notifier; the list is
    // its own state, so the reload is skipped when it is gone.
    if (!self) co_return stored;
    auto reload = loadMovements(closureId);
    co_await std::move(reload);
    co_return stored;
  } catch (...) {
    // The exception must be captured inside the handler. A failed reload does not arrive here, as
    // loadMovements turns it into the error state itself; what arrives is a failure of the sign-in
    // test, the write, the method read or the totals.
    const AsyncError error = AsyncError::current();
    if (self) setState(AsyncValue<MovementList>::error(error));
    throw;
  }
}

QCoro::Task<std::vector<CashMovementModel>> CashMovementNotifier::addMovements(qint64 closureId,
                                                                               std::vector<CashMovementDraft> drafts,
                                                                               Ref caller) {
  QPointer<CashMovementNotifier> self(this);
  const Ref ref = ref_;
  const auto user = caller.read(salesPortProvider).signedInUser();
  // Outside any try, so the caller gets the exception and the list on show stays as it was.
  if (!user) throw std::runtime_error(kNotSignedIn);
  const qint64 userId = user->id;
  // The whole loop runs inside one transaction, so an exception from the third draft also takes
  // back the first two. The results are pushed in draft order, and AddWithdrawController relies on
  // that when it takes the last one.
  auto store = ref.read(cashMovementRepositoryProvider)
                   .transaction([closureId, drafts, userId](CashMovementRepository& repository) {
                     MovementList stored;
                     for (const CashMovementDraft& m : drafts)
                       stored.push_back(repository.addMovement(closureId, m.description, m.personalExpense, m.methodId,
                                                               m.type, m.amount, userId, m.workShiftId));
                     return stored;
                   });
  MovementList stored = co_await std::move(store);

  // Committed: what follows never undoes it.
  try {
    if (const auto businessId = registerCloudBusinessId(caller)) {
      auto readMethods =
          ref.read(paymentMethodRepositoryProvider).run([](PaymentMethodRepository& r) { return r.getAllMethods(); });
      // Read once for the batch and then searched for each movement.
      const std::vector<PaymentMethodModel> methods = co_await std::move(readMethods);
      for (const CashMovementModel& m : stored) {
        QString methodName = kCashMethodName;
        for (const PaymentMethodModel& method : methods)
          if (m.methodId && method.id == *m.methodId) methodName = method.name;
        detach(registerCloud(caller).syncCashMovement(*businessId, closureId, m.description, methodName, m.id,
                                                      m.personalExpense, m.amount, m.type, user->username),
               QStringLiteral("CloudSyncService::syncCashMovement"));
      }
    }
  } catch (...) {
    // Catches a failed read of the methods or a mirror that could not be started. Passing it on
    // would make a committed batch look as if it had not been stored, and the caller might send it
    // again.
    LocalLogService::log(kAfterCommit, currentExceptionText());
  }
  auto refresh = ref.read(fiscalClosureProvider).refreshCurrentClosureTotals(closureId);
  co_await std::move(refresh);
  if (self) {
    auto reload = loadMovements(closureId);
    co_await std::move(reload);
  }
  co_return stored;
}

QCoro::Task<void> CashMovementNotifier::loadMovements(qint64 closureId) {
  QPointer<CashMovementNotifier> self(this);
  // Replaces the held list at once, so watchers see loading and not the rows of the closing shown
  // before.
  setState(AsyncValue<MovementList>::loading());
  try {
    auto read = ref_.read(cashMovementRepositoryProvider).run([closureId](CashMovementRepository& r) {
      return r.getMovementsByClosure(closureId);
    });
    MovementList list = co_await std::move(read);
    if (self) setState(AsyncValue<MovementList>::data(std::move(list)));
  } catch (...) {
    if (self) setState(AsyncValue<MovementList>::error(AsyncError::current()));
  }
}

// An empty result means either a closing without movements or a failed read; a caller that must
// tell them apart needs loadMovements and its state. No QPointer is needed, since no member is
// used after the wait.
QCoro::Task<MovementList> CashMovementNotifier::getMovementsByClosure(qint64 closureId) {
  try {
    auto read = ref_.read(cashMovementRepositoryProvider).run([closureId](CashMovementRepository& r) {
      return r.getMovementsByClosure(closureId);
    });
    MovementList list = co_await std::move(read);
    co_return list;
  } catch (...) {
    co_return MovementList{};
  }
}

QCoro::Task<void> CashMovementNotifier::setPersonalExpense(CashMovementModel movement, Ref caller,
                                                           bool personalExpense) {
  QPointer<CashMovementNotifier> self(this);
  const qint64 id = movement.id;
  auto update = ref_.read(cashMovementRepositoryProvider).run([id, personalExpense](CashMovementRepository& r) {
    return r.setPersonalExpense(id, personalExpense);
  });
  // Awaited before the mirror starts, so the cloud does not receive a flag the database refused.
  co_await std::move(update);
  if (const auto businessId = registerCloudBusinessId(caller))
    detach(registerCloud(caller).syncPersonalExpenseFlag(*businessId, movement.closureId, id, personalExpense),
           QStringLiteral("CloudSyncService::syncPersonalExpenseFlag"));
  if (!self) co_return;
  // The flag leaves the amount alone, so the list is reloaded but the closing's totals are not
  // refreshed.
  auto reload = loadMovements(movement.closureId);
  co_await std::move(reload);
}

FiscalClosureDetailNotifier::FiscalClosureDetailNotifier(Ref ref) : Notifier(FiscalClosureDetailState{}), ref_(ref) {}

QCoro::Task<void> FiscalClosureDetailNotifier::insertMultiple(std::vector<FiscalClosureDetailModel> details) {
  QPointer<FiscalClosureDetailNotifier> self(this);
  // The unit of work captures its own copy of the rows, which leaves the parameter free to be
  // moved into the state after the write.
  auto insert = ref_.read(fiscalClosureDetailRepositoryProvider).run([details](FiscalClosureDetailRepository& r) {
    r.insertMultiple(details);
    return 0;
  });
  co_await std::move(insert);
  if (self) publish(std::move(details));
}

void FiscalClosureDetailNotifier::publish(std::vector<FiscalClosureDetailModel> details) {
  // Puts in the new rows and clears an old error, but keeps the loading flag, because a load may
  // still be under way and will lower it itself.
  setState({std::move(details), state().isLoading, std::nullopt});
}

QCoro::Task<void> FiscalClosureDetailNotifier::loadDetails(qint64 closureId) {
  auto ids = std::vector<qint64>{closureId};
  auto load = loadDetailsForClosures(std::move(ids));
  co_await std::move(load);
}

QCoro::Task<void> FiscalClosureDetailNotifier::loadDetailsForClosures(std::vector<qint64> closureIds) {
  // An empty request changes nothing: rows held from an earlier load stay and no loading state
  // appears.
  if (closureIds.empty()) co_return;
  QPointer<FiscalClosureDetailNotifier> self(this);
  FiscalClosureDetailState loading = state();
  loading.isLoading = true;
  loading.error.reset();
  setState(std::move(loading));
  // A local copy, because the loop reads once per closing and does not test between reads whether
  // the notifier still exists.
  const auto repository = ref_.read(fiscalClosureDetailRepositoryProvider);
  try {
    // Rows gather here and are published together, in the order of the ids: for 7 and 9, those of
    // 7 come first. If the read for 9 fails, the rows of 7 are dropped and the state keeps its
    // former list whole.
    std::vector<FiscalClosureDetailModel> all;
    for (const qint64 id : closureIds) {
      auto read = repository.run([id](FiscalClosureDetailRepository& r) { return r.getByClosureId(id); });
      const std::vector<FiscalClosureDetailModel> rows = co_await std::move(read);
      all.insert(all.end(), rows.begin(), rows.end());
    }
    if (!self) co_return;
    FiscalClosureDetailState next = state();
    next.details = std::move(all);
    next.isLoading = false;
    next.error.reset();
    setState(std::move(next));
  } catch (...) {
    const QString message = currentExceptionText();
    if (!self) co_return;
    // Built from the current state, so the rows held stay visible beside the error.
    FiscalClosureDetailState failed = state();
    failed.isLoading = false;
    failed.error = message;
    setState(std::move(failed));
  }
}

const Provider<CashMovementNotifier> cashMovementProvider("cashMovementProvider", [](Ref& ref) {
  return std::make_unique<CashMovementNotifier>(ref);
});

const Provider<FiscalClosureDetailNotifier> fiscalClosureDetailProvider("fiscalClosureDetailProvider", [](Ref& ref) {
  return std::make_unique<FiscalClosureDetailNotifier>(ref);
});
