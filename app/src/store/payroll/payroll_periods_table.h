/*
 * Carries a payroll period between the database and the program: accessors for its columns, a row
 * for reading, and a companion for writing. Opening a period goes through insert() with a start
 * date and a status; the end date, report, mail and print details are separate optional fields
 * that can be set when they are known. The code here keeps the fields in one shared order but
 * enforces no link between them, such as a closed status requiring an end date.
 */
#pragma once
// Table `payroll_periods`: payroll periods, opened active and closed with a report snapshot.

#include "store/engine/record_kit.h"
#include "store/payroll/payroll_enums.h"

struct PayrollPeriodsTable {
  static const TableDescriptor& descriptor();
  // Positions count from 0 in the descriptor's list, so the last of the twelve columns is 11. A
  // column appended at the end leaves these numbers alone; one inserted earlier moves those behind
  // it.
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& name() { return descriptor().columnAt(1); }
  static const ColumnDecl& startDate() { return descriptor().columnAt(2); }
  static const ColumnDecl& endDate() { return descriptor().columnAt(3); }
  static const ColumnDecl& status() { return descriptor().columnAt(4); }
  static const ColumnDecl& totalAmount() { return descriptor().columnAt(5); }
  static const ColumnDecl& reportJson() { return descriptor().columnAt(6); }
  static const ColumnDecl& emailStatus() { return descriptor().columnAt(7); }
  static const ColumnDecl& emailSentAt() { return descriptor().columnAt(8); }
  static const ColumnDecl& emailError() { return descriptor().columnAt(9); }
  static const ColumnDecl& printStatus() { return descriptor().columnAt(10); }
  static const ColumnDecl& printedAt() { return descriptor().columnAt(11); }
};

struct PayrollPeriod {
  qint64 id = 0;
  std::optional<QString> name;
  QDateTime startDate;
  // Empty means NULL: no end is stored. This is independent of status, so code asking whether a
  // period is closed should test status and not this member.
  std::optional<QDateTime> endDate;
  // Value-initialized to index 0, PeriodStatus::active, which makes the order of the enumerators
  // matter here too.
  PeriodStatus status{};
  double totalAmount = 0.0;
  std::optional<QString> reportJson;
  std::optional<QString> emailStatus;
  std::optional<QDateTime> emailSentAt;
  std::optional<QString> emailError;
  std::optional<QString> printStatus;
  std::optional<QDateTime> printedAt;

  static constexpr auto fields() {
    // status is element 4 and totalAmount element 5, as in the accessors above. Two neighbours of
    // the same type, such as emailError and printStatus, could be exchanged here without a compile
    // error.
    return std::make_tuple(&PayrollPeriod::id, &PayrollPeriod::name, &PayrollPeriod::startDate, &PayrollPeriod::endDate,
                           &PayrollPeriod::status, &PayrollPeriod::totalAmount, &PayrollPeriod::reportJson,
                           &PayrollPeriod::emailStatus, &PayrollPeriod::emailSentAt, &PayrollPeriod::emailError,
                           &PayrollPeriod::printStatus, &PayrollPeriod::printedAt);
  }
  TALLORA_ROW_RECORD(PayrollPeriod, PayrollPeriodsTable)
};

struct PayrollPeriodsCompanion {
  Value<qint64> id{};
  Value<QString> name{};
  Value<QDateTime> startDate{};
  Value<QDateTime> endDate{};
  // Wrapped in Value like the other members, so a default Value can be told apart in source from
  // an explicit Value holding active, although both involve index 0.
  Value<PeriodStatus> status{};
  Value<double> totalAmount{};
  Value<QString> reportJson{};
  Value<QString> emailStatus{};
  Value<QDateTime> emailSentAt{};
  Value<QString> emailError{};
  Value<QString> printStatus{};
  Value<QDateTime> printedAt{};

  // The insert form: the required values are plain, the rest optional.
  static PayrollPeriodsCompanion insert(QDateTime startDate, PeriodStatus status, Value<qint64> id = {},
                                        Value<QString> name = {}, Value<QDateTime> endDate = {},
                                        Value<double> totalAmount = {}, Value<QString> reportJson = {},
                                        Value<QString> emailStatus = {}, Value<QDateTime> emailSentAt = {},
                                        Value<QString> emailError = {}, Value<QString> printStatus = {},
                                        Value<QDateTime> printedAt = {}) {
    // Start date and status lead the parameters because they are required, yet they land in slots
    // 2 and 4 of the members. A call with a date and PeriodStatus::active sets those two and
    // leaves the other ten as default Values, including totalAmount, for which the column declares
    // 0.0.
    return PayrollPeriodsCompanion{std::move(id),
                                   std::move(name),
                                   Value<QDateTime>(std::move(startDate)),
                                   std::move(endDate),
                                   Value<PeriodStatus>(status),
                                   std::move(totalAmount),
                                   std::move(reportJson),
                                   std::move(emailStatus),
                                   std::move(emailSentAt),
                                   std::move(emailError),
                                   std::move(printStatus),
                                   std::move(printedAt)};
  }

  static constexpr auto fields() {
    // Lists the companion's members in the order of PayrollPeriod::fields(); a new column must be
    // added to both tuples at the same position.
    return std::make_tuple(&PayrollPeriodsCompanion::id, &PayrollPeriodsCompanion::name,
                           &PayrollPeriodsCompanion::startDate, &PayrollPeriodsCompanion::endDate,
                           &PayrollPeriodsCompanion::status, &PayrollPeriodsCompanion::totalAmount,
                           &PayrollPeriodsCompanion::reportJson, &PayrollPeriodsCompanion::emailStatus,
                           &PayrollPeriodsCompanion::emailSentAt, &PayrollPeriodsCompanion::emailError,
                           &PayrollPeriodsCompanion::printStatus, &PayrollPeriodsCompanion::printedAt);
  }
  TALLORA_COMPANION(PayrollPeriodsCompanion, PayrollPeriodsTable)
};
