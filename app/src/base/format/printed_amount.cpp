#include "base/format/printed_amount.h"

#include "base/format/decimal_parser.h"

#include <QString>

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

std::optional<double> parsePrintedAmount(QStringView text) {
  text = text.trimmed();
  QString plain;
  qsizetype i = 0;
  qsizetype group = 0;  // digits since the start or the last comma
  bool grouped = false;
  for (; i < text.size() && text[i] != u'.'; ++i) {
    const QChar c = text[i];
    if (isDigit(c)) {
      plain.append(c);
      ++group;
    } else if (c == u',') {
      // A comma closes a group: the first of one to three digits, the next of exactly three.
      if (group == 0 || group > 3 || (grouped && group != 3)) return std::nullopt;
      grouped = true;
      group = 0;
    } else {
      return std::nullopt;
    }
  }
  if (grouped && group != 3) return std::nullopt;
  if (i < text.size()) {
    plain.append(u'.');
    qsizetype decimals = 0;
    for (++i; i < text.size(); ++i) {
      if (!isDigit(text[i]) || ++decimals > 2) return std::nullopt;
      plain.append(text[i]);
    }
  }
  return parseDecimal(plain);
}
