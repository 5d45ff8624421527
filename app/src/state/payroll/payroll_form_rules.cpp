/*
 * Turns payroll figures and typed text into the messages, amounts and labels the payroll screens
 * show. The functions keep no state: typed amounts pass through readPayrollAmount, and comparisons
 * with a salary are made in cents so that fractions of a double cannot tip them. The overtime note
 * is written by one function and read back by another, so their wording must change together.
 */
#include "state/payroll/payroll_form_rules.h"

#include "base/format/payroll_amount.h"
#include "domain/payroll/payroll_money.h"

#include <QRegularExpression>

#include <cmath>

namespace payroll {

// The close itself has succeeded by now, so the text starts with that and adds what else worked.
// If the mail went out and the print failed, it reads "Periodo cerrado, correo enviado." followed
// by the print error on its own line and the hint to retry, shown for 8 seconds instead of 4.
CloseSummary closeSummary(const PayrollCloseResult& r) {
  QStringList done{QStringLiteral("Periodo cerrado")};
  QStringList problems;
  if (r.emailRequested) {
    if (r.emailError)
      problems << QStringLiteral("Correo: ") + *r.emailError;
    else
      done << QStringLiteral("correo enviado");
  }
  if (r.printRequested) {
    if (r.printError)
      problems << QStringLiteral("Impresión: ") + *r.printError;
    else
      done << QStringLiteral("reporte impreso");
  }
  const QString doneText = done.join(QStringLiteral(", "));
  if (problems.isEmpty()) return CloseSummary{doneText, 4000, false};
  return CloseSummary{doneText + QStringLiteral(".\n") + problems.join(u'\n') +
                          QStringLiteral("\nPuedes reintentarlo desde Historial de planillas."),
                      8000, true};
}

// A base of 300,000 gives 600,000, then 20,000 a day, 2,500 an hour and 3,750 with the half added.
double overtimeRate(double baseSalary) { return baseSalary * 2 / 30 / 8 * 1.5; }

// Dividing by 5, rounding and multiplying back gives the nearest multiple of 5. One hour on a base
// of 300,500 is 3,756.25, which becomes 751.25, then 751, then 3,755.
double overtimeAmount(double baseSalary, double hours) { return std::round(hours * overtimeRate(baseSalary) / 5) * 5; }

QString hourChoiceText(double hours) {
  return QString::number(hours, 'f', 1) + (hours == 1.0 ? QStringLiteral(" Hora") : QStringLiteral(" Horas"));
}

// overtimeHoursLabel finds the hours by the words around them; a change of "Tiempo extra:" or
// "horas" here must be made in its pattern too.
QString overtimeNote(double hours, const QString& reason) {
  return QStringLiteral("Tiempo extra: ") + QString::number(hours, 'f', 1) + QStringLiteral(" horas (x 1.5). ") +
         reason;
}

QString regroupedAmount(const QString& text) {
  const std::optional<std::int64_t> value = readPayrollAmount(text);
  return value ? payrollAmountText(*value) : text;
}

std::optional<QString> salaryError(const QString& text) {
  if (text.trimmed().isEmpty()) return QString::fromUtf8(kRequiredText);
  if (!readPayrollAmount(text)) return QString::fromUtf8(kUnreadableAmountText);
  return std::nullopt;
}

std::optional<QString> amountError(MovementType type, const QString& amountText, double currentSalary) {
  if (amountText.trimmed().isEmpty()) return QString::fromUtf8(kRequiredText);
  const std::optional<std::int64_t> value = readPayrollAmount(amountText);
  if (!value) return QString::fromUtf8(kUnreadableAmountText);
  // The typed value is whole colones, so times 100 it is in cents like the salary. With 1,500.00
  // left, 1500 passes as equal and 1501 is refused. With a negative salary even 0 is refused. The
  // other movement types skip this limit.
  if ((type == MovementType::vale || type == MovementType::deduccion) && *value * 100 > toCents(currentSalary))
    return QStringLiteral("Excede el saldo disponible");
  return std::nullopt;
}

SalaryState salaryState(double current, double base) {
  const std::int64_t c = toCents(current);
  const std::int64_t b = toCents(base);
  // Tested before the comparison with the base, because a negative balance is normally below the
  // base as well and would show as reduced.
  if (c < 0) return SalaryState::negative;
  if (c < b) return SalaryState::reduced;
  if (c > b) return SalaryState::bonus;
  return SalaryState::complete;
}

QString salaryStateText(SalaryState state) {
  switch (state) {
    case SalaryState::negative:
      return QStringLiteral("Saldo en negativo");
    case SalaryState::reduced:
      return QStringLiteral("Con rebajos aplicados");
    case SalaryState::bonus:
      return QStringLiteral("Con Bonificaciones");
    case SalaryState::complete:
      return QStringLiteral("Salario Completo");
  }
  // Reached only by a value outside the enum; without a default case the compiler can warn when a
  // new state is left out above.
  return QString();
}

QString movementItemLabel(MovementType type) {
  switch (type) {
    case MovementType::vale:
      return QStringLiteral("Vale / Adelanto");
    case MovementType::abono:
      return QStringLiteral("Abono a Deuda");
    case MovementType::pagoNomina:
      return QStringLiteral("Movimiento");
    case MovementType::bono:
      return QStringLiteral("Tiempo extra");
    case MovementType::deduccion:
      return QStringLiteral("Deducción");
  }
  return QString();
}

// Differs from movementItemLabel in the wording for abono, pagoNomina and bono, so a new type
// needs a text in both.
QString pastMovementLabel(MovementType type) {
  switch (type) {
    case MovementType::vale:
      return QStringLiteral("Vale / Adelanto");
    case MovementType::abono:
      return QStringLiteral("Abono / Reintegro");
    case MovementType::pagoNomina:
      return QStringLiteral("Pago de Nómina");
    case MovementType::bono:
      return QStringLiteral("Tiempo Extra / Bono");
    case MovementType::deduccion:
      return QStringLiteral("Deducción");
  }
  return QString();
}

std::optional<QString> overtimeHoursLabel(const std::optional<QString>& note) {
  if (!note) return std::nullopt;
  // Static, so the expression is built once. The decimals are optional: "3 horas" and "3.0 horas"
  // both match, and the label repeats the digits as the note has them.
  static const QRegularExpression pattern(QStringLiteral(R"(Tiempo extra:\s*(\d+(\.\d+)?)\s*horas)"));
  const QRegularExpressionMatch m = pattern.match(*note);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1) + QStringLiteral(" Hrs");
}

// The sign comes from netMovements alone, with zero shown as plus. movementsText is appended as
// given, so a minus sign inside it would appear as a second one.
QString pastFooterLine(const QString& baseText, double netMovements, const QString& movementsText) {
  return QStringLiteral("Base: ") + baseText + QStringLiteral(" ") +
         (toCents(netMovements) >= 0 ? QStringLiteral("+") : QStringLiteral("-")) + QStringLiteral(" Movs: ") +
         movementsText;
}

}  // namespace payroll
