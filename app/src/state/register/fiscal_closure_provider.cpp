/*
 * Keeps the register's closings in memory and writes openings, shifts and totals through the
 * repositories. Changes to a closing are awaited and then read back, so the held state comes from
 * the database and is not patched by hand. The open closing flows from the notifier through
 * heldOpenClosureProvider into currentClosureProvider, which reads methods, payments and movements
 * in one run and hands them to summarizeClosure. Sums are made in whole cents and turned into
 * doubles only for the result. Methods that touch the state after a wait hold a QPointer to the
 * notifier and stop once it is gone.
 */
#include "state/register/fiscal_closure_provider.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "base/format/number_format.h"
#include "data/sale/payment_method_repository.h"
#include "data/sale/payment_repository.h"
#include "store/register/cash_movements_table.h"
#include "store/register/cash_movements_table.h"
#include "data/register/fiscal_closure_repository.h"
#include "data/register/work_shift_repository.h"
#include "state/shell/app_database_provider.h"
#include "state/shell/data_access_providers.h"
#include "state/register/cash_movement_provider.h"
#include "state/register/register_cloud.h"
#include "state/register/work_shift_providers.h"
#include "domain/register/closing_figures.h"
#include "domain/sale/payment_method_kind.h"
#include "data/register/cash_movement_repository.h"
#include "services/cloud/cloud_sync_service.h"
#include "state/sale/sales_port.h"
#include "store/engine/app_database.h"

#include <QHash>
#include <QPointer>

// UTF-8 bytes, so users convert them with QString::fromUtf8; a Latin-1 conversion would spoil the
// accented letters.
const char* const FiscalClosureNotifier::kAutoShiftNote = "Apertura automática al iniciar caja";
const char* const FiscalClosureNotifier::kNewShiftNote = "Inicio de turno tras cambio de usuario";

// The two loads overlap, and either may finish first: each copies the state anew after its wait
// and changes only its own fields.
FiscalClosureNotifier::FiscalClosureNotifier(Ref ref) : Notifier(FiscalClosureState{}), ref_(ref) {
  detach(loadClosures(), QStringLiteral("FiscalClosureNotifier::loadClosures"));
  detach(loadOpenClosure(), QStringLiteral("FiscalClosureNotifier::loadOpenClosure"));
}

QCoro::Task<void> FiscalClosureNotifier::loadClosures() {
  // The coroutine can outlive the notifier. The pointer turns null then, and the checks after each
  // wait keep a dead object's state from being touched.
  QPointer<FiscalClosureNotifier> self(this);
  auto next = state();
  next.isLoading = true;
  setState(std::move(next));
  const auto repository = ref_.read(fiscalClosureRepositoryProvider);
  try {
    const auto closures = co_await repository.run([](FiscalClosureRepository& r) { return r.getAllClosures(); });
    if (!self) co_return;
    // Copied again after the wait: loadOpenClosure may have set openClosure meanwhile, and the
    // copy made before the read would put the old value back.
    auto loaded = state();
    loaded.closures = QList<FiscalClosureModel>(closures.begin(), closures.end());
    loaded.isLoading = false;
    setState(std::move(loaded));
  } catch (...) {
    if (!self) co_return;
    // The list from before stays; only the loading flag is lowered, or the screen would wait
    // forever.
    auto failed = state();
    failed.isLoading = false;
    setState(std::move(failed));
  }
}

// An empty answer is stored too, which is how the state learns that the register has been closed.
// isLoading belongs to the list and is left alone.
QCoro::Task<void> FiscalClosureNotifier::loadOpenClosure() {
  QPointer<FiscalClosureNotifier> self(this);
  const auto repository = ref_.read(fiscalClosureRepositoryProvider);
  try {
    const auto open = co_await repository.run([](FiscalClosureRepository& r) { return r.getOpenClosure(); });
    if (!self) co_return;
    auto next = state();
    next.openClosure = open;
    setState(std::move(next));
  } catch (...) {
    // The held state stays as it was.
  }
}

