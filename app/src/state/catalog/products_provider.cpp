/*
 * Holds the product list together with a search index whose entries match it by position. Reads
 * and index builds run inside repository calls on local values; the results come back through an
 * await and are published with setState. The change signal then runs rebuildSearchKeys, which
 * keeps the index, takes a prepared one or builds it anew, so keepIndex_ and readyIndex_ must be
 * set before setState. Searches read only the list and the index: short queries test a character
 * mask per product, longer ones scan the joined text.
 */
#include "state/catalog/products_provider.h"

#include "base/async/detach.h"
#include "base/state/provider_container.h"
#include "data/catalog/product_repository.h"
#include "store/engine/app_database.h"
#include "store/catalog/products_table.h"
#include "state/shell/app_database_provider.h"

#include <QPointer>
#include <utility>
#include <QStringMatcher>
#include <algorithm>

ProductsNotifier::ProductsNotifier(DataAccess<ProductRepository> repository)
    : Notifier(ProductList{}), repository_(repository) {
  // Connected first, so the keys are fresh before any other listener searches.
  connect(this, &NotifierBase::changed, this, [this] { rebuildSearchKeys(); });
  // Started after the connection above, so that the list it publishes also passes through
  // rebuildSearchKeys.
  detach(loadProducts(), QStringLiteral("ProductsNotifier::loadProducts"));
}

namespace {

// The list and the keys built from it travel together, because the index refers to products by
// position and fits no other list.
struct LoadedCatalogue {
  ProductList list;
  ProductsNotifier::SearchIndex keys;
};

}  // namespace

QCoro::Task<void> ProductsNotifier::loadProducts() {
  QPointer<ProductsNotifier> self(this);
  auto task = repository_.run([](ProductRepository& r) {
    LoadedCatalogue out;
    out.list = r.getAllProducts();
    out.keys = SearchIndex::build(out.list);
    return out;
  });
  LoadedCatalogue loaded = co_await std::move(task);
  if (!self) co_return;
  publishWithKeys(std::move(loaded.list), std::move(loaded.keys));
}

namespace {

// The freshly read products are kept beside the patched list, so they can be applied again if the
// held list changed during the read.
struct PatchedCatalogue {
  ProductList list;
  bool keysChanged = false;
  QList<domain::Product> fresh;
};

// `list` with the entries of the products in `fresh` replaced.
bool patchEntries(ProductList& list, const QList<domain::Product>& fresh) {
  bool keysChanged = false;
  for (qsizetype i = 0, n = list.size(); i < n; ++i) {
    const domain::Product& held = list.at(i);
    for (const domain::Product& p : fresh) {
      if (p.id != held.id) continue;
      // Compared before the assignment: list[i] may detach shared data, after which `held` no
      // longer refers to this list's entry.
      keysChanged = keysChanged || p.name != held.name || p.barcode != held.barcode;
      list[i] = p;
      break;
    }
  }
  return keysChanged;
}

}  // namespace

QCoro::Task<void> ProductsNotifier::refreshProducts(QList<qint64> ids) {
  QPointer<ProductsNotifier> self(this);
  if (ids.isEmpty()) co_return;
  const ProductList before = state();  // shared with the held list, not copied here
  auto task = repository_.run([before, ids](ProductRepository& r) {
    PatchedCatalogue out;
    // An id without a row adds nothing to `fresh`, so patchEntries leaves its old entry alone.
    for (qint64 id : ids)
      if (std::optional<domain::Product> p = r.getProductById(id)) out.fresh.append(*p);
    out.list = before;
    out.keysChanged = patchEntries(out.list, out.fresh);
    return out;
  });
  PatchedCatalogue patched = co_await std::move(task);
  if (!self) co_return;
  // `before` still shares the old data, so any change to the held list has to move it to another
  // buffer, and the old address can't be reused meanwhile. The same address and size therefore
  // mean the same list, without comparing products.
  if (state().constData() != before.constData() || state().size() != before.size()) {
    // The list changed meanwhile (an add, an edit): patch what is held now.
    ProductList now = state();
    const bool keysChanged = patchEntries(now, patched.fresh);
    // The change that got in between has already refreshed the index for the list held now, so it
    // can stay when the patch touches no name or barcode.
    keepIndex_ = !keysChanged;
    setState(std::move(now));
    co_return;
  }
  keepIndex_ = !patched.keysChanged;
  setState(std::move(patched.list));
}

