#pragma once
// The register's state: the closings, the one open closing, its opening with
// the cashier's automatic shift, and the summary of the open register.
//
//   const auto open = ref.read(fiscalClosureProvider).state().openClosure;
//   const qint64 id = co_await ref.read(fiscalClosureProvider).openClosure(5000.0);
//   ref.invalidate(currentClosureProvider);   // after a sale or a void

#include "base/state/async_notifiers.h"
#include "base/state/notifier.h"
#include "base/state/provider.h"
#include "base/state/provider_container.h"
#include "domain/register/amounts_by_method.h"
#include "domain/register/fiscal_closure_model.h"
#include "domain/sale/payment_method_model.h"
#include "domain/sale/payment_model.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <optional>
#include <utility>
#include <vector>

// The previous-closings filter; every criterion optional.
struct ClosureFilter {
  std::optional<qint64> closingNumber;
  std::optional<QDateTime> endDate;
  std::optional<QDateTime> startDate;
  std::optional<QString> balanceStatus;  // none or empty: any
};

// The filter test: the reference date (end, or start while open) not before
// the start date and not after the end date plus 86,400 s (inclusive).
bool closureMatchesFilter(const FiscalClosureModel& closure, const ClosureFilter& filter);

struct FiscalClosureState {
  QList<FiscalClosureModel> closures;
  std::optional<FiscalClosureModel> openClosure;
  bool isLoading = false;
};

class FiscalClosureNotifier : public Notifier<FiscalClosureState> {
public:
  static const char* const kAutoShiftNote;  // "Apertura automática al iniciar caja"
  static const char* const kNewShiftNote;   // "Inicio de turno tras cambio de usuario"

  // Starts loadClosures and loadOpenClosure without waiting.
  explicit FiscalClosureNotifier(Ref ref);

  // Failures keep the state (and reach no one).
  QCoro::Task<void> loadClosures();
  QCoro::Task<void> loadOpenClosure();
  // Opens the register (or reuses the open one) and the signed-in user's
  // shift in it; answers the closing id. A failure to open passes on.
  QCoro::Task<qint64> openClosure(double openingAmount);
  // A shift for the signed-in user in the held open closing; else nothing.
  QCoro::Task<void> startNewShift(double openingAmount);
  // Never fails: none when missing or on error.
  QCoro::Task<std::optional<FiscalClosureModel>> getClosureById(qint64 id);
  // Closes a work shift with its count (one detail row per expected entry).
  // Failures pass on.
  QCoro::Task<void> closeCurrentShift(AmountsByMethod counted, AmountsByMethod expected,
                                      std::optional<QString> observations, qint64 shiftId, double difference,
                                      double countedCash);
  // Marks the closing closed; without a status the stored one stays. Reloads.
  QCoro::Task<void> updateClosure(QDateTime endDateTime, qint64 closureId,
                                  std::optional<QString> balanceStatus = std::nullopt);
  // After a cash movement: writes the sum of the closing's signed movements
  // into total_cash (while a closing is open). Never fails.
  QCoro::Task<void> refreshCurrentClosureTotals(qint64 closureId);
  // Replaces `closures` with the matching ones (closureMatchesFilter).
  QCoro::Task<void> filterClosures(ClosureFilter filter);

private:
  Ref ref_;
};

// The open register's figures: sales per method (only sums above 0), totals per
// method with the cash movements added (zero totals left out except
// "Efectivo"), and their sum. Methods keep the order of the method list.
struct ClosureSummary {
  std::optional<FiscalClosureModel> closure;  // totalCash/totalCard from the sales
  std::vector<std::pair<QString, double>> salesTotals;
  std::vector<std::pair<QString, double>> totals;
  double totalGeneral = 0.0;
};

// The summary's arithmetic (in cents) over the open closing, the method list,
// its invoices' payments and its movements as (method id or none, signed amount).
ClosureSummary summarizeClosure(const FiscalClosureModel& open, const std::vector<PaymentMethodModel>& methods,
                                const std::vector<PaymentModel>& payments,
                                const std::vector<std::pair<std::optional<qint64>, double>>& movements);

extern const Provider<FiscalClosureNotifier> fiscalClosureProvider;
// Recomputed when the held open closing changes, after every movement load and
// when invalidated.
extern const Provider<FutureNotifier<ClosureSummary>> currentClosureProvider;
// True exactly while a register close saves (set by the close flows).
extern const Provider<StateController<bool>> isGlobalClosingInProgressProvider;
