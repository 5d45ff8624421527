#pragma once
// The register's state: the closings, the one open closing, its opening with
// the cashier's automatic shift, and the summary of the open register.
//
//   const auto open = ref.read(fiscalClosureProvider).state().openClosure;
//   const qint64 id = co_await ref.read(fiscalClosureProvider).openClosure(5000.0);
//   ref.invalidate(currentClosureProvider);   // after a sale or a void

#include "core/state/async_notifiers.h"
#include "core/state/notifier.h"
#include "core/state/provider.h"
#include "core/state/provider_container.h"
#include "domain/models/fiscal_closure_model.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <optional>
#include <utility>
#include <vector>

struct FiscalClosureState {
  QList<FiscalClosureModel> closures;
  std::optional<FiscalClosureModel> openClosure;
  bool isLoading = false;
};

class FiscalClosureNotifier : public Notifier<FiscalClosureState> {
public:
  static const char* const kAutoShiftNote;      // "Apertura automática al iniciar caja"
  static const char* const kNewShiftNote;       // "Inicio de turno tras cambio de usuario"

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

extern const Provider<FiscalClosureNotifier> fiscalClosureProvider;
// Recomputed when the held open closing changes and when invalidated.
extern const Provider<FutureNotifier<ClosureSummary>> currentClosureProvider;
