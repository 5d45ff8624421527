/*
 * Turns a confirmed payment result into a stored sale and then updates everything that depends on
 * it. A process-wide flag admits one run at a time. Each run copies the cart, user and register,
 * resolves the customer, and writes invoice, credit data, items and stock movements in one
 * transaction. Only after that are the cart cleared and the held providers invalidated, with the
 * cloud upload started in the background and the ticket printed. The view and the ref can both
 * disappear during a suspension, so they are tested again before later use.
 */
#include "presentation/usecases/checkout/checkout_processor.h"

#include "core/async/detach.h"
#include "core/console/console.h"
#include "core/format/number_format.h"
#include "core/format/shortest_double.h"
#include "core/json/variant_number.h"
#include "core/time/time_source.h"
#include "infrastructure/database/app_database.h"
#include "infrastructure/database/daos/customer_dao.h"
#include "infrastructure/database/daos/invoice_dao.h"
#include "infrastructure/database/tables/credits/credit_payments_table.h"
#include "infrastructure/database/tables/sales/customers_table.h"
#include "infrastructure/domain/repositories/invoice_item_repository.h"
#include "infrastructure/domain/repositories/stock_movements_repository.h"
#include "infrastructure/services/cloud/cloud_sync_service.h"
#include "infrastructure/services/log/local_log_service.h"
#include "presentation/providers/app_database_provider.h"
#include "presentation/providers/catalog/products_provider.h"
#include "presentation/providers/register/fiscal_closure_provider.h"
#include "presentation/providers/sales/cart_provider.h"
#include "presentation/providers/sales/invoice_provider.h"
#include "presentation/providers/sales/payment_method_provider.h"
#include "presentation/providers/sales/sales_port.h"
#include "presentation/usecases/checkout/checkout_printer_service.h"
#include "presentation/usecases/checkout/checkout_utils.h"

const char* const CheckoutProcessor::kDownPaymentNote = "Prima / Adelanto inicial";

namespace {

// The run holding the checkout-running flag, 0 when none; runs are numbered from 1.
std::uint64_t g_flagHolder = 0;
std::uint64_t g_lastRun = 0;

// A run gives up the flag early, once its cart is cleared, and its caller releases it again at the
// end. Comparing numbers makes that second release harmless: if run 2 has started while run 1
// still prints, the end of run 1 leaves the flag with run 2.
void releaseFlag(std::uint64_t run) {
  if (g_flagHolder == run) g_flagHolder = 0;
}

bool isCreditRest(const QVariantMap& entry) {
  const QVariant id = entry.value(QStringLiteral("methodId"));
  // The type is tested first, because a missing or textual id must not be converted and compared
  // as if it were a number.
  return isNumberVariant(id) && id.toLongLong() == kCreditRestMethodId;
}

// Amounts are summed as whole cents, so adding several payments gathers no floating point error. A
// missing or null amount counts as zero.
std::int64_t centsOf(const QVariant& amount) {
  if (!amount.isValid() || amount.isNull()) return 0;
  return roundToCents(amount.toDouble()).value_or(0);
}

struct ResolvedCustomer {
  qint64 id = 1;
  QString name;
};

// A credit customer from the payment result takes precedence over the one selected on the screen,
// and row 1 serves when neither names somebody else. A credit id whose row is not found is still
// kept, under a generic name.
QCoro::Task<ResolvedCustomer> resolveCustomer(AppDatabase* db, std::optional<qint64> creditCustomerId,
                                              std::optional<CustomerModel> selected) {
  ResolvedCustomer customer;
  try {
    if (creditCustomerId) {
      const qint64 id = *creditCustomerId;
      const auto row = co_await db->run([id](AppDatabase& d) { return d.member<CustomerDao>().getClientById(id); });
      customer.id = id;
      customer.name = row ? row->name : QStringLiteral("Cliente Crédito");
    } else if (selected && selected->id != 1) {
      customer.id = selected->id;
      customer.name = selected->name;
    } else {
      const auto row = co_await db->run([](AppDatabase& d) { return d.member<CustomerDao>().getClientById(1); });
      customer.name = row ? row->name : QStringLiteral("Consumidor final");
      if (row) customer.id = row->id;
    }
  } catch (...) {
    Console::print(QStringLiteral("Error recuperando cliente: ") + currentExceptionText());
    customer.name = QStringLiteral("Consumidor final");
  }
  co_return customer;
}

// Mirrors the sale and marks it synced only after a real send.
QCoro::Task<void> mirrorSale(Ref ref, QString businessId, QString userName, QString closureId, int hour,
                             qint64 invoiceId, QVariantList items, double total, QVariantList payments) {
  // This runs detached, with no caller waiting to handle an exception, so a failure ends in the
  // log. The sale is already stored locally and simply is not marked as synced.
  try {
    const SaleSyncOutcome outcome =
        co_await CloudSyncService::syncSale(businessId, userName, closureId, hour, invoiceId, items, total, payments);
    // The ref is tested after the upload because the container may have gone while it was under
    // way.
    if (outcome == SaleSyncOutcome::sent && ref.isValid()) co_await ref.read(invoiceProvider).markAsSynced(invoiceId);
  } catch (...) {
    LocalLogService::log(QStringLiteral("⚠️ Falló subida a nube en background: ") + currentExceptionText());
  }
}

}  // namespace

