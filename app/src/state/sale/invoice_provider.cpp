/*
 * Holds the invoice list, voids invoices and streams the current closure's invoices and the next
 * invoice number. The list is loaded on construction and later patched or read again, while the
 * two streams follow the database through watches. A void runs in a fixed order: snapshot,
 * transaction, refresh of the held state, then the cloud reversal. Coroutines that touch the
 * notifier or the container after a wait first check that it still exists.
 */
#include "state/sale/invoice_provider.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "data/sale/payment_repository.h"
#include "services/cloud/cloud_sync_service.h"
#include "state/sale/checkout_processor.h"
#include "state/cloud/cloud_sync_providers.h"
#include "state/shell/app_database_provider.h"
#include "state/catalog/products_provider.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/sale/payment_method_provider.h"
#include "state/sale/sales_port.h"
#include "store/engine/watch.h"

#include <QPointer>

// Callers can tell this failure apart by its type; its text is already worded for the cashier.
InvoiceAlreadyVoidedError::InvoiceAlreadyVoidedError(qint64 invoiceId)
    : std::runtime_error(QStringLiteral("La factura #%1 ya está anulada.").arg(invoiceId).toStdString()),
      invoiceId_(invoiceId) {}

InvoiceNotifier::InvoiceNotifier(Ref ref, DataAccess<InvoiceRepository> repository)
    : Notifier(InvoiceState{}), ref_(ref), repository_(repository) {
  detach(loadInvoices(), QStringLiteral("InvoiceNotifier::loadInvoices"));
}

QCoro::Task<void> InvoiceNotifier::loadInvoices() {
  QPointer<InvoiceNotifier> self(this);
  // The old list stays visible during the load, and a failed load below puts it back with the flag
  // cleared.
  setState(InvoiceState{state().invoices, true});
  try {
    const auto invoices = co_await repository_.run([](InvoiceRepository& r) { return r.getAllInvoices(); });
    if (!self) co_return;
    setState(InvoiceState{QList<InvoiceModel>(invoices.begin(), invoices.end()), false});
  } catch (...) {
    if (self) setState(InvoiceState{state().invoices, false});
  }
}

// Stores the mark first and then patches the held copy, which saves reading the whole list again.
// An id missing from the list changes nothing in memory, and a failure goes to the console instead
// of the caller.
QCoro::Task<void> InvoiceNotifier::markAsSynced(qint64 invoiceId) {
  QPointer<InvoiceNotifier> self(this);
  try {
    co_await repository_.run([invoiceId](InvoiceRepository& r) {
      r.markAsSynced(invoiceId);
      return 0;
    });
    if (!self) co_return;
    QList<InvoiceModel> next = state().invoices;
    for (InvoiceModel& invoice : next)
      if (invoice.id == invoiceId) invoice = invoice.copyWith(std::nullopt, std::nullopt, true);
    setState(InvoiceState{std::move(next), state().isLoading});
  } catch (...) {
    Console::print(QStringLiteral("⚠️ Error marcando synced en provider: ") + currentExceptionText());
  }
}

// Hands a copy of ref_ to a static function, so the void can run to its end without using this
// notifier, even if it is destroyed during a wait.
QCoro::Task<void> InvoiceNotifier::voidInvoiceWithReversal(qint64 invoiceId, std::optional<qint64> userId) {
  auto voiding = voidWithReversal(ref_, invoiceId, userId);
  co_await std::move(voiding);
}

// Leaves the loading flag as it finds it, so a loadInvoices still running keeps its indicator.
// Unlike loadInvoices, it passes a failed read on to the caller.
QCoro::Task<void> InvoiceNotifier::reloadKeepingFlag() {
  QPointer<InvoiceNotifier> self(this);
  const auto invoices = co_await repository_.run([](InvoiceRepository& r) { return r.getAllInvoices(); });
  if (self) setState(InvoiceState{QList<InvoiceModel>(invoices.begin(), invoices.end()), state().isLoading});
}

