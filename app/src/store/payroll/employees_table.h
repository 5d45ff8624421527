/*
 * Gives the payroll code typed access to employees: column declarations by position, a complete
 * row for reading, and a companion of Value members for writing. A new employee starts in the
 * companion's insert(), which needs just a name and leaves the rest to the caller or to default
 * Values. The eleven fields keep one order in the accessors, the members and both fields() tuples.
 */
#pragma once
// Table `employees`: the business's employees for the payroll.

#include "store/engine/record_kit.h"

struct EmployeesTable {
  static const TableDescriptor& descriptor();
  // The numbers repeat the order of the column list in employees_table.cpp. Nothing ties an
  // accessor's name to its index at compile time, so a wrong number would return a different
  // column without an error.
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& name() { return descriptor().columnAt(1); }
  static const ColumnDecl& identification() { return descriptor().columnAt(2); }
  static const ColumnDecl& phone() { return descriptor().columnAt(3); }
  static const ColumnDecl& email() { return descriptor().columnAt(4); }
  static const ColumnDecl& position() { return descriptor().columnAt(5); }
  static const ColumnDecl& baseSalary() { return descriptor().columnAt(6); }
  static const ColumnDecl& entryDate() { return descriptor().columnAt(7); }
  static const ColumnDecl& exitDate() { return descriptor().columnAt(8); }
  static const ColumnDecl& isActive() { return descriptor().columnAt(9); }
  static const ColumnDecl& createdAt() { return descriptor().columnAt(10); }
};

struct Employee {
  qint64 id = 0;
  QString name;
  // An empty optional stands for NULL in the nullable columns, which keeps a missing value
  // distinct from an empty string.
  std::optional<QString> identification;
  std::optional<QString> phone;
  std::optional<QString> email;
  std::optional<QString> position;
  double baseSalary = 0.0;
  std::optional<QDateTime> entryDate;
  std::optional<QDateTime> exitDate;
  // This is the in-memory starting value of a fresh Employee; the column itself declares true as
  // its default.
  bool isActive = false;
  QDateTime createdAt;

  static constexpr auto fields() {
    // Element 6 is baseSalary, matching columnAt(6). A member left out of this tuple still
    // compiles, so additions to the struct have to be repeated here by hand.
    return std::make_tuple(&Employee::id, &Employee::name, &Employee::identification, &Employee::phone,
                           &Employee::email, &Employee::position, &Employee::baseSalary, &Employee::entryDate,
                           &Employee::exitDate, &Employee::isActive, &Employee::createdAt);
  }
  TALLORA_ROW_RECORD(Employee, EmployeesTable)
};

struct EmployeesCompanion {
  Value<qint64> id{};
  // Value<QString> is used for the required name and for the nullable texts alike, so whether a
  // column accepts NULL is visible in the descriptor and in Employee, not here.
  Value<QString> name{};
  Value<QString> identification{};
  Value<QString> phone{};
  Value<QString> email{};
  Value<QString> position{};
  Value<double> baseSalary{};
  Value<QDateTime> entryDate{};
  Value<QDateTime> exitDate{};
  Value<bool> isActive{};
  Value<QDateTime> createdAt{};

  // The insert form: the required values are plain, the rest optional.
  static EmployeesCompanion insert(QString name, Value<qint64> id = {}, Value<QString> identification = {},
                                   Value<QString> phone = {}, Value<QString> email = {}, Value<QString> position = {},
                                   Value<double> baseSalary = {}, Value<QDateTime> entryDate = {},
                                   Value<QDateTime> exitDate = {}, Value<bool> isActive = {},
                                   Value<QDateTime> createdAt = {}) {
    // The parameters start with name, but the braces follow the members, so id goes first and name
    // second. With just a name given, slot 1 is set and the other ten hold default Values. The
    // length limit of 1 to 100 belongs to the column declaration; it is not tested here.
    return EmployeesCompanion{std::move(id),
                              Value<QString>(std::move(name)),
                              std::move(identification),
                              std::move(phone),
                              std::move(email),
                              std::move(position),
                              std::move(baseSalary),
                              std::move(entryDate),
                              std::move(exitDate),
                              std::move(isActive),
                              std::move(createdAt)};
  }

  static constexpr auto fields() {
    // Same order as Employee::fields(), so element n of either tuple refers to the same column.
    return std::make_tuple(&EmployeesCompanion::id, &EmployeesCompanion::name, &EmployeesCompanion::identification,
                           &EmployeesCompanion::phone, &EmployeesCompanion::email, &EmployeesCompanion::position,
                           &EmployeesCompanion::baseSalary, &EmployeesCompanion::entryDate,
                           &EmployeesCompanion::exitDate, &EmployeesCompanion::isActive,
                           &EmployeesCompanion::createdAt);
  }
  TALLORA_COMPANION(EmployeesCompanion, EmployeesTable)
};