bool CheckoutProcessor::isRunning() { return g_flagHolder != 0; }

CreditTerms CheckoutProcessor::creditTerms(const QVariantList& payments, double total) {
  CreditTerms terms;
  bool methodTaken = false;
  for (const QVariant& p : payments) {
    const QVariantMap entry = p.toMap();
    if (isCreditRest(entry)) continue;
    terms.downPaymentCents += centsOf(entry.value(QStringLiteral("amount")));
    // One method is recorded for the whole down payment: that of the first real entry. If its id
    // is not a number the default of CreditTerms stays, and later entries are not consulted.
    if (!methodTaken) {
      methodTaken = true;
      const QVariant id = entry.value(QStringLiteral("methodId"));
      if (isNumberVariant(id)) terms.downPaymentMethodId = id.toLongLong();
    }
  }
  const std::int64_t totalCents = roundToCents(total).value_or(0);
  terms.balanceCents = totalCents - terms.downPaymentCents;
  // A down payment that covers the whole total is a normal sale.
  terms.isCredit = terms.balanceCents > 0;
  // Paying 120.00 on a total of 100.00 gives -2000 cents here, and a settled sale must not carry a
  // negative debt.
  if (!terms.isCredit) terms.balanceCents = 0;
  return terms;
}

// Drops the credit rest, which is money still owed, so that the invoice lists just the payments
// received.
std::vector<PaymentEntry> CheckoutProcessor::storablePayments(const QVariantList& payments) {
  std::vector<PaymentEntry> out;
  for (const QVariant& p : payments) {
    const QVariantMap entry = p.toMap();
    if (!isCreditRest(entry)) out.push_back(entry);
  }
  return out;
}

