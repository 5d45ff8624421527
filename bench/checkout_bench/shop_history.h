#pragma once
// A shop's stored past, written straight into a freshly created database:
// cashiers, customers, a catalogue, the closed fiscal closures (one a day),
// each with two closed shifts and its sales, then the open closure with open
// shifts for users 1 and 2 and today's first sales. A sale is an invoice, 3
// items, 2 payments and one "sale" stock movement per item, the product stock
// following the movements; a closed closure also holds three cash movements.
// With no closed closures and no invoices only the catalogue and the open
// closure are written.
//
// Raw prepared statements in large transactions; call it inside a unit of work
// with the connection's handle.

struct sqlite3;

struct ShopHistory {
  int closedClosures = 0;
  int invoices = 0;  // spread evenly over the closures; the open one takes the rest
};

inline constexpr int kShopProducts = 2000;

void fillShopHistory(sqlite3* h, const ShopHistory& shape);
