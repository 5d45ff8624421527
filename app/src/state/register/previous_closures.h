#pragma once
// The register's history: the applied filter (kept for the whole run), the
// seven-day view, the subtitle, and the recent closings of the register
// screen's card (its own unfiltered watch of the closings).
//
//   auto& filter = ref.read(closureFilterStateProvider);
//   filter.set(ClosureFilterState{});                    // "Limpiar filtros"
//   const auto shown = lastSevenDays(closures, clock.now());

#include "base/state/async_notifiers.h"
#include "base/state/notifier.h"
#include "base/state/provider.h"
#include "domain/register/fiscal_closure_model.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

struct ClosureFilterState {
  std::optional<QDateTime> start;  // midnight of the first day
  std::optional<QDateTime> end;    // midnight of the last day
  std::optional<QString> status;   // "ok", "faltante" or "sobrante"
  std::optional<qint64> closureId;

  bool isApplied() const { return start || end || status || closureId; }
  // Diagnostics; the closing number is not part of it.
  QString toString() const;
  friend bool operator==(const ClosureFilterState&, const ClosureFilterState&) = default;
};

extern const Provider<StateController<ClosureFilterState>> closureFilterStateProvider;

// Closed closings that ended strictly after now minus seven days, newest first.
QList<FiscalClosureModel> lastSevenDays(const QList<FiscalClosureModel>& closures, const QDateTime& now);
// "Mostrando cierres de los últimos 7 días" or "Resultados filtrados …".
QString previousClosuresSubtitle(const ClosureFilterState& filter);
// A whole number, or none (letters, blanks, nothing).
std::optional<qint64> closingNumberOf(const QString& text);
// What the card and its tooltip say of a balance status.
struct BalanceStatusView {
  enum class Role { error, warning, success };
  Role role;
  QString tooltip;
  QString sentence;
  QString label;  // "Faltante", "Sobrante", "Correcto"
};
BalanceStatusView balanceStatusView(const QString& balanceStatus);

// The three closings with the highest ids, newest first; live.
extern const Provider<StreamNotifier<std::vector<FiscalClosureModel>>> recentClosuresProvider;
