/*
 * Reads the categories through the repository and keeps an in-memory copy that changes only after
 * the database call has returned. The load and the three writes share one path: start the
 * repository call, await it, check that the notifier still exists, then hand setState a whole new
 * list. An exception from the call leaves the coroutine at the await, before the held list is
 * touched.
 */
#include "state/catalog/categories_provider.h"

#include "base/async/detach.h"
#include "base/state/provider_container.h"
#include "store/engine/app_database.h"
#include "data/catalog/categories_repository.h"
#include "store/catalog/categories_table.h"

#include <QPointer>

CategoriesNotifier::CategoriesNotifier(DataAccess<CategoriesRepository> repository)
    : Notifier(CategoryList{}), repository_(repository) {
  detach(loadCategories(), QStringLiteral("CategoriesNotifier::loadCategories"));
}

QCoro::Task<void> CategoriesNotifier::loadCategories() {
  // The notifier may be destroyed while the call is awaited; the QPointer then reads null and no
  // member is used.
  QPointer<CategoriesNotifier> self(this);
  const auto rows = co_await repository_.run([](CategoriesRepository& r) { return r.getAllCategories(); });
  if (!self) co_return;
  setState(CategoryList(rows.begin(), rows.end()));
}

QCoro::Task<void> CategoriesNotifier::addCategory(domain::Category category) {
  QPointer<CategoriesNotifier> self(this);
  const CategoriesCompanion row =
      CategoriesCompanion::insert(category.name, {}, Value<QString>::fromOptional(category.description));
  auto task = repository_.run([row](CategoriesRepository& r) { return r.addCategory(row); });
  const qint64 id = co_await std::move(task);
  if (!self) co_return;
  // Read after the await, not before, so a change published meanwhile is kept. The new entry takes
  // the id the repository returned.
  CategoryList next = state();
  next.append(domain::Category{id, category.name, category.description});
  setState(std::move(next));
}

QCoro::Task<void> CategoriesNotifier::editCategory(domain::Category category) {
  QPointer<CategoriesNotifier> self(this);
  const CategoriesCompanion row =
      CategoriesCompanion::insert(category.name, category.id, Value<QString>::fromOptional(category.description));
  auto task = repository_.run([row](CategoriesRepository& r) { return r.updateCategory(row); });
  co_await std::move(task);
  if (!self) co_return;
  CategoryList next = state();
  // An id the list doesn't hold changes no entry, yet the list is published again.
  for (domain::Category& c : next)
    if (c.id == category.id) c = category;
  setState(std::move(next));
}

QCoro::Task<void> CategoriesNotifier::deleteCategory(qint64 id) {
  QPointer<CategoriesNotifier> self(this);
  auto task = repository_.run([id](CategoriesRepository& r) { return r.deleteCategory(id); });
  co_await std::move(task);
  if (!self) co_return;
  CategoryList next = state();
  next.removeIf([id](const domain::Category& c) { return c.id == id; });
  setState(std::move(next));
}

const Provider<CategoriesNotifier> categoriesProvider("categoriesProvider", [](Ref& ref) {
  return std::make_unique<CategoriesNotifier>(ref.read(categoriesRepositoryProvider));
});
