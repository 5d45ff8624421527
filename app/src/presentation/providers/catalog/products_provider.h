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
  // products whose name or barcode contains it or whose id begins with it,
  // in list order; at most `limit` of them when it is not negative. Runs over
  // the held list and its search keys, never the database.
  ProductList search(const QString& text, qsizetype limit = -1) const;

  static ProductList searchIn(const ProductList& products, const QString& text);

  // What a product is matched on, kept beside the held list and rebuilt when
  // the list is replaced (never per keystroke).
  struct SearchKey {
    QString name;     // lower-cased
    QString barcode;  // lower-cased; empty without one
    QString id;       // decimal digits
  };
  static SearchKey searchKeyOf(const domain::Product& product);
  static ProductList searchWithKeys(const ProductList& products, const QList<SearchKey>& keys, const QString& text,
                                    qsizetype limit = -1);

private:
  void rebuildSearchKeys();

  DataAccess<ProductRepository> repository_;
  QList<SearchKey> keys_;
};

extern const Provider<ProductsNotifier> productsProvider;
