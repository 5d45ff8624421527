/*
 * Reads and writes employee rows. An employee can leave in two ways: deactivation keeps the row
 * and stamps an exit date, while deletion removes it.
 */
#include "data/payroll/employees_dao.h"

#include "base/time/time_source.h"
#include "store/engine/database_records.h"
#include "store/payroll/employees_table.h"

#include <stdexcept>

std::vector<Employee> EmployeesDao::getAllEmployees() { return db_.selectFrom<Employee>().get(); }

std::vector<Employee> EmployeesDao::getActiveEmployees() {
  return db_.selectFrom<Employee>().where(Where::eq(EmployeesTable::isActive(), true)).get();
}

qint64 EmployeesDao::insertEmployee(const EmployeesCompanion& entry) { return db_.insert(entry); }

bool EmployeesDao::updateEmployee(const EmployeesCompanion& entry) {
  // Checked before the database is touched, because the id is what selects the row to change.
  if (!entry.id.isPresent() || entry.id.isNull()) throw std::invalid_argument("updateEmployee: the record has no id");
  const qint64 id = entry.id.value();
  return db_.inTransaction([&] {
    // The lookup gives the answer to the caller, and the transaction keeps it and the update
    // together.
    const bool exists =
        db_.selectFrom<Employee>().where(Where::eq(EmployeesTable::id(), id)).getSingleOrNull().has_value();
    if (!exists) return false;
    EmployeesCompanion changes = entry;
    // A default Value counts as absent, which drops these columns from the update; the id serves
    // only in the condition below.
    changes.id = Value<qint64>();
    changes.isActive = Value<bool>();
    changes.createdAt = Value<QDateTime>();
    db_.update(changes, Where::eq(EmployeesTable::id(), id));
    return true;
  });
}

int EmployeesDao::deactivateEmployee(qint64 id) {
  EmployeesCompanion off;
  off.isActive = false;
  // A second call for the same employee replaces the earlier exit date with the current time.
  off.exitDate = TimeSource::current().localNow();
  return db_.update(off, Where::eq(EmployeesTable::id(), id));
}

int EmployeesDao::deleteEmployeeForever(qint64 id) {
  return db_.deleteWhere<EmployeesTable>(Where::eq(EmployeesTable::id(), id));
}
