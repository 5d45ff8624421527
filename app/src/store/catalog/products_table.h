/*
 * Gives a product three forms: column positions in the descriptor, a full record, and a companion
 * for writes that name only some columns. The record and the companion list their members in the
 * descriptor's order, so a new column has to be added at the same place in each.
 */
#pragma once
// Table `products`: the product catalogue: price, cost, stock count, tax and flags.

#include "store/engine/record_kit.h"

// Indexes run from 0 (`id`) to 11 (`is_favorite`) and must follow the column list in descriptor();
// a column inserted at 5 would make price() return the new one.
struct ProductsTable {
  static const TableDescriptor& descriptor();
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& name() { return descriptor().columnAt(1); }
  static const ColumnDecl& description() { return descriptor().columnAt(2); }
  static const ColumnDecl& categoryId() { return descriptor().columnAt(3); }
  static const ColumnDecl& barcode() { return descriptor().columnAt(4); }
  static const ColumnDecl& price() { return descriptor().columnAt(5); }
  static const ColumnDecl& cost() { return descriptor().columnAt(6); }
  static const ColumnDecl& stock() { return descriptor().columnAt(7); }
  static const ColumnDecl& lowStockThreshold() { return descriptor().columnAt(8); }
  static const ColumnDecl& tax() { return descriptor().columnAt(9); }
  static const ColumnDecl& isActive() { return descriptor().columnAt(10); }
  static const ColumnDecl& isFavorite() { return descriptor().columnAt(11); }
};

struct Product {
  qint64 id = 0;
  QString name;
  std::optional<QString> description;
  // May name a category that no longer exists, so a lookup by this id has to allow for no match.
  std::optional<qint64> categoryId;
  std::optional<QString> barcode;
  double price = 0.0;
  std::optional<double> cost;
  qint64 stock = 0;
  // Empty means no threshold is stored, which is not the same as a threshold of 0.
  std::optional<qint64> lowStockThreshold;
  std::optional<double> tax;
  // Differs from the column default, which is true: a default-built Product is inactive, while a
  // row inserted without `is_active` is active.
  bool isActive = false;
  bool isFavorite = false;

  static constexpr auto fields() {
    return std::make_tuple(&Product::id, &Product::name, &Product::description, &Product::categoryId, &Product::barcode,
                           &Product::price, &Product::cost, &Product::stock, &Product::lowStockThreshold, &Product::tax,
                           &Product::isActive, &Product::isFavorite);
  }
  TALLORA_ROW_RECORD(Product, ProductsTable)
};

// updateColumns sets just the columns in its map, so an update that carries `stock` alone leaves
// the price and the flags as stored.
struct ProductsCompanion {
  Value<qint64> id{};
  Value<QString> name{};
  Value<QString> description{};
  Value<qint64> categoryId{};
  Value<QString> barcode{};
  Value<double> price{};
  Value<double> cost{};
  Value<qint64> stock{};
  Value<qint64> lowStockThreshold{};
  Value<double> tax{};
  Value<bool> isActive{};
  Value<bool> isFavorite{};

  // The insert form: the required values are plain, the rest optional.
  static ProductsCompanion insert(QString name, double price, Value<qint64> id = {}, Value<QString> description = {},
                                  Value<qint64> categoryId = {}, Value<QString> barcode = {}, Value<double> cost = {},
                                  Value<qint64> stock = {}, Value<qint64> lowStockThreshold = {},
                                  Value<double> tax = {}, Value<bool> isActive = {}, Value<bool> isFavorite = {}) {
    // The arguments are put back into member order here: `price` is the second argument but the
    // sixth member. Since the initializer works by position, exchanging neighbours of one type,
    // such as `stock` and `lowStockThreshold`, would compile and store each in the other's column.
    return ProductsCompanion{std::move(id),
                             Value<QString>(std::move(name)),
                             std::move(description),
                             std::move(categoryId),
                             std::move(barcode),
                             Value<double>(price),
                             std::move(cost),
                             std::move(stock),
                             std::move(lowStockThreshold),
                             std::move(tax),
                             std::move(isActive),
                             std::move(isFavorite)};
  }

  static constexpr auto fields() {
    return std::make_tuple(&ProductsCompanion::id, &ProductsCompanion::name, &ProductsCompanion::description,
                           &ProductsCompanion::categoryId, &ProductsCompanion::barcode, &ProductsCompanion::price,
                           &ProductsCompanion::cost, &ProductsCompanion::stock, &ProductsCompanion::lowStockThreshold,
                           &ProductsCompanion::tax, &ProductsCompanion::isActive, &ProductsCompanion::isFavorite);
  }
  TALLORA_COMPANION(ProductsCompanion, ProductsTable)
};
