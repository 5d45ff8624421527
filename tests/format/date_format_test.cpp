/*
 * Checks date formatting with letter patterns and the Spanish names it uses for months and days.
 * Table-driven cases compare whole results, and a second test walks through the name functions,
 * including numbers outside their range.
 */
#include "base/format/date_format.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <gtest/gtest.h>

namespace {

TEST(DateFormat, Patterns) {
  // Day, month, minute and second have one digit, so padded and plain patterns give different
  // results: "dd" is 05 and "d" is 5.
  const QDateTime afternoon(QDate(2025, 3, 5), QTime(14, 7, 9));
  // Hour 0 must show as 12 AM, and hour 12 below as 12 PM, not 0 PM.
  const QDateTime midnight(QDate(2025, 10, 30), QTime(0, 5));
  const QDateTime noon(QDate(2025, 1, 1), QTime(12, 0));
  const struct {
    QDateTime at;
    const char16_t* pattern;
    const char* expected;
  } cases[] = {
      {afternoon, u"dd/MM/yyyy hh:mm a", "05/03/2025 02:07 PM"},
      {afternoon, u"dd/MM/yyyy HH:mm", "05/03/2025 14:07"},
      {afternoon, u"yyyy-MM-dd HH:mm:ss", "2025-03-05 14:07:09"},
      {afternoon, u"d/M/yy H:m:s", "5/3/25 14:7:9"},
      {midnight, u"hh:mm a", "12:05 AM"},
      {noon, u"h:mm a", "12:00 PM"},
      {afternoon, u"EEEE d 'de' MMMM 'de' yyyy", "miércoles 5 de marzo de 2025"},
      {afternoon, u"EEE dd MMM", "mié 05 mar"},
      {afternoon, u"'Fecha:' dd", "Fecha: 05"},
      {afternoon, u"'l''hora' HH", "l'hora 14"},
      {afternoon, u"HH''mm", "14'07"},
  };
  // Quoted text is copied as it stands, and two quotes in a row give one, inside quoted text or
  // outside it.
  for (const auto& c : cases)
    EXPECT_EQ(formatDateTime(c.at, QStringView(c.pattern)), QString::fromUtf8(c.expected)) << c.expected;

  EXPECT_EQ(spanishLongDate(QDate(2025, 10, 30)), QString::fromUtf8("jueves, 30 de octubre de 2025"));
  EXPECT_EQ(formatDate(QDate(2024, 2, 29), u"dd/MM/yyyy"), "29/02/2024");
}

TEST(DateFormat, SpanishNameTables) {
  const char* months[] = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                          "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(spanishMonthName(m), QString::fromUtf8(months[m - 1]));
  const char* days[] = {"lunes", "martes", "miércoles", "jueves", "viernes", "sábado", "domingo"};
  // Days run from Monday as 1 to Sunday as 7; 2 + d covers 3 to 9 March 2025.
  for (int d = 1; d <= 7; ++d) {
    EXPECT_EQ(spanishDayName(d), QString::fromUtf8(days[d - 1]));
    // Qt's numbering: 2025-03-03 is a Monday.
    EXPECT_EQ(spanishDayName(QDate(2025, 3, 2 + d).dayOfWeek()), QString::fromUtf8(days[d - 1]));
  }
  // Short names differ in length: "sept" has four letters, "mar" three.
  EXPECT_EQ(spanishMonthShortName(9), "sept");
  EXPECT_EQ(spanishDayShortName(6), QString::fromUtf8("sáb"));
  // Numbers just outside the range give an empty string.
  EXPECT_EQ(spanishMonthName(0), QString());
  EXPECT_EQ(spanishMonthName(13), QString());
  EXPECT_EQ(spanishDayName(8), QString());
  EXPECT_EQ(capitalizeFirst(QString::fromUtf8("sábado")), QString::fromUtf8("Sábado"));
  EXPECT_EQ(capitalizeFirst(QString()), QString());
}

}  // namespace
