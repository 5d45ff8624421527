/*
 * Loads an invoice's payments on demand into a map held in the notifier's state, and streams the
 * latest change given out of a database watch. A load first lets one event loop turn pass, then
 * reads the repository and publishes a new map; forgetInvoice removes an entry so that the next
 * load goes to storage again. The change stream is separate and shares nothing with that map.
 */
#include "state/sale/payment_provider.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "base/state/provider_container.h"
#include "base/time/time_source.h"
#include "data/sale/payment_repository.h"
#include "store/engine/app_database.h"
#include "store/engine/watch.h"
#include "state/shell/app_database_provider.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QCoreApplication>
#include <coroutine>

namespace {

// One turn of the event loop, so readers see the republished state first.
// (A QTimer signal awaited through qCoro hands its private-signal tag over
// as a null reference, which the undefined-behaviour checks refuse.)
struct NextTurn {
  // Reports not ready so that the coroutine really suspends.
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) const {
    // The queued call resumes the coroutine from the application object's event loop. A direct
    // call would resume it inside await_suspend, with no turn in between.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
  }
  void await_resume() const noexcept {}
};

}  // namespace

QCoro::Task<void> PaymentNotifier::loadPaymentsByInvoice(qint64 invoiceId) {
  // Tests for the key, not for payments: an invoice without payments is held as an empty list and
  // is not read again.
  if (state().paymentsByInvoice.contains(invoiceId)) co_return;
  QPointer<PaymentNotifier> self(this);
  Console::print(QStringLiteral("⏳ [PaymentNotifier] Cargando pagos de factura %1...").arg(invoiceId));
  QElapsedTimer stopwatch;
  stopwatch.start();
  setState(state());
  co_await NextTurn{};
  // The notifier may have been destroyed during that turn, so it is tested before repository_ is
  // used.
  if (!self) co_return;
  try {
    const auto payments =
        co_await repository_.run([invoiceId](PaymentRepository& r) { return r.getPaymentsByInvoice(invoiceId); });
    if (!self) co_return;
    Console::print(QStringLiteral("✅ [PaymentNotifier] Pagos de factura %1 cargados (%2 registros) en %3 ms")
                       .arg(invoiceId)
                       .arg(payments.size())
                       .arg(stopwatch.elapsed()));
    // The map is copied after the read, so entries that other loads added during the wait are
    // kept.
    auto map = state().paymentsByInvoice;
    map.insert(invoiceId, QList<PaymentModel>(payments.begin(), payments.end()));
    setState(state().copyWith(std::move(map)));
  } catch (...) {
    const QString error = currentExceptionText();
    Console::print(QStringLiteral("❌ [PaymentNotifier] Error al cargar pagos de factura %1: ").arg(invoiceId) + error);
    // No entry is stored on failure, so a later call for this invoice tries the read again.
    if (self) setState(state().copyWith(std::nullopt, error));
  }
}

// An invoice that is not held causes no publication, so listeners are not woken for nothing.
void PaymentNotifier::forgetInvoice(qint64 invoiceId) {
  if (!state().paymentsByInvoice.contains(invoiceId)) return;
  auto map = state().paymentsByInvoice;
  map.remove(invoiceId);
  setState(state().copyWith(std::move(map)));
}

const Provider<PaymentNotifier> paymentProvider("paymentProvider", [](Ref& ref) {
  return std::make_unique<PaymentNotifier>(ref.read(paymentRepositoryProvider));
});

const AutoDisposeProvider<StreamNotifier<std::optional<double>>> lastChangeProvider("lastChangeProvider", [](Ref& ref) {
  AppDatabase* db = &ref.read(appDatabaseProvider);
  const QDateTime since(TimeSource::current().localNow().date(), QTime(0, 0));
  return std::make_unique<StreamNotifier<std::optional<double>>>(
      [db, since](StreamSink<std::optional<double>> sink) -> StreamNotifier<std::optional<double>>::Cancel {
        auto watch = PaymentRepository::watchLastChangeGiven(*db, since);
        watch->setListener([sink](const std::optional<double>& change) { sink.data(change); });
        QObject::connect(watch.get(), &WatchBase::failed,
                         [sink](const QString& message) { sink.error(AsyncError::fromMessage(message)); });
        // The cancel function does nothing when called; its captured copy of watch keeps the watch
        // alive for as long as the function is held.
        return [watch] {};
      });
});
