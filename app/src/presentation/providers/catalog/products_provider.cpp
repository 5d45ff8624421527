#include "presentation/providers/catalog/products_provider.h"

#include "core/async/detach.h"
#include "core/state/provider_container.h"
#include "infrastructure/domain/repositories/product_repository.h"
#include "infrastructure/database/app_database.h"

#include <QPointer>

ProductsNotifier::ProductsNotifier(DataAccess<ProductRepository> repository)
    : Notifier(ProductList{}), repository_(repository) {
  detach(loadProducts(), QStringLiteral("ProductsNotifier::loadProducts"));
}

QCoro::Task<void> ProductsNotifier::loadProducts() {
  QPointer<ProductsNotifier> self(this);
  const auto products = co_await repository_.run([](ProductRepository& r) { return r.getAllProducts(); });
  if (!self) co_return;
  setState(ProductList(products.begin(), products.end()));
}

ProductList ProductsNotifier::search(const QString& text) const { return searchIn(state(), text); }

ProductList ProductsNotifier::searchIn(const ProductList& products, const QString& text) {
  const QString query = text.toLower().trimmed();
  if (query.isEmpty()) return products;
  ProductList out;
  for (const domain::Product& p : products) {
    if (p.name.toLower().contains(query) || (p.barcode && p.barcode->toLower().contains(query)) ||
        QString::number(p.id).startsWith(query))
      out.append(p);
  }
  return out;
}

const Provider<ProductsNotifier> productsProvider("productsProvider", [](Ref& ref) {
  return std::make_unique<ProductsNotifier>(ref.watch(productRepositoryProvider));
});
