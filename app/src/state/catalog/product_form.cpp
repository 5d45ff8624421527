#include "state/catalog/product_form.h"

#include "base/format/decimal_parser.h"
#include "store/engine/db_errors.h"

#include <QRegularExpression>
#include <cmath>

namespace catalogue {

namespace {

const QString kId = QStringLiteral("id");
const QString kName = QStringLiteral("name");
const QString kDescription = QStringLiteral("description");
const QString kCategoryId = QStringLiteral("categoryId");
const QString kBarcode = QStringLiteral("barcode");
const QString kCost = QStringLiteral("cost");
const QString kPrice = QStringLiteral("price");
const QString kStock = QStringLiteral("stock");
const QString kTax = QStringLiteral("tax");
const QString kIsActive = QStringLiteral("isActive");
const QString kNoTax = QStringLiteral("noTax");
const QString kIsFavorite = QStringLiteral("isFavorite");

bool present(const QVariantMap& m, const QString& key) {
  const auto it = m.find(key);
  return it != m.end() && it->isValid() && !it->isNull();
}

QString textOf(const QVariantMap& m, const QString& key) {
  return present(m, key) ? m.value(key).toString() : QString();
}

bool flagOf(const QVariantMap& m, const QString& key, bool fallback) {
  return present(m, key) ? m.value(key).toBool() : fallback;
}

QString truncated(double v) {
  if (!std::isfinite(v)) return QStringLiteral("0");
  return QString::number(qint64(std::trunc(v)));
}

std::optional<qint64> integerOf(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return std::nullopt;
  bool ok = false;
  const qint64 n = v.toLongLong(&ok);
  if (ok) return n;
  return std::nullopt;
}

}  // namespace

std::optional<qint64> readWholeNumber(const QString& text) {
  static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
  if (!whole.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const qint64 n = text.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return n;
}

QString ProductModalState::normalizeNumber(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return QStringLiteral("0");
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
      return QString::number(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
      return truncated(value.toDouble());
    default: {
      const std::optional<double> read = parseDecimal(value.toString());
      return read ? truncated(*read) : QStringLiteral("0");
    }
  }
}

ProductModalState ProductModalState::fromValues(const std::optional<QVariantMap>& values,
                                                const QList<domain::Category>& categories) {
  ProductModalState s;
  if (!values) {
    s.cost = s.price = s.stock = s.tax = QStringLiteral("0");
    return s;
  }
  const QVariantMap& v = *values;
  s.id = normalizeNumber(v.value(kId));
  s.price = normalizeNumber(v.value(kPrice));
  s.cost = normalizeNumber(v.value(kCost));
  s.stock = normalizeNumber(v.value(kStock));
  s.tax = normalizeNumber(v.value(kTax));
  s.name = textOf(v, kName);
  s.description = textOf(v, kDescription);
  s.barcode = textOf(v, kBarcode);
  s.isActive = flagOf(v, kIsActive, true);
  s.autoId = !present(v, kId);
  s.noTax = flagOf(v, kNoTax, true);
  s.isFavorite = flagOf(v, kIsFavorite, false);
  if (const std::optional<qint64> category = integerOf(v.value(kCategoryId))) {
    s.keptCategoryId = *category;
    s.adoptKeptCategory(categories);
  }
  return s;
}

bool ProductModalState::adoptKeptCategory(const QList<domain::Category>& categories) {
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
  if (!autoId && !idText.isEmpty()) result.id = *typedId;
  result.name = name.trimmed();
  result.description = description.trimmed();
  result.barcode = barcode.trimmed();
  result.categoryId = categoryId ? categoryId : keptCategoryId;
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
  const std::optional<double> v = parseDecimal(QString(text).remove(QLatin1Char(',')));
  return v && *v > 0;
}

bool isDuplicateIdFailure(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const DbError& e) {
    return e.extendedCode() == 1555;  // SQLITE_CONSTRAINT_PRIMARYKEY
  } catch (...) {
  }
  return false;
}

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

QVariantMap productValues(const domain::Product& p) {
  auto orNull = [](const auto& opt) { return opt ? QVariant::fromValue(*opt) : QVariant(); };
  return QVariantMap{{kId, p.id},
                     {kName, p.name},
                     {kDescription, orNull(p.description)},
                     {kCategoryId, orNull(p.categoryId)},
                     {kBarcode, orNull(p.barcode)},
                     {kCost, orNull(p.cost)},
                     {kPrice, p.price},
                     {kStock, p.stock},
                     {kTax, orNull(p.tax)},
                     {kIsActive, p.isActive},
                     {kNoTax, p.tax.value_or(-1) == 0.0},
                     {kIsFavorite, p.isFavorite}};
}

StockLevel stockLevel(qint64 stock) {
  if (stock == 0) return StockLevel::error;
  if (stock > 5) return StockLevel::success;
  return StockLevel::warning;
}

}  // namespace catalogue
