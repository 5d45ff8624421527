/*
 * Fills a prepared shop database with a long, plausible sales history. The data is built in order:
 * settings and payment methods, cashiers, categories, products and customers, then one register
 * day after another, and last the stock totals and payroll. One random generator feeds all the
 * choices, and the products' stock is tracked in memory while each change is written as a
 * movement. Everything runs in a single transaction, so a failure leaves none of the rows behind.
 * Helpers at the top wrap SQLite calls and turn errors into exceptions.
 */
#include "testsupport/seeds/big_shop_seed.h"

#include "base/time/time_source.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kDay = 86400;

// splitmix64: small, fast and the same everywhere.
class Random {
public:
  // The seed fixes the whole stream. Each draw moves the state on, so adding or removing one draw
  // changes every value drawn after it.
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    // Unsigned arithmetic wraps at 64 bits, which the method relies on.
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // [0, n)
  std::int64_t below(std::int64_t n) { return n <= 0 ? 0 : std::int64_t(next() % std::uint64_t(n)); }
  // [lo, hi]
  std::int64_t between(std::int64_t lo, std::int64_t hi) { return lo + below(hi - lo + 1); }
  // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The result is
  // at least 0 and always below 1.
  double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
  // As unit() never reaches 1, a p of 0 never succeeds and a p of 1 or more always does. A draw is
  // used up either way.
  bool chance(double p) { return unit() < p; }

private:
  std::uint64_t state_;
};

// Runs SQL that returns no rows of interest and throws with the statement's text on failure.
void exec(sqlite3* h, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    // The message is copied before it is freed, because SQLite owns the buffer until sqlite3_free.
    const std::string text = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error(sql + ": " + text);
  }
}

// Reads the first column of the first row. No row and a NULL both give 0, which callers use as the
// sign for not found, since ids start at 1.
std::int64_t scalar(sqlite3* h, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(h));
  const std::int64_t value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
  sqlite3_finalize(st);
  return value;
}

// A tag type: passing Null{} picks the bind overload that writes SQL NULL.
struct Null {};

// One prepared statement, bound by position from its arguments.
class Statement {
public:
  Statement(sqlite3* h, const char* sql) : h_(h) {
    // SQLite leaves the handle null when preparing fails, so there is nothing to finalize although
    // the destructor does not run after this throw.
    if (sqlite3_prepare_v2(h, sql, -1, &st_, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(h));
  }
  ~Statement() { sqlite3_finalize(st_); }
  // A copy would finalize the same handle twice.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Binds all arguments, runs the statement once and returns the last inserted row id. That id
  // means something only after an INSERT; calls that run an UPDATE ignore it.
  template <class... Args>
  std::int64_t operator()(const Args&... args) {
    // SQLite numbers parameters from 1, hence the increment before use. The comma fold binds the
    // arguments from left to right, so they must follow the order of the question marks.
    int i = 0;
    (bind(++i, args), ...);
    const int rc = sqlite3_step(st_);
    // Reset and cleared before the result is checked, so the statement can be used again and no
    // value from this call leaks into the next.
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(h_));
    return sqlite3_last_insert_rowid(h_);
  }

private:
  void bind(int i, std::int64_t v) { sqlite3_bind_int64(st_, i, v); }
  // Needed because a plain int converts equally well to a 64-bit integer and to a double, and the
  // call would be ambiguous.
  void bind(int i, int v) { sqlite3_bind_int64(st_, i, v); }
  void bind(int i, double v) { sqlite3_bind_double(st_, i, v); }
  // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
  void bind(int i, const std::string& v) { sqlite3_bind_text(st_, i, v.c_str(), int(v.size()), SQLITE_TRANSIENT); }
  // SQLITE_STATIC takes no copy, so the text must outlive the call; the statement runs and is
  // cleared before operator() returns.
  void bind(int i, const char* v) { sqlite3_bind_text(st_, i, v, -1, SQLITE_STATIC); }
  void bind(int i, Null) { sqlite3_bind_null(st_, i); }
  // An empty optional becomes NULL; a filled one goes to the overload for its content.
  template <class T>
  void bind(int i, const std::optional<T>& v) {
    if (v)
      bind(i, *v);
    else
      sqlite3_bind_null(st_, i);
  }

  sqlite3* h_;
  sqlite3_stmt* st_ = nullptr;
};

// Money in colones, kept to the cent.
double cents(double v) { return std::round(v * 100.0) / 100.0; }

const char* const kCategoryNames[] = {"Panadería", "Repostería", "Lácteos",   "Bebidas",   "Abarrotes",  "Carnes",
                                      "Embutidos", "Limpieza",   "Higiene",   "Snacks",    "Congelados", "Frutas",
                                      "Verduras",  "Granos",     "Enlatados", "Licores",   "Mascotas",   "Bebé",
                                      "Desayunos", "Salsas",     "Dulces",    "Papelería", "Ferretería", "Hogar"};

