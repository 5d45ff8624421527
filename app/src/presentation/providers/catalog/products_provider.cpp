/*
 * Holds the product list in memory, writes changes through the repository and answers searches
 * without the database. A change first goes to the database, and only after it succeeds is the
 * list copied, altered and set again. The changed signal then rebuilds the search index. The index
 * yields positions, not products, so an index and the list it is used with must have the same
 * order.
 */
#include "presentation/providers/catalog/products_provider.h"

#include "core/async/detach.h"
#include "core/state/provider_container.h"
#include "infrastructure/domain/repositories/product_repository.h"
#include "infrastructure/database/app_database.h"
#include "infrastructure/database/tables/catalog/products_table.h"
#include "presentation/providers/app_database_provider.h"

#include <QPointer>
#include <QStringMatcher>
#include <algorithm>

ProductsNotifier::ProductsNotifier(DataAccess<ProductRepository> repository)
    : Notifier(ProductList{}), repository_(repository) {
  // Connected first, so the keys are fresh before any other listener searches.
  connect(this, &NotifierBase::changed, this, [this] { rebuildSearchKeys(); });
  detach(loadProducts(), QStringLiteral("ProductsNotifier::loadProducts"));
}

QCoro::Task<void> ProductsNotifier::loadProducts() {
  // The notifier can be destroyed while the read is suspended; self then becomes null and the
  // coroutine ends before touching members.
  QPointer<ProductsNotifier> self(this);
  const auto products = co_await repository_.run([](ProductRepository& r) { return r.getAllProducts(); });
  if (!self) co_return;
  setState(ProductList(products.begin(), products.end()));
}

namespace {

// Every column but the per-product threshold, which stays absent.
ProductsCompanion companionOf(const domain::Product& p) {
  ProductsCompanion c;
  c.id = p.id;
  c.name = p.name;
  c.description = Value<QString>::fromOptional(p.description);
  c.categoryId = Value<qint64>::fromOptional(p.categoryId);
  c.barcode = Value<QString>::fromOptional(p.barcode);
  c.price = p.price;
  c.cost = Value<double>::fromOptional(p.cost);
  c.stock = p.stock;
  c.tax = Value<double>::fromOptional(p.tax);
  c.isActive = p.isActive;
  c.isFavorite = p.isFavorite;
  return c;
}

}  // namespace

// A failed insert throws at the await, so the list stays as it was. The appended product keeps the
// id it came with; the insert's result is not read.
QCoro::Task<void> ProductsNotifier::addProduct(domain::Product product) {
  QPointer<ProductsNotifier> self(this);
  // Built before the await and captured by copy, so the work does not depend on this coroutine's
  // variables.
  const ProductsCompanion row = companionOf(product);
  auto task = repository_.run([row](ProductRepository& r) { return r.addProduct(row); });
  co_await std::move(task);
  if (!self) co_return;
  ProductList next = state();
  next.append(product);
  setState(std::move(next));
}

QCoro::Task<void> ProductsNotifier::editProduct(domain::Product product) {
  QPointer<ProductsNotifier> self(this);
  const ProductsCompanion row = companionOf(product);
  auto task = repository_.run([row](ProductRepository& r) { r.updateProduct(row); });
  co_await std::move(task);
  if (!self) co_return;
  ProductList next = state();
  // An id that is not in the list changes no entry; the database write has already happened by
  // then.
  for (domain::Product& p : next)
    if (p.id == product.id) p = product;
  setState(std::move(next));
}

QCoro::Task<void> ProductsNotifier::deleteProduct(qint64 id) {
  QPointer<ProductsNotifier> self(this);
  auto task = repository_.run([id](ProductRepository& r) { r.deleteProduct(id); });
  co_await std::move(task);
  if (!self) co_return;
  ProductList next = state();
  next.removeIf([id](const domain::Product& p) { return p.id == id; });
  setState(std::move(next));
}

// Judges by the held list only, so it gives 1 while the list is still empty.
qint64 ProductsNotifier::getNextId() const { return nextFreeId(state()); }

// Finds the smallest positive id not in use: 1, 2 and 4 give 3. Sorting makes the first gap
// visible in one walk, and a duplicate is smaller than next by then and is passed over.
qint64 ProductsNotifier::nextFreeId(const ProductList& products) {
  QList<qint64> ids;
  ids.reserve(products.size());
  for (const domain::Product& p : products)
    if (p.id > 0) ids.append(p.id);
  std::sort(ids.begin(), ids.end());
  qint64 next = 1;
  for (qint64 id : ids) {
    if (id > next) break;
    if (id == next) ++next;
  }
  return next;
}

void ProductsNotifier::rebuildSearchKeys() { index_ = SearchIndex::build(state()); }

