#pragma once
// A worked register day (a bakery in CRC, work shifts off) for the gallery's
// "register-day" seed and the register tests: three payment methods, closing
// #7 opened at 7:00 with 50,000.00, four invoices (the last voided), a
// deposit, a withdrawal marked as personal expense and one accumulated
// invoice. The closing is left open, ready to be counted and closed.
//
//   d.inTransaction([&] { seedRegisterDay(d, QDate(2026, 3, 5)); });

#include <QDate>
#include <QtGlobal>

class AppDatabase;

struct RegisterDayIds {
  qint64 closing = 7;
  qint64 cash = 1;      // "Efectivo"
  qint64 card = 2;      // "Tarjeta"
  qint64 transfer = 3;  // "Transferencia"
  qint64 user = 1;      // the administrator who sold
};

// Worker side: inside a unit of work, on a database without payment methods
// or closings.
RegisterDayIds seedRegisterDay(AppDatabase& d, QDate day);
