#pragma once
// The recipe book: every recipe as a card (by name), a search by name, and
// "Nueva receta"; each card prints, edits (also a tap on the card) and
// deletes after a question. Pushed beside the sidebar; its back arrow closes it.
//
//   navigator->pushPage(QStringLiteral("/produccion/recetas"), new RecipeScreen(ref));

#include "base/state/provider_container.h"
#include "domain/production/recipe.h"
#include "ui/widgets/card_grid_view.h"
#include "ui/widgets/painted_item.h"

#include <QCoro/QCoroTask>
#include <QAbstractListModel>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class PageStateStack;

// The recipes shown, in the book's order; the first card is the shaded one.
class RecipeListModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { TextsRole = Qt::UserRole + 1, EvenRole };
  explicit RecipeListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  void setRecipes(QList<Recipe> recipes);
  const Recipe& recipe(int row) const { return recipes_[row]; }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

private:
  QList<Recipe> recipes_;
};

// Paints a recipe card: the type's stripe and icon, name, type and version
// pills, the first ingredients, and the print/edit/delete buttons at the foot.
// A tap elsewhere on the card edits.
class RecipeCardDelegate : public ClickableItemDelegate {
  Q_OBJECT
public:
  enum Zone { kPrint = 1, kEdit, kDelete };
  static constexpr int kMaxWidth = 300;
  static constexpr int kHeight = 272;
  using ClickableItemDelegate::ClickableItemDelegate;

  QList<ItemZone> zones(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class RecipeScreen : public QWidget {
  Q_OBJECT
public:
  explicit RecipeScreen(Ref ref, QWidget* parent = nullptr);

  // "loading", "error", "empty", "none" (no match) or "list".
  QString mode() const { return mode_; }
  QString messageText() const;
  QLineEdit* searchField() const { return search_; }
  QPushButton* newButton() const { return new_; }
  QPushButton* backButton() const { return back_; }
  CardGridView* grid() const { return grid_; }
  RecipeListModel* model() const { return model_; }
  RecipeCardDelegate* delegate() const { return delegate_; }

  QCoro::Task<void> createRecipe();
  // Without a recipe: a new one.
  QCoro::Task<void> editRecipe(std::optional<Recipe> recipe);
  QCoro::Task<void> deleteRecipe(Recipe recipe);
  void printRecipe(const Recipe& recipe);

private:
  void refresh();

  Ref ref_;
  QString mode_ = QStringLiteral("loading");
  QPushButton* back_ = nullptr;
  QPushButton* new_ = nullptr;
  QLineEdit* search_ = nullptr;
  PageStateStack* stack_ = nullptr;
  QLabel* noMatch_ = nullptr;
  CardGridView* grid_ = nullptr;
  RecipeListModel* model_ = nullptr;
  RecipeCardDelegate* delegate_ = nullptr;
  ProviderSubscription recipes_;
  ProviderSubscription settings_;
};