StoredSale CheckoutProcessor::storeSale(AppDatabase& db, const SaleWrite& sale) {
  // The writes share one transaction because they describe one sale: an item or stock write done
  // outside it could fail and leave an invoice without its lines.
  return db.inTransaction([&]() {
    const InvoiceModel stored = InvoiceNotifier::storeInvoice(db, sale.invoice, sale.payments, sale.userId);
    const qint64 invoiceId = stored.id;
    // Everything below refers to the invoice by this id, so an unusable one stops the sale before
    // any dependent row is written.
    if (invoiceId < 1) throw CheckoutError("ID de factura inválido.");

    if (sale.isCredit) {
      db.member<InvoiceDao>().markAsCredit(invoiceId, sale.balance);
      // A credit sale with nothing paid up front gets its balance but no credit payment row.
      if (sale.downPayment && sale.downPayment->amount > 0) {
        const auto& down = *sale.downPayment;
        // The register the invoice went into, not the screen's copy of it,
        // which may be stale or not loaded yet.
        db.insert(CreditPaymentsCompanion::insert(down.customerId, invoiceId, down.methodId, stored.fiscalCloseId,
                                                  down.amount, {}, Value<qint64>::fromOptional(stored.workShiftId),
                                                  Value<QDateTime>(down.date),
                                                  Value<QString>(QString::fromUtf8(kDownPaymentNote))));
      }
    }

    auto& items = db.member<InvoiceItemRepository>();
    auto& stock = db.member<StockMovementsRepository>();
    // Each item is copied, since the sale is const and the ids have to be filled in. The items
    // arrive with invoice id 0 because the real one exists only after storeInvoice.
    for (InvoiceItemModel item : sale.items) {
      item.id = 0;
      item.invoiceId = invoiceId;
      items.addItem(item);
      // Stock movements carry the invoice id, so they too must come after the invoice.
      if (sale.inventory) stock.registerSale(item.productId, item.quantity, invoiceId, sale.userId);
    }
    // The register id is returned as stored, and the cloud upload uses it in place of the one read
    // from the screen's state.
    return StoredSale{invoiceId, stored.fiscalCloseId};
  });
}

// The sale is taken by value and moved into the job, so the job owns its data and does not depend
// on the caller's variables.
QCoro::Task<StoredSale> CheckoutProcessor::saveSale(AppDatabase& db, SaleWrite sale) {
  // Named task: GCC 12 mishandles non-trivial temporaries in co_await expressions.
  auto task = db.run([sale = std::move(sale)](AppDatabase& d) { return storeSale(d, sale); });
  const StoredSale stored = co_await std::move(task);
  co_return stored;
}

QCoro::Task<void> CheckoutProcessor::processPaymentResult(QPointer<QObject> view, QVariantMap result, Ref ref) {
  // Checked and taken before the first suspension: a second call with the same
  // cart (a double tap, F2 during the tap) must not store the sale again.
  if (g_flagHolder != 0) {
    LocalLogService::log(QStringLiteral("⚠️ [Checkout] Ya hay un cobro en curso; se ignora el nuevo intento."));
    co_return;
  }
  // A fresh number for each run lets releaseFlag tell the current holder from an earlier run that
  // is still finishing.
  const std::uint64_t run = ++g_lastRun;
  g_flagHolder = run;
  try {
    co_await _processPaymentResult(view, std::move(result), ref, run);
  } catch (...) {
    // A failure that escapes the inner coroutine must still free the flag, or no further sale
    // could be charged until the program restarts.
    releaseFlag(run);
    throw;
  }
  releaseFlag(run);
}