void ProductsNotifier::publishWithKeys(ProductList list, std::optional<SearchIndex> keys) {
  // Stored before setState, whose change signal makes rebuildSearchKeys pick it up; set later, the
  // index would be built a second time.
  readyIndex_ = std::move(keys);
  setState(std::move(list));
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

QCoro::Task<void> ProductsNotifier::addProduct(domain::Product product) {
  QPointer<ProductsNotifier> self(this);
  const ProductsCompanion row = companionOf(product);
  auto task = repository_.run([row](ProductRepository& r) { return r.addProduct(row); });
  co_await std::move(task);
  if (!self) co_return;
  // The state is read after the await, so products added or refreshed meanwhile are not lost. A
  // failed insert leaves at the await and never gets here.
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
  // Replaces in place, so positions stay the same; the index is still rebuilt, as the name or
  // barcode may differ.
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

qint64 ProductsNotifier::getNextId() const { return nextFreeId(state()); }

// Walks the sorted positive ids and stops at the first gap. For 1, 2, 2, 4, `next` goes to 2, then
// 3, the second 2 is passed over, and 4 ends the walk with 3. An empty list gives 1.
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

void ProductsNotifier::rebuildSearchKeys() {
  // The flag is cleared as it is read, so it covers one change only. A prepared index is dropped
  // as well, or a later change could take keys that belong to another list.
  if (std::exchange(keepIndex_, false)) {
    readyIndex_.reset();
    return;
  }
  if (readyIndex_) {
    index_ = std::move(*readyIndex_);
    readyIndex_.reset();
    return;
  }
  index_ = SearchIndex::build(state());
}

namespace {

// a-z and 0-9 have a bit each (so one such character is matched by its bit
// alone); every other character shares the remaining 28.
int maskBit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'a' && u <= u'z') return u - u'a';
  if (u >= u'0' && u <= u'9') return 26 + (u - u'0');
  // The remainder is 0 to 27, so the bit is 36 to 63 and fits the 64-bit mask. A space (32) gives
  // bit 40 and é (233) gives bit 45. Characters that share a bit can only cause a needless text
  // check, never a missed match.
  return 36 + u % 28;
}

quint64 maskOf(QStringView text) {
  quint64 mask = 0;
  for (QChar c : text) mask |= quint64(1) << maskBit(c);
  return mask;
}

// Queries this short match most products: the masks decide first.
constexpr qsizetype kMaskedQuery = 4;

// `needle` (at most kMaskedQuery long) inside one product's short part; a
// plain walk, cheaper there than a general search's set-up.
bool containsShort(const QChar* hay, qsizetype size, const QChar* needle, qsizetype length) {
  // The needle needs at least one character; matches returns on an empty query before it gets
  // here.
  const QChar first = needle[0];
  for (qsizetype at = 0; at + length <= size; ++at) {
    if (hay[at] != first) continue;
    qsizetype k = 1;
    while (k < length && hay[at + k] == needle[k]) ++k;
    if (k == length) return true;
  }
  return false;
}

}  // namespace

namespace {

// `text` lower-cased onto the end of `out`; plain ASCII (most names and every
// barcode) without a temporary copy.
void appendLower(QString& out, const QString& text) {
  // The whole text is checked before anything is appended, so one character outside ASCII can hand
  // all of it to toLower without leaving a half-written part in `out`.
  for (QChar c : text) {
    if (c.unicode() >= 0x80) {
      out += text.toLower();
      return;
    }
  }
  // The position is kept as an offset and data() is called after the resize, because growing the
  // string may move its buffer.
  const qsizetype at = out.size();
  out.resize(at + text.size());
  QChar* to = out.data() + at;
  for (QChar c : text) {
    const char16_t u = c.unicode();
    *to++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u);
  }
}

}  // namespace

// Joins the parts and notes where each begins. "Té" with barcode "12" and then "Pan" without one
// give té, 12 and pan, each field followed by U+0001: parts of 6 and 5 characters, so starts_ is
// 0, 6, 11. A missing barcode still writes its separator, so each part has the same form.
ProductsNotifier::SearchIndex ProductsNotifier::SearchIndex::build(const ProductList& products) {
  SearchIndex index;
  index.starts_.reserve(products.size() + 1);
  index.ids_.reserve(products.size());
  index.masks_.reserve(products.size());
  // One allocation for the whole text (a lower-cased name rarely grows).
  qsizetype length = 0;
  for (const domain::Product& p : products) length += p.name.size() + (p.barcode ? p.barcode->size() : 0) + 2;
  index.text_.reserve(length);
  for (const domain::Product& p : products) {
    const qsizetype start = index.text_.size();
    index.starts_.append(start);
    appendLower(index.text_, p.name);
    index.text_ += QChar(0x0001);
    if (p.barcode) appendLower(index.text_, *p.barcode);
    index.text_ += QChar(0x0001);
    index.ids_.append(p.id);
    // Taken from the lower-cased text, as the query's mask is, so the two can be compared bit by
    // bit.
    index.masks_.append(maskOf(QStringView(index.text_).sliced(start)));
  }
  // One entry more than there are products: it ends the last part, so starts_[i + 1] is valid for
  // the last product too.
  index.starts_.append(index.text_.size());
  return index;
}

