/*
 * Turns a confirmed payment into a stored sale and also stores voids. processPaymentResult takes
 * the run flag and calls runCheckout, which checks the session, builds a PendingSale from the
 * providers and commits it. The commit is the dividing line: until then the cart stays as it is,
 * and afterwards the counter is reset while the cloud copy and the receipt follow from values
 * taken earlier. Each store function does its writes in one transaction. Code that resumes after a
 * suspension tests ref before reading providers, since the container may have closed.
 */
#include "state/sale/checkout_processor.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "base/format/number_format.h"
#include "base/format/shortest_double.h"
#include "base/time/time_source.h"
#include "store/engine/database_records.h"
#include "data/customers/customer_repository.h"
#include "data/sale/invoice_repository.h"
#include "data/receivables/credit_payment_repository.h"
#include "store/sale/customers_table.h"
#include "data/sale/invoice_item_repository.h"
#include "data/inventory/stock_movements_repository.h"
#include "services/cloud/cloud_sync_service.h"
#include "state/cloud/cloud_sync_providers.h"
#include "services/log/local_log_service.h"
#include "state/shell/app_database_provider.h"
#include "state/shell/data_access_providers.h"
#include "state/catalog/products_provider.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/sale/cart_provider.h"
#include "state/sale/invoice_provider.h"
#include "state/sale/payment_method_provider.h"
#include "state/sale/sales_port.h"
#include "state/sale/checkout_printer_service.h"
#include "state/sale/checkout_utils.h"

#include <QVariantMap>

const char* const CheckoutProcessor::kDownPaymentNote = "Prima / Adelanto inicial";

