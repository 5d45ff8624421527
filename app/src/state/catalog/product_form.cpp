/*
 * Turns a product into editable texts and the texts back into checked whole numbers, then into a
 * product to save. fromProduct fills the state, the filters limit what a field may hold,
 * validateAndBuildProduct checks the texts and sets the errors, and productFromResult converts the
 * outcome. Saving happens elsewhere; the two failure helpers only interpret the exception it ended
 * with.
 */
#include "state/catalog/product_form.h"

#include "base/format/decimal_parser.h"
#include "store/engine/db_errors.h"

#include <QRegularExpression>
#include <cmath>

namespace catalogue {

namespace {

// NaN and infinity have no integer value and converting them is undefined, so they give "0" first.
// 1999.9 gives "1999" and -2.7 gives "-2".
QString truncated(double v) {
  if (!std::isfinite(v)) return QStringLiteral("0");
  return QString::number(qint64(std::trunc(v)));
}

}  // namespace

// The pattern decides the form and toLongLong the range: "9223372036854775808" matches the pattern
// but is one above the largest qint64, so it gives none.
std::optional<qint64> readWholeNumber(const QString& text) {
  static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
  if (!whole.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const qint64 n = text.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return n;
}

ProductModalState ProductModalState::fromProduct(const std::optional<domain::Product>& product,
                                                 const QList<domain::Category>& categories) {
  ProductModalState s;
  if (!product) {
    s.cost = s.price = s.stock = s.tax = QStringLiteral("0");
    return s;
  }
  const domain::Product& p = *product;
  s.id = QString::number(p.id);
  s.price = truncated(p.price);
  s.cost = p.cost ? truncated(*p.cost) : QStringLiteral("0");
  s.stock = QString::number(p.stock);
  s.tax = p.tax ? truncated(*p.tax) : QStringLiteral("0");
  s.name = p.name;
  s.description = p.description.value_or(QString());
  s.barcode = p.barcode.value_or(QString());
  s.isActive = p.isActive;
  s.autoId = p.id == 0;
  // An empty optional never equals 0.0, so a product without a tax opens with this off, although
  // its tax text is "0".
  s.noTax = p.tax == 0.0;
  s.isFavorite = p.isFavorite;
  if (p.categoryId) {
    // Set before the call, because adoptKeptCategory moves the id from here to categoryId when it
    // finds it and otherwise leaves it here.
    s.keptCategoryId = *p.categoryId;
    s.adoptKeptCategory(categories);
  }
  return s;
}

bool ProductModalState::adoptKeptCategory(const QList<domain::Category>& categories) {
  // A category already chosen wins: categories that arrive late must not replace it.
  if (categoryId || !keptCategoryId) return false;
  for (const domain::Category& c : categories) {
    if (c.id == *keptCategoryId) {
      categoryId = *keptCategoryId;
      keptCategoryId.reset();
      return true;
    }
  }
  return false;
}

std::optional<ProductFormResult> ProductModalState::validateAndBuildProduct() {
  const QString idText = id.trimmed();
  const std::optional<qint64> typedId = readWholeNumber(idText);
  // With the automatic id on, whatever the id text holds is accepted. An empty text is accepted
  // too and leaves the result's id unset; otherwise "0" and "-3" are refused.
  const bool idValid = autoId || idText.isEmpty() || (typedId && *typedId > 0);
  idError = idValid ? std::nullopt : std::optional<QString>(QStringLiteral("ID inválido"));

  const bool nameValid = !name.trimmed().isEmpty();
  nameError = nameValid ? std::nullopt : std::optional<QString>(QStringLiteral("Campo obligatorio"));

  const std::optional<qint64> priceValue = readWholeNumber(price.trimmed());
  if (!priceValue || *priceValue <= 0) {
    priceError = QStringLiteral("Campo obligatorio");
    return std::nullopt;
  }
  priceError.reset();
  if (!idValid || !nameValid) return std::nullopt;

  ProductFormResult result;
  // The dereference relies on idValid: with the automatic id off and a text present, it can only
  // be true when typedId holds a value.
  if (!autoId && !idText.isEmpty()) result.id = *typedId;
  result.name = name.trimmed();
  result.description = description.trimmed();
  result.barcode = barcode.trimmed();
  result.categoryId = categoryId ? categoryId : keptCategoryId;
  // Cost, stock and tax have no error text: an empty field counts as 0 instead of stopping the
  // save.
  result.cost = readWholeNumber(cost.trimmed()).value_or(0);
  result.price = *priceValue;
  result.stock = readWholeNumber(stock.trimmed()).value_or(0);
  result.tax = noTax ? qint64(0) : readWholeNumber(tax.trimmed()).value_or(0);
  result.isActive = isActive;
  result.noTax = noTax;
  result.isFavorite = isFavorite;
  return result;
}

QString filterNumberInput(const QString& text) {
  // The digits after the point are optional, so "12." survives while the user is still typing the
  // decimals.
  static const QRegularExpression leading(QStringLiteral("^[0-9]+(\\.[0-9]{0,2})?"));
  const QRegularExpressionMatch m = leading.match(text);
  return m.hasMatch() ? m.captured(0) : QString();
}

QString filterTextInput(const QString& text) {
  static const QString accented = QStringLiteral("áéíóúÁÉÍÓÚñÑ.,-");
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    const bool ascii = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                       (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                       (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    if (ascii || c.isSpace() || accented.contains(c)) out.append(c);
  }
  return out;
}

bool priceFieldDone(const QString& text) {
  // Commas are taken out as thousands separators: "1,500" is parsed as "1500".
  const std::optional<double> v = parseDecimal(QString(text).remove(QLatin1Char(',')));
  return v && *v > 0;
}

// An exception_ptr can only be inspected by rethrowing it. It must hold an exception, since
// rethrowing a null one is undefined. Failures of other constraints carry other extended codes and
// give false.
bool isDuplicateIdFailure(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const DbError& e) {
    return e.extendedCode() == 1555;  // SQLITE_CONSTRAINT_PRIMARYKEY
  } catch (...) {
  }
  return false;
}

// ProductInUseException is caught before the general case so that its own message is used. The
// pointer must not be null here either.
QString failureText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const ProductInUseException& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QStringLiteral("error desconocido");
}

domain::Product productFromResult(const ProductFormResult& result, qint64 id) {
  domain::Product p;
  p.id = id;
  p.name = result.name;
  p.description = result.description;
  // No category becomes a held 0, not an absent value.
  p.categoryId = result.categoryId.value_or(0);
  p.barcode = result.barcode;
  p.price = double(result.price);
  p.cost = double(result.cost);
  p.tax = double(result.tax);
  p.stock = result.stock;
  p.isActive = result.isActive;
  p.isFavorite = result.isFavorite;
  return p;
}

// 1 to 5 give warning and 6 is the first success; a negative stock also falls through to warning.
StockLevel stockLevel(qint64 stock) {
  if (stock == 0) return StockLevel::error;
  if (stock > 5) return StockLevel::success;
  return StockLevel::warning;
}

}  // namespace catalogue
