#pragma once
// Payroll sums in integer cents, so a payroll adds up to the cent whatever
// the movements: every amount is rounded to cents once, then only added.

#include "store/payroll/employee_movements_table.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace payroll {

// The amount in cents, half away from zero; 0 for a value that is not finite.
std::int64_t toCents(double amount);
double fromCents(std::int64_t cents);

// Sign of a movement in a period's net balance: abono and bono add, vale and
// deduccion subtract, pagoNomina counts 0.
int netBalanceSign(MovementType type);
// Sign in a closed period's history total: vale and deduccion subtract,
// every other type (pagoNomina included) adds.
int historySign(MovementType type);

// The net balance of the movements in cents (netBalanceSign).
std::int64_t netBalanceCents(const std::vector<EmployeeMovement>& movements);
// The history total in cents (historySign).
std::int64_t historyTotalCents(const std::vector<EmployeeMovement>& movements);

// "Vale", "Abono", "Pago Nómina", "Extra", "Deducción": the report's labels.
QString reportTypeLabel(MovementType type);
// Vale and deduccion print with a minus sign.
bool reportIsNegative(MovementType type);

// Local date-time text "yyyy-MM-ddTHH:mm:ss.zzz" (microseconds are never kept,
// so the three extra digits never appear).
QString payrollDateTimeText(const QDateTime& at);
// Reads "yyyy-MM-ddTHH:mm[:ss[.f…]]" (a blank may stand for the T; one to six
// fraction digits; a trailing "Z" means UTC) as local time; none otherwise.
std::optional<QDateTime> parsePayrollDateTime(const QString& text);

}  // namespace payroll
