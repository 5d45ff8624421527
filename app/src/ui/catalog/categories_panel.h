#pragma once
// Categories in side panels: the list with its cards (edit and delete under
// "categorias.editar" and "categorias.eliminar", adding under
// "categorias.crear") and the category form. Writes are started without
// waiting; a category is deleted even while products use it.

#include "base/state/provider_container.h"
#include "domain/catalog/catalog_product.h"
#include "ui/catalog/catalogue_widgets.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace catalogue {

// What the category form hands to the caller's save.
struct CategoryFormResult {
  QString name;         // trimmed, never empty
  QString description;  // trimmed
};
using CategorySave = std::function<void(CategoryFormResult)>;

class CategoriesList : public QWidget {
  Q_OBJECT
public:
  CategoriesList(Ref ref, CategorySave onNewCategory, QWidget* parent = nullptr);

  QLabel* emptyLabel() const { return empty_; }
  ActionButton* addButton() const { return add_; }
  QList<class CategoryCard*> cards() const;

private:
  void rebuild();
  QCoro::Task<void> openEdit(domain::Category category);

  Ref ref_;
  CategorySave onNewCategory_;
  QVBoxLayout* cards_;
  QLabel* empty_;
  ActionButton* add_ = nullptr;
  ProviderSubscription categories_, auth_;
};

class CategoryCard : public QFrame {
  Q_OBJECT
public:
  CategoryCard(domain::Category category, std::function<void()> onEdit, std::function<void()> onDelete, bool canEdit,
               bool canDelete, QWidget* parent = nullptr);

  const domain::Category& category() const { return category_; }
  QPushButton* editButton() const { return edit_; }
  QPushButton* deleteButton() const { return delete_; }
  QLabel* descriptionLabel() const { return description_; }

private:
  domain::Category category_;
  QPushButton* edit_;
  QPushButton* delete_;
  QLabel* description_ = nullptr;
};

class CategoryForm : public SidePanel {
  Q_OBJECT
public:
  CategoryForm(Ref ref, CategorySave onSave, std::optional<domain::Category> category, std::function<void()> onDelete);

  ProductTextField* nameField() const { return name_; }
  ProductTextField* descriptionField() const { return description_; }
  ActionButton* saveButton() const { return save_; }
  ActionButton* deleteButton() const { return delete_; }

  void saveCategory();
  void deleteCategory();

protected:
  void showEvent(QShowEvent* event) override;

private:
  bool focused_ = false;
  CategorySave onSave_;
  std::function<void()> onDelete_;
  ProductTextField* name_;
  ProductTextField* description_;
  ActionButton* save_;
  ActionButton* delete_ = nullptr;
};

// Both complete when their panel has closed.
QCoro::Task<void> showCategoryModal(Ref ref, CategorySave onNewCategory);
QCoro::Task<void> showCategoryForm(Ref ref, CategorySave onSave,
                                   std::optional<domain::Category> category = std::nullopt,
                                   std::function<void()> onDelete = {});

}  // namespace catalogue
