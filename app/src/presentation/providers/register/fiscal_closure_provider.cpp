/*
 * Keeps the list of cash closings and the open one, opens closings and work shifts, and sums up
 * the open closing by payment method. The notifier reads through repositories and publishes each
 * result with setState. The summary provider watches that state and computes from the open closing
 * it finds there. Amounts are added as whole cents and turned back into doubles at the end.
 */
#include "presentation/providers/register/fiscal_closure_provider.h"

#include "core/async/detach.h"
#include "core/console/console.h"
#include "core/format/number_format.h"
#include "infrastructure/database/daos/cash_movement_dao.h"
#include "infrastructure/database/daos/payment_dao.h"
#include "infrastructure/database/daos/payment_method_dao.h"
#include "infrastructure/database/tables/cash/cash_movements_table.h"
#include "infrastructure/domain/repositories/fiscal_closure_repository.h"
#include "infrastructure/domain/repositories/work_shift_repository.h"
#include "presentation/providers/data_access_providers.h"
#include "presentation/providers/register/work_shift_providers.h"
#include "presentation/providers/sales/sales_port.h"
#include "infrastructure/database/app_database.h"

#include <QHash>
#include <QPointer>

// These are UTF-8 bytes with accented letters, so they are converted with QString::fromUtf8 where
// a shift is opened.
const char* const FiscalClosureNotifier::kAutoShiftNote = "Apertura automática al iniciar caja";
const char* const FiscalClosureNotifier::kNewShiftNote = "Inicio de turno tras cambio de usuario";

// The two loads overlap: each can publish while the other is waiting for the database.
FiscalClosureNotifier::FiscalClosureNotifier(Ref ref) : Notifier(FiscalClosureState{}), ref_(ref) {
  detach(loadClosures(), QStringLiteral("FiscalClosureNotifier::loadClosures"));
  detach(loadOpenClosure(), QStringLiteral("FiscalClosureNotifier::loadOpenClosure"));
}

QCoro::Task<void> FiscalClosureNotifier::loadClosures() {
  QPointer<FiscalClosureNotifier> self(this);
  auto next = state();
  next.isLoading = true;
  setState(std::move(next));
  const auto repository = ref_.read(fiscalClosureRepositoryProvider);
  try {
    const auto closures = co_await repository.run([](FiscalClosureRepository& r) { return r.getAllClosures(); });
    if (!self) co_return;
    // Takes the state afresh after the await. A copy from before it could put back an old
    // openClosure if loadOpenClosure finished in between.
    auto loaded = state();
    loaded.closures = QList<FiscalClosureModel>(closures.begin(), closures.end());
    loaded.isLoading = false;
    setState(std::move(loaded));
  } catch (...) {
    // A failed read is not passed on: the closings already held stay and only the loading mark is
    // cleared.
    if (!self) co_return;
    auto failed = state();
    failed.isLoading = false;
    setState(std::move(failed));
  }
}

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

// Writes the closing first, because the shift needs its id. If that write fails the exception
// reaches the caller; a failure to open the shift is only printed, and the closing stays open.
QCoro::Task<qint64> FiscalClosureNotifier::openClosure(double openingAmount) {
  QPointer<FiscalClosureNotifier> self(this);
  // A local copy, because ref_ goes away with the notifier, which may be destroyed during an
  // await.
  const Ref ref = ref_;
  const auto closures = ref.read(fiscalClosureRepositoryProvider);
  const qint64 closureId =
      co_await closures.run([openingAmount](FiscalClosureRepository& r) { return r.openClosure(openingAmount); });

  // With nobody signed in, the closing opens without a shift.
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

  // The closing is already stored, so its id is returned even when the notifier is gone and there
  // is no state to refresh.
  if (!self) co_return closureId;
  co_await loadOpenClosure();
  if (!self) co_return closureId;
  co_await loadClosures();
  // Done after the shift attempt, so that the current shift is not read again before the new one
  // is stored.
  if (ref.isValid()) ref.invalidate(currentWorkShiftProvider);
  co_return closureId;
}

