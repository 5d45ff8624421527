/*
 * Supplies the previous closings list with its filter state, its default seven-day selection, the
 * texts and status views it shows, and a live stream of the three highest-numbered closings. The
 * selection and text functions depend only on their arguments, with the current time passed in.
 * The stream reads the database itself and does not apply the filter state.
 */
#include "state/register/previous_closures.h"

#include "base/state/provider_container.h"
#include "store/engine/app_database.h"
#include "store/engine/watch.h"
#include "data/register/fiscal_closure_repository.h"
#include "state/shell/app_database_provider.h"

#include <algorithm>

namespace {
constexpr qint64 kSevenDaysSeconds = 604800;

QString day(const std::optional<QDateTime>& at) { return at ? at->toString(QStringLiteral("dd/MM/yyyy")) : QString(); }
}  // namespace

QString ClosureFilterState::toString() const {
  const auto text = [](const std::optional<QDateTime>& at) {
    return at ? at->toString(Qt::ISODate) : QStringLiteral("null");
  };
  return QStringLiteral("ClosureFilterState(start: ") + text(start) + QStringLiteral(", end: ") + text(end) +
         QStringLiteral(", status: ") + status.value_or(QStringLiteral("null")) + QStringLiteral(")");
}

const Provider<StateController<ClosureFilterState>> closureFilterStateProvider("closureFilterStateProvider", [](Ref&) {
  return std::make_unique<StateController<ClosureFilterState>>();
});

QList<FiscalClosureModel> lastSevenDays(const QList<FiscalClosureModel>& closures, const QDateTime& now) {
  // Counts back 604800 elapsed seconds, not calendar days: at noon the cutoff is noon seven days
  // earlier, and a closing that ended at exactly that moment is left out.
  const QDateTime from = now.addSecs(-kSevenDaysSeconds);
  QList<FiscalClosureModel> out;
  for (const FiscalClosureModel& c : closures)
    if (c.status == ClosureStatus::closed && c.endDateTime && *c.endDateTime > from) out.append(c);
  // Dereferencing the end times relies on the loop above, which admits only closings that have
  // one. Equal end times keep their input order.
  std::stable_sort(out.begin(), out.end(), [](const FiscalClosureModel& a, const FiscalClosureModel& b) {
    return *a.endDateTime > *b.endDateTime;
  });
  return out;
}

QString previousClosuresSubtitle(const ClosureFilterState& filter) {
  if (!filter.isApplied()) return QStringLiteral("Mostrando cierres de los últimos 7 días");
  // Each bound is optional, so a filter with only an end date gives just the "hasta" part.
  QStringList parts;
  if (filter.start) parts << QStringLiteral("desde ") + day(filter.start);
  if (filter.end) parts << QStringLiteral("hasta ") + day(filter.end);
  QString text = QStringLiteral("Resultados filtrados ") + parts.join(QLatin1Char(' '));
  if (filter.status) text += QStringLiteral(" (") + filter.status->toUpper() + QStringLiteral(")");
  return text;
}

std::optional<qint64> closingNumberOf(const QString& text) {
  bool ok = false;
  const qint64 n = text.trimmed().toLongLong(&ok);
  // Kept apart from a typed 0, which is a valid result: " 12 " gives 12, while empty text, "12a"
  // or a number too large for 64 bits gives nothing.
  if (!ok) return std::nullopt;
  return n;
}

BalanceStatusView balanceStatusView(const QString& balanceStatus) {
  // Case and outer spaces are ignored, so " Faltante " matches. Text that matches neither word,
  // empty included, falls through to the success view.
  const QString s = balanceStatus.trimmed().toLower();
  if (s == QLatin1String("faltante"))
    return {BalanceStatusView::Role::error, QStringLiteral("Cierre con faltante"),
            QStringLiteral("Este cierre presentó un faltante en el balance."), QStringLiteral("Faltante")};
  if (s == QLatin1String("sobrante"))
    return {BalanceStatusView::Role::warning, QStringLiteral("Cierre con sobrante"),
            QStringLiteral("Este cierre presentó un sobrante en el balance."), QStringLiteral("Sobrante")};
  return {BalanceStatusView::Role::success, QStringLiteral("Cierre correcto"),
          QStringLiteral("Cierre completado correctamente, sin diferencias."), QStringLiteral("Correcto")};
}

const Provider<StreamNotifier<std::vector<FiscalClosureModel>>> recentClosuresProvider(
    "recentClosuresProvider", [](Ref& ref) {
      AppDatabase* db = &ref.read(appDatabaseProvider);
      using List = std::vector<FiscalClosureModel>;
      // The stream's start function captures the database pointer rather than the Ref, so the
      // database must outlive the stream.
      return std::make_unique<StreamNotifier<List>>([db](StreamSink<List> sink) -> StreamNotifier<List>::Cancel {
        auto watch = db->watch<List>({QStringLiteral("fiscal_closures")}, [](AppDatabase& d) {
          List all = d.member<FiscalClosureRepository>().getAllClosures();
          // Sorting must come before the cut: ids 2, 9, 4, 7 become 9, 7, 4. The order is by id,
          // not end time, and the status is not checked, so a closing still open can appear.
          std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.id > b.id; });
          if (all.size() > 3) all.resize(3);
          return all;
        });
        watch->setListener([sink](const List& list) { sink.data(list); });
        // A failed watch reaches listeners as an error on the same sink that carries the data.
        QObject::connect(watch.get(), &WatchBase::failed,
                         [sink](const QString& message) { sink.error(AsyncError::fromMessage(message)); });
        // The captured copy keeps the watch alive after this function returns.
        return [watch] {};
      });
    });
