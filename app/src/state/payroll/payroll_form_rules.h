#pragma once
// The rules of the payroll screens that need no widget: the close summary,
// the overtime amount, the reading of typed amounts and salaries, the
// amount checks of a movement, the salary card's state and the movement
// labels. Money decisions are made in integer cents.

#include "domain/payroll/payroll_report_data.h"
#include "store/payroll/employee_movements_table.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace payroll {

// The snack bar that sums up a close.
struct CloseSummary {
  QString text;
  int durationMs = 4000;
  bool hasProblems = false;  // warning colour and icon; else the error colour of the close button
};
CloseSummary closeSummary(const PayrollCloseResult& result);

// baseSalary × 2 ÷ 30 ÷ 8 × 1.5: the hourly overtime rate.
double overtimeRate(double baseSalary);
// round(hours × rate ÷ 5) × 5, halves away from zero.
double overtimeAmount(double baseSalary, double hours);
// "0.5 Horas", "1.0 Hora", "8.0 Horas".
QString hourChoiceText(double hours);
// "Tiempo extra: 2.5 horas (x 1.5). Inventario" (hours with one decimal: "3.0").
QString overtimeNote(double hours, const QString& reason);

// Every payroll amount typed (a salary, a vale, an abono) is whole colones
// read by readPayrollAmount: "350.000", "350,000" and "350000" are 350000;
// anything else is refused with the field's message, never cut.
inline const char* const kRequiredText = "Requerido";
inline const char* const kUnreadableAmountText = "Monto inválido: escriba colones enteros (350,000)";
// The amount as the program shows it ("350,000") when it reads; else the
// text as typed, so what cannot be read stays in sight with its message.
QString regroupedAmount(const QString& text);
// The salary field's check: empty is required, unreadable is refused.
std::optional<QString> salaryError(const QString& text);

// The amount checks of the movement form, in order; none when it passes.
// vale and deduccion may not exceed the current salary (compared in cents).
std::optional<QString> amountError(MovementType type, const QString& amountText, double currentSalary);

// The salary card of the financial modal.
enum class SalaryState { negative, reduced, bonus, complete };
SalaryState salaryState(double current, double base);
QString salaryStateText(SalaryState state);

// "Vale / Adelanto", "Abono a Deuda", "Movimiento", "Tiempo extra", "Deducción" (list and detail).
QString movementItemLabel(MovementType type);
// "Vale / Adelanto", "Abono / Reintegro", "Pago de Nómina", "Tiempo Extra / Bono", "Deducción" (past periods).
QString pastMovementLabel(MovementType type);
// "2.5 Hrs" for an overtime note that names its hours ("Tiempo extra: 2.5 horas"); none otherwise.
std::optional<QString> overtimeHoursLabel(const std::optional<QString>& note);

// "Base: ₡300,000.00 - Movs: ₡30,000.00" with the formatted values given.
QString pastFooterLine(const QString& baseText, double netMovements, const QString& movementsText);

}  // namespace payroll
