#pragma once
// The product categories. Worker side: call only inside a unit of work.

#include "domain/catalog/catalog_product.h"

#include <vector>

class AppDatabase;
struct CategoriesCompanion;

class CategoriesRepository {
public:
  explicit CategoriesRepository(AppDatabase& db) : db_(db) {}

  std::vector<domain::Category> getAllCategories();
  qint64 addCategory(const CategoriesCompanion& category);
  // The record must carry a present, non-null id (std::invalid_argument before any statement).
  int updateCategory(const CategoriesCompanion& category);
  // Products keep their category_id; their category name reads as none.
  int deleteCategory(qint64 id);

private:
  AppDatabase& db_;
};
