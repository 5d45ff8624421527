#pragma once
// The held category list: loaded once when first read, then changed only by
// its own writes, each publishing the list changed in memory once the
// database accepted it. A failed write passes on and the list stays.
//
//   const auto& categories = ref.watch(categoriesProvider).state();
//   co_await ref.read(categoriesProvider).addCategory({0, name, description});

#include "base/state/notifier.h"
#include "base/state/provider.h"
#include "domain/catalog/catalog_product.h"
#include "state/shell/data_access_providers.h"

#include <QCoro/QCoroTask>
#include <QList>

using CategoryList = QList<domain::Category>;

class CategoriesNotifier : public Notifier<CategoryList> {
public:
  // Starts the one load without waiting; readers see the empty list first.
  explicit CategoriesNotifier(DataAccess<CategoriesRepository> repository);

  // The database assigns the id; the one the category carries is ignored.
  QCoro::Task<void> addCategory(domain::Category category);
  QCoro::Task<void> editCategory(domain::Category category);
  // Products that use it keep its id.
  QCoro::Task<void> deleteCategory(qint64 id);

private:
  QCoro::Task<void> loadCategories();

  DataAccess<CategoriesRepository> repository_;
};

extern const Provider<CategoriesNotifier> categoriesProvider;
