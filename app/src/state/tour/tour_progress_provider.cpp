/*
 * Counts products, closures and invoices and publishes them as a stream that is refreshed by a
 * database watch. Results and failures of the watch both go into the provider's sink.
 */
#include "state/tour/tour_progress_provider.h"

#include "base/state/provider_container.h"
#include "data/catalog/product_repository.h"
#include "data/register/fiscal_closure_repository.h"
#include "data/sale/invoice_repository.h"
#include "store/engine/app_database.h"
#include "store/engine/watch.h"
#include "state/shell/app_database_provider.h"

TourProgress readTourProgress(AppDatabase& db) {
  FiscalClosureRepository& closures = db.member<FiscalClosureRepository>();
  // openClosures describes the present state, while the engine compares the other three with an
  // earlier count.
  TourProgress p;
  p.products = db.member<ProductRepository>().countAll();
  p.openClosures = closures.countByStatus(QStringLiteral("open"));
  p.invoices = db.member<InvoiceRepository>().countAll();
  p.closedClosures = closures.countByStatus(QStringLiteral("closed"));
  return p;
}

const AutoDisposeProvider<StreamNotifier<TourProgress>> tourProgressProvider("tourProgressProvider", [](Ref& ref) {
  using Stream = StreamNotifier<TourProgress>;
  AppDatabase* db = &ref.read(appDatabaseProvider);
  return std::make_unique<Stream>([db](StreamSink<TourProgress> sink) -> Stream::Cancel {
    // The list has to name each table that readTourProgress() counts; a change in an unlisted
    // table would not cause a new count.
    auto watch = db->watch<TourProgress>({QStringLiteral("products"), QStringLiteral("fiscal_closures"),
                                          QStringLiteral("invoices")},
                                         [](AppDatabase& d) { return readTourProgress(d); });
    watch->setListener([sink](const TourProgress& progress) { sink.data(progress); });
    QObject::connect(watch.get(), &WatchBase::failed,
                     [sink](const QString& message) { sink.error(AsyncError::fromMessage(message)); });
    // The cancel function has an empty body; its capture is what matters, since it shares
    // ownership of the watch and keeps it alive as long as the function is held.
    return [watch] {};
  });
});
