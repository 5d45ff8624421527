#pragma once
// The catalogue list the whole application works from: every product, active
// or not, in stored order, the counter's search over it and the catalogue's
// writes. A write publishes the held list changed in memory (append, replace,
// remove) once the database accepted it; a failed write passes on and the list
// stays.
//
//   ref.read(productsProvider).search(QStringLiteral("cafe"));
//   co_await ref.read(productsProvider).addProduct(product);
//   detach(ref.read(productsProvider).loadProducts(), "reload");

#include "base/state/notifier.h"
#include "base/state/provider.h"
#include "domain/catalog/catalog_product.h"
#include "state/shell/data_access_providers.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>
#include <optional>

using ProductList = QList<domain::Product>;

class ProductsNotifier : public Notifier<ProductList> {
public:
  // Starts loadProducts without waiting; readers see the empty list first.
  explicit ProductsNotifier(DataAccess<ProductRepository> repository);

  // Replaces the list; a failed read passes on and the list stays. The list
  // and its search keys are built on the database worker.
  QCoro::Task<void> loadProducts();
  // After a sale: reads the rows of `ids` only and publishes the held list
  // with those entries replaced (the list is rebuilt on the worker, the
  // search keys are kept when no name or barcode changed). An id no longer
  // stored leaves its entry; a failed read passes on and the list stays.
  QCoro::Task<void> refreshProducts(QList<qint64> ids);
  // Lower-cased, trimmed text; empty gives the whole list. Otherwise the
  // products whose name or barcode contains it or whose id begins with it,
  // in list order; at most `limit` of them when it is not negative. Runs over
  // the held list and its search keys, never the database.
  ProductList search(const QString& text, qsizetype limit = -1) const;
  // The same rule, answering the positions of the matches in the held list
  // (no product copied); a blank text matches nothing here.
  QList<qsizetype> matchPositions(const QString& text) const { return index_.matches(text); }

  // Inserts the product with its own id (the per-product threshold absent),
  // then appends it. An id already stored fails the insert.
  QCoro::Task<void> addProduct(domain::Product product);
  // Writes every field but the per-product threshold into the row of its id,
  // then replaces the held entries of that id.
  QCoro::Task<void> editProduct(domain::Product product);
  // ProductInUseException when other records refer to the product.
  QCoro::Task<void> deleteProduct(qint64 id);
  // The smallest positive id the held list lacks (the database is not asked).
  qint64 getNextId() const;
  static qint64 nextFreeId(const ProductList& products);

  static ProductList searchIn(const ProductList& products, const QString& text);

  // What the products are matched on, kept beside the held list and rebuilt
  // when the list is replaced (never per keystroke): the lower-cased names
  // and barcodes in one text, so that a keystroke is one scan of it, and the
  // ids.
  class SearchIndex {
  public:
    static SearchIndex build(const ProductList& products);
    // The positions of the matching products, in list order; at most
    // `limit` of them when it is not negative.
    QList<qsizetype> matches(const QString& text, qsizetype limit = -1) const;
    qsizetype size() const { return ids_.size(); }

  private:
    QString text_;             // per product: name, U+0001, barcode, U+0001
    QList<qsizetype> starts_;  // where each product's part begins
    QList<qint64> ids_;
    // Per product, a bit for each character its part holds (a-z and 0-9 one
    // bit each, the rest shared): a short query skips every product that
    // lacks one of its characters without reading its text.
    QList<quint64> masks_;
  };
  static ProductList searchWith(const ProductList& products, const SearchIndex& index, const QString& text,
                                qsizetype limit = -1);

private:
  void rebuildSearchKeys();
  // Publishes `list` whose keys were built already (or are unchanged).
  void publishWithKeys(ProductList list, std::optional<SearchIndex> keys);

  DataAccess<ProductRepository> repository_;
  SearchIndex index_;
  std::optional<SearchIndex> readyIndex_;
  bool keepIndex_ = false;
};

class AppDatabase;
// The catalogue's database is the application's one (appDatabaseProvider).
extern const ProviderKey<AppDatabase>& dbProvider;

extern const Provider<ProductsNotifier> productsProvider;
