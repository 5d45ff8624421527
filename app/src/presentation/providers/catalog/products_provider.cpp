#include "presentation/providers/catalog/products_provider.h"

#include "core/async/detach.h"
#include "core/state/provider_container.h"
#include "infrastructure/domain/repositories/product_repository.h"
#include "infrastructure/database/app_database.h"

#include <QPointer>
#include <algorithm>

ProductsNotifier::ProductsNotifier(DataAccess<ProductRepository> repository)
    : Notifier(ProductList{}), repository_(repository) {
  // Connected first, so the keys are fresh before any other listener searches.
  connect(this, &NotifierBase::changed, this, [this] { rebuildSearchKeys(); });
  detach(loadProducts(), QStringLiteral("ProductsNotifier::loadProducts"));
}

QCoro::Task<void> ProductsNotifier::loadProducts() {
  QPointer<ProductsNotifier> self(this);
  const auto products = co_await repository_.run([](ProductRepository& r) { return r.getAllProducts(); });
  if (!self) co_return;
  setState(ProductList(products.begin(), products.end()));
}

void ProductsNotifier::rebuildSearchKeys() {
  QList<SearchKey> keys;
  keys.reserve(state().size());
  for (const domain::Product& p : state()) keys.append(searchKeyOf(p));
  keys_ = std::move(keys);
}

ProductsNotifier::SearchKey ProductsNotifier::searchKeyOf(const domain::Product& p) {
  return SearchKey{p.name.toLower(), p.barcode ? p.barcode->toLower() : QString(), QString::number(p.id)};
}

ProductList ProductsNotifier::search(const QString& text, qsizetype limit) const {
  return searchWithKeys(state(), keys_, text, limit);
}

ProductList ProductsNotifier::searchIn(const ProductList& products, const QString& text) {
  QList<SearchKey> keys;
  keys.reserve(products.size());
  for (const domain::Product& p : products) keys.append(searchKeyOf(p));
  return searchWithKeys(products, keys, text);
}

ProductList ProductsNotifier::searchWithKeys(const ProductList& products, const QList<SearchKey>& keys,
                                             const QString& text, qsizetype limit) {
  const QString query = text.toLower().trimmed();
  if (query.isEmpty()) return limit < 0 ? products : products.first(std::min(limit, products.size()));
  ProductList out;
  const qsizetype n = std::min(products.size(), keys.size());
  for (qsizetype i = 0; i < n; ++i) {
    if (limit >= 0 && out.size() >= limit) break;
    const SearchKey& k = keys[i];
    if (k.name.contains(query) || (!k.barcode.isEmpty() && k.barcode.contains(query)) || k.id.startsWith(query))
      out.append(products[i]);
  }
  return out;
}

const Provider<ProductsNotifier> productsProvider("productsProvider", [](Ref& ref) {
  return std::make_unique<ProductsNotifier>(ref.watch(productRepositoryProvider));
});
