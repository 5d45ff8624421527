/*
 * Loads an invoice's items as soon as its notifier is built and offers them a second time joined
 * with product names. The notifier publishes the loading flag, the items or an error through its
 * state. The second provider watches that state and starts withProductNames from a snapshot of it,
 * so a load passes through it first as an empty list and then as named items.
 */
#include "state/sale/invoice_item_provider.h"

#include "base/async/detach.h"
#include "base/state/provider_container.h"
#include "data/sale/invoice_item_repository.h"
#include "data/catalog/product_repository.h"
#include "store/engine/app_database.h"

#include <QPointer>
#include <stdexcept>

InvoiceItemNotifier::InvoiceItemNotifier(DataAccess<InvoiceItemRepository> repository, qint64 invoiceId)
    : Notifier(InvoiceItemState{}), repository_(repository), invoiceId_(invoiceId) {
  detach(loadItems(), QStringLiteral("InvoiceItemNotifier::loadItems"));
}

QCoro::Task<void> InvoiceItemNotifier::loadItems() {
  // The notifier may be destroyed while the read is awaited, so self is tested before state is
  // touched again, on success and on failure alike.
  QPointer<InvoiceItemNotifier> self(this);
  setState(state().copyWith(true));
  const qint64 id = invoiceId_;
  try {
    const auto items = co_await repository_.run([id](InvoiceItemRepository& r) { return r.getItemsByInvoice(id); });
    if (!self) co_return;
    setState(state().copyWith(false, QList<InvoiceItemModel>(items.begin(), items.end())));
  } catch (...) {
    // Passing no items keeps those already held and just adds the error text.
    if (self) setState(state().copyWith(false, std::nullopt, currentExceptionText()));
  }
}

namespace {

// Takes its arguments by value, so the coroutine owns them across the wait.
QCoro::Task<std::vector<InvoiceItemWithProduct>> withProductNames(DataAccess<ProductRepository> products,
                                                                  InvoiceItemState state) {
  if (state.isLoading) co_return std::vector<InvoiceItemWithProduct>{};
  // Thrown inside the coroutine, the item error becomes the failure of the awaiting
  // FutureNotifier.
  if (state.error) throw std::runtime_error(state.error->toStdString());
  const QList<InvoiceItemModel> items = state.items;
  // One unit reads every product, results kept in item order.
  auto read = products.run([items](ProductRepository& r) {
    std::vector<InvoiceItemWithProduct> out;
    out.reserve(size_t(items.size()));
    for (const InvoiceItemModel& item : items) {
      const auto product = r.getProductById(item.productId);
      // An item whose product is not found keeps its place under the name "Desconocido", so the
      // result has as many lines as the invoice.
      out.push_back(InvoiceItemWithProduct::from(item, product ? product->name : QStringLiteral("Desconocido")));
    }
    return out;
  });
  auto named = co_await std::move(read);
  co_return named;
}

}  // namespace

const ProviderFamily<InvoiceItemNotifier, qint64> invoiceItemProvider(
    "invoiceItemProvider", [](Ref& ref, const qint64& invoiceId) {
      return std::make_unique<InvoiceItemNotifier>(ref.watch(invoiceItemRepositoryProvider), invoiceId);
    });

const ProviderFamily<FutureNotifier<std::vector<InvoiceItemWithProduct>>, qint64> invoiceItemWithProductProvider(
    "invoiceItemWithProductProvider", [](Ref& ref, const qint64& invoiceId) {
      const InvoiceItemState state = ref.watch(invoiceItemProvider(invoiceId)).state();
      return std::make_unique<FutureNotifier<std::vector<InvoiceItemWithProduct>>>(
          withProductNames(ref.watch(productRepositoryProvider), state));
    });
