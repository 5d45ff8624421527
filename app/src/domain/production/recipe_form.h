#pragma once
// The values the recipe form and its ingredient dialog edit, without their
// widgets. The form works on its own copies: the caller's recipe is never
// touched until a saved recipe is handed back.
//
//   RecipeForm form(existing);              // none: a new recipe
//   form.ingredients.move(0, 2);            // a row dropped at its final index
//   std::optional<Recipe> r = form.save(now);   // none: blank name

#include "domain/production/recipe.h"

#include <QDateTime>
#include <optional>

// Decimal entry of the recipe dialogs: blanks trimmed, "," read as "."; only
// finite plain numbers (no exponents, words for infinity or not-a-number).
std::optional<double> parseRecipeQuantity(const QString& text);

class RecipeForm {
public:
  explicit RecipeForm(std::optional<Recipe> existing = std::nullopt);

  const std::optional<Recipe>& existing() const { return existing_; }

  QString name;
  QString observations;
  QString type = QStringLiteral("masa");
  QString scaleMode = QStringLiteral("personalizada");
  std::optional<qint64> productId;
  std::optional<QString> massTypeId;
  QString linkMode = QStringLiteral("producto");  // "producto" or "masa"
  QList<RecipeIngredient> ingredients;
  QStringList instructions;

  // "producto" clears the dough-type link, "masa" the product link.
  void setLinkMode(const QString& mode);
  // The finished recipe, or none when the trimmed name is empty.
  std::optional<Recipe> save(const QDateTime& now) const;

private:
  std::optional<Recipe> existing_;
};

class IngredientForm {
public:
  // `scaleMode`: the recipe's at the moment the dialog opens.
  IngredientForm(std::optional<RecipeIngredient> existing, const QString& scaleMode);

  // 250 -> "250.0", 2.5 -> "2.5".
  static QString quantityTextOf(double quantity);

  QString name;
  QString quantityText;
  QString unit;
  bool isApproximate = false;
  bool toTaste = false;
  bool perKilo = false;

  // Turning "A gusto" on also turns approximate off.
  void setToTaste(bool on);
  // The ingredient, or none for a blank name or a quantity that does not read.
  std::optional<RecipeIngredient> confirm() const;
};