// A product word with its price in colones before the size factor is applied.
struct Noun {
  const char* name;
  double basePrice;
};
const Noun kNouns[] = {{"Pan", 900},       {"Queso", 2600},       {"Leche", 950},      {"Café", 3200},
                       {"Galleta", 700},   {"Arroz", 1450},       {"Frijoles", 1300},  {"Azúcar", 1100},
                       {"Harina", 1200},   {"Aceite", 2400},      {"Jugo", 1100},      {"Refresco", 1000},
                       {"Yogurt", 850},    {"Mantequilla", 1900}, {"Jamón", 2300},     {"Pollo", 3900},
                       {"Atún", 1250},     {"Cereal", 2800},      {"Chocolate", 1500}, {"Salsa", 1150},
                       {"Jabón", 900},     {"Detergente", 3100},  {"Papel", 2700},     {"Agua", 700},
                       {"Cerveza", 1200},  {"Pasta", 800},        {"Huevos", 2900},    {"Tortillas", 1000},
                       {"Empanada", 800},  {"Queque", 4500},      {"Natilla", 1050},   {"Mermelada", 1800},
                       {"Avena", 1300},    {"Té", 1400},          {"Gaseosa", 1300},   {"Helado", 2200},
                       {"Palomitas", 650}, {"Sardina", 950},      {"Maní", 750},       {"Pañales", 8900}};
const char* const kKinds[] = {"integral", "dulce",   "salado",  "light",    "clásico", "de la casa",
                              "premium",  "natural", "picante", "familiar", "tostado", "especial"};
const char* const kBrands[] = {"Dos Pinos",     "La Selecta", "Don Manuel", "El Ángel",   "Tío Pelón",
                               "Sol del Valle", "Coronado",   "Monteverde", "La Negrita", "Alborada",
                               "Tres Ríos",     "Caribe",     "Pura Vida",  "Doña Mary",  "El Trigal",
                               "Irazú",         "Bribri",     "Tapantí",    "Cartago",    "Las Brisas"};
// A package text and the factor it puts on the base price: 1.7 for 2 L makes a base of 1000 into
// 1700.
struct Size {
  const char* text;
  double factor;
};
const Size kSizes[] = {{"250 g", 0.6},  {"500 g", 1.0},     {"1 kg", 1.8},   {"1 L", 1.0},   {"2 L", 1.7},
                       {"unidad", 0.8}, {"paquete 6", 4.5}, {"355 ml", 0.7}, {"bolsa", 1.2}, {"caja", 2.5}};

const char* const kFirstNames[] = {"María", "José",    "Ana",     "Luis",    "Carmen",  "Carlos", "Laura",    "Jorge",
                                   "Sofía", "Andrés",  "Daniela", "Pablo",   "Valeria", "Diego",  "Gabriela", "Mario",
                                   "Lucía", "Esteban", "Paola",   "Ricardo", "Natalia", "Fabián", "Silvia",   "Óscar"};
const char* const kLastNames[] = {"Rodríguez", "Jiménez", "Mora",     "Vargas",     "Rojas",    "Solís",   "Araya",
                                  "Alvarado",  "Castro",  "Chaves",   "Quesada",    "Brenes",   "Ramírez", "Hernández",
                                  "Salas",     "Campos",  "Calderón", "Villalobos", "Madrigal", "Zúñiga"};
const char* const kCustomerTypes[] = {"Cédula Fisica", "Cédula Juridica", "DIMEX", "Pasaporte"};
const char* const kPositions[] = {"Panadero", "Cajero", "Repartidor", "Ayudante de cocina", "Bodeguero", "Limpieza"};

// The length comes from the array type, so the list cannot be empty and the index stays in range.
template <class T, std::size_t N>
const T& pick(Random& r, const T (&list)[N]) {
  return list[std::size_t(r.below(std::int64_t(N)))];
}

std::string personName(Random& r) {
  return std::string(pick(r, kFirstNames)) + " " + pick(r, kLastNames) + " " + pick(r, kLastNames);
}

