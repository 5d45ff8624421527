/*
 * Formats dates and times from a pattern, using Spanish names kept here so that the result does
 * not depend on the system's locale. The public formatters all end in one function that walks the
 * pattern: a run of one letter is a field whose length picks its form, quoted text is copied, and
 * so is everything it does not recognise.
 */
#include "base/format/date_format.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

// Indexed by month minus one, so the order is fixed.
const char16_t* const kMonths[] = {u"enero", u"febrero", u"marzo",      u"abril",   u"mayo",      u"junio",
                                   u"julio", u"agosto",  u"septiembre", u"octubre", u"noviembre", u"diciembre"};
const char16_t* const kMonthsShort[] = {u"ene", u"feb", u"mar",  u"abr", u"may", u"jun",
                                        u"jul", u"ago", u"sept", u"oct", u"nov", u"dic"};
// Monday comes first because QDate::dayOfWeek() counts from 1 for Monday to 7 for Sunday.
const char16_t* const kDays[] = {u"lunes", u"martes", u"miércoles", u"jueves", u"viernes", u"sábado", u"domingo"};
const char16_t* const kDaysShort[] = {u"lun", u"mar", u"mié", u"jue", u"vie", u"sáb", u"dom"};

// Fills up with zeros but never cuts: 5 at width 2 gives "05", and 2026 at width 1 stays "2026".
QString pad(int v, int width) { return QString::number(v).rightJustified(width, u'0'); }

}  // namespace

QString spanishMonthName(int month) {
  // An invalid QDate has month 0, which gives an empty text instead of reading outside the table.
  return month >= 1 && month <= 12 ? QString::fromUtf16(kMonths[month - 1]) : QString();
}
QString spanishMonthShortName(int month) {
  return month >= 1 && month <= 12 ? QString::fromUtf16(kMonthsShort[month - 1]) : QString();
}
QString spanishDayName(int dayOfWeek) {
  return dayOfWeek >= 1 && dayOfWeek <= 7 ? QString::fromUtf16(kDays[dayOfWeek - 1]) : QString();
}
QString spanishDayShortName(int dayOfWeek) {
  return dayOfWeek >= 1 && dayOfWeek <= 7 ? QString::fromUtf16(kDaysShort[dayOfWeek - 1]) : QString();
}

QString spanishDayPeriod(const QTime& time) {
  // Noon counts as "p. m." and midnight as "a. m.". The pattern letter 'a' does not use this form;
  // it gives "AM" or "PM".
  return time.hour() < 12 ? QStringLiteral("a. m.") : QStringLiteral("p. m.");
}

QString capitalizeFirst(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return t;
  // The first character may be a surrogate pair.
  const qsizetype n = t.at(0).isHighSurrogate() && t.size() > 1 ? 2 : 1;
  // Only the first character changes; the rest keeps its case. Cutting a surrogate pair in half
  // would leave two broken characters.
  return t.left(n).toUpper() + t.mid(n);
}

namespace {

QString formatParts(const QDate& d, const QTime& t, QStringView pattern) {
  QString out;
  qsizetype i = 0;
  while (i < pattern.size()) {
    const QChar c = pattern[i];
    if (c == u'\'') {
      // Quoted literal; '' inside or outside quotes is one quote.
      if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
        out.append(u'\'');
        i += 2;
        continue;
      }
      ++i;
      // Copies up to the closing quote. If there is none, the rest of the pattern is taken as
      // literal text.
      while (i < pattern.size()) {
        if (pattern[i] == u'\'') {
          if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
            out.append(u'\'');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        out.append(pattern[i++]);
      }
      continue;
    }
    // Counts the run of equal characters that forms one field, so "MMMM" is handled once with n =
    // 4.
    qsizetype n = 1;
    while (i + n < pattern.size() && pattern[i + n] == c) ++n;
    // Twelve-hour clock: 0 and 12 both show as 12, and 13 shows as 1.
    const int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    switch (c.unicode()) {
      case u'y':
        // For 2026, "yy" gives "26", while "y" and "yyyy" both give "2026".
        out += n == 2 ? pad(d.year() % 100, 2) : pad(d.year(), int(n));
        break;
      case u'M':
        // For January, "M" gives "1", "MM" gives "01", "MMM" gives "ene" and "MMMM" gives "enero".
        out += n >= 4   ? spanishMonthName(d.month())
               : n == 3 ? spanishMonthShortName(d.month())
                        : pad(d.month(), int(n));
        break;
      case u'd':
        out += pad(d.day(), int(n));
        break;
      case u'E':
        out += n >= 4 ? spanishDayName(d.dayOfWeek()) : spanishDayShortName(d.dayOfWeek());
        break;
      case u'H':
        out += pad(t.hour(), int(n));
        break;
      case u'h':
        out += pad(h12, int(n));
        break;
      case u'm':
        out += pad(t.minute(), int(n));
        break;
      case u's':
        out += pad(t.second(), int(n));
        break;
      case u'a':
        out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
        break;
      default:
        // Separators such as "/" and ":" pass through here, and so do letters without a case
        // above.
        out += pattern.mid(i, n).toString();
        break;
    }
    i += n;
  }
  return out;
}

}  // namespace

QString formatDateTime(const QDateTime& at, QStringView pattern) { return formatParts(at.date(), at.time(), pattern); }

// Time fields in the pattern show midnight, since a date has no time of its own.
QString formatDate(const QDate& date, QStringView pattern) { return formatParts(date, QTime(0, 0), pattern); }

// "de" must be quoted, or its "d" would be replaced by the day number. 5 January 2026 gives
// "lunes, 5 de enero de 2026".
QString spanishLongDate(const QDate& date) { return formatDate(date, u"EEEE, d 'de' MMMM 'de' yyyy"); }
