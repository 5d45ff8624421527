/*
 * Exports 27 tables to a JSON document and restores them from one. A central list ties each backup
 * key to an export and an import function generated for one row type. Both exports build the
 * document in one transaction and then write it, either to a path the user picks or into a given
 * folder. A restore parses the file before touching the database, then empties the tables, inserts
 * the rows and checks the result, all inside one transaction. A table added to the backup must go
 * into the central list, the delete order and the insert order together.
 */
#include "infrastructure/domain/repositories/backup_repository.h"

#include "core/platform/file_selector.h"
#include "infrastructure/database/app_database.h"
#include "infrastructure/database/record_kit_impl.h"
#include "infrastructure/database/tables/access/permissions_table.h"
#include "infrastructure/database/tables/access/role_permissions_table.h"
#include "infrastructure/database/tables/access/roles_table.h"
#include "infrastructure/database/tables/access/user_permissions_table.h"
#include "infrastructure/database/tables/access/user_roles_table.h"
#include "infrastructure/database/tables/access/users_table.h"
#include "infrastructure/database/tables/billing/billing_settings_table.h"
#include "infrastructure/database/tables/cash/cash_movements_table.h"
#include "infrastructure/database/tables/cash/fiscal_closure_details_table.h"
#include "infrastructure/database/tables/cash/fiscal_closures_table.h"
#include "infrastructure/database/tables/catalog/categories_table.h"
#include "infrastructure/database/tables/catalog/products_table.h"
#include "infrastructure/database/tables/closing/closing_settings_table_table.h"
#include "infrastructure/database/tables/credits/accumulated_invoices_table.h"
#include "infrastructure/database/tables/credits/credit_payments_table.h"
#include "infrastructure/database/tables/employees/employee_movements_table.h"
#include "infrastructure/database/tables/employees/employees_table.h"
#include "infrastructure/database/tables/employees/payroll_periods_table.h"
#include "infrastructure/database/tables/general_settings/general_settings_table_table.h"
#include "infrastructure/database/tables/inventory/stock_movements_table.h"
#include "infrastructure/database/tables/sales/customers_table.h"
#include "infrastructure/database/tables/sales/invoice_items_table.h"
#include "infrastructure/database/tables/sales/invoices_table.h"
#include "infrastructure/database/tables/sales/payment_methods_table.h"
#include "infrastructure/database/tables/sales/payments_table.h"
#include "infrastructure/database/tables/workshifts/work_shift_details_table.h"
#include "infrastructure/database/tables/workshifts/work_shifts_table.h"

#include <QFile>
#include <QTimeZone>

#include <chrono>
#include <cstring>
#include <iostream>
#include <mutex>

