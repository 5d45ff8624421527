#pragma once
// The catalogue's product and category as the screens, the cart and production
// hold them. They live in `domain` because the row records of the products and
// categories tables already own the plain names.

#include <QString>
#include <optional>
#include <stdexcept>

namespace domain {

struct Product {
  qint64 id = 0;
  QString name;
  std::optional<QString> description;
  std::optional<qint64> categoryId;
  std::optional<QString> categoryName;  // none without a category or when it was deleted
  std::optional<QString> barcode;
  double price = 0.0;
  std::optional<double> cost;
  qint64 stock = 0;
  std::optional<double> tax;
  bool isActive = true;
  bool isFavorite = false;

  Product copyWith(qint64 newId) const {
    Product c = *this;
    c.id = newId;
    return c;
  }

  friend bool operator==(const Product&, const Product&) = default;
};

struct Category {
  qint64 id = 0;
  QString name;
  std::optional<QString> description;

  friend bool operator==(const Category&, const Category&) = default;
};

}  // namespace domain

// The refusal of a product delete; `message` is shown to the user unchanged.
class ProductInUseException : public std::runtime_error {
public:
  explicit ProductInUseException(QString message)
      : std::runtime_error(message.toStdString()), message_(std::move(message)) {}
  const QString& message() const { return message_; }

private:
  QString message_;
};
