#include "state/tour/tour_progress_provider.h"

#include "base/state/provider_container.h"
#include "store/engine/app_database.h"
#include "store/engine/watch.h"
#include "state/shell/app_database_provider.h"

TourProgress readTourProgress(AppDatabase& db) {
  const std::optional<QueryRow> row = db.customSelectSingleOrNull(
      QStringLiteral("SELECT (SELECT COUNT(*) FROM products) AS products, "
                     "(SELECT COUNT(*) FROM fiscal_closures WHERE status = ?) AS open_closures, "
                     "(SELECT COUNT(*) FROM invoices) AS invoices, "
                     "(SELECT COUNT(*) FROM fiscal_closures WHERE status = ?) AS closed_closures"),
      {SqlValue(QStringLiteral("open")), SqlValue(QStringLiteral("closed"))});
  TourProgress p;
  if (!row) return p;
  p.products = row->readInt(QStringLiteral("products"));
  p.openClosures = row->readInt(QStringLiteral("open_closures"));
  p.invoices = row->readInt(QStringLiteral("invoices"));
  p.closedClosures = row->readInt(QStringLiteral("closed_closures"));
  return p;
}

const AutoDisposeProvider<StreamNotifier<TourProgress>> tourProgressProvider("tourProgressProvider", [](Ref& ref) {
  using Stream = StreamNotifier<TourProgress>;
  AppDatabase* db = &ref.read(appDatabaseProvider);
  return std::make_unique<Stream>([db](StreamSink<TourProgress> sink) -> Stream::Cancel {
    auto watch = db->watch<TourProgress>({QStringLiteral("products"), QStringLiteral("fiscal_closures"),
                                          QStringLiteral("invoices")},
                                         [](AppDatabase& d) { return readTourProgress(d); });
    watch->setListener([sink](const TourProgress& progress) { sink.data(progress); });
    QObject::connect(watch.get(), &WatchBase::failed,
                     [sink](const QString& message) { sink.error(AsyncError::fromMessage(message)); });
    return [watch] {};
  });
});
