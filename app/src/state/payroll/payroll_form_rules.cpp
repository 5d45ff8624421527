#include "state/payroll/payroll_form_rules.h"

#include "base/format/decimal_parser.h"
#include "domain/payroll/payroll_money.h"

#include <QRegularExpression>

#include <cmath>

namespace payroll {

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

double overtimeRate(double baseSalary) { return baseSalary * 2 / 30 / 8 * 1.5; }

double overtimeAmount(double baseSalary, double hours) { return std::round(hours * overtimeRate(baseSalary) / 5) * 5; }

QString hourChoiceText(double hours) {
  return QString::number(hours, 'f', 1) + (hours == 1.0 ? QStringLiteral(" Hora") : QStringLiteral(" Horas"));
}

QString overtimeNote(double hours, const QString& reason) {
  return QStringLiteral("Tiempo extra: ") + QString::number(hours, 'f', 1) + QStringLiteral(" horas (x 1.5). ") +
         reason;
}

std::optional<QString> groupDigits(const QString& text, int maxDigits) {
  QString digits;
  for (QChar c : text)
    if (c >= u'0' && c <= u'9') digits += c;
  if (digits.size() > maxDigits) return std::nullopt;
  while (digits.size() > 1 && digits.front() == u'0') digits.remove(0, 1);
  QString out;
  for (int i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += u'.';
    out += digits[i];
  }
  return out;
}

std::optional<qint64> digitsValue(const QString& text) {
  QString digits;
  for (QChar c : text)
    if (c >= u'0' && c <= u'9') digits += c;
  if (digits.isEmpty() || digits.size() > 18) return std::nullopt;
  return digits.toLongLong();
}

std::optional<QString> groupAmount(const QString& text, int maxDigits) {
  QString whole;
  QString decimals;
  bool point = false;
  for (QChar c : text) {
    if (c == u'.' && !point) {
      point = true;
    } else if (c >= u'0' && c <= u'9') {
      (point ? decimals : whole) += c;
    }
  }
  if (whole.size() > maxDigits || decimals.size() > 2) return std::nullopt;
  while (whole.size() > 1 && whole.front() == u'0') whole.remove(0, 1);
  if (whole.isEmpty() && point) whole = QStringLiteral("0");
  QString out;
  for (int i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) out += u',';
    out += whole[i];
  }
  if (point) out += u'.' + decimals;
  return out;
}

std::optional<double> amountValue(const QString& text) {
  QString plain = text;
  plain.remove(u',');
  if (plain.endsWith(u'.')) plain.chop(1);  // a point typed before its decimals
  if (plain.trimmed().isEmpty()) return std::nullopt;
  return parseDecimal(plain);
}

std::optional<QString> amountError(MovementType type, const QString& amountText, double currentSalary) {
  const std::optional<qint64> value = digitsValue(amountText);
  if (!value) return QStringLiteral("Requerido");
  if ((type == MovementType::vale || type == MovementType::deduccion) && *value * 100 > toCents(currentSalary))
    return QStringLiteral("Excede el saldo disponible");
  return std::nullopt;
}

SalaryState salaryState(double current, double base) {
  const std::int64_t c = toCents(current);
  const std::int64_t b = toCents(base);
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
  static const QRegularExpression pattern(QStringLiteral(R"(Tiempo extra:\s*(\d+(\.\d+)?)\s*horas)"));
  const QRegularExpressionMatch m = pattern.match(*note);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1) + QStringLiteral(" Hrs");
}

QString pastFooterLine(const QString& baseText, double netMovements, const QString& movementsText) {
  return QStringLiteral("Base: ") + baseText + QStringLiteral(" ") +
         (toCents(netMovements) >= 0 ? QStringLiteral("+") : QStringLiteral("-")) + QStringLiteral(" Movs: ") +
         movementsText;
}

}  // namespace payroll
