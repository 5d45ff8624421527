#include "base/format/payroll_amount.h"

std::optional<std::int64_t> readPayrollAmount(QStringView text) {
  text = text.trimmed();
  if (text.isEmpty()) return std::nullopt;
  QChar separator;  // the one kind of separator the text uses, once it has one
  std::int64_t value = 0;
  int digits = 0;
  int groupDigits = 0;  // digits since the last separator
  bool grouped = false;
  for (const QChar c : text) {
    if (c >= u'0' && c <= u'9') {
      if (++digits > kPayrollAmountMaxDigits) return std::nullopt;
      ++groupDigits;
      if (grouped && groupDigits > 3) return std::nullopt;
      value = value * 10 + (c.unicode() - u'0');
    } else if (c == u'.' || c == u',') {
      if (!separator.isNull() && c != separator) return std::nullopt;
      // The first group has one to three digits, every later one exactly three.
      if (groupDigits == 0 || groupDigits > 3 || (grouped && groupDigits != 3)) return std::nullopt;
      separator = c;
      grouped = true;
      groupDigits = 0;
    } else {
      return std::nullopt;
    }
  }
  if (grouped && groupDigits != 3) return std::nullopt;
  return value;
}

QString payrollAmountText(std::int64_t amount) {
  const bool negative = amount < 0;
  QString digits = QString::number(amount);
  if (negative) digits.remove(0, 1);
  QString out;
  for (qsizetype i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += u',';
    out += digits[i];
  }
  return negative ? u'-' + out : out;
}