// Joins all names and barcodes into one lower-cased text, with a separator after each field. "Pan"
// with barcode "75" and "Sal" without one take 7 and 5 characters, so starts_ holds 0, 7 and 12.
ProductsNotifier::SearchIndex ProductsNotifier::SearchIndex::build(const ProductList& products) {
  SearchIndex index;
  index.starts_.reserve(products.size() + 1);
  index.ids_.reserve(products.size());
  for (const domain::Product& p : products) {
    index.starts_.append(index.text_.size());
    index.text_ += p.name.toLower();
    index.text_ += QChar(0x0001);
    if (p.barcode) index.text_ += p.barcode->toLower();
    index.text_ += QChar(0x0001);
    index.ids_.append(p.id);
  }
  // One start more than there are products: it ends the walk in nextHit, which reads starts_[k +
  // 1] even for the last product.
  index.starts_.append(index.text_.size());
  return index;
}

// Merges two kinds of match in one ascending pass: hits in the joined text and, for a numeric
// query, ids that begin with it.
QList<qsizetype> ProductsNotifier::SearchIndex::matches(const QString& text, qsizetype limit) const {
  const QString query = text.toLower().trimmed();
  QList<qsizetype> out;
  const qsizetype n = ids_.size();
  // Must come before query.front(), which needs a non-empty string.
  if (query.isEmpty()) return out;
  // A separator in the query could match across two fields: never a match.
  const bool inText = !query.contains(QChar(0x0001));
  // The id begins with the query when its leading digits, as a number, are the query's.
  bool digits = query.size() <= 18 && query.front() != QLatin1Char('0');
  // Up to 18 digits fit a qint64, and no positive id is written with a leading zero, so other
  // queries skip the id test.
  for (QChar c : query) digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
  const qint64 wanted = digits ? query.toLongLong() : 0;
  const int wantedDigits = int(query.size());
  static constexpr qint64 kPow10[19] = {1,           10,           100,           1000,           10000,
                                        100000,      1000000,      10000000,      100000000,      1000000000,
                                        10000000000, 100000000000, 1000000000000, 10000000000000, 100000000000000,
                                        1000000000000000, 10000000000000000, 100000000000000000,
                                        1000000000000000000};
  auto idMatches = [&](qsizetype i) {
    const qint64 id = ids_[i];
    if (id <= 0) return QString::number(id).startsWith(query);
    int len = 1;
    while (len < 19 && id >= kPow10[len]) ++len;
    // Cuts the id down to the query's length: id 1234 with query "12" gives 1234 / 100 = 12, a
    // match. The length test comes first and keeps the table index from going negative.
    return len >= wantedDigits && id / kPow10[len - wantedDigits] == wanted;
  };
  const QStringMatcher matcher(query);
  // The product holding the next match in the text, n when there is none.
  auto nextHit = [&](qsizetype from) -> qsizetype {
    if (!inText || from >= n) return n;
    // Searching from a product's own start means a second match inside the previous product is not
    // reported again.
    const qsizetype at = matcher.indexIn(QStringView(text_), starts_[from]);
    if (at < 0) return n;
    // Walked forward, not searched: over one keystroke the walk covers the list once.
    qsizetype k = from;
    while (starts_[k + 1] <= at) ++k;
    return k;
  };
  qsizetype hit = nextHit(0);
  for (qsizetype i = 0; i < n;) {
    if (limit >= 0 && out.size() >= limit) break;
    // A text hit is taken without the id test, so a product matching both ways appears once.
    if (i == hit) {
      out.append(i);
      hit = nextHit(++i);
      continue;
    }
    // Without an id test nothing before the next hit can match, so jump there; with no hit left
    // this is n and the loop ends.
    if (!digits) {
      i = hit;
      continue;
    }
    if (idMatches(i)) out.append(i);
    ++i;
  }
  return out;
}

ProductList ProductsNotifier::search(const QString& text, qsizetype limit) const {
  return searchWith(state(), index_, text, limit);
}

// Builds an index for this one call, so its cost grows with the whole list; search reuses the held
// one.
ProductList ProductsNotifier::searchIn(const ProductList& products, const QString& text) {
  return searchWith(products, SearchIndex::build(products), text);
}

ProductList ProductsNotifier::searchWith(const ProductList& products, const SearchIndex& index, const QString& text,
                                         qsizetype limit) {
  // Blank text has no matches in the index, so the whole list, or its first `limit` products, is
  // returned here.
  if (text.trimmed().isEmpty()) return limit < 0 ? products : products.first(std::min(limit, products.size()));
  ProductList out;
  for (qsizetype i : index.matches(text, limit))
    if (i < products.size()) out.append(products[i]);
  return out;
}

const ProviderKey<AppDatabase>& dbProvider = appDatabaseProvider;

const Provider<ProductsNotifier> productsProvider("productsProvider", [](Ref& ref) {
  return std::make_unique<ProductsNotifier>(ref.watch(productRepositoryProvider));
});
