/*
 * Describes the lines of an invoice, each pointing to the invoice it belongs to and the product
 * sold. The record and the companion list the same six members in column order, and the accessors
 * reach the columns by that same order. No column is nullable, which is why the record has no
 * optionals.
 */
#pragma once
// Table `invoice_items`: one row per cart line of a sale; deleted with its invoice.

#include "store/engine/record_kit.h"

struct InvoiceItemsTable {
  static const TableDescriptor& descriptor();
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& invoiceId() { return descriptor().columnAt(1); }
  static const ColumnDecl& productId() { return descriptor().columnAt(2); }
  static const ColumnDecl& quantity() { return descriptor().columnAt(3); }
  static const ColumnDecl& price() { return descriptor().columnAt(4); }
  static const ColumnDecl& total() { return descriptor().columnAt(5); }
};

struct InvoiceItem {
  qint64 id = 0;
  qint64 invoiceId = 0;
  qint64 productId = 0;
  qint64 quantity = 0;
  double price = 0.0;
  // Stored and not derived: code that changes quantity or price must also write a new total if the
  // line is to add up.
  double total = 0.0;

  static constexpr auto fields() {
    return std::make_tuple(&InvoiceItem::id, &InvoiceItem::invoiceId, &InvoiceItem::productId, &InvoiceItem::quantity,
                           &InvoiceItem::price, &InvoiceItem::total);
  }
  TALLORA_ROW_RECORD(InvoiceItem, InvoiceItemsTable)
};

struct InvoiceItemsCompanion {
  Value<qint64> id{};
  Value<qint64> invoiceId{};
  Value<qint64> productId{};
  Value<qint64> quantity{};
  Value<double> price{};
  Value<double> total{};

  // The insert form: the required values are plain, the rest optional.
  static InvoiceItemsCompanion insert(qint64 invoiceId, qint64 productId, qint64 quantity, double price, double total,
                                      Value<qint64> id = {}) {
    // No arithmetic happens here. For 3 units at 2.5 the caller must pass 7.5 as the total itself.
    // Price and total are adjacent doubles, so their order matters and the compiler does not check
    // it.
    return InvoiceItemsCompanion{std::move(id),           Value<qint64>(invoiceId), Value<qint64>(productId),
                                 Value<qint64>(quantity), Value<double>(price),     Value<double>(total)};
  }

  static constexpr auto fields() {
    return std::make_tuple(&InvoiceItemsCompanion::id, &InvoiceItemsCompanion::invoiceId,
                           &InvoiceItemsCompanion::productId, &InvoiceItemsCompanion::quantity,
                           &InvoiceItemsCompanion::price, &InvoiceItemsCompanion::total);
  }
  TALLORA_COMPANION(InvoiceItemsCompanion, InvoiceItemsTable)
};