namespace {

using Json = nlohmann::ordered_json;

// Guards the sink for both replacing and calling it; code that uses consoleSink() must hold this
// lock.
std::mutex consoleMutex;
BackupRepository::ConsoleSink& consoleSink() {
  static BackupRepository::ConsoleSink sink;
  return sink;
}

// The sink runs while the lock is held, and std::mutex is not recursive, so a sink must not call
// setConsoleSink or log through here itself. Without a sink the line goes to standard error.
void console(const QString& line) {
  std::lock_guard<std::mutex> lock(consoleMutex);
  if (consoleSink())
    consoleSink()(line);
  else
    std::cerr << line.toStdString() << std::endl;
}

// The default clock, in microseconds since the Unix epoch. An injected clock must use the same
// unit, because generatedAtText and getDate both divide by 1000 to get milliseconds.
std::int64_t systemMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Members that backups of earlier versions lack, filled in before a row is read.
enum class Fallback { None, GeneralSettings, CashMovements };

// Plain function pointers hide the row type, so tables of different records fit in one list. The
// key is the member name in the backup file and can differ from the SQL name: closing_settings in
// the file is closing_settings_table in the database.
struct TableIo {
  const char* key;
  const TableDescriptor& (*descriptor)();
  Json (*exportRows)(AppDatabase&);
  void (*importRows)(AppDatabase&, const Json&, Fallback);
  Fallback fallback;
};

// One table straight from its statement into JSON: the same members, order
// and value types as the row record's toJson, without building the records
// (a large backup spends most of its time there otherwise).
template <class Row>
Json exportRows(AppDatabase& d) {
  const TableDescriptor& table = Row::TableType::descriptor();
  Json out = Json::array();
  const QueryRows rows =
      d.customSelect(QStringLiteral("SELECT * FROM ") + ColumnDecl::quote(table.actualTableName()));
  // An empty table becomes an empty list; the return also protects rows.front() below, which needs
  // at least one row.
  if (rows.empty()) return out;
  struct Member {
    std::string key;
    const ColumnDecl* column;
    int at;
  };
  std::vector<Member> members;
  // Column positions are looked up once from the first row and reused for all rows, so no name
  // search runs per cell. Members follow the declared column order, not the order in which SELECT
  // * returns them.
  for (const ColumnDecl& c : table.columns())
    members.push_back({c.fieldName().toStdString(), &c, rows.front().indexOf(c.name())});
  for (const QueryRow& row : rows) {
    Json object = Json::object();
    for (const Member& m : members) {
      Json& slot = object[m.key];
      const SqlValue* v = m.at >= 0 ? &row.at(m.at) : nullptr;
      // A column absent from the result (negative position) is treated like a null: JSON null if
      // the column is nullable, otherwise an error naming table and column, which ends the export.
      if (!v || v->isNull()) {
        if (!m.column->isNullable())
          record_kit::throwNull(table.actualTableName() + QLatin1Char('.') + m.column->name());
        slot = nullptr;
        continue;
      }
      switch (m.column->type()) {
        case SqlType::Integer:
          slot = v->toInteger();
          break;
        case SqlType::Real:
          slot = v->toReal();
          break;
        case SqlType::Text:
          slot = v->toText().toStdString();
          break;
        case SqlType::Boolean:
          slot = v->toBool();
          break;
        // A stored 1700000000 is exported as 1700000000000.
        case SqlType::DateTime:
          // Whole seconds in the file's column, milliseconds in the backup.
          slot = v->toInteger() * 1000;
          break;
      }
    }
    out.push_back(std::move(object));
  }
  return out;
}

// Works on a copy, so the parsed document stays unchanged. Only absent members are filled in: one
// that is present but null counts as contained and reaches the row reader as null.
Json withFallbacks(const Json& object, Fallback fallback) {
  Json copy = object;
  if (fallback == Fallback::GeneralSettings) {
    if (!copy.contains("personalExpenseEnabled")) copy["personalExpenseEnabled"] = 0;
    if (!copy.contains("accumulatedInvoiceEnabled")) copy["accumulatedInvoiceEnabled"] = 0;
  } else if (fallback == Fallback::CashMovements) {
    if (!copy.contains("isPersonalExpense")) copy["isPersonalExpense"] = false;
  }
  return copy;
}

template <class Row>
void importRows(AppDatabase& d, const Json& rows, Fallback fallback) {
  const TableDescriptor& table = Row::TableType::descriptor();
  for (const Json& object : rows) {
    // Only objects get fallbacks. Any other JSON value goes to fromJson as it is, so that the row
    // reader decides what to do with it instead of contains and operator[] working on a
    // non-object.
    const Row row = fallback != Fallback::None && object.is_object() ? Row::fromJson(withFallbacks(object, fallback))
                                                                      : Row::fromJson(object);
    // Every column written as the file gives it: a null stays null, ids are kept.
    const ColumnMap columns = row.toColumns(false);
    // Validation comes before the insert, so a bad row raises an error that carries the row's text
    // and the report. The loop stops at the first such row.
    ValidationReport report = table.validateIntegrity(columns, true);
    if (!report.isValid()) throw InvalidDataError(row.toString(), std::move(report));
    d.insertColumns(table, columns, InsertMode::Insert);
  }
}

template <class Row>
TableIo io(const char* key, Fallback fallback = Fallback::None) {
  // Naming the row type once fills in the descriptor and both functions, so they cannot belong to
  // different tables.
  return TableIo{key, &Row::TableType::descriptor, &exportRows<Row>, &importRows<Row>, fallback};
}

// The "data" members in the file's order.
const std::vector<TableIo>& tables() {
  // The order here is the order of the members in the file, because ordered_json keeps insertion
  // order. It plays no part in a restore, which follows kInsertOrder.
  static const std::vector<TableIo> list = {
      io<Category>("categories"),
      io<Product>("products"),
      io<Customer>("customers"),
      io<StockMovement>("stock_movements"),
      io<PaymentMethod>("payment_methods"),
      io<Invoice>("invoices"),
      io<InvoiceItem>("invoice_items"),
      io<Payment>("payments"),
      io<CreditPayment>("credit_payments"),
      io<FiscalClosure>("fiscal_closures"),
      io<FiscalClosureDetail>("fiscal_closure_details"),
      io<CashMovement>("cash_movements", Fallback::CashMovements),
      io<AccumulatedInvoice>("accumulated_invoices"),
      io<WorkShift>("work_shifts"),
      io<WorkShiftDetail>("work_shift_details"),
      io<BillingSetting>("billing_settings"),
      io<ClosingSettingsTableData>("closing_settings"),
      io<GeneralSettingsTableData>("general_settings", Fallback::GeneralSettings),
      io<UserData>("users"),
      io<RoleData>("roles"),
      io<PermissionData>("permissions"),
      io<RolePermissionData>("role_permissions"),
      io<UserRoleData>("user_roles"),
      io<UserPermissionData>("user_permissions"),
      io<Employee>("employees"),
      io<PayrollPeriod>("payroll_periods"),
      io<EmployeeMovement>("employee_movements"),
  };
  return list;
}

const TableIo& tableByKey(const char* key) {
  for (const TableIo& t : tables())
    if (std::strcmp(t.key, key) == 0) return t;
  // Reached only if kInsertOrder names a key that tables() lacks, which is a programming mistake
  // and not a bad file. Hence a logic_error, which restoreData does not turn into a file error.
  throw std::logic_error(std::string("unknown backup key ") + key);
}

// Rows that point to others first.
const char* const kDeleteOrder[] = {
    "user_roles",       "role_permissions",     "user_permissions", "employee_movements",    "credit_payments",
    "work_shift_details", "stock_movements",    "invoice_items",    "payments",              "cash_movements",
    "accumulated_invoices", "fiscal_closure_details", "work_shifts", "invoices",              "fiscal_closures",
    "products",         "customers",            "categories",       "payment_methods",       "payroll_periods",
    "employees",        "users",                "roles",            "permissions",           "billing_settings",
    "closing_settings_table", "general_settings_table"};

// Rows that others point to first.
const char* const kInsertOrder[] = {
    "permissions",    "roles",           "users",          "user_roles",          "role_permissions",
    "user_permissions", "categories",    "payment_methods", "customers",          "products",
    "fiscal_closures", "work_shifts",    "invoices",       "invoice_items",       "payments",
    "cash_movements", "accumulated_invoices", "fiscal_closure_details", "work_shift_details", "credit_payments",
    "stock_movements", "employees",      "payroll_periods", "employee_movements", "billing_settings",
    "closing_settings", "general_settings"};

// SQL table names, not backup keys, because they go straight into the count query.
const char* const kSingleRowTables[] = {"billing_settings", "closing_settings_table", "general_settings_table"};

// Being noreturn, it lets callers carry on after a failed check without a return or an else
// branch.
[[noreturn]] void refuse(const QString& detail) { throw BackupFileError(detail); }

// What must hold before the restore may commit.
void checkRestored(AppDatabase& d) {
  // At least one active user must remain, because checkSignIn turns inactive users away and nobody
  // could sign in otherwise.
  const auto active = d.customSelect(QStringLiteral("SELECT COUNT(*) FROM users WHERE is_active = 1"));
  if (active.front().at(0).toInteger() == 0) refuse(QStringLiteral("no quedaría ningún usuario activo."));
  // Enforcement is off during the restore, so broken references go unnoticed until this scan.
  // SQLite returns one row per violation, with the table first and the rowid second; only the
  // first violation is reported.
  const QueryRows broken = d.customSelect(QStringLiteral("PRAGMA foreign_key_check"));
  if (!broken.empty())
    refuse(QStringLiteral("hay referencias rotas (tabla \"%1\", fila %2).")
               .arg(broken.front().at(0).toText(), broken.front().at(1).toText()));
  for (const char* table : kSingleRowTables) {
    const auto count = d.customSelect(QStringLiteral("SELECT COUNT(*) FROM ") + ColumnDecl::quote(QString::fromLatin1(table)));
    // Zero rows pass, so a backup without these settings can still be restored; two or more are
    // refused.
    if (count.front().at(0).toInteger() > 1)
      refuse(QStringLiteral("la tabla \"%1\" tendría más de una fila.").arg(QString::fromLatin1(table)));
  }
}

void restoreData(AppDatabase& d, const Json& data) {
  // All 27 tables are emptied up front, whatever the file contains. These are SQL names, while the
  // insert loop below uses backup keys, so the two lists differ for the closing and general
  // settings.
  for (const char* table : kDeleteOrder)
    d.customUpdate(QStringLiteral("DELETE FROM ") + ColumnDecl::quote(QString::fromLatin1(table)), {},
                   {QString::fromLatin1(table)}, WriteKind::Delete);
  for (const char* key : kInsertOrder) {
    const auto it = data.find(key);
    // A key that is missing or null is accepted and leaves its table empty, since the deletes have
    // already run.
    if (it == data.end() || it->is_null()) continue;
    if (!it->is_array()) refuse(QStringLiteral("\"%1\" no es una lista de filas.").arg(QString::fromLatin1(key)));
    const TableIo& t = tableByKey(key);
    // Type and validation errors are rethrown as file errors prefixed with the key, so the message
    // tells which list was at fault. Other exceptions, such as database failures, pass through
    // unchanged.
    try {
      t.importRows(d, *it, t.fallback);
    } catch (const RecordTypeError& e) {
      refuse(QStringLiteral("\"%1\": %2").arg(QString::fromLatin1(key), QString::fromUtf8(e.what())));
    } catch (const InvalidDataError& e) {
      refuse(QStringLiteral("\"%1\": %2").arg(QString::fromLatin1(key), QString::fromUtf8(e.what())));
    }
  }
  // Must come after the last insert, because rows may refer to tables filled later in the loop.
  checkRestored(d);
}

void writeFile(const QString& path, const std::string& text) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw std::runtime_error(("No se pudo escribir " + path + ": " + file.errorString()).toStdString());
  // A short write counts as a failure too, so the number of bytes written is compared with the
  // full size.
  if (file.write(text.data(), qint64(text.size())) != qint64(text.size()))
    throw std::runtime_error(("No se pudo escribir " + path + ": " + file.errorString()).toStdString());
  // QFile buffers its output, so a write error may only show up when the buffer is flushed. The
  // explicit flush reports it here, whereas the destructor could not.
  if (!file.flush()) throw std::runtime_error(("No se pudo escribir " + path + ": " + file.errorString()).toStdString());
}