QCoro::Task<qint64> FiscalClosureNotifier::openClosure(double openingAmount) {
  QPointer<FiscalClosureNotifier> self(this);
  // A copy in the coroutine's own frame, because ref_ goes away with the notifier while the cloud
  // notice and the invalidation may still come after a wait.
  const Ref ref = ref_;
  const auto closures = ref.read(fiscalClosureRepositoryProvider);
  // Outside any try: when this write fails, no shift is opened, nothing is sent to the cloud and
  // nothing is reloaded.
  const qint64 closureId =
      co_await closures.run([openingAmount](FiscalClosureRepository& r) { return r.openClosure(openingAmount); });

  // The shift is secondary. With nobody signed in, or when opening it fails, the register stays
  // open without one and the caller still gets the closing id.
  if (const auto user = ref.read(salesPortProvider).signedInUser()) {
    try {
      const auto shifts = ref.read(workShiftRepositoryProvider);
      const qint64 userId = user->id;
      co_await shifts.run([closureId, userId, openingAmount](WorkShiftRepository& r) {
        return r.openShift(closureId, QString::fromUtf8(kAutoShiftNote), userId, openingAmount);
      });
      Console::print(QStringLiteral("✅ Turno automático abierto para ") + user->username);
    } catch (...) {
      Console::print(QStringLiteral("⚠️ Error al abrir turno automático: ") + currentExceptionText());
    }
  }

  // Detached, so a slow or failing network does not hold up the opening. Without a business id
  // nothing is sent.
  if (const auto businessId = registerCloudBusinessId(ref))
    detach(registerCloud(ref).syncClosureOpened(*businessId, closureId, openingAmount),
           QStringLiteral("CloudSyncService::syncClosureOpened"));

  // The closing already exists in the database, so its id is returned even when the notifier is
  // gone and the reloads are skipped.
  if (!self) co_return closureId;
  co_await loadOpenClosure();
  if (!self) co_return closureId;
  co_await loadClosures();
  if (ref.isValid()) ref.invalidate(currentWorkShiftProvider);
  co_return closureId;
}

// Goes by the held openClosure and does not ask the database, so loadOpenClosure must have filled
// it first. Unlike in openClosure, a failure to open the shift reaches the caller.
QCoro::Task<void> FiscalClosureNotifier::startNewShift(double openingAmount) {
  const Ref ref = ref_;
  const auto open = state().openClosure;
  const auto user = ref.read(salesPortProvider).signedInUser();
  if (!open || !user) co_return;
  const qint64 closureId = open->id;
  const qint64 userId = user->id;
  co_await ref.read(workShiftRepositoryProvider).run([closureId, userId, openingAmount](WorkShiftRepository& r) {
    return r.openShift(closureId, QString::fromUtf8(kNewShiftNote), userId, openingAmount);
  });
  if (ref.isValid()) ref.invalidate(currentWorkShiftProvider);
}

// Reads the database and not the held list, so it also finds closings that a filter has taken out
// of the list. A missing closing and a failed read both answer none; only the console line tells
// them apart.
QCoro::Task<std::optional<FiscalClosureModel>> FiscalClosureNotifier::getClosureById(qint64 id) {
  try {
    const auto closure = co_await ref_.read(fiscalClosureRepositoryProvider).run([id](FiscalClosureRepository& r) {
      return r.getById(id);
    });
    if (closure)
      Console::print(QStringLiteral("📄 [FiscalClosureNotifier] Cierre #%1 obtenido correctamente.").arg(id));
    else
      Console::print(QStringLiteral("⚠️ [FiscalClosureNotifier] No se encontró el cierre #%1.").arg(id));
    co_return closure;
  } catch (...) {
    Console::print(QStringLiteral("❌ Error al obtener cierre por ID: ") + currentExceptionText());
    co_return std::nullopt;
  }
}

QCoro::Task<void> FiscalClosureNotifier::closeCurrentShift(AmountsByMethod counted, AmountsByMethod expected,
                                                           std::optional<QString> observations, qint64 shiftId,
                                                           double difference, double countedCash) {
  const Ref ref = ref_;
  // The shift is picked by shiftId alone, not by what currentWorkShiftProvider holds. The
  // arguments are captured by value, so the write does not depend on the caller's variables.
  auto close = ref.read(workShiftRepositoryProvider).run([=](WorkShiftRepository& r) {
    r.closeShift(counted, expected, observations, shiftId, difference, countedCash);
    return 0;
  });
  co_await std::move(close);
  if (ref.isValid()) ref.invalidate(currentWorkShiftProvider);
}

QCoro::Task<void> FiscalClosureNotifier::updateClosure(QDateTime endDateTime, qint64 closureId,
                                                       std::optional<QString> balanceStatus) {
  QPointer<FiscalClosureNotifier> self(this);
  auto update = ref_.read(fiscalClosureRepositoryProvider).run([=](FiscalClosureRepository& r) {
    r.updateClosure(closureId, endDateTime, balanceStatus);
    return 0;
  });
  // A failed write leaves here, before the reloads, so the held state keeps matching the last good
  // read.
  co_await std::move(update);
  if (!self) co_return;
  co_await loadClosures();
  if (!self) co_return;
  co_await loadOpenClosure();
  if (!self) co_return;
  // Only for the console line. Without a new status, the kept one is looked up in the list just
  // reloaded; a closing not found there is logged with an empty status.
  QString shown = balanceStatus.value_or(QString());
  if (!balanceStatus) {
    for (const FiscalClosureModel& c : state().closures)
      if (c.id == closureId) shown = c.balanceStatus;
  }
  Console::print(QStringLiteral("📝 [FiscalClosureNotifier] Cierre #%1 actualizado (status: closed, balance: %2)")
                     .arg(closureId)
                     .arg(shown));
}

