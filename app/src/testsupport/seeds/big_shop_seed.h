#pragma once
// A big shop's data, made up from a seed, for the developer tool, the benches
// and the scale checks: categories, a catalogue, customers, cashiers,
// employees with a year of payroll, one closed register day per day with its
// shift, cash movements and counted methods, then the open day; sales spread
// over the days (popular products sell more), some voided, some on credit with
// part paid back, every item with its "sale" stock movement, weekly restocks
// and a few adjustments, the products' stock following their movements.
//
// The same options (seed, sizes, last day) give the same rows on any machine:
// the random numbers are our own, not the standard library's distributions.
//
// Worker side, written through raw prepared statements in one transaction on
// a file the app has created (its schema and seeds in place, nothing sold yet).

#include <QDate>
#include <cstdint>

struct sqlite3;

struct BigShopOptions {
  std::uint64_t seed = 1;
  int products = 1000;
  int categories = 24;
  int customers = 500;   // besides the walk-in customer
  int invoices = 10000;  // spread over the days, the open day included
  int days = 365;        // closed register days before the open one
  int cashiers = 4;      // users besides the administrator
  int employees = 12;
  double voidedShare = 0.02;
  double creditShare = 0.03;  // of the sales to a named customer
  QDate lastDay;              // the open day; invalid means today
};

struct BigShopCounts {
  std::int64_t products = 0, customers = 0, invoices = 0, items = 0, payments = 0, creditPayments = 0, movements = 0,
               closings = 0, employeeMovements = 0;
};

// Throws std::runtime_error (with SQLite's message) when a statement fails;
// the transaction is then rolled back.
BigShopCounts fillBigShop(sqlite3* h, const BigShopOptions& options);
