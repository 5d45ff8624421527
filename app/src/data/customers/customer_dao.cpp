/*
 * Reads and writes customers, whole, by id or in pages sorted by name. Search lower-cases both
 * sides: the typed text in C++, the columns through an SQL function that must be registered on the
 * connection before the query runs.
 */
#include "data/customers/customer_dao.h"

#include "store/engine/database_records.h"
#include "store/sale/customers_table.h"
#include "store/engine/where.h"

#include <sqlite3.h>

namespace {

// SQLite's lower() and LIKE fold only ASCII; names like "Ángela" need the full case map.
void unicodeLower(sqlite3_context* context, int, sqlite3_value** argv) {
  // NULL stays NULL, so a customer without an e-mail is not matched through that column, yet can
  // still match by name or phone.
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  const QByteArray lower = QString::fromUtf8(text, sqlite3_value_bytes(argv[0])).toLower().toUtf8();
  // SQLITE_TRANSIENT makes SQLite copy the bytes, since `lower` is gone once this returns.
  sqlite3_result_text(context, lower.constData(), int(lower.size()), SQLITE_TRANSIENT);
}

QString likeContains(const QString& text) {
  QString escaped;
  escaped.reserve(text.size() + 2);
  for (const QChar c : text) {
    // The backslash is escaped too, being the ESCAPE character itself: the text 50%_a becomes
    // %50\%\_a%.
    if (c == u'\\' || c == u'%' || c == u'_') escaped.append(u'\\');
    escaped.append(c);
  }
  return QLatin1Char('%') + escaped + QLatin1Char('%');
}

}  // namespace

std::vector<Customer> CustomerDao::getAllClients() { return db_.selectFrom<Customer>().get(); }

std::optional<Customer> CustomerDao::getClientById(qint64 id) {
  return db_.selectFrom<Customer>().where(Where::eq(CustomersTable::id(), id)).getSingleOrNull();
}

std::vector<Customer> CustomerDao::getClientsPaginated(int offset) {
  // The offset counts rows, not pages: with 50 to a page, the third starts at 100.
  return db_.selectFrom<Customer>().orderBy(CustomersTable::name()).limit(kPageSize, offset).get();
}

std::vector<Customer> CustomerDao::searchClientsPaginated(const QString& text, int offset) {
  ensureUnicodeLower();
  const SqlValue pattern(likeContains(text.toLower()));
  const Where match =
      Where::raw(QStringLiteral("(unicode_lower(name) LIKE ? ESCAPE '\\' OR unicode_lower(email) LIKE ? "
                                "ESCAPE '\\' OR unicode_lower(phone) LIKE ? ESCAPE '\\')"),
                 {pattern, pattern, pattern});
  return db_.selectFrom<Customer>().where(match).orderBy(CustomersTable::name()).limit(kPageSize, offset).get();
}

void CustomerDao::ensureUnicodeLower() {
  sqlite3* handle = db_.connectionHandle();
  // An SQL function belongs to one connection, so a changed handle means registering again.
  if (lowerRegisteredOn_ == handle) return;
  const int rc = sqlite3_create_function_v2(handle, "unicode_lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                            unicodeLower, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw std::runtime_error(sqlite3_errstr(rc));
  // Set only after success, so a failed registration is tried again on the next search.
  lowerRegisteredOn_ = handle;
}

qint64 CustomerDao::insertClient(const CustomersCompanion& customer) { return db_.insert(customer); }

bool CustomerDao::updateClient(const Customer& customer) { return db_.replace(customer); }

int CustomerDao::deleteClient(qint64 id) {
  if (id == kDefaultCustomerId) return 0;
  return db_.deleteWhere<CustomersTable>(Where::eq(CustomersTable::id(), id));
}
