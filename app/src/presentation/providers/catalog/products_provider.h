#pragma once
// The catalogue list the whole application works from (read side): every
// product, active or not, in stored order, and the counter's search over it.
//
//   ref.read(productsProvider).search(QStringLiteral("cafe"));
//   detach(ref.read(productsProvider).loadProducts(), "reload");

#include "core/state/notifier.h"
#include "core/state/provider.h"
#include "domain/models/catalog_product.h"
#include "presentation/providers/data_access_providers.h"

#include <QCoro/QCoroTask>
#include <QList>

using ProductList = QList<domain::Product>;

class ProductsNotifier : public Notifier<ProductList> {
public:
  // Starts loadProducts without waiting; readers see the empty list first.
  explicit ProductsNotifier(DataAccess<ProductRepository> repository);

  // Replaces the list; a failed read passes on and the list stays.
  QCoro::Task<void> loadProducts();
  // Lower-cased, trimmed text; empty gives the whole list. Otherwise the
  // products whose name or barcode contains it or whose id begins with it.
  ProductList search(const QString& text) const;

  static ProductList searchIn(const ProductList& products, const QString& text);

private:
  DataAccess<ProductRepository> repository_;
};

extern const Provider<ProductsNotifier> productsProvider;