// Sums all the movements again instead of adding the latest one, so calling it twice gives the
// same total. Movements of 5000.00 and -1200.50 make 500000 - 120050 = 379950 cents, written as
// 3799.50.
QCoro::Task<void> FiscalClosureNotifier::refreshCurrentClosureTotals(qint64 closureId) {
  QPointer<FiscalClosureNotifier> self(this);
  try {
    // The check, the sum and the write share one run on the database. None means that no closing
    // was open and nothing was written, so the reloads below are skipped as well.
    auto write = ref_.read(appDatabaseProvider).run([closureId](AppDatabase& d) -> std::optional<double> {
      if (!d.member<FiscalClosureRepository>().getOpenClosure()) return std::nullopt;
      std::int64_t sum = 0;
      for (const CashMovementModel& m : d.member<CashMovementRepository>().getMovementsByClosure(closureId))
        sum += amountCents(m.amount);
      const double total = centsToDouble(sum);
      d.member<FiscalClosureRepository>().setTotalCash(closureId, total);
      return total;
    });
    const std::optional<double> total = co_await std::move(write);
    if (!total || !self) co_return;
    co_await loadOpenClosure();
    if (!self) co_return;
    co_await loadClosures();
    Console::print(QStringLiteral("💰 [FiscalClosureNotifier] Cierre #%1 actualizado con nuevo total: %2")
                       .arg(closureId)
                       .arg(*total));
  } catch (...) {
    Console::print(QStringLiteral("❌ Error al refrescar totales de cierre: ") + currentExceptionText());
  }
}

// Starts from the full stored list each time: the held one may already be narrowed by an earlier
// filter, and its dropped rows could not come back. loadClosures undoes the filter.
QCoro::Task<void> FiscalClosureNotifier::filterClosures(ClosureFilter filter) {
  QPointer<FiscalClosureNotifier> self(this);
  auto loading = state();
  loading.isLoading = true;
  setState(std::move(loading));
  try {
    auto read =
        ref_.read(fiscalClosureRepositoryProvider).run([](FiscalClosureRepository& r) { return r.getAllClosures(); });
    const std::vector<FiscalClosureModel> all = co_await std::move(read);
    if (!self) co_return;
    auto next = state();
    next.closures.clear();
    for (const FiscalClosureModel& c : all)
      if (closureMatchesFilter(c, filter)) next.closures.append(c);
    next.isLoading = false;
    setState(std::move(next));
  } catch (...) {
    Console::print(QStringLiteral("❌ Error al filtrar cierres: ") + currentExceptionText());
    if (!self) co_return;
    auto failed = state();
    failed.isLoading = false;
    setState(std::move(failed));
  }
}

ClosureSummary summarizeClosure(const FiscalClosureModel& open, const std::vector<PaymentMethodModel>& methods,
                                const std::vector<PaymentModel>& payments,
                                const std::vector<std::pair<std::optional<qint64>, double>>& movements) {
  ClosureSummary summary;
  QHash<qint64, qint64> sales;
  for (const PaymentModel& p : payments) sales[p.methodId] += amountCents(p.amount);
  QHash<qint64, qint64> totals = sales;
  // A movement without a method enters no total, and so not the general sum either.
  for (const auto& [methodId, amount] : movements)
    if (methodId) totals[*methodId] += amountCents(amount);

  qint64 general = 0;
  qint64 cash = 0;
  qint64 card = 0;
  // The method list drives the result: amounts booked on a method id that is not in it appear
  // nowhere, not even in totalGeneral. A method without entries reads as 0.
  for (const PaymentMethodModel& method : methods) {
    const qint64 sold = sales.value(method.id);
    const qint64 total = totals.value(method.id);
    const PaymentMethodKind kind = paymentMethodKind(method.name);
    const ClosingSalesFigure figure = closingSalesFigure(kind);
    if (sold > 0) summary.salesTotals.emplace_back(method.name, centsToDouble(sold));
    // Tests for not zero rather than above zero, so a method with only withdrawals still shows its
    // negative total.
    if (total != 0 || alwaysListed(kind)) summary.totals.emplace_back(method.name, centsToDouble(total));
    general += total;
    // Cash and card are taken from sales, so deposits and withdrawals do not move the closing's
    // totalCash and totalCard.
    if (figure == ClosingSalesFigure::cash && sold > 0) cash = sold;
    if (figure == ClosingSalesFigure::card && sold > 0) card = sold;
  }
  summary.totalGeneral = centsToDouble(general);
  summary.closure = open.copyWith(centsToDouble(cash), centsToDouble(card));
  return summary;
}

