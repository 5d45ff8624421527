/*
 * Reads categories into domain objects and writes companion records through the database's typed
 * statements, with updates and deletes matched by id.
 */
#include "data/catalog/categories_repository.h"

#include "store/engine/database_records.h"
#include "store/catalog/categories_table.h"

#include <stdexcept>

std::vector<domain::Category> CategoriesRepository::getAllCategories() {
  std::vector<domain::Category> out;
  for (const Category& c : db_.selectFrom<Category>().get())
    out.push_back(domain::Category{c.id, c.name, c.description});
  return out;
}

qint64 CategoriesRepository::addCategory(const CategoriesCompanion& category) { return db_.insert(category); }

int CategoriesRepository::updateCategory(const CategoriesCompanion& category) {
  // Both states are ruled out before value() is read below, since that id is what limits the
  // update to one category.
  if (category.id.isAbsent() || category.id.isNull())
    throw std::invalid_argument("updateCategory: the record carries no id");
  return db_.update(category, Where::eq(CategoriesTable::id(), category.id.value()));
}

int CategoriesRepository::deleteCategory(qint64 id) {
  return db_.deleteWhere<CategoriesTable>(Where::eq(CategoriesTable::id(), id));
}
