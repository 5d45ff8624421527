/*
 * Fills a shop database with generated history through raw SQLite statements, inside transactions
 * it begins and commits itself. A single pass over the closures writes the items, stock movements,
 * payments and invoice of each sale while summing cash and card, so the shift and closure rows
 * written after them agree with the sales. Running stock is kept in memory and reaches the
 * products table only in a last update. A fixed seed repeats the same products and quantities on
 * each run, while dates count back from the current time.
 */
#include "checkout_bench/shop_history.h"

#include <QDateTime>
#include <cstdint>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kUsers = 4;
constexpr int kCustomers = 300;  // besides "Consumidor final"
constexpr int kItemsPerSale = 3;
constexpr int kSalesPerCommit = 20000;
// A sale takes at most 12 units (3 items of up to 4), so even if one product were in every item,
// its stock would stay positive for some 83 million sales.
constexpr std::int64_t kStartStock = 1'000'000'000;
constexpr std::int64_t kDay = 86400;

void exec(sqlite3* h, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    // The message belongs to SQLite and is copied before it is freed, because the exception still
    // needs it.
    const std::string text = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error(sql + ": " + text);
  }
}

std::int64_t pragma(sqlite3* h, const char* name) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, (std::string("PRAGMA ") + name).c_str(), -1, &st, nullptr);
  // If the prepare fails, st stays null, the step yields no row and the result is 0.
  const std::int64_t value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
  sqlite3_finalize(st);
  return value;
}

// Tag that selects the overload binding SQL NULL, as for the end time of an open shift.
struct Null {};

// One statement, bound by position from its arguments.
class Statement {
public:
  Statement(sqlite3* h, const char* sql) : h_(h) {
    // When this throws, the destructor does not run, but a failed prepare leaves st_ null, so
    // nothing is leaked.
    if (sqlite3_prepare_v2(h, sql, -1, &st_, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(h));
  }
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  template <class... Args>
  void operator()(const Args&... args) {
    // The comma fold runs left to right, so the first argument gets position 1. Pass one argument
    // per "?": a reset keeps old bindings, so a missing one would reuse the previous row's value.
    int i = 0;
    (bind(++i, args), ...);
    if (sqlite3_step(st_) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(h_));
    // SQLite refuses new bindings on a stepped statement until it is reset.
    sqlite3_reset(st_);
  }

private:
  void bind(int i, std::int64_t v) { sqlite3_bind_int64(st_, i, v); }
  // Without this overload an int argument would be ambiguous between the int64 and double ones.
  void bind(int i, int v) { sqlite3_bind_int64(st_, i, v); }
  void bind(int i, double v) { sqlite3_bind_double(st_, i, v); }
  // SQLite takes a copy, since callers pass temporaries that are gone before the binding is
  // replaced.
  void bind(int i, const std::string& v) { sqlite3_bind_text(st_, i, v.c_str(), int(v.size()), SQLITE_TRANSIENT); }
  // No copy is made here, so the text must outlive the statement's use of it; string literals do.
  void bind(int i, const char* v) { sqlite3_bind_text(st_, i, v, -1, SQLITE_STATIC); }
  void bind(int i, Null) { sqlite3_bind_null(st_, i); }

  sqlite3* h_;
  sqlite3_stmt* st_ = nullptr;
};

// Cycles through 40 prices from 500 to 5375: product 41 gives 41 % 40 = 1, so 625.
double priceOf(std::int64_t product) { return 500.0 + double(product % 40) * 125.0; }

}  // namespace