QCoro::Task<void> InvoiceNotifier::voidWithReversal(Ref ref, qint64 invoiceId, std::optional<qint64> userId) {
  AppDatabase& db = ref.read(appDatabaseProvider);
  // Read before the first wait, while the container is known to be open.
  const auto settings = ref.read(salesPortProvider).generalSettings();

  struct Before {
    std::optional<InvoiceModel> invoice;
    std::vector<PaymentModel> payments;
  };
  // The cloud reversal further down needs the invoice and its payments as they stood before the
  // void.
  const Before before = co_await db.run([invoiceId](AppDatabase& d) {
    return Before{d.member<InvoiceRepository>().getInvoiceById(invoiceId),
                  d.member<PaymentRepository>().getPaymentsByInvoice(invoiceId)};
  });

  // An invoice already voided makes this throw, which skips the refresh and the cloud reversal
  // below.
  const StoredVoid outcome = co_await db.run(
      [invoiceId, userId](AppDatabase& d) { return CheckoutProcessor::storeVoid(d, invoiceId, userId); });
  const bool voided = outcome.voided;

  // Only a list someone holds is read again; none is made for it.
  if (ref.isValid() && ref.exists(invoiceProvider)) {
    auto reload = ref.read(invoiceProvider).reloadKeepingFlag();
    co_await std::move(reload);
  }
  // The void is already stored at this point; what follows works on the container's providers and
  // has no purpose once it is closed.
  if (!ref.isValid()) co_return;
  ref.invalidate(currentClosureProvider);
  // Products are read again when stock came back; with 0 restocked lines the held stock figures
  // still stand.
  if (outcome.restockedLines > 0)
    detach(ref.read(productsProvider).loadProducts(), QStringLiteral("ProductsNotifier::loadProducts"));

  // A sale whose live mirror still runs is reversed once that mirror lands.
  const bool mirrored = before.invoice && (before.invoice->isSynced ||
                                           ref.read(cloudSyncServiceProvider).liveMirrors().contains(invoiceId));
  // mirrored implies that before.invoice has a value, so the dereferences below rely on this
  // condition.
  if (voided && mirrored && settings && settings->cloudSyncEnabled) {
    const auto& methods = ref.read(paymentMethodProvider);
    std::vector<CloudPayment> payments;
    // The cloud record names the payment method, so each method id is translated here.
    for (const PaymentModel& p : before.payments) payments.push_back({methods.nameOf(p.methodId), p.amount});
    detach(ref.read(cloudSyncServiceProvider)
               .syncVoidInvoice(settings->cloudBusinessId, QString::number(before.invoice->fiscalCloseId), invoiceId,
                                CloudSyncService::paymentRecords(payments), before.invoice->total),
           QStringLiteral("CloudSyncService::syncVoidInvoice"));
  }
}

const Provider<InvoiceNotifier> invoiceProvider("invoiceProvider", [](Ref& ref) {
  return std::make_unique<InvoiceNotifier>(ref, ref.read(invoiceRepositoryProvider));
});

const Provider<StreamNotifier<std::vector<InvoiceModel>>> todayInvoicesStreamProvider(
    "todayInvoicesStreamProvider", [](Ref& ref) {
      using Stream = StreamNotifier<std::vector<InvoiceModel>>;
      // Watching the closure summary ties the stream to the current closure: a new summary leads
      // to a new stream with its own closure id.
      const AsyncValue<ClosureSummary> summary = ref.watch(currentClosureProvider).state();
      AppDatabase* db = &ref.read(appDatabaseProvider);
      return std::make_unique<Stream>([summary, db](StreamSink<std::vector<InvoiceModel>> sink) -> Stream::Cancel {
        // Nothing is sent while the summary loads, whereas a failed summary or a missing closure
        // sends an empty list.
        if (summary.isLoading()) return {};
        if (const AsyncError* error = summary.errorOrNull()) {
          Console::print(QStringLiteral("❌ [todayInvoicesStreamProvider] Error: ") + error->message);
          sink.data({});
          return {};
        }
        // Loading and error are ruled out above, so the summary has a value here.
        const auto& closure = summary.valueOrNull()->closure;
        if (!closure) {
          sink.data({});
          return {};
        }
        auto watch = InvoiceRepository::watchInvoicesByClosure(*db, closure->id);
        watch->setListener([sink](const std::vector<InvoiceModel>& invoices) { sink.data(invoices); });
        QObject::connect(watch.get(), &WatchBase::failed,
                         [sink](const QString& message) { sink.error(AsyncError::fromMessage(message)); });
        // The empty body is intended: the capture keeps the watch alive for as long as the stream
        // holds this cancel function.
        return [watch] {};
      });
    });

const Provider<StreamNotifier<qint64>> nextInvoiceNumberStreamProvider("nextInvoiceNumberStreamProvider", [](Ref& ref) {
  AppDatabase* db = &ref.read(appDatabaseProvider);
  return std::make_unique<StreamNotifier<qint64>>([db](StreamSink<qint64> sink) -> StreamNotifier<qint64>::Cancel {
    // Names the invoices table as the one whose changes run the query again, so a newly stored
    // sale moves the number on.
    auto watch = db->watch<qint64>({QStringLiteral("invoices")},
                                   [](AppDatabase& d) { return d.member<InvoiceRepository>().nextInvoiceNumber(); });
    watch->setListener([sink](const qint64& next) { sink.data(next); });
    QObject::connect(watch.get(), &WatchBase::failed,
                     [sink](const QString& message) { sink.error(AsyncError::fromMessage(message)); });
    // Holds the watch through its capture, as in the stream above.
    return [watch] {};
  });
});