// The product's name and price from its number: the catalogue's combinations
// taken in a scrambled order, a number after them once all are used.
std::pair<std::string, double> productNameAndPrice(std::int64_t p, std::uint64_t seed) {
  // The number k is split like mixed digits: the noun changes fastest, then kind, brand and size.
  // Changing the length of any list changes the combination count and the names.
  constexpr std::int64_t nouns = std::size(kNouns), kinds = std::size(kKinds), brands = std::size(kBrands),
                         sizes = std::size(kSizes);
  constexpr std::int64_t combos = nouns * kinds * brands * sizes;  // 96,000; 7919 shares no factor with it
  // With seed 0, product 1 gives k = 7919. That is noun 39 (Pañales, 8900), kind 5, brand 16 and
  // size 0 (factor 0.6). The last price factor is 0.8 + 8 * 0.05 = 1.2, so 6408 rounds to 6400.
  const std::int64_t k = ((p % combos) * 7919 + std::int64_t(seed % std::uint64_t(combos))) % combos;
  const Noun& noun = kNouns[k % nouns];
  const Size& size = kSizes[(k / nouns / kinds / brands) % sizes];
  std::string name = std::string(noun.name) + " " + kKinds[(k / nouns) % kinds] + " " +
                     kBrands[(k / nouns / kinds) % brands] + " " + size.text;
  // Product 96,000 has the same k as product 0, so its name gets the suffix 2 and its price is the
  // same.
  if (p >= combos) name.append(" ").append(std::to_string(p / combos + 1));
  // Rounded to 25 colones, as shelf prices are.
  const double price =
      std::max(25.0, std::round(noun.basePrice * size.factor * (0.8 + double(k % 9) * 0.05) / 25.0) * 25.0);
  return {name, price};
}

// Takes the clock time in the machine's local zone and returns Unix seconds.
std::int64_t at(QDate day, int hour, int minute = 0, int second = 0) {
  return QDateTime(day, QTime(hour, minute, second)).toSecsSinceEpoch();
}

}  // namespace