// Relies on the held openClosure and ends silently when there is none or nobody is signed in.
// Unlike in openClosure, a failure to open the shift reaches the caller.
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

// Gives none both for an unknown id and for a failed read; only the console message tells them
// apart. The held state is not touched.
QCoro::Task<std::optional<FiscalClosureModel>> FiscalClosureNotifier::getClosureById(qint64 id) {
  try {
    const auto closure =
        co_await ref_.read(fiscalClosureRepositoryProvider).run([id](FiscalClosureRepository& r) { return r.getById(id); });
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

namespace {

// Carries the three results out of a single database run, so the summing can happen after the
// await.
struct SummaryRows {
  std::vector<PaymentMethodModel> methods;
  std::vector<PaymentModel> payments;
  std::vector<CashMovement> movements;
};

// Whole cents add up exactly, where doubles would gather rounding errors. An amount that cannot be
// rounded counts as 0.
qint64 cents(double amount) { return roundToCents(amount).value_or(0); }

// The parameters are taken by value so that they live in the coroutine and stay valid across the
// await.
QCoro::Task<ClosureSummary> computeSummary(DataAccess<PaymentMethodDao> access,
                                           std::optional<FiscalClosureModel> open) {
  Console::print(QStringLiteral("📦 [currentClosureProvider] Consultando cierre actual..."));
  ClosureSummary summary;
  // Without an open closing the summary keeps its default values and the database is not asked.
  if (!open) co_return summary;
  const qint64 closureId = open->id;
  const SummaryRows rows = co_await access.database().run([closureId](AppDatabase& d) {
    return SummaryRows{d.member<PaymentMethodDao>().getAllMethods(), d.member<PaymentDao>().getPaymentsByClosure(closureId),
                       d.member<CashMovementDao>().getByClosure(closureId)};
  });
  Console::print(QStringLiteral("💰 [currentClosureProvider] Movimientos encontrados: %1").arg(rows.movements.size()));

  QHash<qint64, qint64> sales;
  for (const PaymentModel& p : rows.payments) sales[p.methodId] += cents(p.amount);
  // Totals begin as the sales and then take in the movements: sales of 100.00 and a movement of
  // -20.00 leave sales at 10000 cents and the total at 8000.
  QHash<qint64, qint64> totals = sales;
  // A movement without a payment method enters no total, not even the general one.
  for (const CashMovement& m : rows.movements)
    if (m.methodId) totals[*m.methodId] += cents(m.amount);

  qint64 general = 0;
  qint64 cash = 0;
  qint64 card = 0;
  // Only listed methods are reported, in list order; amounts under an id missing from the list are
  // left out of totalGeneral too.
  for (const PaymentMethodModel& method : rows.methods) {
    const qint64 sold = sales.value(method.id);
    const qint64 total = totals.value(method.id);
    const bool isCash = method.name == QLatin1String("Efectivo");
    if (sold > 0) summary.salesTotals.emplace_back(method.name, centsToDouble(sold));
    // Cash is listed even at zero; another method needs a total other than zero, which may be
    // negative.
    if (total != 0 || isCash) summary.totals.emplace_back(method.name, centsToDouble(total));
    general += total;
    // The closing's cash and card figures are sales alone, without movements. Methods are
    // recognised by their exact names, so renaming one leaves its figure at 0.
    if (isCash && sold > 0) cash = sold;
    if (method.name == QLatin1String("Tarjeta") && sold > 0) card = sold;
  }
  summary.totalGeneral = centsToDouble(general);
  summary.closure = open->copyWith(centsToDouble(cash), centsToDouble(card));
  co_return summary;
}

}  // namespace

const Provider<FiscalClosureNotifier> fiscalClosureProvider("fiscalClosureProvider", [](Ref& ref) {
  return std::make_unique<FiscalClosureNotifier>(ref);
});

const Provider<FutureNotifier<ClosureSummary>> currentClosureProvider("currentClosureProvider", [](Ref& ref) {
  const auto open = ref.watch(fiscalClosureProvider).state().openClosure;
  return std::make_unique<FutureNotifier<ClosureSummary>>(computeSummary(ref.read(paymentMethodDaoProvider), open));
});