// Returns only the "data" object after checking the outer shape; the metadata is not consulted. A
// file that cannot be opened is a runtime_error, while wrong content is a BackupFileError. Rows
// are not examined until importRows.
Json parseBackupData(const QString& filePath) {
  QFile file(filePath);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error(("No se pudo leer " + filePath + ": " + file.errorString()).toStdString());
  const QByteArray bytes = file.readAll();
  Json document;
  try {
    document = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
  } catch (const nlohmann::json::exception&) {
    refuse(QStringLiteral("no es un documento JSON."));
  }
  if (!document.is_object()) refuse(QStringLiteral("no es un objeto JSON."));
  const auto data = document.find("data");
  if (data == document.end()) refuse(QStringLiteral("falta la sección \"data\"."));
  if (!data->is_object()) refuse(QStringLiteral("la sección \"data\" no es un objeto."));
  // Moves the section out of the local document, which is about to be destroyed, and so avoids
  // copying a large tree.
  return std::move(*data);
}

}  // namespace

BackupFileError::BackupFileError(const QString& detail)
    : std::runtime_error((QString::fromUtf8(backup_messages::kInvalidPrefix) + detail).toStdString()) {}

// An empty clock is replaced by systemMicros. A null messenger is allowed and is replaced by
// Platform::messenger() each time a dialog is opened.
BackupRepository::BackupRepository(AppDatabase& db, engine::BinaryMessenger* messenger, Clock clock)
    : db_(&db), messenger_(messenger), clock_(clock ? std::move(clock) : Clock(systemMicros)) {}

