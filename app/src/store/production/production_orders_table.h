/*
 * Holds the planned amounts of a production order together with its later outcome in a single row.
 * An order can be inserted with just the dough type, calibration version and the calculated and
 * recommended kilograms; the outcome fields stay optional and can be filled by a later write. The
 * code keeps accessors, members and both fields() tuples in one order of twelve columns, but
 * computes none of the amounts and does not check them against each other.
 */
#pragma once
// Table `production_orders`: one production batch of one dough type, with its review.

#include "store/engine/record_kit.h"

struct ProductionOrdersTable {
  static const TableDescriptor& descriptor();
  // Positions are counted from 0 in the descriptor's list. createdAt is second here, not near the
  // end as in the employees table, so indexes cannot be carried over from one table to another.
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& createdAt() { return descriptor().columnAt(1); }
  static const ColumnDecl& massTypeId() { return descriptor().columnAt(2); }
  static const ColumnDecl& calibrationVersion() { return descriptor().columnAt(3); }
  static const ColumnDecl& calculatedKg() { return descriptor().columnAt(4); }
  static const ColumnDecl& recommendedKg() { return descriptor().columnAt(5); }
  static const ColumnDecl& preparedKg() { return descriptor().columnAt(6); }
  static const ColumnDecl& result() { return descriptor().columnAt(7); }
  static const ColumnDecl& leftoverKg() { return descriptor().columnAt(8); }
  static const ColumnDecl& shortageKg() { return descriptor().columnAt(9); }
  static const ColumnDecl& notes() { return descriptor().columnAt(10); }
  static const ColumnDecl& createdBy() { return descriptor().columnAt(11); }
};

struct ProductionOrderRow {
  qint64 id = 0;
  QDateTime createdAt;
  QString massTypeId;
  // Names the calibration by its version text, not by the id of a calibration row.
  QString calibrationVersion;
  double calculatedKg = 0.0;
  double recommendedKg = 0.0;
  // Empty and zero mean different things: an empty optional is NULL, so no prepared amount is
  // stored, while 0.0 is a recorded amount. Test has_value() before using it in arithmetic.
  std::optional<double> preparedKg;
  std::optional<QString> result;
  // Independent of shortageKg and result: the struct allows both amounts, either one or neither to
  // be set, so any rule between them belongs to the code that fills the row.
  std::optional<double> leftoverKg;
  std::optional<double> shortageKg;
  std::optional<QString> notes;
  std::optional<QString> createdBy;

  static constexpr auto fields() {
    // calculatedKg and recommendedKg are elements 4 and 5, both double, and the optional amounts
    // follow at 6, 8 and 9 with result between them at 7.
    return std::make_tuple(&ProductionOrderRow::id, &ProductionOrderRow::createdAt, &ProductionOrderRow::massTypeId,
                           &ProductionOrderRow::calibrationVersion, &ProductionOrderRow::calculatedKg,
                           &ProductionOrderRow::recommendedKg, &ProductionOrderRow::preparedKg,
                           &ProductionOrderRow::result, &ProductionOrderRow::leftoverKg,
                           &ProductionOrderRow::shortageKg, &ProductionOrderRow::notes, &ProductionOrderRow::createdBy);
  }
  TALLORA_ROW_RECORD(ProductionOrderRow, ProductionOrdersTable)
};

struct ProductionOrdersCompanion {
  Value<qint64> id{};
  Value<QDateTime> createdAt{};
  Value<QString> massTypeId{};
  Value<QString> calibrationVersion{};
  Value<double> calculatedKg{};
  Value<double> recommendedKg{};
  // Value<double> looks the same here for the nullable prepared amount and the required calculated
  // one; ProductionOrderRow shows the difference through std::optional.
  Value<double> preparedKg{};
  Value<QString> result{};
  Value<double> leftoverKg{};
  Value<double> shortageKg{};
  Value<QString> notes{};
  Value<QString> createdBy{};

  // The insert form: the required values are plain, the rest optional.
  static ProductionOrdersCompanion insert(QString massTypeId, QString calibrationVersion, double calculatedKg,
                                          double recommendedKg, Value<qint64> id = {}, Value<QDateTime> createdAt = {},
                                          Value<double> preparedKg = {}, Value<QString> result = {},
                                          Value<double> leftoverKg = {}, Value<double> shortageKg = {},
                                          Value<QString> notes = {}, Value<QString> createdBy = {}) {
    // The four required values come first in the call but fill slots 2 to 5, behind id and
    // createdAt. A call with a type, a version, 10.0 and 10.5 stores 10.0 as calculated and 10.5
    // as recommended, leaving eight default Values. Type and version are both QString and the two
    // amounts both double, so swapped arguments would compile.
    return ProductionOrdersCompanion{std::move(id),
                                     std::move(createdAt),
                                     Value<QString>(std::move(massTypeId)),
                                     Value<QString>(std::move(calibrationVersion)),
                                     Value<double>(calculatedKg),
                                     Value<double>(recommendedKg),
                                     std::move(preparedKg),
                                     std::move(result),
                                     std::move(leftoverKg),
                                     std::move(shortageKg),
                                     std::move(notes),
                                     std::move(createdBy)};
  }

  static constexpr auto fields() {
    // Keeps the order of ProductionOrderRow::fields(); a column added to one tuple has to be added
    // to the other at the same position.
    return std::make_tuple(&ProductionOrdersCompanion::id, &ProductionOrdersCompanion::createdAt,
                           &ProductionOrdersCompanion::massTypeId, &ProductionOrdersCompanion::calibrationVersion,
                           &ProductionOrdersCompanion::calculatedKg, &ProductionOrdersCompanion::recommendedKg,
                           &ProductionOrdersCompanion::preparedKg, &ProductionOrdersCompanion::result,
                           &ProductionOrdersCompanion::leftoverKg, &ProductionOrdersCompanion::shortageKg,
                           &ProductionOrdersCompanion::notes, &ProductionOrdersCompanion::createdBy);
  }
  TALLORA_COMPANION(ProductionOrdersCompanion, ProductionOrdersTable)
};
