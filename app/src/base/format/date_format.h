#pragma once
// Dates in Spanish from our own name tables, so the text does not depend on
// the locale data of the machine.
//
// formatDateTime takes an ICU-style pattern:
//   yyyy yy  year            MMMM MMM MM M  month (name, short name, number)
//   dd d     day             EEEE EEE      weekday (name, short name)
//   HH H     hour 0-23       hh h          hour 1-12        a   AM/PM
//   mm m     minutes         ss s          seconds          'text' literal ('' is a quote)
// Any other character is copied as it is.
//
//   formatDateTime(t, u"dd/MM/yyyy hh:mm a")            "05/03/2025 02:07 PM"
//   formatDateTime(t, u"EEEE d 'de' MMMM 'de' yyyy")    "miércoles 5 de marzo de 2025"

#include <QString>
#include <QStringView>

class QDate;
class QDateTime;
class QTime;

QString spanishMonthName(int month);         // 1..12: "enero".."diciembre"; "" otherwise
QString spanishMonthShortName(int month);    // "ene".."dic"
QString spanishDayName(int dayOfWeek);       // Qt numbering, 1 = Monday: "lunes".."domingo"
QString spanishDayShortName(int dayOfWeek);  // "lun".."dom"
// The Spanish day-period marker of a time: "a. m." before noon, "p. m." from noon.
QString spanishDayPeriod(const QTime& time);
// Trimmed, first character in upper case: "jueves" -> "Jueves", "  frutas " -> "Frutas", blanks -> "".
// (Also how production names products and sub-products.)
QString capitalizeFirst(const QString& text);

QString formatDateTime(const QDateTime& at, QStringView pattern);
QString formatDate(const QDate& date, QStringView pattern);

// "jueves, 30 de octubre de 2025"
QString spanishLongDate(const QDate& date);