namespace {

// A run that ends after its container closed has no flag left to release.
void releaseFlag(Ref ref, std::uint64_t run) {
  if (!ref.isValid()) return;
  CheckoutRunFlag& flag = ref.read(checkoutRunFlagProvider);
  // Only the run that holds the flag may free it. If run 7 freed it after its commit and run 8 has
  // since taken it, the second release by run 7 finds holder 8 and changes nothing.
  if (flag.holder == run) flag.holder = 0;
}

// Starts as customer 1, the walk-in customer, which stays in place when no other id is found.
struct ResolvedCustomer {
  qint64 id = 1;
  QString name;
};

// Picks the customer in a fixed order: the one of the credit sale, then the selected one unless it
// is customer 1, then customer 1. The arguments are taken by value because they must last through
// the database read.
QCoro::Task<ResolvedCustomer> resolveCustomer(DataAccess<CustomerRepository> customers,
                                              std::optional<qint64> creditCustomerId,
                                              std::optional<CustomerModel> selected) {
  ResolvedCustomer customer;
  try {
    if (creditCustomerId) {
      const qint64 id = *creditCustomerId;
      auto reading = customers.run([id](CustomerRepository& r) { return r.getClientById(id); });
      const auto row = co_await std::move(reading);
      // The chosen id is kept even when no row is found; only the name then falls back to a
      // general one.
      customer.id = id;
      customer.name = row ? row->name : QStringLiteral("Cliente Crédito");
    } else if (selected && selected->id != 1) {
      customer.id = selected->id;
      customer.name = selected->name;
    } else {
      auto reading = customers.run([](CustomerRepository& r) { return r.getClientById(1); });
      const auto row = co_await std::move(reading);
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
  // This task is detached and outlives the checkout that started it, so its arguments are its own
  // copies and its errors end in the log.
  try {
    auto sync = ref.read(cloudSyncServiceProvider)
                    .syncSale(businessId, userName, closureId, hour, invoiceId, items, total, payments);
    const SaleSyncOutcome outcome = co_await std::move(sync);
    // With another outcome than sent the invoice stays unmarked.
    if (outcome != SaleSyncOutcome::sent || !ref.isValid()) co_return;
    // The held invoices were dropped after the commit: reading them here would
    // rebuild them and reload every invoice. Mark the row; a holder that
    // exists again by now follows it.
    if (ref.exists(invoiceProvider)) {
      auto mark = ref.read(invoiceProvider).markAsSynced(invoiceId);
      co_await std::move(mark);
    } else {
      auto mark = ref.read(invoiceRepositoryProvider).run([invoiceId](InvoiceRepository& r) {
        return r.markAsSynced(invoiceId);
      });
      co_await std::move(mark);
    }
  } catch (...) {
    LocalLogService::log(QStringLiteral("⚠️ Falló subida a nube en background: ") + currentExceptionText());
  }
}

}  // namespace

const Provider<CheckoutRunFlag> checkoutRunFlagProvider("checkoutRunFlagProvider",
                                                        [](Ref&) { return CheckoutRunFlag{}; });

// Validity is tested first because the flag can't be read from a closed container.
bool CheckoutProcessor::isRunning(Ref ref) { return ref.isValid() && ref.read(checkoutRunFlagProvider).holder != 0; }

CreditTerms CheckoutProcessor::creditTerms(const QList<PaymentEntry>& payments, double total) {
  // Adds up in whole cents, so the comparison with the total has no floating-point remainder. For
  // a total of 250.00 with 100.00 paid and a credit rest of 150.00, the down payment is 10000
  // cents, the balance is 15000 and isCredit is true.
  CreditTerms terms;
  bool methodTaken = false;
  for (const PaymentEntry& entry : payments) {
    if (entry.isCreditRest()) continue;
    // An amount that has no value in cents counts as 0.
    terms.downPaymentCents += roundToCents(entry.amount).value_or(0);
    // The down payment is stored under one method, that of the first real entry. If that entry has
    // no id the default stays, and later entries are not asked.
    if (!methodTaken) {
      methodTaken = true;
      if (entry.methodId) terms.downPaymentMethodId = *entry.methodId;
    }
  }
  const std::int64_t totalCents = roundToCents(total).value_or(0);
  terms.balanceCents = totalCents - terms.downPaymentCents;
  // A down payment that covers the whole total is a normal sale.
  terms.isCredit = terms.balanceCents > 0;
  // Paying 120.00 on 100.00 gives a balance of -2000 cents, which must not be kept as a debt.
  if (!terms.isCredit) terms.balanceCents = 0;
  return terms;
}

// Leaves out the unpaid rest of a credit sale, so that the stored payments hold no amount still
// owed.
std::vector<PaymentEntry> CheckoutProcessor::storablePayments(const QList<PaymentEntry>& payments) {
  std::vector<PaymentEntry> out;
  for (const PaymentEntry& entry : payments)
    if (!entry.isCreditRest()) out.push_back(entry);
  return out;
}

InvoiceModel CheckoutProcessor::storeInvoice(AppDatabase& db, const InvoiceModel& invoice,
                                             const std::vector<PaymentEntry>& payments, qint64 userId) {
  // The userId argument replaces the seller in the invoice, so the invoice and the stock movements
  // of storeSale name the same user.
  const InvoiceModel seller = invoice.copyWith(std::nullopt, std::nullopt, std::nullopt, userId);
  return db.member<InvoiceRepository>().addStampedInvoice(seller, payments);
}

StoredSale CheckoutProcessor::storeSale(AppDatabase& db, const SaleWrite& sale) {
  // The invoice, credit mark, down payment, items and stock movements share one transaction, so
  // that a failure midway doesn't leave a sale stored in part.
  return db.inTransaction([&]() {
    const InvoiceModel stored = storeInvoice(db, sale.invoice, sale.payments, sale.userId);
    const qint64 invoiceId = stored.id;
    // The rows below refer to this id, so a bad one stops the sale before they are written.
    if (invoiceId < 1) throw CheckoutError("ID de factura inválido.");

    if (sale.isCredit) {
      db.member<InvoiceRepository>().markAsCredit(invoiceId, sale.balance);
      if (sale.downPayment && sale.downPayment->amount > 0) {
        const auto& down = *sale.downPayment;
        // The register the invoice went into, not the screen's copy of it,
        // which may be stale or not loaded yet.
        db.member<CreditPaymentRepository>().add(down.customerId, invoiceId, down.methodId, stored.fiscalCloseId,
                                                 down.amount, stored.workShiftId, down.date,
                                                 QString::fromUtf8(kDownPaymentNote));
      }
    }

    auto& items = db.member<InvoiceItemRepository>();
    auto& stock = db.member<StockMovementsRepository>();
    // Copied, since sale is const. buildSale leaves the invoice id at 0 because it is known only
    // after the invoice is stored.
    for (InvoiceItemModel item : sale.items) {
      item.id = 0;
      item.invoiceId = invoiceId;
      items.addItem(item);
      // The movement carries the invoice id, which is what storeVoid later uses to reverse the
      // stock.
      if (sale.inventory) stock.registerSale(item.productId, item.quantity, invoiceId, sale.userId);
    }
    return StoredSale{invoiceId, stored.fiscalCloseId};
  });
}

StoredVoid CheckoutProcessor::storeVoid(AppDatabase& db, qint64 invoiceId, std::optional<qint64> userId) {
  return db.inTransaction([&]() -> StoredVoid {
    // The claim comes first: of two voids of one sale only one changes the
    // row, so the stock is reversed once.
    auto& invoices = db.member<InvoiceRepository>();
    // No changed row has two meanings: an invoice that exists was already voided, which is an
    // error, while an unknown id gives a default StoredVoid.
    if (invoices.claimForVoid(invoiceId) == 0) {
      if (invoices.invoiceExists(invoiceId)) throw InvoiceAlreadyVoidedError(invoiceId);
      return {};
    }
    // The sale's own movements decide, not today's setting: inventory may have
    // been switched on or off since the sale.
    const int restocked = db.member<StockMovementsRepository>().reverseInvoiceSales(invoiceId, userId);
    // Comes after the stock reversal and in the same transaction, so the two are kept together.
    invoices.voidInvoice(invoiceId);
    return {true, restocked};
  });
}

// The sale is moved into the database job, so the job doesn't depend on this frame. db is only
// referred to and must outlive the task.
QCoro::Task<StoredSale> CheckoutProcessor::saveSale(AppDatabase& db, SaleWrite sale) {
  // Named task: GCC 12 mishandles non-trivial temporaries in co_await expressions.
  auto task = db.run([sale = std::move(sale)](AppDatabase& d) { return storeSale(d, sale); });
  const StoredSale stored = co_await std::move(task);
  co_return stored;
}

QCoro::Task<void> CheckoutProcessor::processPaymentResult(QPointer<QObject> view, PaymentDialogResult result, Ref ref) {
  // Checked and taken before the first suspension: a second call with the same
  // cart (a double tap, F2 during the tap) must not store the sale again.
  CheckoutRunFlag& flag = ref.read(checkoutRunFlagProvider);
  if (flag.holder != 0) {
    LocalLogService::log(QStringLiteral("⚠️ [Checkout] Ya hay un cobro en curso; se ignora el nuevo intento."));
    co_return;
  }
  // A new number for each run lets releaseFlag tell this run from a later one.
  const std::uint64_t run = ++flag.lastRun;
  flag.holder = run;
  // Both ways out release the flag. After a normal sale afterCommit has already done so and the
  // second call does nothing, but a refusal or a failed save relies on this one.
  try {
    co_await runCheckout(view, std::move(result), ref, run);
  } catch (...) {
    releaseFlag(ref, run);
    throw;
  }
  releaseFlag(ref, run);
}

// What the steps after the refusals carry: the inputs, each read once, and the
// writes built from them.
struct CheckoutProcessor::PendingSale {
  SessionUser user;
  CartList cart;
  double total = 0.0;
  // Not owned: it points at the database held by appDatabaseProvider.
  AppDatabase* db = nullptr;
  QString customerName;
  QList<PaymentEntry> payments;  // the dialog's entries, the unpaid rest included
  std::optional<SalesSettings> settings;
  bool inventory = false;
  // Moved into commitSale, so the steps after the commit must use the other fields.
  SaleWrite write;
};

// The sale as the cloud receives it, taken before the counter is reset.
struct CheckoutProcessor::CloudSale {
  QVariantList items;
  QVariantList payments;
  int hour = 0;
};

QCoro::Task<void> CheckoutProcessor::runCheckout(QPointer<QObject> view, PaymentDialogResult result, Ref ref,
                                                 std::uint64_t run) {
  LocalLogService::log(QStringLiteral("💰 [Checkout] Iniciando proceso de cobro..."));
  // An empty user means the sale was refused, and admitSale has already shown or logged the reason
  // where there is one.
  const std::optional<SessionUser> user = admitSale(view, result, ref);
  if (!user) co_return;
  auto build = buildSale(result, ref, *user);
  std::optional<PendingSale> sale = co_await std::move(build);
  if (!sale) co_return;

  // Exceptions become an error dialog only from here on. One thrown while building the sale passes
  // through processPaymentResult, which frees the flag and throws it again.
  try {
    auto commit = commitSale(ref, sale->db, std::move(sale->write));
    const std::optional<StoredSale> stored = co_await std::move(commit);
    // Empty when the container closed during the save; the sale itself is stored by then.
    if (!stored) co_return;
    const CloudSale cloud = cloudSale(ref, *sale);
    // Comes before the upload and the receipt, so that the counter is free for the next sale while
    // they run.
    afterCommit(ref, run, *sale, stored->invoiceId);
    auto mirror = mirrorToCloud(ref, *sale, *stored, cloud);
    // Waits for the setup of the upload only; the upload itself is detached.
    co_await std::move(mirror);
    auto print = printReceipt(view, result, ref, sale->customerName, stored->invoiceId);
    co_await std::move(print);
    LocalLogService::log(QStringLiteral("🏁 Proceso finalizado."));
  } catch (...) {
    // The log keeps the technical wording; the cashier reads a Spanish one.
    const QString cashierText = CheckoutUtils::cashierErrorText(std::current_exception());
    LocalLogService::log(QStringLiteral("🔥 ERROR CRÍTICO CHECKOUT"), currentExceptionText());
    // With the view or the container gone there is nowhere to show the dialog, and the log entry
    // is all that remains.
    if (view && ref.isValid())
      ref.read(salesPortProvider)
          .showErrorDialog(view, QStringLiteral("Error al Guardar"), QStringLiteral("Detalle: ") + cashierText);
  }
}

std::optional<SessionUser> CheckoutProcessor::admitSale(const QPointer<QObject>& view,
                                                        const PaymentDialogResult& result, Ref ref) {
  // The checks run before anything is read for the sale, so a refusal leaves the cart and the
  // selected customer untouched.
  if (!result.confirmed) return std::nullopt;
  if (!view) {
    LocalLogService::log(QStringLiteral("❌ Contexto desmontado al inicio. Abortando."));
    return std::nullopt;
  }

  SalesPort& port = ref.read(salesPortProvider);
  // Tested before the signed-in user is read, so that no sale is recorded during a temporary
  // administrator session.
  if (port.temporaryAdminSessionOpen()) {
    CheckoutUtils::showErrorSnackBar(
        view, ref, QStringLiteral("Hay una sesión temporal de administrador abierta. Termínela para poder vender."));
    return std::nullopt;
  }
  std::optional<SessionUser> user = port.signedInUser();
  if (!user) CheckoutUtils::showErrorSnackBar(view, ref, QStringLiteral("Error crítico: No hay usuario en sesión."));
  return user;
}

QCoro::Task<std::optional<CheckoutProcessor::PendingSale>> CheckoutProcessor::buildSale(PaymentDialogResult result,
                                                                                        Ref ref, SessionUser user) {
  PendingSale sale;
  sale.user = user;
  // The cart and its total are taken together before the customer is awaited, so a change to the
  // cart in between can't make the lines and the total disagree.
  sale.cart = ref.read(cartProvider).state();
  sale.total = ref.read(cartTotalProvider);
  sale.db = &ref.read(appDatabaseProvider);
  const auto openClosure = ref.read(fiscalClosureProvider).state().openClosure;
  // 0 stands for no open register on screen. After the save the later steps use the register of
  // the stored invoice instead.
  const qint64 closureId = openClosure ? openClosure->id : 0;
  const std::optional<qint64> creditCustomerId = result.customerId;
  // A customer id in the dialog result is what makes this a credit sale; creditTerms may still
  // turn it into a normal one.
  const bool creditSale = creditCustomerId.has_value();

  // Over the database itself, not the customers' provider, whose creation
  // would also restore customer 1.
  auto resolve = resolveCustomer(DataAccess<CustomerRepository>(*sale.db), creditCustomerId,
                                 ref.read(selectedCustomerProvider).state());
  const ResolvedCustomer customer = co_await std::move(resolve);
  // The settings and other providers are read below, so the sale is dropped here, with nothing
  // stored, if the container closed meanwhile.
  if (!ref.isValid()) co_return std::nullopt;
  sale.customerName = customer.name;
  LocalLogService::log(QStringLiteral("Datos listos. Cliente: ") + customer.name + QStringLiteral(". Total: ") +
                       shortestDouble(sale.total) + QStringLiteral("."));

  sale.payments = result.payments;
  // One reading of the clock serves both the invoice and the down payment, so their dates are
  // equal.
  const QDateTime now = TimeSource::current().localNow();

  SaleWrite& write = sale.write;
  write.userId = user.id;
  // The stored list lacks the credit rest, while sale.payments keeps it for the later steps.
  write.payments = storablePayments(sale.payments);
  write.invoice.id = 0;
  write.invoice.customerId = customer.id;
  write.invoice.date = now;
  write.invoice.subtotal = sale.total;
  write.invoice.tax = 0.0;
  write.invoice.total = sale.total;
  write.invoice.fiscalCloseId = closureId;
  write.invoice.userId = user.id;
  write.invoice.customerName = customer.name;
  write.invoice.userName = user.username;
  if (creditSale) {
    // With 100.00 paid on 250.00, balance becomes 150.0 and the down payment 100.0. With nothing
    // paid there is a balance but no down payment.
    const CreditTerms terms = creditTerms(sale.payments, sale.total);
    write.isCredit = terms.isCredit;
    write.balance = centsToDouble(terms.balanceCents);
    if (terms.isCredit && terms.downPaymentCents > 0)
      write.downPayment =
          SaleWrite::DownPayment{customer.id, terms.downPaymentMethodId, centsToDouble(terms.downPaymentCents), now};
  }
  // Prices come from the cart's copy of the product, so the customer is charged what the cart
  // showed. The two zeros are the item and invoice ids, set in storeSale.
  for (const CartItem& line : sale.cart)
    write.items.push_back(InvoiceItemModel{0, 0, line.product.id, line.quantity, line.product.price, line.total()});

  sale.settings = ref.read(salesPortProvider).generalSettings();
  // Without settings inventory counts as off, and no stock movements are written.
  sale.inventory = sale.settings && sale.settings->enableInventory;
  write.inventory = sale.inventory;
  co_return sale;
}

QCoro::Task<std::optional<StoredSale>> CheckoutProcessor::commitSale(Ref ref, AppDatabase* db, SaleWrite write) {
  const bool isCredit = write.isCredit;
  auto save = saveSale(*db, std::move(write));
  const StoredSale stored = co_await std::move(save);
  // Empty here doesn't mean that the save failed: the sale is stored, but the follow-up steps need
  // providers that are gone.
  if (!ref.isValid()) co_return std::nullopt;
  LocalLogService::log(QStringLiteral("✅ Venta guardada localmente ID: %1 (Es Crédito: %2)")
                           .arg(stored.invoiceId)
                           .arg(isCredit ? QStringLiteral("true") : QStringLiteral("false")));
  co_return stored;
}

CheckoutProcessor::CloudSale CheckoutProcessor::cloudSale(Ref ref, const PendingSale& sale) {
  const auto& methods = ref.read(paymentMethodProvider);
  CloudSale cloud;
  for (const CartItem& line : sale.cart)
    cloud.items.append(QVariantMap{{QStringLiteral("prod"), line.product.name},
                                   {QStringLiteral("cant"), line.quantity},
                                   {QStringLiteral("precio"), line.product.price},
                                   {QStringLiteral("total"), line.total()}});
  std::vector<CloudPayment> payments;
  for (const PaymentEntry& entry : sale.payments) {
    // The unpaid rest of a credit sale is no payment; the upload pass leaves it out too.
    if (entry.isCreditRest()) continue;
    // An entry without a method id is looked up as 0.
    payments.push_back({methods.nameOf(entry.methodId.value_or(0)), entry.amount});
  }
  cloud.payments = CloudSyncService::paymentRecords(payments);
  // The local hour, 0 to 23, at the time of this call.
  cloud.hour = TimeSource::current().localNow().time().hour();
  return cloud;
}

void CheckoutProcessor::afterCommit(Ref ref, std::uint64_t run, const PendingSale& sale, qint64 invoiceId) {
  // The cart is emptied before the flag is released, so that the next run can't find the sold
  // lines and store them again.
  ref.read(cartProvider).clearCart();
  ref.read(selectedCustomerProvider).set(std::nullopt);
  // Released here and not at the end, so that a slow upload or printer doesn't block the next
  // payment.
  releaseFlag(ref, run);
  // Held state follows the database only now that the sale is committed.
  ref.invalidate(invoiceProvider);
  ref.invalidate(currentClosureProvider);
  Console::print(QStringLiteral("✅ Factura %1 insertada por usuario %2").arg(invoiceId).arg(sale.user.id));

  // Only the products sold changed their stock: those rows are read again.
  if (sale.inventory) {
    QList<qint64> sold;
    // Each product id goes in once, even if it were on two lines.
    for (const CartItem& line : sale.cart)
      if (!sold.contains(line.product.id)) sold.append(line.product.id);
    // Detached, so the checkout doesn't wait for the refresh.
    detach(ref.read(productsProvider).refreshProducts(sold), QStringLiteral("ProductsNotifier::refreshProducts"));
  }
}

QCoro::Task<void> CheckoutProcessor::mirrorToCloud(Ref ref, PendingSale sale, StoredSale stored, CloudSale cloud) {
  // Missing settings count as cloud copying switched off.
  if (!sale.settings || !sale.settings->cloudSyncEnabled) co_return;
  SalesPort& current = ref.read(salesPortProvider);
  try {
    QString businessId = sale.settings->cloudBusinessId.value_or(QString());
    // An id under 3 characters counts as missing. A new one is made from the business name and
    // stored before the upload starts, so the sale is sent under the id that was saved.
    if (businessId.size() < 3) {
      businessId = CheckoutUtils::generateUniqueCloudId(current.closingBusinessName());
      auto storeId = current.storeCloudBusinessId(businessId);
      co_await std::move(storeId);
    }
    // The register the sale was stored in, like the upload pass sends it.
    detach(mirrorSale(ref, businessId, sale.user.username, QString::number(stored.fiscalCloseId), cloud.hour,
                      stored.invoiceId, cloud.items, sale.total, cloud.payments),
           QStringLiteral("CloudSyncService::syncSale"));
  } catch (...) {
    // A failure to set up the upload is only logged, so the receipt still follows.
    LocalLogService::log(QStringLiteral("⚠️ Error configuración cloud: ") + currentExceptionText());
  }
}

QCoro::Task<void> CheckoutProcessor::printReceipt(QPointer<QObject> view, PaymentDialogResult result, Ref ref,
                                                  QString customerName, qint64 invoiceId) {
  // The sale stays stored when the view has gone; just the message and the receipt are skipped.
  if (!view) {
    LocalLogService::log(QStringLiteral("⚠️ Usuario navegó fuera. Se omite notificación e impresión."));
    co_return;
  }
  CheckoutUtils::showSuccessSnackBar(view, ref, invoiceId);
  LocalLogService::log(QStringLiteral("🖨️ Intentando imprimir..."));
  auto print = CheckoutPrinterService::handleAutoPrint(view, customerName, invoiceId, result, ref);
  co_await std::move(print);
}
