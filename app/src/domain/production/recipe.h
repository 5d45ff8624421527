#pragma once
// A bakery recipe as the screens hold it: a dough recipe ("masa") or a
// product recipe ("producto"), with its ingredients in print order and its
// steps. Stored in the recipes table with the two lists as JSON text:
//   ingredients_json  [{"name":"Harina","quantity":500.0,"unit":"g","isApproximate":false,"toTaste":false}]
//   instructions_json ["Amasar","Hornear"]

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <stdexcept>
#include <string>

// An ingredient or step list that does not have the form above.
class RecipeFormatError : public std::runtime_error {
public:
  explicit RecipeFormatError(const std::string& what) : std::runtime_error(what) {}
};

struct RecipeIngredient {
  QString name;
  double quantity = 0.0;  // per kilogram of dough when the recipe is "porKilo"
  QString unit;           // "kg", "g", "l", "ml" or "unidad"
  bool isApproximate = false;
  bool toTaste = false;

  // All five keys, in this order.
  nlohmann::ordered_json toJson() const;
  // "name" and "unit" text, "quantity" a number; the flags absent or null read
  // as false. Anything else throws RecipeFormatError.
  static RecipeIngredient fromJson(const nlohmann::ordered_json& json);
  bool operator==(const RecipeIngredient&) const = default;
};

struct Recipe {
  std::optional<qint64> id;  // none until first stored
  QString name;
  QString type;       // "masa" or "producto"
  QString scaleMode;  // "porKilo" or "personalizada"
  std::optional<qint64> productId;
  std::optional<QString> massTypeId;
  QList<RecipeIngredient> ingredients;
  QStringList instructions;
  std::optional<QString> observations;
  qint64 version = 1;
  QDateTime createdAt;
  QDateTime updatedAt;

  // The column texts (compact; quantities keep a fraction part: 500 as 500.0).
  QString ingredientsJsonText() const;
  QString instructionsJsonText() const;
  // Throw RecipeFormatError for a text that is not a list of the expected kind.
  static QList<RecipeIngredient> ingredientsFromJsonText(const QString& text);
  static QStringList instructionsFromJsonText(const QString& text);

  bool operator==(const Recipe&) const = default;
};
