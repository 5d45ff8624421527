#pragma once
// The recipe book: every recipe as a card (by name), a search by name, and
// "Nueva receta"; each card prints, edits (also a tap on the card) and
// deletes after a question. Pushed beside the sidebar; its back arrow closes it.
//
//   navigator->pushPage(QStringLiteral("/produccion/recetas"), new RecipeScreen(ref));

#include "core/state/provider_container.h"
#include "domain/models/production/recipe.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class PageStateStack;

class RecipeCard : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 300;
  static constexpr int kHeight = 272;

  RecipeCard(Recipe recipe, bool even, std::function<void()> onPrint, std::function<void()> onEdit,
             std::function<void()> onDelete, QWidget* parent = nullptr);

  const Recipe& recipe() const { return recipe_; }
  bool isEven() const { return even_; }
  // Every text shown, top to bottom.
  QStringList texts() const;
  QPushButton* printButton() const { return print_; }
  QPushButton* editButton() const { return edit_; }
  QPushButton* deleteButton() const { return delete_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  Recipe recipe_;
  bool even_;
  QColor stripe_;
  QColor background_;
  std::function<void()> onEdit_;
  QPushButton* print_ = nullptr;
  QPushButton* edit_ = nullptr;
  QPushButton* delete_ = nullptr;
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
  QList<RecipeCard*> cards() const { return cards_; }

  QCoro::Task<void> createRecipe();
  // Without a recipe: a new one.
  QCoro::Task<void> editRecipe(std::optional<Recipe> recipe);
  QCoro::Task<void> deleteRecipe(Recipe recipe);
  void printRecipe(const Recipe& recipe);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void placeCards();

  Ref ref_;
  QString mode_ = QStringLiteral("loading");
  QPushButton* back_ = nullptr;
  QPushButton* new_ = nullptr;
  QLineEdit* search_ = nullptr;
  PageStateStack* stack_ = nullptr;
  QLabel* noMatch_ = nullptr;
  QWidget* grid_ = nullptr;
  QList<RecipeCard*> cards_;
  ProviderSubscription recipes_;
  ProviderSubscription settings_;
};