// Expects a database that already has its tables, an administrator and a walk-in customer, but no
// sales or closings. Must be called outside a transaction, since it opens its own. Throws on bad
// sizes or any failed step, and returns how many rows it made.
BigShopCounts fillBigShop(sqlite3* h, const BigShopOptions& o) {
  if (o.products < 1 || o.days < 0 || o.invoices < 0 || o.customers < 0 || o.categories < 0 || o.cashiers < 0 ||
      o.employees < 0)
    throw std::runtime_error("sizes must not be negative, and a shop needs a product");
  BigShopCounts counts;
  Random r(o.seed);
  const QDate lastDay = o.lastDay.isValid() ? o.lastDay : TimeSource::current().localNow().date();
  // Both ends count, so there are days + 1 register days; with days = 0 the shop has just the last
  // one.
  const QDate firstDay = lastDay.addDays(-o.days);

  // Remembered so that the connection gets its old setting back on success and on failure.
  const std::int64_t synchronous = scalar(h, "PRAGMA synchronous");
  // The rows are consistent by construction; checking every reference only
  // slows the fill (SQLite ignores this pragma inside a transaction).
  exec(h, "PRAGMA foreign_keys = OFF");
  exec(h, "PRAGMA synchronous = OFF");
  // Takes the write lock at once, so another writer is noticed here and not halfway through the
  // fill.
  exec(h, "BEGIN IMMEDIATE");
  try {
    // The lowest id wins when several rows match, and 0 means there is none.
    const std::int64_t admin = scalar(h, "SELECT id FROM users WHERE username = 'admin' ORDER BY id LIMIT 1");
    const std::int64_t walkIn = scalar(h, "SELECT id FROM customers ORDER BY id LIMIT 1");
    if (admin == 0 || walkIn == 0) throw std::runtime_error("the file lacks its administrator or walk-in customer");
    if (scalar(h, "SELECT COUNT(*) FROM invoices") + scalar(h, "SELECT COUNT(*) FROM fiscal_closures") > 0)
      throw std::runtime_error("the file has sales or closings already");

    exec(h, "UPDATE general_settings_table SET is_first_setup_completed = 1, onboarding_tour_status = 2,"
            " enable_shifts = 1, enable_inventory = 1, currency_code = 'CRC'");

    // Payment methods: the file's own when it has three, else these.
    if (scalar(h, "SELECT COUNT(*) FROM payment_methods") == 0) {
      // The last value is accepts_change, given only to cash. The order matters too, because later
      // code picks methods by position and not by name.
      Statement method(h, "INSERT INTO payment_methods (name, is_active, accepts_change) VALUES (?, 1, ?)");
      method("Efectivo", 1);
      method("Tarjeta", 0);
      method("SINPE Móvil", 0);
    }
    // Position 0 is treated as cash, 1 as card and 2 as the third method. The id list is padded to
    // three entries below, but the name list is not, so the two can differ in length.
    std::vector<std::int64_t> methods;
    std::vector<std::string> methodNames;
    {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(h, "SELECT id, name FROM payment_methods WHERE is_active = 1 ORDER BY id LIMIT 3", -1, &st,
                         nullptr);
      while (sqlite3_step(st) == SQLITE_ROW) {
        methods.push_back(sqlite3_column_int64(st, 0));
        methodNames.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
      }
      sqlite3_finalize(st);
    }
    while (methods.size() < 3) methods.push_back(methods.empty() ? 1 : methods.back());

    // Cashiers, each with the seller role when the file has it.
    std::vector<std::int64_t> sellers;
    {
      Statement user(h, "INSERT INTO users (username, password_hash, is_active, created_at) VALUES (?, ?, 1, ?)");
      Statement role(h, "INSERT OR IGNORE INTO user_roles (user_id, role_id)"
                        " SELECT ?, id FROM roles WHERE name = 'Vendedor' ORDER BY id LIMIT 1");
      // Names count from 1: cajero1, cajero2 and so on.
      for (int u = 0; u < o.cashiers; ++u) {
        // Never a usable password: these accounts exist to have sold.
        const std::int64_t id = user("cajero" + std::to_string(u + 1), "!" + std::to_string(r.next()), at(firstDay, 6));
        role(id);
        sellers.push_back(id);
      }
      // With no cashiers the administrator sells. The list must not stay empty, because the day
      // loop takes a remainder by its size.
      if (sellers.empty()) sellers.push_back(admin);
    }

    std::vector<std::int64_t> categoryIds;
    {
      Statement category(h, "INSERT INTO categories (name, description) VALUES (?, ?)");
      constexpr int named = int(std::size(kCategoryNames));
      for (int c = 0; c < o.categories; ++c) {
        std::string name = kCategoryNames[c % named];
        // Once the 24 names are used they repeat with a number: category 24 is Panadería 2.
        if (c >= named) name += " " + std::to_string(c / named + 1);
        // Every third category gets a description; the others get an empty string, not NULL.
        categoryIds.push_back(category(name, c % 3 == 0 ? "Sección " + name : std::string()));
      }
    }

    // Catalogue.
    struct Product {
      std::int64_t id;
      double price;
      double cost;
      std::int64_t stock;
      std::int64_t reorder;
    };
    // The in-memory stock is the working copy during the fill. Carts keep pointers into this
    // vector, so it must not grow after the products are loaded.
    std::vector<Product> catalogue;
    catalogue.reserve(std::size_t(o.products));
    {
      Statement product(h,
                        "INSERT INTO products (name, description, category_id, barcode, price, cost, stock,"
                        " low_stock_threshold, tax, is_active, is_favorite) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?)");
      for (std::int64_t p = 0; p < o.products; ++p) {
        auto [name, price] = productNameAndPrice(p, o.seed);
        // Between 55 and 80 percent of the price, so 550 to 800 for a price of 1000.
        const double cost = cents(price * (0.55 + 0.25 * r.unit()));
        const bool noCost = r.chance(0.04);
        // Zero stands for no threshold and is written as NULL below; about half the products get
        // one from 3 to 15.
        const std::int64_t threshold = r.chance(0.5) ? r.between(3, 15) : 0;
        // The product number makes it unique: product 5 gets 7441000000005.
        const std::string barcode = "744" + std::to_string(1000000000LL + p);
        std::optional<std::int64_t> category;
        if (!categoryIds.empty() && !r.chance(0.03))
          category = categoryIds[std::size_t(r.below(std::int64_t(categoryIds.size())))];
        const std::optional<std::string> description =
            r.chance(0.2) ? std::optional<std::string>(name + " de calidad") : std::nullopt;
        const int active = r.chance(0.97) ? 1 : 0;
        const int favorite = p < 16 ? 1 : 0;
        const double tax = r.chance(0.85) ? 13.0 : 1.0;
        const std::int64_t id =
            product(name, description, category, barcode, price, noCost ? std::nullopt : std::optional<double>(cost),
                    threshold ? std::optional<std::int64_t>(threshold) : std::nullopt, tax, active, favorite);
        // Stock starts at 0, as in the inserted row. The reorder size is four times the threshold,
        // from 12 to 60, or 20 without one.
        catalogue.push_back({id, price, noCost ? 0.0 : cost, 0, threshold ? threshold * 4 : 20});
      }
      counts.products = o.products;
    }
    // Popularity: rank k sells about as often as 1/(k+1)^0.8; ranks land on
    // products in a scrambled order.
    std::vector<std::size_t> byRank(catalogue.size());
    for (std::size_t i = 0; i < byRank.size(); ++i) byRank[i] = i;
    // A Fisher-Yates shuffle: each step swaps the last open place with a random one up to and
    // including itself.
    for (std::size_t i = byRank.size(); i > 1; --i)
      std::swap(byRank[i - 1], byRank[std::size_t(r.below(std::int64_t(i)))]);
    // The power bends an even draw toward the low ranks. With 1000 products, u = 0.5 gives rank
    // 176, so about half of all picks come from the first 177 ranks. The min keeps the index in
    // range should the product round up to the size.
    auto popular = [&]() -> Product& {
      const double u = r.unit();
      const auto rank = std::size_t(std::pow(u, 2.5) * double(catalogue.size()));
      return catalogue[byRank[std::min(rank, catalogue.size() - 1)]];
    };

    std::vector<std::int64_t> customerIds;
    {
      Statement customer(h, "INSERT INTO customers (id, name, identification, phone, email, address, customer_type,"
                            " created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
      // Ids are chosen here, after the highest one in use, because the email text needs the id
      // before the row is inserted.
      const std::int64_t first = scalar(h, "SELECT COALESCE(MAX(id), 0) FROM customers") + 1;
      for (int c = 0; c < o.customers; ++c) {
        const std::string name = personName(r);
        const std::int64_t id = first + c;
        const std::string phone = std::to_string(r.between(60000000, 89999999));
        customer(id, name, std::to_string(100000000 + r.below(600000000)), phone,
                 r.chance(0.4) ? "cliente" + std::to_string(id) + "@correo.cr" : std::string(),
                 r.chance(0.5) ? std::string("Barrio ") + pick(r, kLastNames) : std::string(), pick(r, kCustomerTypes),
                 at(firstDay, 8) + r.below(std::int64_t(o.days + 1) * kDay));
        customerIds.push_back(id);
      }
      counts.customers = o.customers;
    }

    // These statements are prepared once and reused for every day and sale, which avoids parsing
    // the SQL each time. The opening amount of 50000 is written into the closure and shift texts
    // and must match the one in the expected cash below.
    Statement closure(h, "INSERT INTO fiscal_closures (start_date_time, end_date_time, opening_amount, total_cash,"
                         " total_card, status, observations, balance_status) VALUES (?, ?, 50000.0, ?, ?, ?, ?, ?)");
    Statement closeClosure(h, "UPDATE fiscal_closures SET end_date_time = ?, total_cash = ?, total_card = ?,"
                              " status = 'closed', balance_status = ? WHERE id = ?");
    Statement detail(h, "INSERT INTO fiscal_closure_details (closure_id, payment_method, expected_amount,"
                        " counted_amount, difference, created_at) VALUES (?, ?, ?, ?, ?, ?)");
    Statement shift(h, "INSERT INTO work_shifts (fiscal_closure_id, user_id, start_time, opening_amount, status)"
                       " VALUES (?, ?, ?, 50000.0, 'open')");
    Statement closeShift(h, "UPDATE work_shifts SET end_time = ?, reported_cash = ?, difference = ?, status = 'closed'"
                            " WHERE id = ?");
    Statement shiftDetail(h, "INSERT INTO work_shift_details (work_shift_id, payment_method, expected_amount,"
                             " counted_amount, difference, created_at) VALUES (?, ?, ?, ?, ?, ?)");
    Statement invoice(
        h, "INSERT INTO invoices (customer_id, fiscal_close_id, user_id, date, subtotal, tax, total,"
           " is_synced, work_shift_id, is_credit, balance, status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Statement item(h,
                   "INSERT INTO invoice_items (invoice_id, product_id, quantity, price, total) VALUES (?, ?, ?, ?, ?)");
    Statement payment(h, "INSERT INTO payments (invoice_id, method_id, amount, received_amount, change_given, date)"
                         " VALUES (?, ?, ?, ?, ?, ?)");
    Statement creditPayment(h, "INSERT INTO credit_payments (customer_id, invoice_id, method_id, fiscal_close_id,"
                               " work_shift_id, amount, date, note) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    Statement setBalance(h, "UPDATE invoices SET balance = ? WHERE id = ?");
    Statement movement(h, "INSERT INTO stock_movements (product_id, type, quantity, previous_stock, new_stock,"
                          " reference_invoice_id, user_id, note, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Statement cash(h, "INSERT INTO cash_movements (closure_id, method_id, user_id, amount, type, description,"
                      " created_at, work_shift_id, is_personal_expense) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");

    // Records one stock change and updates the product in memory. The quantity is always positive
    // and the type gives the direction: a sale of 3 from 40 writes 40 before and 37 after. An
    // invoice id of 0 is stored as NULL.
    auto move = [&](Product& p, const char* type, std::int64_t quantity, std::int64_t invoiceId, std::int64_t user,
                    const char* note, std::int64_t when) {
      const bool inbound = std::string(type) != "sale" && std::string(type) != "adjustment_out";
      const std::int64_t after = p.stock + (inbound ? quantity : -quantity);
      movement(p.id, type, quantity, p.stock, after, invoiceId ? std::optional<std::int64_t>(invoiceId) : std::nullopt,
               user, note ? std::optional<std::string>(note) : std::nullopt, when);
      p.stock = after;
      ++counts.movements;
    };

    // Opening stock, bought the day before the first register day.
    const std::int64_t stocked = at(firstDay.addDays(-1), 16);
    // Every product starts with 40 to 400 pieces, booked as a purchase so that the movements add
    // up to the stock from zero.
    for (Product& p : catalogue) move(p, "purchase", r.between(40, 400), 0, admin, "Inventario inicial", stocked);

    // A credit sale not yet paid off. Here total is what is still owed and shrinks with each
    // payment; day is the index of the sale's day.
    struct OpenCredit {
      std::int64_t invoice, customer, day;
      double total;
    };
    std::vector<OpenCredit> credits;

    for (int day = 0; day <= o.days; ++day) {
      // The last day is left open, as a shop in use would have it.
      const bool open = day == o.days;
      const QDate date = firstDay.addDays(day);
      const std::int64_t opened = at(date, 6, 30);
      const std::int64_t closed = at(date, 19, 30);
      // Sellers take turns by day: with three of them, day 4 goes to index 1.
      const std::int64_t seller = sellers[std::size_t(day) % sellers.size()];
      // Inserted open with no end and zero totals; the closing figures are updated once the day's
      // sales are known.
      const std::int64_t closureId = closure(opened, Null{}, 0.0, 0.0, "open", Null{}, "ok");
      const std::int64_t shiftId = shift(closureId, seller, opened);
      ++counts.closings;

      // Subtracting two running shares spreads the invoices without losing any to rounding. Ten
      // invoices over three days give 3, 3 and 4.
      std::int64_t sales =
          std::int64_t(o.invoices) * (day + 1) / (o.days + 1) - std::int64_t(o.invoices) * day / (o.days + 1);
      // Money taken today per method position. Voided sales are kept out, and credit payments are
      // added to cash later.
      double byMethod[3] = {0, 0, 0};
      for (std::int64_t s = 0; s < sales; ++s) {
        // Sales through twelve hours, in order.
        const std::int64_t when = at(date, 7) + s * 12 * 3600 / std::max<std::int64_t>(sales, 1) + r.below(20);
        const bool voided = r.chance(o.voidedShare);
        // About 15 percent of sales go to a registered customer; the rest go to the walk-in one.
        // Without customers there are no credit sales either.
        const bool named = !customerIds.empty() && r.chance(0.15);
        const std::int64_t customer =
            named ? customerIds[std::size_t(r.below(std::int64_t(customerIds.size())))] : walkIn;
        // Only the 15 percent of named sales get here, so the share is divided by 0.15 to hold for
        // all sales, apart from the voided ones. A share of 0.03 becomes a chance of 0.2, and
        // shares above 0.15 gain nothing more.
        const bool credit = named && !voided && r.chance(o.creditShare / 0.15);
        const int lines = int(r.between(1, 5));
        struct Line {
          Product* product;
          std::int64_t quantity;
        };
        // Lines point at the catalogue's products, so a stock change is seen at once by a later
        // line with the same product.
        std::vector<Line> cart;
        double total = 0;
        for (int l = 0; l < lines; ++l) {
          Product& p = popular();
          const std::int64_t quantity = r.chance(0.7) ? 1 : r.between(2, 6);
          cart.push_back({&p, quantity});
          total += p.price * double(quantity);
        }
        total = cents(total);
        // The prices are taken to include 13 percent tax: a total of 1130 splits into 1000 and
        // 130. The tax is stored as the difference, so both parts add up to the total.
        const double subtotal = cents(total / 1.13);
        // Sales of the open day are marked as not synced. A credit sale starts with its whole
        // total as balance, any other with 0.
        const std::int64_t invoiceId =
            invoice(customer, closureId, seller, when, subtotal, cents(total - subtotal), total, open ? 0 : 1, shiftId,
                    credit ? 1 : 0, credit ? total : 0.0, voided ? "voided" : "active");
        ++counts.invoices;
        // Stock never goes below zero here. A sale of 4 needs at least 6 in stock, otherwise a
        // purchase of 22 or more pieces is booked a minute earlier.
        for (const Line& line : cart) {
          item(invoiceId, line.product->id, line.quantity, line.product->price,
               cents(line.product->price * double(line.quantity)));
          ++counts.items;
          // Restocked just before it would run out.
          if (line.product->stock < line.quantity + 2)
            move(*line.product, "purchase", line.product->reorder + r.between(10, 60), 0, seller, "Compra a proveedor",
                 when - 60);
          move(*line.product, "sale", line.quantity, invoiceId, seller, nullptr, when);
        }
        // A voided sale keeps its items and payments; its goods come back five minutes later as
        // separate movements.
        if (voided)
          for (const Line& line : cart)
            move(*line.product, "sale_reversal", line.quantity, invoiceId, seller, "Anulación de factura", when + 300);
        if (credit) {
          // A credit sale gets no payment row now; the money arrives through the credit payments
          // below.
          credits.push_back({invoiceId, customer, day, total});
          continue;
        }
        // Two in three pay cash, a split now and then.
        const std::int64_t kind = r.below(20);
        if (kind < 13) {
          // The customer hands over the next full thousand: 3450 is paid with 4000 and gets 550
          // back.
          const double received = std::ceil(total / 1000.0) * 1000.0;
          payment(invoiceId, methods[0], total, received, cents(received - total), when);
          if (!voided) byMethod[0] += total;
        } else if (kind < 19) {
          const std::size_t m = kind < 17 ? 1 : 2;
          payment(invoiceId, methods[m], total, total, 0.0, when);
          if (!voided) byMethod[m] += total;
        } else {
          // Only the first half is rounded on its own; the second is the remainder, so the two
          // payments add up to the total.
          const double half = cents(total / 2);
          payment(invoiceId, methods[0], half, half, 0.0, when);
          payment(invoiceId, methods[1], cents(total - half), cents(total - half), 0.0, when);
          if (!voided) {
            byMethod[0] += half;
            byMethod[1] += total - half;
          }
          // A split writes two rows: one is counted here and the other by the common count below.
          ++counts.payments;
        }
        ++counts.payments;
      }

      // Credit paid back, in full or in part, a week or two later.
      for (OpenCredit& c : credits) {
        // At least seven days must have passed, and then each day has a 12 percent chance. The
        // draw is made only for credits old enough.
        if (c.total <= 0 || day - c.day < 7 || !r.chance(0.12)) continue;
        // Six in ten payments clear the debt and the rest halve it, so one credit can be paid over
        // several days.
        const double amount = r.chance(0.6) ? c.total : cents(c.total / 2);
        creditPayment(c.customer, c.invoice, methods[0], closureId, shiftId, amount, at(date, 10) + r.below(3600),
                      "Abono");
        ++counts.creditPayments;
        c.total = cents(c.total - amount);
        setBalance(c.total, c.invoice);
        // Credit payments go into the cash drawer and so count in today's expected cash.
        byMethod[0] += amount;
      }
      // Paid credits are removed after the loop, since erasing inside it would invalidate the
      // iteration.
      credits.erase(std::remove_if(credits.begin(), credits.end(), [](const OpenCredit& c) { return c.total <= 0; }),
                    credits.end());

      // A couple of adjustments a day: breakage out, a count that found more.
      for (int a = 0; a < 2; ++a) {
        Product& p = popular();
        // Breakage needs more than 2 in stock and takes at most 2, so at least one piece stays.
        // Otherwise nothing is booked for this step.
        if (a == 0 && p.stock > 2)
          move(p, "adjustment_out", r.between(1, 2), 0, admin, "Merma", at(date, 18));
        else if (a == 1)
          move(p, "adjustment_in", r.between(1, 3), 0, admin, "Conteo físico", at(date, 18, 5));
      }

      // The drawer's day: change brought in, a supplier paid, now and then a personal expense.
      cash(closureId, methods[0], seller, 20000.0, "add", "Sencillo", at(date, 6, 45), shiftId, 0);
      // Withdrawals are stored as negative amounts, here from -2500 to -20000 in steps of 500.
      const double supplier = -double(r.between(5, 40)) * 500.0;
      cash(closureId, methods[0], seller, supplier, "withdraw", "Pago a proveedor", at(date, 13), shiftId, 0);
      double withdrawn = supplier;
      if (r.chance(0.2)) {
        cash(closureId, methods[0], seller, -3000.0, "withdraw", "Almuerzo", at(date, 12, 30), shiftId, 1);
        withdrawn -= 3000.0;
      }
      // The open day stops here: no count is written, and its closure and shift stay open.
      if (open) continue;

      // Counted: mostly exact, now and then a few hundred off.
      const double difference = r.chance(0.85) ? 0.0 : double(r.between(-4, 3)) * 250.0;
      // Opening amount, change brought in, withdrawals and cash taken. With a supplier paid 10000
      // and 120000 in cash, 180000 is expected. The 50000 and 20000 must match the amounts
      // inserted above.
      const double expectedCash = cents(50000.0 + 20000.0 + withdrawn + byMethod[0]);
      // Also bounded by the names, because the file may have fewer than three active methods. Only
      // cash can be off; the other methods are counted as expected.
      for (std::size_t m = 0; m < 3 && m < methodNames.size(); ++m) {
        const double expected = m == 0 ? expectedCash : cents(byMethod[m]);
        const double diff = m == 0 ? difference : 0.0;
        detail(closureId, methodNames[m], expected, cents(expected + diff), diff, closed);
        shiftDetail(shiftId, methodNames[m], expected, cents(expected + diff), diff, closed);
      }
      closeShift(closed, cents(expectedCash + difference), difference, shiftId);
      // The closure stores the cash taken, without opening amount or withdrawals, while the shift
      // stores the counted drawer. The third method shows up only in the detail rows.
      closeClosure(closed, cents(byMethod[0]), cents(byMethod[1]),
                   difference < 0   ? "faltante"
                   : difference > 0 ? "sobrante"
                                    : "ok",
                   closureId);
    }

    Statement setStock(h, "UPDATE products SET stock = ? WHERE id = ?");
    // Products were inserted with stock 0; this writes the final figure, equal to new_stock in
    // each product's last movement.
    for (const Product& p : catalogue) setStock(p.stock, p.id);

    // Payroll: a period a month, the current one still active; advances during
    // the month, the pay and sometimes a bonus at its end.
    if (o.employees > 0) {
      Statement employee(h, "INSERT INTO employees (name, identification, phone, position, base_salary, entry_date,"
                            " is_active, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
      Statement period(h, "INSERT INTO payroll_periods (name, start_date, end_date, status, total_amount)"
                          " VALUES (?, ?, ?, ?, ?)");
      Statement employeeMovement(h, "INSERT INTO employee_movements (employee_id, period_id, amount, type, note,"
                                    " authorized_by, transaction_date) VALUES (?, ?, ?, ?, ?, 'admin', ?)");
      // Just what the monthly loop needs: the id for the movements and the salary for the pay.
      struct Staff {
        std::int64_t id;
        double salary;
      };
      std::vector<Staff> staff;
      for (int e = 0; e < o.employees; ++e) {
        const double salary = double(r.between(30, 90)) * 10000.0;
        const std::int64_t id =
            employee(personName(r), std::to_string(100000000 + r.below(600000000)),
                     std::to_string(r.between(60000000, 89999999)), pick(r, kPositions), salary,
                     at(firstDay.addDays(-int(r.below(900))), 8), r.chance(0.9) ? 1 : 0, at(firstDay, 8));
        staff.push_back({id, salary});
      }
      // Runs over whole months, from the one holding the first day to the one holding the last. A
      // shop from 20 January to 10 March gets three periods.
      for (QDate month(firstDay.year(), firstDay.month(), 1); month <= lastDay; month = month.addMonths(1)) {
        const QDate end = month.addMonths(1).addDays(-1);
        // Only the last month can reach or pass the last day. It counts as current even when the
        // last day is the month's end.
        const bool current = end >= lastDay;
        // Two calls are needed because the end is either Null or a number, and these types choose
        // different overloads. Status 0 marks the current period and 1 a finished one.
        const std::int64_t periodId =
            current ? period("Planilla " + month.toString(QStringLiteral("MM/yyyy")).toStdString(), at(month, 0),
                             Null{}, 0, 0.0)
                    : period("Planilla " + month.toString(QStringLiteral("MM/yyyy")).toStdString(), at(month, 0),
                             at(end, 23, 59, 59), 1, 0.0);
        double total = 0;
        for (const Staff& s : staff) {
          // Up to two advances per employee and month, 5000 to 30000 each. They are not added to
          // the period's total.
          const int advances = int(r.below(3));
          for (int a = 0; a < advances; ++a) {
            const double amount = double(r.between(5, 30)) * 1000.0;
            employeeMovement(s.id, periodId, amount, 0, "Vale", at(month.addDays(int(r.below(end.day()))), 12));
            ++counts.employeeMovements;
          }
          // In the current month only advances exist; pay and bonus belong to its end.
          if (current) continue;
          employeeMovement(s.id, periodId, s.salary, 2, "Pago de planilla", at(end, 17));
          ++counts.employeeMovements;
          total += s.salary;
          if (r.chance(0.1)) {
            employeeMovement(s.id, periodId, 15000.0, 3, "Bono", at(end, 17));
            ++counts.employeeMovements;
            total += 15000.0;
          }
        }
        // Set afterwards because the movements need the period's id first, and the total is known
        // only once all staff are done.
        if (!current)
          exec(h, "UPDATE payroll_periods SET total_amount = " + std::to_string(total) +
                      " WHERE id = " + std::to_string(periodId));
      }
    }
    // Inside the try block, so that a failing commit is rolled back like any other error.
    exec(h, "COMMIT");
  } catch (...) {
    // Called directly and not through exec, so a failing rollback cannot throw and hide the first
    // error. The prepared statements are already finalized, since leaving the try block destroyed
    // them.
    sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    exec(h, "PRAGMA foreign_keys = ON");
    exec(h, "PRAGMA synchronous = " + std::to_string(synchronous));
    // Passes the original exception on to the caller.
    throw;
  }
  exec(h, "PRAGMA foreign_keys = ON");
  exec(h, "PRAGMA synchronous = " + std::to_string(synchronous));
  return counts;
}