void BackupRepository::setConsoleSink(ConsoleSink sink) {
  std::lock_guard<std::mutex> lock(consoleMutex);
  consoleSink() = std::move(sink);
}

QString BackupRepository::generatedAtText(std::int64_t micros) {
  // Rounds down for times before the epoch as well, so the remainder stays within 0 to 999: -1
  // gives ms = -1 and extra = 999, where plain division would give 0 and -1.
  const std::int64_t ms = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
  const int extra = int(micros - ms * 1000);
  QString text = QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  // Microseconds are appended as three padded digits only when not zero: 1234567 ends in .234567,
  // 1234005 in .234005 and 1234000 in .234.
  if (extra != 0) text += QStringLiteral("%1").arg(extra, 3, 10, QLatin1Char('0'));
  return text;
}

QString BackupRepository::getDate() const {
  // Local time down to the minute, with no characters that are awkward in file names; a time of
  // 09:07 ends the text in _0907.
  return QDateTime::fromMSecsSinceEpoch(clock_() / 1000).toString(QStringLiteral("yyyyMMdd_HHmm"));
}

std::string BackupRepository::backupText(const nlohmann::ordered_json& document) {
  // Strict UTF-8; nlohmann writes reals with a fraction (1500.0) and never adds a final newline.
  return document.dump(2, ' ', false);
}

