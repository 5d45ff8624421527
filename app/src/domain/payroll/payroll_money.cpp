/*
 * Holds the payroll's arithmetic, its movement signs and labels, and its date-time text. Both
 * totals run through one summing template and differ only in the sign function they pass, so a
 * rule change belongs in that function. The date pair works in local time: the writer converts to
 * it, and the reader returns it even for UTC input.
 */
#include "domain/payroll/payroll_money.h"

#include "base/format/number_format.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace payroll {

std::int64_t toCents(double amount) { return roundToCents(amount).value_or(0); }

double fromCents(std::int64_t cents) { return centsToDouble(cents); }

// Differs from historySign in pagoNomina alone. With abono 50, vale 20 and pagoNomina 100, the net
// balance is 50 - 20 = 30, while the history total is 50 - 20 + 100 = 130.
int netBalanceSign(MovementType type) {
  switch (type) {
    case MovementType::abono:
    case MovementType::bono:
      return 1;
    case MovementType::vale:
    case MovementType::deduccion:
      return -1;
    case MovementType::pagoNomina:
      return 0;
  }
  return 0;
}

int historySign(MovementType type) { return (type == MovementType::vale || type == MovementType::deduccion) ? -1 : 1; }

namespace {
// Rounds each amount before adding, so the total matches the rounded lines: three amounts of
// 10.004 give 1000 cents each and 3000 together, not 3001. An empty list gives 0.
template <class Sign>
std::int64_t signedSum(const std::vector<EmployeeMovement>& movements, Sign sign) {
  std::int64_t sum = 0;
  for (const EmployeeMovement& m : movements) sum += sign(m.type) * toCents(m.amount);
  return sum;
}
}  // namespace

std::int64_t netBalanceCents(const std::vector<EmployeeMovement>& movements) {
  return signedSum(movements, netBalanceSign);
}

std::int64_t historyTotalCents(const std::vector<EmployeeMovement>& movements) {
  return signedSum(movements, historySign);
}

QString reportTypeLabel(MovementType type) {
  switch (type) {
    case MovementType::vale:
      return QStringLiteral("Vale");
    case MovementType::abono:
      return QStringLiteral("Abono");
    case MovementType::pagoNomina:
      return QStringLiteral("Pago Nómina");
    case MovementType::bono:
      return QStringLiteral("Extra");
    case MovementType::deduccion:
      return QStringLiteral("Deducción");
  }
  return QString();
}

bool reportIsNegative(MovementType type) { return type == MovementType::vale || type == MovementType::deduccion; }

QString payrollDateTimeText(const QDateTime& at) {
  return at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

std::optional<QDateTime> parsePayrollDateTime(const QString& text) {
  // Compiled once and reused. Groups 1 to 6 are the date and time parts, 7 the fraction and 8 the
  // Z; seconds, fraction and Z may be missing and then capture as empty.
  static const QRegularExpression pattern(
      QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,6}))?)?(Z?)$)"));
  const QRegularExpressionMatch m = pattern.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  QString fraction = m.captured(7);
  // Padding to six digits gives the fraction its place value before the cut to milliseconds: "5"
  // becomes 500000 and then 500, "1239" becomes 123900 and then 123. Further digits are dropped,
  // not rounded.
  const int ms = fraction.isEmpty() ? 0 : (fraction + QStringLiteral("000000")).left(6).toInt() / 1000;
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt(),
                   ms);
  // The pattern checks digits, not ranges, so month 13 or hour 25 gets this far and is refused
  // here.
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  if (!m.captured(8).isEmpty()) return QDateTime(date, time, Qt::UTC).toLocalTime();
  const QDateTime local(date, time);
  if (!local.isValid()) return std::nullopt;
  return local;
}

}  // namespace payroll
