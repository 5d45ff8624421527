/*
 * Keeps the stored payment methods in memory for the counter: construction starts a seeding step
 * and then a load, and later writes go to the repository first and are followed by a full reload.
 * The held list is therefore replaced from storage and not patched in place. Each coroutine keeps
 * a QPointer to its notifier and tests it after a wait, because the notifier can be destroyed
 * while the repository works.
 */
#include "state/sale/payment_method_provider.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "base/state/provider_container.h"
#include "data/sale/payment_method_repository.h"
#include "state/shell/data_access_providers.h"
#include "store/engine/app_database.h"

#include <QPointer>

PaymentMethodNotifier::PaymentMethodNotifier(DataAccess<PaymentMethodRepository> repository)
    : Notifier(PaymentMethodState{}), repository_(repository) {
  // A constructor cannot wait, so the work runs detached and readers start with an empty list.
  detach(initialize(), QStringLiteral("PaymentMethodNotifier::initialize"));
}

// Seeding must finish before the load, or the first list could miss the default methods. When
// seeding fails the error is published and no load follows.
QCoro::Task<void> PaymentMethodNotifier::initialize() {
  QPointer<PaymentMethodNotifier> self(this);
  Console::print(QStringLiteral("🟣 [PaymentMethodNotifier] Inicializando..."));
  try {
    co_await repository_.run([](PaymentMethodRepository& r) {
      r.seedDefaultMethods();
      return 0;
    });
  } catch (...) {
    const QString error = currentExceptionText();
    Console::print(QStringLiteral("❌ [PaymentMethodNotifier] Error al inicializar: ") + error);
    if (self) setState(state().copyWith(std::nullopt, std::nullopt, error));
    co_return;
  }
  if (!self) co_return;
  co_await loadMethods();
}

QCoro::Task<void> PaymentMethodNotifier::loadMethods() {
  QPointer<PaymentMethodNotifier> self(this);
  Console::print(QStringLiteral("🔄 [PaymentMethodNotifier] Cargando métodos de pago..."));
  // Raises the loading flag and clears the last error; the old list stays readable during the
  // wait.
  setState(state().copyWith(std::nullopt, true, std::nullopt));
  try {
    const auto methods = co_await repository_.run([](PaymentMethodRepository& r) { return r.getAllMethods(); });
    if (!self) co_return;
    Console::print(QStringLiteral("✅ [PaymentMethodNotifier] Se cargaron %1 métodos de pago.").arg(methods.size()));
    QList<PaymentMethodModel> list;
    for (const PaymentMethodModel& m : methods) {
      Console::print(QStringLiteral("   → ID: %1, Nombre: %2, Activo: %3")
                         .arg(m.id)
                         .arg(m.name, m.isActive ? QStringLiteral("true") : QStringLiteral("false")));
      list.append(m);
    }
    // The list is published in one step once it is complete, so listeners see no half-filled
    // state.
    setState(state().copyWith(std::move(list), false, std::nullopt));
  } catch (...) {
    const QString error = currentExceptionText();
    Console::print(QStringLiteral("❌ [PaymentMethodNotifier] Error al cargar métodos: ") + error);
    // The flag has to come down on failure too, or the state would stay loading.
    if (self) setState(state().copyWith(std::nullopt, false, error));
  }
}

// There is no catch: an exception from the write leaves through co_await and skips the reload. If
// the notifier is gone by then, the write stands and just the reload is dropped.
QCoro::Task<void> PaymentMethodNotifier::addMethod(PaymentMethodModel method) {
  QPointer<PaymentMethodNotifier> self(this);
  Console::print(QStringLiteral("➕ [PaymentMethodNotifier] Agregando método: ") + method.name);
  auto store = repository_.run([method](PaymentMethodRepository& r) { return r.addPaymentMethod(method); });
  co_await std::move(store);
  if (self) co_await loadMethods();
}

QCoro::Task<void> PaymentMethodNotifier::updateMethod(PaymentMethodModel method) {
  QPointer<PaymentMethodNotifier> self(this);
  Console::print(QStringLiteral("📝 [PaymentMethodNotifier] Actualizando método ID: ") + QString::number(method.id));
  auto store = repository_.run([method](PaymentMethodRepository& r) { return r.updatePaymentMethod(method); });
  co_await std::move(store);
  if (self) co_await loadMethods();
}

// Searches the held list alone, so before the first load finishes it finds no name.
std::optional<QString> PaymentMethodNotifier::nameOf(qint64 methodId) const {
  for (const PaymentMethodModel& m : state().methods)
    if (m.id == methodId) return m.name;
  return std::nullopt;
}

const Provider<PaymentMethodNotifier> paymentMethodProvider("paymentMethodProvider", [](Ref& ref) {
  return std::make_unique<PaymentMethodNotifier>(ref.read(paymentMethodRepositoryProvider));
});