// Each criterion that is set can only reject, so an empty filter lets every closing through.
bool closureMatchesFilter(const FiscalClosureModel& closure, const ClosureFilter& filter) {
  if (filter.closingNumber && *filter.closingNumber != closure.id) return false;
  if (filter.balanceStatus && !filter.balanceStatus->isEmpty() &&
      closure.balanceStatus.compare(*filter.balanceStatus, Qt::CaseInsensitive) != 0)
    return false;
  const QDateTime reference = closure.endDateTime.value_or(closure.startDateTime);
  if (filter.startDate && reference < *filter.startDate) return false;
  // With an end date at midnight starting the 10th, a closing ended at 18:30 that day passes, and
  // so does one at exactly midnight starting the 11th.
  if (filter.endDate && reference > filter.endDate->addSecs(86'400)) return false;
  return true;
}

namespace {

// Filled in one database run. Movements are cut down to the pairs that summarizeClosure takes.
struct SummaryRows {
  std::vector<PaymentMethodModel> methods;
  std::vector<PaymentModel> payments;
  std::vector<std::pair<std::optional<qint64>, double>> movements;
};

// Takes the closing by value, so it stays valid across the wait. Without an open closing the
// answer is an empty summary with a zero sum. A failing read is not caught here and passes to
// whoever awaits the task.
QCoro::Task<ClosureSummary> computeSummary(AppDatabase* db, std::optional<FiscalClosureModel> open) {
  Console::print(QStringLiteral("📦 [currentClosureProvider] Consultando cierre actual..."));
  if (!open) co_return ClosureSummary{};
  const qint64 closureId = open->id;
  auto read = db->run([closureId](AppDatabase& d) {
    SummaryRows rows{d.member<PaymentMethodRepository>().getAllMethods(),
                     d.member<PaymentRepository>().getPaymentsByClosure(closureId),
                     {}};
    for (const CashMovement& m : d.member<CashMovementRepository>().getRowsByClosure(closureId))
      rows.movements.emplace_back(m.methodId, m.amount);
    return rows;
  });
  const SummaryRows rows = co_await std::move(read);
  Console::print(QStringLiteral("💰 [currentClosureProvider] Movimientos encontrados: %1").arg(rows.movements.size()));
  ClosureSummary summary = summarizeClosure(*open, rows.methods, rows.payments, rows.movements);
  co_return summary;
}

}  // namespace

const Provider<FiscalClosureNotifier> fiscalClosureProvider("fiscalClosureProvider", [](Ref& ref) {
  return std::make_unique<FiscalClosureNotifier>(ref);
});

namespace {

// The held open closing alone: the summary is not read again when only the
// list of closings changes (the previous closings' page loads and filters it).
class HeldOpenClosure : public Notifier<std::optional<FiscalClosureModel>> {
public:
  explicit HeldOpenClosure(Ref ref) : Notifier(ref.read(fiscalClosureProvider).state().openClosure) {
    // The notifier also signals loading flags and list changes; comparing first keeps those from
    // reaching the summary.
    subscription_ = ref.listen<FiscalClosureNotifier>(fiscalClosureProvider, [this](FiscalClosureNotifier& closures) {
      if (closures.state().openClosure != state()) setState(closures.state().openClosure);
    });
  }

private:
  // Kept as a member because the listener captures this and belongs to the notifier's lifetime.
  ProviderSubscription subscription_;
};

const Provider<HeldOpenClosure> heldOpenClosureProvider("heldOpenClosureProvider", [](Ref& ref) {
  return std::make_unique<HeldOpenClosure>(ref);
});

}  // namespace

const Provider<FutureNotifier<ClosureSummary>> currentClosureProvider("currentClosureProvider", [](Ref& ref) {
  const auto open = ref.watch(heldOpenClosureProvider).state();
  // Watched only as a trigger; its value is not used. A sale changes neither watched provider,
  // which is why the summary has to be invalidated after one.
  ref.watch(cashMovementProvider);
  return std::make_unique<FutureNotifier<ClosureSummary>>(computeSummary(&ref.read(appDatabaseProvider), open));
});

// Starts false. saveFiscalClosureDetails does not touch it, so the flow that calls the close has
// to raise and lower it.
const Provider<StateController<bool>> isGlobalClosingInProgressProvider("isGlobalClosingInProgressProvider", [](Ref&) {
  return std::make_unique<StateController<bool>>(false);
});