QCoro::Task<nlohmann::ordered_json> BackupRepository::buildBackupJson() {
  // Read before the database work is queued, so the stamp marks when the backup was requested, not
  // when it finished.
  const QString generatedAt = generatedAtText(clock_());
  auto pending1 = db_->run([](AppDatabase& d) {
    // One read transaction: the 27 tables are one consistent picture.
    return d.inTransaction([&]() {
      Json out = Json::object();
      for (const TableIo& t : tables()) out[t.key] = t.exportRows(d);
      return out;
    });
  });
  Json data = co_await std::move(pending1);
  Json document = Json::object();
  Json metadata = Json::object();
  metadata["version"] = "2.0";
  metadata["schema_version"] = AppDatabase::kSchemaVersion;
  metadata["generated_at"] = generatedAt.toStdString();
  metadata["platform"] = "macos";
  metadata["note"] = "Backup completo del sistema POS";
  // Metadata is added first and therefore comes first in the file, since ordered_json keeps
  // insertion order.
  document["metadata"] = std::move(metadata);
  document["data"] = std::move(data);
  co_return document;
}

QCoro::Task<bool> BackupRepository::exportDatabase() {
  try {
    // The text is complete before the dialog opens, so the time the user spends choosing a path
    // does not change what is saved.
    const Json document = co_await buildBackupJson();
    const std::string text = backupText(document);
    FileDialogOptions options;
    options.acceptedTypeGroups = {FileTypeGroup{QStringLiteral("JSON"), {QStringLiteral("json")}}};
    options.suggestedName = QStringLiteral("backup_") + getDate() + QStringLiteral(".json");
    const FileSelector selector(messenger_ ? messenger_ : Platform::messenger());
    auto pending2 = selector.getSavePath(options);
    const std::optional<QString> path = co_await std::move(pending2);
    // No path means the dialog was cancelled: the result is false, with nothing written or logged.
    if (!path) co_return false;
    writeFile(*path, text);
    co_return true;
  } catch (const std::exception& e) {
    console(QString::fromUtf8(backup_messages::kExportFailed) + QString::fromUtf8(e.what()));
    // Logged and then rethrown, so the caller still has to handle the failure.
    throw;
  }
}

// The folder must already exist, as QFile does not create directories. Unlike exportDatabase, it
// does not log failures; they reach the caller directly.
QCoro::Task<QString> BackupRepository::exportToFolder(QString folderPath) {
  const Json document = co_await buildBackupJson();
  const QString path = folderPath + QStringLiteral("/auto_backup_") + getDate() + QStringLiteral(".json");
  writeFile(path, backupText(document));
  co_return path;
}

// Only asks for a path; the file is not opened until restoreFromImport is given it.
QCoro::Task<std::optional<QString>> BackupRepository::pickBackupFile() {
  FileDialogOptions options;
  options.acceptedTypeGroups = {FileTypeGroup{QStringLiteral("JSON"), {QStringLiteral("json")}}};
  const FileSelector selector(messenger_ ? messenger_ : Platform::messenger());
  auto pending3 = selector.openFile(options);
  std::optional<QString> path = co_await std::move(pending3);
  co_return path;
}

QCoro::Task<void> BackupRepository::restoreFromImport(QString filePath) {
  try {
    // Read and checked before anything changes, references included.
    auto data = std::make_shared<const Json>(parseBackupData(filePath));
    // The shared pointer keeps the parsed data alive for the worker, and copying the closure does
    // not copy the JSON.
    auto pending4 = db_->run([data](AppDatabase& d) {
      d.customStatement(QStringLiteral("PRAGMA foreign_keys = OFF"));
      try {
        d.inTransaction([&]() { restoreData(d, *data); });
      } catch (...) {
        // The setting belongs to the connection and outlasts the transaction, so it is switched
        // back on when the restore fails too. Otherwise later work on this connection would run
        // without foreign key enforcement.
        d.customStatement(QStringLiteral("PRAGMA foreign_keys = ON"));
        throw;
      }
      d.customStatement(QStringLiteral("PRAGMA foreign_keys = ON"));
    });
    co_await std::move(pending4);
  } catch (const std::exception& e) {
    console(QString::fromUtf8(backup_messages::kRestoreFailed) + QString::fromUtf8(e.what()));
    throw;
  }
}