void fillShopHistory(sqlite3* h, const ShopHistory& shape) {
  // Both settings are read first so they can be put back after the fill. The caller must have no
  // transaction open, or BEGIN fails; SQLite also ignores a foreign_keys change inside one.
  const std::int64_t synchronous = pragma(h, "synchronous");
  const std::int64_t cacheSize = pragma(h, "cache_size");
  // The rows are consistent by construction; checking every reference only slows the fill.
  exec(h, "PRAGMA foreign_keys = OFF");
  exec(h, "PRAGMA synchronous = OFF");
  // A negative size counts KiB, so this is a 256 MiB cache.
  exec(h, "PRAGMA cache_size = -262144");
  exec(h, "BEGIN");
  {
    Statement user(h, "INSERT OR IGNORE INTO users (id, username, password_hash, is_active) VALUES (?, ?, 'x', 1)");
    Statement customer(h, "INSERT INTO customers (id, name, identification, customer_type, created_at)"
                          " VALUES (?, ?, ?, 'Cédula Fisica', ?)");
    Statement product(h, "INSERT INTO products (id, name, barcode, price, cost, stock, tax, is_active, is_favorite)"
                         " VALUES (?, ?, ?, ?, ?, 0, 13.0, 1, 0)");
    Statement closure(h, "INSERT INTO fiscal_closures (id, start_date_time, end_date_time, opening_amount, total_cash,"
                         " total_card, status, balance_status) VALUES (?, ?, ?, 50000.0, ?, ?, ?, 'ok')");
    Statement shift(h, "INSERT INTO work_shifts (id, fiscal_closure_id, user_id, start_time, end_time, opening_amount,"
                       " reported_cash, difference, status) VALUES (?, ?, ?, ?, ?, 25000.0, ?, 0.0, ?)");
    Statement invoice(h,
                      "INSERT INTO invoices (id, customer_id, fiscal_close_id, user_id, date, subtotal, tax, total,"
                      " is_synced, work_shift_id, is_credit, balance, status) VALUES (?, ?, ?, ?, ?, ?, 0.0, ?, ?, ?,"
                      " 0, 0.0, 'active')");
    Statement item(h,
                   "INSERT INTO invoice_items (invoice_id, product_id, quantity, price, total) VALUES (?, ?, ?, ?, ?)");
    Statement payment(h, "INSERT INTO payments (invoice_id, method_id, amount, received_amount, change_given, date)"
                         " VALUES (?, ?, ?, ?, 0.0, ?)");
    Statement cashMovement(h, "INSERT INTO cash_movements (closure_id, method_id, user_id, amount, type, description,"
                              " created_at, work_shift_id, is_personal_expense) VALUES (?, 1, ?, ?, ?, ?, ?, ?, ?)");
    Statement movement(h, "INSERT INTO stock_movements (product_id, type, quantity, previous_stock, new_stock,"
                          " reference_invoice_id, user_id, created_at) VALUES (?, 'sale', ?, ?, ?, ?, ?, ?)");

    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    // The extra day keeps the open closure in the past: it starts 18 hours ago and its sales span
    // the next 10 hours.
    const std::int64_t firstDay = now - std::int64_t(shape.closedClosures + 1) * kDay;
    // User 1 works shifts below but is not inserted here, so that row has to exist already.
    for (int u = 2; u <= kUsers; ++u) user(u, "cajero" + std::to_string(u));
    for (int c = 2; c <= kCustomers + 1; ++c)
      customer(c, "Cliente " + std::to_string(c), std::to_string(100000000 + c), firstDay);
    for (int p = 1; p <= kShopProducts; ++p)
      product(p, "Producto " + std::to_string(p), "7441" + std::to_string(100000000 + p), priceOf(p), priceOf(p) * 0.6);

    std::vector<std::int64_t> stock(kShopProducts + 1, kStartStock);
    std::uint32_t random = 12345;
    auto next = [&random] {
      // Unsigned overflow wraps by definition. The shift drops the low bits, which repeat quickly:
      // without it, next() % 4 would cycle every four draws. An added or removed draw changes all
      // the rows after it.
      random = random * 1664525u + 1013904223u;
      return random >> 8;
    };
    // Integer division: 100 invoices over 2 closed closures give 33 each, and the open one gets
    // 100 - 66 = 34.
    const int perClosure = shape.invoices / (shape.closedClosures + 1);
    std::int64_t invoiceId = 0;
    for (int c = 0; c <= shape.closedClosures; ++c) {
      const bool open = c == shape.closedClosures;
      const std::int64_t closureId = c + 1;
      const std::int64_t start = firstDay + c * kDay + 6 * 3600;
      const std::int64_t end = start + 11 * 3600;
      const int sales = open ? shape.invoices - shape.closedClosures * perClosure : perClosure;
      // Two ids per closure without gaps: closure 3 owns shifts 5 and 6.
      const std::int64_t shiftIds[2] = {2 * closureId - 1, 2 * closureId};
      const std::int64_t shiftUsers[2] = {open ? 1 : c % kUsers + 1, open ? 2 : (c + 1) % kUsers + 1};
      double cash[2] = {0, 0};
      double card = 0;
      for (int s = 0; s < sales; ++s) {
        // With an odd count the second shift gets the extra sale: 5 sales split into 2 and 3.
        const int half = s < sales / 2 ? 0 : 1;
        const std::int64_t seller = shiftUsers[half];
        // Sales spread over 10 hours, inside the closure's 11. The 64-bit cast matters because s *
        // 36000 would overflow an int beyond 59,652.
        const std::int64_t date = start + std::int64_t(s) * 10 * 3600 / sales;
        ++invoiceId;
        double total = 0;
        for (int i = 0; i < kItemsPerSale; ++i) {
          const std::int64_t p = std::int64_t(next() % kShopProducts) + 1;
          const std::int64_t quantity = std::int64_t(next() % 4) + 1;
          const double price = priceOf(p);
          total += price * double(quantity);
          item(invoiceId, p, quantity, price, price * double(quantity));
          movement(p, quantity, stock[p], stock[p] - quantity, invoiceId, seller, date);
          // Lowered after the movement is written, so a product drawn twice in one sale continues
          // from the first item's new stock.
          stock[p] -= quantity;
        }
        // Every third sale is paid half by card; the others still get a card payment row, of 0.
        const double byCard = s % 3 == 0 ? total / 2 : 0.0;
        payment(invoiceId, 1, total - byCard, total - byCard, date);
        payment(invoiceId, 2, byCard, byCard, date);
        cash[half] += total - byCard;
        card += byCard;
        const std::int64_t customerId = s % 10 == 0 ? std::int64_t(next() % kCustomers) + 2 : 1;
        // Written after its items because the total is known only now; with foreign keys off, that
        // order is accepted.
        invoice(invoiceId, customerId, closureId, seller, date, total, total, open ? 0 : 1, shiftIds[half]);
        // Placed after the invoice so that no sale is split between two transactions.
        if (invoiceId % kSalesPerCommit == 0) exec(h, "COMMIT; BEGIN");
      }
      if (!open) {
        cashMovement(closureId, shiftUsers[0], 20000.0, "add", "Sencillo", start + 600, shiftIds[0], 0);
        cashMovement(closureId, shiftUsers[0], -15000.0, "withdraw", "Pago a proveedor", start + 4 * 3600, shiftIds[0],
                     0);
        cashMovement(closureId, shiftUsers[1], -3000.0, "withdraw", "Almuerzo", start + 7 * 3600, shiftIds[1], 1);
      }
      // Opening amount plus cash sales plus the net of the movements above (20000 - 15000 = 5000,
      // and -3000). Change both together, or the zero difference stored with the shift no longer
      // holds.
      const double drawer[2] = {25000.0 + cash[0] + 5000.0, 25000.0 + cash[1] - 3000.0};
      for (int k = 0; k < 2; ++k) {
        if (open)
          shift(shiftIds[k], closureId, shiftUsers[k], start, Null{}, 0.0, "open");
        else
          shift(shiftIds[k], closureId, shiftUsers[k], start, end, drawer[k], "closed");
      }
      if (open)
        closure(closureId, start, Null{}, 0.0, 0.0, "open");
      else
        closure(closureId, start, end, cash[0] + cash[1], card, "closed");
    }
    // One update per product replaces the 0 inserted at the start, instead of one update per item
    // sold.
    Statement setStock(h, "UPDATE products SET stock = ? WHERE id = ?");
    for (int p = 1; p <= kShopProducts; ++p) setStock(stock[p], p);
  }
  exec(h, "COMMIT");
  // These follow the COMMIT because the settings cannot be changed inside a transaction.
  exec(h, "PRAGMA foreign_keys = ON");
  exec(h, "PRAGMA synchronous = " + std::to_string(synchronous));
  exec(h, "PRAGMA cache_size = " + std::to_string(cacheSize));
}