QCoro::Task<void> CheckoutProcessor::_processPaymentResult(QPointer<QObject> view, QVariantMap result, Ref ref,
                                                           std::uint64_t run) {
  LocalLogService::log(QStringLiteral("💰 [Checkout] Iniciando proceso de cobro..."));
  const QVariant confirmed = result.value(QStringLiteral("confirmed"));
  // Only a real boolean true goes on. A missing value, or the text "true", ends the run without
  // storing anything.
  if (confirmed.typeId() != QMetaType::Bool || !confirmed.toBool()) co_return;
  if (!view) {
    LocalLogService::log(QStringLiteral("❌ Contexto desmontado al inicio. Abortando."));
    co_return;
  }

  SalesPort& port = ref.read(salesPortProvider);
  if (port.temporaryAdminSessionOpen()) {
    CheckoutUtils::showErrorSnackBar(
        view, ref, QStringLiteral("Hay una sesión temporal de administrador abierta. Termínela para poder vender."));
    co_return;
  }
  const std::optional<SessionUser> user = port.signedInUser();
  if (!user) {
    CheckoutUtils::showErrorSnackBar(view, ref, QStringLiteral("Error crítico: No hay usuario en sesión."));
    co_return;
  }

  // The inputs, each read once.
  const CartList cart = ref.read(cartProvider).state();
  const double total = ref.read(cartTotalProvider);
  AppDatabase* db = &ref.read(appDatabaseProvider);
  const auto openClosure = ref.read(fiscalClosureProvider).state().openClosure;
  // 0 means that no open register is known to the screen at this moment.
  const qint64 closureId = openClosure ? openClosure->id : 0;
  const QVariant customerIdValue = result.value(QStringLiteral("customerId"));
  // A numeric customerId marks the payment as credit. creditTerms can still turn it back into a
  // normal sale when the down payment covers the total.
  const bool creditSale = isNumberVariant(customerIdValue);
  std::optional<qint64> creditCustomerId;
  if (creditSale) creditCustomerId = customerIdValue.toLongLong();

  const ResolvedCustomer customer =
      co_await resolveCustomer(db, creditCustomerId, ref.read(selectedCustomerProvider).state());
  // Nothing has been written yet, so leaving here when the container is gone abandons the sale
  // cleanly.
  if (!ref.isValid()) co_return;
  LocalLogService::log(QStringLiteral("Datos listos. Cliente: ") + customer.name + QStringLiteral(". Total: ") +
                       shortestDouble(total) + QStringLiteral("."));

  const QVariantList payments = result.value(QStringLiteral("payments")).toList();
  const QDateTime now = TimeSource::current().localNow();

  SaleWrite sale;
  sale.userId = user->id;
  sale.payments = storablePayments(payments);
  sale.invoice.id = 0;
  sale.invoice.customerId = customer.id;
  sale.invoice.date = now;
  sale.invoice.subtotal = total;
  sale.invoice.tax = 0.0;
  sale.invoice.total = total;
  sale.invoice.fiscalCloseId = closureId;
  sale.invoice.userId = user->id;
  sale.invoice.customerName = customer.name;
  sale.invoice.userName = user->username;
  if (creditSale) {
    const CreditTerms terms = creditTerms(payments, total);
    sale.isCredit = terms.isCredit;
    sale.balance = centsToDouble(terms.balanceCents);
    // The separate down payment record belongs to real credit only. A fully covered sale keeps its
    // entries as ordinary payments.
    if (terms.isCredit && terms.downPaymentCents > 0)
      sale.downPayment = SaleWrite::DownPayment{customer.id, terms.downPaymentMethodId,
                                                centsToDouble(terms.downPaymentCents), now};
  }
  for (const CartItem& line : cart)
    sale.items.push_back(InvoiceItemModel{0, 0, line.product.id, line.cant, line.product.price, line.total()});

  const auto settings = port.generalSettings();
  const bool inventory = settings && settings->enableInventory;
  sale.inventory = inventory;
  // Kept apart because sale is moved into saveSale below and must not be read afterwards.
  const bool isCredit = sale.isCredit;

  try {
    auto save = saveSale(*db, std::move(sale));
    const StoredSale stored = co_await std::move(save);
    const qint64 invoiceId = stored.invoiceId;
    // The sale is stored from here on. Without a valid ref there is no held state left to refresh.
    if (!ref.isValid()) co_return;

    LocalLogService::log(QStringLiteral("✅ Venta guardada localmente ID: %1 (Es Crédito: %2)")
                             .arg(invoiceId)
                             .arg(isCredit ? QStringLiteral("true") : QStringLiteral("false")));

    const auto& methods = ref.read(paymentMethodProvider);
    QVariantList cloudItems;
    for (const CartItem& line : cart)
      cloudItems.append(QVariantMap{{QStringLiteral("prod"), line.product.name},
                                    {QStringLiteral("cant"), line.cant},
                                    {QStringLiteral("precio"), line.product.price},
                                    {QStringLiteral("total"), line.total()}});
    std::vector<CloudPayment> paid;
    for (const QVariant& p : payments) {
      const QVariantMap entry = p.toMap();
      // The unpaid rest of a credit sale is no payment; the upload pass leaves it out too.
      if (isCreditRest(entry)) continue;
      const QVariant amount = entry.value(QStringLiteral("amount"));
      paid.push_back({methods.nameOf(entry.value(QStringLiteral("methodId")).toLongLong()),
                      amount.isValid() ? amount.toDouble() : 0.0});
    }
    const QVariantList cloudPayments = CloudSyncService::paymentRecords(paid);
    const int hour = TimeSource::current().localNow().time().hour();

    // The cart must be emptied before the flag is released. In the opposite order, a new attempt
    // could find the flag free with the sold cart still loaded and store it twice.
    ref.read(cartProvider).clearCart();
    ref.read(selectedCustomerProvider).set(std::nullopt);
    // Released before printing and cloud work, so a slow printer does not block the next
    // customer's payment.
    releaseFlag(run);
    // Held state follows the database only now that the sale is committed.
    ref.invalidate(invoiceProvider);
    ref.invalidate(currentClosureProvider);
    Console::print(QStringLiteral("✅ Factura %1 insertada por usuario %2").arg(invoiceId).arg(user->id));

    // Held product stock changes only when movements were registered. The reload is detached so
    // that the ticket does not wait for it.
    if (inventory)
      detach(ref.read(productsProvider).loadProducts(), QStringLiteral("ProductsNotifier::loadProducts"));

    if (settings && settings->cloudSyncEnabled) {
      SalesPort& current = ref.read(salesPortProvider);
      // A separate try keeps a cloud setup problem away from the outer handler, which would tell
      // the cashier that saving failed although the sale is stored.
      try {
        QString businessId = settings->cloudBusinessId.value_or(QString());
        // An absent id becomes an empty string and so counts as too short, like any id of one or
        // two characters. The generated one is stored before the upload uses it.
        if (businessId.size() < 3) {
          businessId = CheckoutUtils::generateUniqueCloudId(current.closingBusinessName());
          co_await current.storeCloudBusinessId(businessId);
        }
        // The register the sale was stored in, like the upload pass sends it.
        detach(mirrorSale(ref, businessId, user->username, QString::number(stored.fiscalCloseId), hour, invoiceId,
                          cloudItems, total, cloudPayments),
               QStringLiteral("CloudSyncService::syncSale"));
      } catch (...) {
        LocalLogService::log(QStringLiteral("⚠️ Error configuración cloud: ") + currentExceptionText());
      }
    }

    // The view may have been closed while the sale was being saved. That skips the notice and the
    // ticket but does not affect the stored sale.
    if (!view) {
      LocalLogService::log(QStringLiteral("⚠️ Usuario navegó fuera. Se omite notificación e impresión."));
    } else {
      CheckoutUtils::showSuccessSnackBar(view, ref, invoiceId);
      LocalLogService::log(QStringLiteral("🖨️ Intentando imprimir..."));
      co_await CheckoutPrinterService::handleAutoPrint(view, customer.name, invoiceId, result, ref);
    }
    LocalLogService::log(QStringLiteral("🏁 Proceso finalizado."));
  } catch (...) {
    // The log keeps the technical wording; the cashier reads a Spanish one.
    const QString cashierText = CheckoutUtils::cashierErrorText(std::current_exception());
    LocalLogService::log(QStringLiteral("🔥 ERROR CRÍTICO CHECKOUT"), currentExceptionText());
    if (view && ref.isValid()) ref.read(salesPortProvider).showErrorDialog(view, QStringLiteral("Error al Guardar"),
                                                                           QStringLiteral("Detalle: ") + cashierText);
  }
}
