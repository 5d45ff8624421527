/*
 * Holds the editable state of the recipe and ingredient dialogs and turns it into stored values. A
 * form starts from an existing value or from defaults, its fields are edited, and save() or
 * confirm() builds a new object, or returns nothing when required input is missing.
 */
#include "domain/production/recipe_form.h"

#include "base/format/decimal_parser.h"
#include "base/format/shortest_double.h"

std::optional<double> parseRecipeQuantity(const QString& text) {
  // Works on a copy, because replace() changes the string in place; "0,25" is parsed as "0.25".
  return parseDecimal(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
}

RecipeForm::RecipeForm(std::optional<Recipe> existing) : existing_(std::move(existing)) {
  if (!existing_) return;
  const Recipe& r = *existing_;
  name = r.name;
  observations = r.observations.value_or(QString());
  // An empty stored type or scale mode does not overwrite the form's initial value.
  if (!r.type.isEmpty()) type = r.type;
  if (!r.scaleMode.isEmpty()) scaleMode = r.scaleMode;
  productId = r.productId;
  massTypeId = r.massTypeId;
  linkMode = r.massTypeId ? QStringLiteral("masa") : QStringLiteral("producto");
  ingredients = r.ingredients;
  instructions = r.instructions;
}

// Clearing the other link means a recipe leaves here tied to a product or a dough type, never
// both.
void RecipeForm::setLinkMode(const QString& mode) {
  linkMode = mode;
  if (mode == u"masa")
    productId.reset();
  else
    massTypeId.reset();
}

std::optional<Recipe> RecipeForm::save(const QDateTime& now) const {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  Recipe r;
  // Identity, version and creation time come from the recipe being edited; a new one has no id and
  // starts at version 1. The version is carried over, not raised.
  if (existing_) r.id = existing_->id;
  r.name = trimmed;
  r.type = type;
  r.scaleMode = scaleMode;
  r.productId = productId;
  r.massTypeId = massTypeId;
  r.ingredients = ingredients;
  r.instructions = instructions;
  const QString obs = observations.trimmed();
  if (!obs.isEmpty()) r.observations = obs;
  r.version = existing_ ? existing_->version : 1;
  r.createdAt = existing_ ? existing_->createdAt : now;
  r.updatedAt = now;
  return r;
}

IngredientForm::IngredientForm(std::optional<RecipeIngredient> existing, const QString& scaleMode)
    : perKilo(scaleMode == u"porKilo") {
  if (existing) {
    name = existing->name;
    quantityText = quantityTextOf(existing->quantity);
    unit = existing->unit;
    isApproximate = existing->isApproximate;
    toTaste = existing->toTaste;
  } else {
    unit = perKilo ? QStringLiteral("g") : QStringLiteral("kg");
  }
}

QString IngredientForm::quantityTextOf(double quantity) { return shortestDouble(quantity); }

// Turning it off again does not bring back the approximate mark.
void IngredientForm::setToTaste(bool on) {
  toTaste = on;
  if (on) isApproximate = false;
}

std::optional<RecipeIngredient> IngredientForm::confirm() const {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  RecipeIngredient i;
  i.name = trimmed;
  i.unit = unit;
  // To taste skips the quantity text altogether, so unreadable text there does not block
  // confirming; 0 is stored and the unit is kept.
  if (toTaste) {
    i.quantity = 0;
    i.toTaste = true;
    return i;
  }
  const std::optional<double> quantity = parseRecipeQuantity(quantityText);
  if (!quantity) return std::nullopt;
  i.quantity = *quantity;
  i.isApproximate = isApproximate;
  return i;
}
