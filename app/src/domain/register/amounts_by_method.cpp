/*
 * Joins the entries in insertion order into one brace-enclosed text; with no entries the result is
 * "{}".
 */
#include "domain/register/amounts_by_method.h"

#include "store/engine/sql_value.h"

#include <QStringList>

QString AmountsByMethod::toString() const {
  QStringList parts;
  for (const Entry& e : entries_) parts << e.first + QStringLiteral(": ") + realToText(e.second);
  return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}