QList<qsizetype> ProductsNotifier::SearchIndex::matches(const QString& text, qsizetype limit) const {
  const QString query = text.toLower().trimmed();
  QList<qsizetype> out;
  const qsizetype n = ids_.size();
  if (query.isEmpty()) return out;
  // A separator in the query could match across two fields: never a match.
  const bool inText = !query.contains(QChar(0x0001));
  // The id begins with the query when its leading digits, as a number, are the query's.
  bool digits = query.size() <= 18 && query.front() != QLatin1Char('0');
  for (QChar c : query) digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
  const qint64 wanted = digits ? query.toLongLong() : 0;
  const int wantedDigits = int(query.size());
  static constexpr qint64 kPow10[19] = {1,
                                        10,
                                        100,
                                        1000,
                                        10000,
                                        100000,
                                        1000000,
                                        10000000,
                                        100000000,
                                        1000000000,
                                        10000000000,
                                        100000000000,
                                        1000000000000,
                                        10000000000000,
                                        100000000000000,
                                        1000000000000000,
                                        10000000000000000,
                                        100000000000000000,
                                        1000000000000000000};
  // Compares the leading digits by division, without making a string for each product. Id 12345
  // has len 5; for the query "12" it is divided by 10^3, which gives 12, a match. An id shorter
  // than the query is refused first, which also keeps the table index from going negative.
  auto idMatches = [&](qsizetype i) {
    const qint64 id = ids_[i];
    if (id <= 0) return QString::number(id).startsWith(query);
    int len = 1;
    while (len < 19 && id >= kPow10[len]) ++len;
    return len >= wantedDigits && id / kPow10[len - wantedDigits] == wanted;
  };
  if (query.size() <= kMaskedQuery) {
    // A short query: each product's own few characters, once its mask has them all.
    const quint64 wantedMask = maskOf(query);
    // For a single a-z or 0-9 the bit belongs to that character alone, so the mask test already
    // proves the match. Any other character may share its bit and needs the text.
    const bool maskIsExact = query.size() == 1 && maskBit(query.front()) < 36;
    const QChar* text = text_.constData();
    for (qsizetype i = 0; i < n; ++i) {
      // Tested before each product, so a limit of 0 gives an empty answer and a negative one never
      // stops the loop.
      if (limit >= 0 && out.size() >= limit) break;
      bool hit = false;
      if (inText && (masks_[i] & wantedMask) == wantedMask)
        hit = maskIsExact ||
              containsShort(text + starts_[i], starts_[i + 1] - starts_[i], query.constData(), query.size());
      if (hit || (digits && idMatches(i))) out.append(i);
    }
    return out;
  }
  const QStringMatcher matcher(query);
  // The product holding the next match in the text, n when there is none.
  auto nextHit = [&](qsizetype from) -> qsizetype {
    // The second test also covers an index that was never built, whose starts_ is empty and must
    // not be read.
    if (!inText || from >= n) return n;
    // The search begins at a product's start, so further matches inside the product just reported
    // are skipped. The walk below ends because the last entry of starts_ is the text's length,
    // which is beyond any match.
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
    if (i == hit) {
      out.append(i);
      // `i` moves on before the search, so the next hit is looked for from the following product.
      hit = nextHit(++i);
      continue;
    }
    if (!digits) {
      // Without digits only the text can match, so the loop jumps to the next hit; when there is
      // none, `hit` is n and the loop ends.
      i = hit;
      continue;
    }
    // With digits, the products between two text hits must be visited one by one, as their ids may
    // match. Going in list order keeps both kinds of match sorted and adds no product twice.
    if (idMatches(i)) out.append(i);
    ++i;
  }
  return out;
}

ProductList ProductsNotifier::search(const QString& text, qsizetype limit) const {
  return searchWith(state(), index_, text, limit);
}

// Builds an index for this one call, which costs a pass over all the products; search reuses the
// held one.
ProductList ProductsNotifier::searchIn(const ProductList& products, const QString& text) {
  return searchWith(products, SearchIndex::build(products), text);
}

ProductList ProductsNotifier::searchWith(const ProductList& products, const SearchIndex& index, const QString& text,
                                         qsizetype limit) {
  // A blank text is answered here, since matches would return nothing for it. The limit is cut to
  // the list's size because first() must not be asked for more than there is.
  if (text.trimmed().isEmpty()) return limit < 0 ? products : products.first(std::min(limit, products.size()));
  ProductList out;
  // The positions come from the index, so the bound check keeps an index longer than `products`
  // from reading past its end.
  for (qsizetype i : index.matches(text, limit))
    if (i < products.size()) out.append(products[i]);
  return out;
}

const ProviderKey<AppDatabase>& dbProvider = appDatabaseProvider;

const Provider<ProductsNotifier> productsProvider("productsProvider", [](Ref& ref) {
  return std::make_unique<ProductsNotifier>(ref.watch(productRepositoryProvider));
});
