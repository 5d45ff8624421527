/*
 * Three providers form a chain: a live flag for open shifts, the signed-in user's current shift,
 * and the expected totals of that shift. Each later one watches the one before it, so a change in
 * the database or the session travels down and starts new reads. The two free functions at the end
 * stand outside the chain and query afresh for the id they are given.
 */
#include "state/register/work_shift_providers.h"

#include "base/state/provider_container.h"
#include "data/register/fiscal_closure_repository.h"
#include "data/register/work_shift_repository.h"
#include "state/access/auth_provider.h"
#include "state/shell/app_database_provider.h"
#include "state/shell/data_access_providers.h"
#include "state/sale/sales_port.h"
#include "store/engine/watch.h"

namespace {

// Without a user the answer is none and the database isn't asked. Otherwise the open closure is
// looked up first, since the shift is searched within it; no open closure also means no current
// shift. Both lookups share one run call.
QCoro::Task<std::optional<WorkShiftModel>> readCurrentShift(AppDatabase* db, std::optional<SessionUser> user) {
  if (!user) co_return std::nullopt;
  const qint64 userId = user->id;
  auto shift = co_await db->run([userId](AppDatabase& d) -> std::optional<WorkShiftModel> {
    const auto open = d.member<FiscalClosureRepository>().getOpenClosure();
    if (!open) return std::nullopt;
    return d.member<WorkShiftRepository>().getOpenShiftByUser(open->id, userId);
  });
  co_return shift;
}

// A missing id is a normal case, giving empty amounts without a query, so the totals provider
// needs no branch of its own.
QCoro::Task<AmountsByMethod> readShiftTotals(DataAccess<WorkShiftRepository> shifts, std::optional<qint64> shiftId) {
  if (!shiftId) co_return AmountsByMethod{};
  const qint64 id = *shiftId;
  auto totals = co_await shifts.run([id](WorkShiftRepository& r) { return r.getShiftTotalsBreakdown(id); });
  co_return totals;
}

}  // namespace

const Provider<StreamNotifier<bool>> anyActiveShiftProvider("anyActiveShiftProvider", [](Ref& ref) {
  AppDatabase* db = &ref.read(appDatabaseProvider);
  return std::make_unique<StreamNotifier<bool>>([db](StreamSink<bool> sink) -> StreamNotifier<bool>::Cancel {
    // Both tables are watched because the answer depends on both: closing a fiscal closure can
    // turn it false without a change to a shift row.
    auto watch =
        db->watch<bool>({QStringLiteral("work_shifts"), QStringLiteral("fiscal_closures")},
                        [](AppDatabase& d) { return d.member<WorkShiftRepository>().anyOpenShiftInOpenClosure(); });
    watch->setListener([sink](const bool& any) { sink.data(any); });
    QObject::connect(watch.get(), &WatchBase::failed,
                     [sink](const QString& message) { sink.error(AsyncError::fromMessage(message)); });
    // The callback has an empty body but a purpose: its captured copy of the pointer keeps the
    // watch alive for as long as the callback is held. Dropping the capture would let the watch go
    // when this function returns.
    return [watch] {};
  });
});

const Provider<FutureNotifier<std::optional<WorkShiftModel>>> currentWorkShiftProvider(
    "currentWorkShiftProvider", [](Ref& ref) {
      // The values of these two watches are ignored; they are there to rebuild the provider when
      // the flag or the session changes. The user itself is then read from the sales port.
      ref.watch(anyActiveShiftProvider);
      ref.watch(authProvider);
      return std::make_unique<FutureNotifier<std::optional<WorkShiftModel>>>(
          readCurrentShift(&ref.read(appDatabaseProvider), ref.read(salesPortProvider).signedInUser()));
    });

const AutoDisposeProvider<FutureNotifier<AmountsByMethod>> currentShiftTotalsProvider(
    "currentShiftTotalsProvider", [](Ref& ref) {
      std::optional<qint64> shiftId;
      // Two levels are tested: the pointer is null while there is no value yet, and the optional
      // inside is empty when the user has no open shift. Either way shiftId stays empty.
      if (const auto* shift = ref.watch(currentWorkShiftProvider).state().valueOrNull(); shift && *shift)
        shiftId = (*shift)->id;
      return std::make_unique<FutureNotifier<AmountsByMethod>>(
          readShiftTotals(ref.read(workShiftRepositoryProvider), shiftId));
    });

QCoro::Task<std::vector<WorkShiftModel>> readOpenShiftsOfClosure(Ref ref, qint64 closureId) {
  auto reading = ref.read(workShiftRepositoryProvider).run([closureId](WorkShiftRepository& r) {
    return r.getShiftsByClosure(closureId);
  });
  const std::vector<WorkShiftModel> shifts = co_await std::move(reading);
  std::vector<WorkShiftModel> open;
  // The query returns the closure's shifts whatever their status, so they are filtered here,
  // keeping their order. Statuses open, closed, open leave the first and the third.
  for (const WorkShiftModel& s : shifts)
    if (s.status == QLatin1String("open")) open.push_back(s);
  co_return open;
}

QCoro::Task<AmountsByMethod> readShiftTotalsBreakdown(Ref ref, qint64 shiftId) {
  auto reading = ref.read(workShiftRepositoryProvider).run([shiftId](WorkShiftRepository& r) {
    return r.getShiftTotalsBreakdown(shiftId);
  });
  AmountsByMethod totals = co_await std::move(reading);
  co_return totals;
}
