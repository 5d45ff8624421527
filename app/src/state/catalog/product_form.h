#pragma once
// The product form's rules, without widgets: its state built from the
// caller's product, the validation that turns it into result values, the
// input filters of its fields, and what the products screen builds from a
// result (a ProductFormResult).
//
//   ProductModalState s = ProductModalState::fromProduct(product, categories);
//   s.price = QStringLiteral("1500");
//   if (auto result = s.validateAndBuildProduct()) save(*result);   // else s.priceError etc.

#include "domain/catalog/catalog_product.h"

#include <QList>
#include <QString>
#include <exception>
#include <optional>

namespace catalogue {

// The checked values the form hands to the caller's save.
struct ProductFormResult {
  std::optional<qint64> id;  // none: the automatic id, the caller picks it
  QString name, description, barcode;
  std::optional<qint64> categoryId;
  qint64 cost = 0, price = 0, stock = 0, tax = 0;  // tax 0 under "no tax"
  bool isActive = true;
  bool noTax = true;
  bool isFavorite = false;
};

struct ProductModalState {
  QString id, name, description, barcode, cost, price, stock, tax;
  bool autoId = true;
  bool isActive = true;
  bool noTax = true;
  bool isFavorite = false;
  std::optional<qint64> categoryId;
  // The product's own category when none of the categories held at opening
  // has it (they may still be loading). It is written back unless a category
  // is chosen, and shown once the categories hold it (adoptKeptCategory).
  std::optional<qint64> keptCategoryId;
  std::optional<QString> idError, nameError, priceError;

  // Shows the kept category once `categories` hold it; true when it did.
  bool adoptKeptCategory(const QList<domain::Category>& categories);

  // Without a product: empty texts, "0" in the number fields, automatic id,
  // active, no tax. With one (to edit, or a new one's first values): its
  // numbers cut toward zero (none "0"), the automatic id on exactly when it
  // has no id yet (0), "no tax" when its tax is 0, the category chosen only
  // when one of `categories` has that id (else kept aside, not lost).
  static ProductModalState fromProduct(const std::optional<domain::Product>& product,
                                       const QList<domain::Category>& categories);

  // The result, or none when the id, the name or the price is refused;
  // sets or clears the three error texts on the way (the price refusal stops
  // it, after the id and name errors were set).
  std::optional<ProductFormResult> validateAndBuildProduct();
};

// An optional sign and decimal digits, nothing else.
std::optional<qint64> readWholeNumber(const QString& text);

// The number fields keep only a leading number: digits, then at most one point
// and two digits ("12.345" → "12.34", "12a" → "12", "a12" → "").
QString filterNumberInput(const QString& text);
// The text fields keep letters a-z and A-Z, áéíóú ÁÉÍÓÚ ñ Ñ, white space,
// digits, the point, the comma and the hyphen.
QString filterTextInput(const QString& text);

// The tour's done test of the price field: without commas it reads as a number above 0.
bool priceFieldDone(const QString& text);

// Whether a save failed because the product id is already stored.
bool isDuplicateIdFailure(std::exception_ptr error);
// The text of a failure for the user ("Error: " is put before it by the form).
QString failureText(std::exception_ptr error);

// The product the products screen saves from a result: `id` given by the
// caller (the result's, the next free one, or the edited product's).
domain::Product productFromResult(const ProductFormResult& result, qint64 id);

// The colour of a stock badge: 0 error, above 5 success, anything else warning.
enum class StockLevel { error, warning, success };
StockLevel stockLevel(qint64 stock);

}  // namespace catalogue
