#include "data/backup/backup_repository.h"

#include "base/text/user_name_key.h"
#include "data/access/auth_repository.h"

#include "store/engine/app_database.h"
#include "store/engine/bulk_insert.h"
#include "store/engine/record_kit_impl.h"
#include "store/access/permissions_table.h"
#include "store/access/role_permissions_table.h"
#include "store/access/roles_table.h"
#include "store/access/user_permissions_table.h"
#include "store/access/user_roles_table.h"
#include "store/access/users_table.h"
#include "store/settings/billing_settings_table.h"
#include "store/register/cash_movements_table.h"
#include "store/register/fiscal_closure_details_table.h"
#include "store/register/fiscal_closures_table.h"
#include "store/catalog/categories_table.h"
#include "store/catalog/products_table.h"
#include "store/register/closing_settings_table_table.h"
#include "store/register/accumulated_invoices_table.h"
#include "store/receivables/credit_payments_table.h"
#include "store/payroll/employee_movements_table.h"
#include "store/payroll/employees_table.h"
#include "store/payroll/payroll_periods_table.h"
#include "store/settings/general_settings_table_table.h"
#include "store/inventory/stock_movements_table.h"
#include "store/sale/customers_table.h"
#include "store/sale/invoice_items_table.h"
#include "store/sale/invoices_table.h"
#include "store/sale/payment_methods_table.h"
#include "store/sale/payments_table.h"
#include "store/register/work_shift_details_table.h"
#include "store/register/work_shifts_table.h"
#include "data/backup/backup_file_reader.h"

#include <QDateTime>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

struct TableIo {
  const char* key;
  const TableDescriptor& (*descriptor)();
  Json (*exportRows)(AppDatabase&);
  // Members that backups of earlier versions lack, read as 0 (or false).
  QStringList zeroWhenMissing;
};

// One table straight from its statement into JSON: the same members, order
// and value types as the row record's toJson, without building the records
// (a large backup spends most of its time there otherwise).
template <class Row>
Json exportRows(AppDatabase& d) {
  const TableDescriptor& table = Row::TableType::descriptor();
  Json out = Json::array();
  const QueryRows rows = d.customSelect(QStringLiteral("SELECT * FROM ") + ColumnDecl::quote(table.actualTableName()));
  if (rows.empty()) return out;
  struct Member {
    std::string key;
    const ColumnDecl* column;
    int at;
  };
  std::vector<Member> members;
  for (const ColumnDecl& c : table.columns())
    members.push_back({c.fieldName().toStdString(), &c, rows.front().indexOf(c.name())});
  for (const QueryRow& row : rows) {
    Json object = Json::object();
    for (const Member& m : members) {
      Json& slot = object[m.key];
      const SqlValue* v = m.at >= 0 ? &row.at(m.at) : nullptr;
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

template <class Row>
TableIo io(const char* key, QStringList zeroWhenMissing = {}) {
  return TableIo{key, &Row::TableType::descriptor, &exportRows<Row>, std::move(zeroWhenMissing)};
}

// The "data" members in the file's order.
const std::vector<TableIo>& tables() {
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
      io<CashMovement>("cash_movements", {QStringLiteral("isPersonalExpense")}),
      io<AccumulatedInvoice>("accumulated_invoices"),
      io<WorkShift>("work_shifts"),
      io<WorkShiftDetail>("work_shift_details"),
      io<BillingSetting>("billing_settings"),
      io<ClosingSettingsTableData>("closing_settings"),
      io<GeneralSettingsTableData>("general_settings", {QStringLiteral("personalExpenseEnabled"),
                                                        QStringLiteral("accumulatedInvoiceEnabled")}),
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

// What the restore reads of each member of "data".
const std::vector<backup_file::TableSpec>& restoreSpecs() {
  static const std::vector<backup_file::TableSpec> specs = [] {
    std::vector<backup_file::TableSpec> out;
    for (const TableIo& t : tables()) out.push_back({t.key, &t.descriptor(), t.zeroWhenMissing});
    return out;
  }();
  return specs;
}

// Rows that point to others first.
const char* const kDeleteOrder[] = {"user_roles",
                                    "role_permissions",
                                    "user_permissions",
                                    "employee_movements",
                                    "credit_payments",
                                    "work_shift_details",
                                    "stock_movements",
                                    "invoice_items",
                                    "payments",
                                    "cash_movements",
                                    "accumulated_invoices",
                                    "fiscal_closure_details",
                                    "work_shifts",
                                    "invoices",
                                    "fiscal_closures",
                                    "products",
                                    "customers",
                                    "categories",
                                    "payment_methods",
                                    "payroll_periods",
                                    "employees",
                                    "users",
                                    "roles",
                                    "permissions",
                                    "billing_settings",
                                    "closing_settings_table",
                                    "general_settings_table"};

// Rows that others point to first.
const char* const kInsertOrder[] = {"permissions",
                                    "roles",
                                    "users",
                                    "user_roles",
                                    "role_permissions",
                                    "user_permissions",
                                    "categories",
                                    "payment_methods",
                                    "customers",
                                    "products",
                                    "fiscal_closures",
                                    "work_shifts",
                                    "invoices",
                                    "invoice_items",
                                    "payments",
                                    "cash_movements",
                                    "accumulated_invoices",
                                    "fiscal_closure_details",
                                    "work_shift_details",
                                    "credit_payments",
                                    "stock_movements",
                                    "employees",
                                    "payroll_periods",
                                    "employee_movements",
                                    "billing_settings",
                                    "closing_settings",
                                    "general_settings"};

const char* const kSingleRowTables[] = {"billing_settings", "closing_settings_table", "general_settings_table"};

// Without these a restored database could not be signed into.
const char* const kAccessControlKeys[] = {"users",           "roles", "permissions", "user_roles", "role_permissions",
                                          "user_permissions"};

[[noreturn]] void refuse(const QString& detail) { throw BackupFileError(detail); }

// What the file itself must show before anything is written.
void checkContent(const backup_file::BackupContent& content) {
  const backup_file::Metadata& metadata = content.metadata();
  if (!metadata.present) refuse(QStringLiteral("falta la sección \"metadata\"."));
  if (!metadata.isObject) refuse(QStringLiteral("la sección \"metadata\" no es un objeto."));
  if (metadata.version != QStringLiteral("2.0")) refuse(QStringLiteral("su versión no es la 2.0."));
  if (metadata.schemaGiven && !metadata.schemaVersion)
    refuse(QStringLiteral("\"schema_version\" no es un número entero."));
  if (metadata.schemaVersion && *metadata.schemaVersion > AppDatabase::kSchemaVersion)
    refuse(QStringLiteral("viene de una versión más nueva del programa (esquema %1; este programa usa el %2).")
               .arg(*metadata.schemaVersion)
               .arg(AppDatabase::kSchemaVersion));
  for (const char* key : kAccessControlKeys)
    if (!content.table(key).present) refuse(QStringLiteral("falta la tabla \"%1\".").arg(QString::fromLatin1(key)));
  // "admin" is the one account the program treats apart; two of them would make sign-in ambiguous.
  const backup_file::TableRows& users = content.table("users");
  const int username = UsersTable::descriptor().indexOf(QStringLiteral("username"));
  int admins = 0;
  for (std::size_t i = 0; i < users.rowCount(); ++i) {
    const backup_file::Cell& name = users.row(i)[username];
    // "admin\u200b" or "admin\u0000" would look like "admin" on every list.
    if (name.kind == backup_file::Cell::Text &&
        userNameKey(QString::fromUtf8(name.text, qsizetype(name.size))) == QLatin1String("admin"))
      ++admins;
  }
  if (admins > 1) refuse(QStringLiteral("habría más de un usuario llamado \"admin\"."));
}

// A constraint that one row breaks, in the user's words.
QString constraintReason(const DbError& e, const TableDescriptor& table) {
  if (e.extendedCode() == 1555) return QStringLiteral("su clave ya la tiene otra fila");
  if (e.isUnique())
    return &table == &FiscalClosuresTable::descriptor() ? QStringLiteral("habría más de un cierre de caja abierto")
                                                        : QStringLiteral("repite un valor que no se puede repetir");
  if (e.isCheck()) return QStringLiteral("tiene un valor no permitido");
  if (e.isNotNull()) return QStringLiteral("le falta un valor obligatorio");
  return QStringLiteral("no cumple las reglas de la base de datos");
}

void insertRows(AppDatabase& d, const backup_file::TableRows& rows) {
  using backup_file::Cell;
  try {
    BulkInsert(d, *rows.spec->table).insert(rows.rowCount(), [&rows](std::size_t r, BulkInsert::Row& values) {
      const Cell* row = rows.row(r);
      for (int c = 0; c < rows.columns; ++c) {
        const Cell& v = row[c];
        switch (v.kind) {
          case Cell::Integer:
            values.bindInteger(c, v.integer);
            break;
          case Cell::Real:
            values.bindReal(c, v.real);
            break;
          case Cell::Text:
            values.bindText(c, v.text, v.size);
            break;
          default:
            values.bindNull(c);
        }
      }
    });
  } catch (const BulkInsertError& e) {
    backup_file::refuseRow(rows, e.row(), constraintReason(e, *rows.spec->table), rows.columns);
  }
}

// What must hold before the restore may commit.
void checkRestored(AppDatabase& d) {
  const auto active = d.customSelect(QStringLiteral("SELECT COUNT(*) FROM users WHERE is_active = 1"));
  if (active.front().at(0).toInteger() == 0) refuse(QStringLiteral("no quedaría ningún usuario activo."));
  // Someone must be able to sign in and manage the others: an active
  // administrator ("admin", or a user with the administrators' role) whose
  // stored hash the sign-in can check.
  const QueryRows admins = d.customSelect(QStringLiteral(
      "SELECT u.username, u.password_hash, EXISTS (SELECT 1 FROM user_roles ur JOIN roles r ON r.id = ur.role_id "
      "WHERE ur.user_id = u.id AND r.name = 'Administrador') FROM users u WHERE u.is_active = 1"));
  bool usableAdmin = false;
  for (const QueryRow& row : admins) {
    const bool admin = row.at(2).toInteger() != 0 || userNameKey(row.at(0).toText()) == QLatin1String("admin");
    if (admin && AuthRepository::isBcryptHash(row.at(1).toText())) usableAdmin = true;
  }
  if (!usableAdmin)
    refuse(QStringLiteral("ningún administrador activo tendría una contraseña con la que se pueda iniciar sesión."));
  const QueryRows broken = d.customSelect(QStringLiteral("PRAGMA foreign_key_check"));
  if (!broken.empty())
    refuse(QStringLiteral("hay referencias rotas (tabla \"%1\", fila %2).")
               .arg(broken.front().at(0).toText(), broken.front().at(1).toText()));
  for (const char* table : kSingleRowTables) {
    const auto count =
        d.customSelect(QStringLiteral("SELECT COUNT(*) FROM ") + ColumnDecl::quote(QString::fromLatin1(table)));
    if (count.front().at(0).toInteger() > 1)
      refuse(QStringLiteral("la tabla \"%1\" tendría más de una fila.").arg(QString::fromLatin1(table)));
  }
}

void restoreContent(AppDatabase& d, const backup_file::BackupContent& content) {
  for (const char* table : kDeleteOrder)
    d.customUpdate(QStringLiteral("DELETE FROM ") + ColumnDecl::quote(QString::fromLatin1(table)), {},
                   {QString::fromLatin1(table)}, WriteKind::Delete);
  for (const char* key : kInsertOrder)
    if (const backup_file::TableRows& rows = content.table(key); rows.present) insertRows(d, rows);
  checkRestored(d);
}

}  // namespace

BackupFileError::BackupFileError(const QString& detail)
    : std::runtime_error((QString::fromUtf8(backup_messages::kInvalidPrefix) + detail).toStdString()) {}

BackupRepository::BackupRepository(AppDatabase& db) : db_(db) {}

QString BackupRepository::generatedAtText(std::int64_t micros) {
  const std::int64_t ms = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
  const int extra = int(micros - ms * 1000);
  QString text = QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  if (extra != 0) text += QStringLiteral("%1").arg(extra, 3, 10, QLatin1Char('0'));
  return text;
}

std::string BackupRepository::backupText(const nlohmann::ordered_json& document) {
  // Strict UTF-8; nlohmann writes reals with a fraction (1500.0) and never adds a final newline.
  return document.dump(2, ' ', false);
}

nlohmann::ordered_json BackupRepository::buildBackupJson(std::int64_t generatedAtMicros) {
  const QString generatedAt = generatedAtText(generatedAtMicros);
  // One read transaction: the 27 tables are one consistent picture.
  Json data = db_.inTransaction([&]() {
    Json out = Json::object();
    for (const TableIo& t : tables()) out[t.key] = t.exportRows(db_);
    return out;
  });
  Json document = Json::object();
  Json metadata = Json::object();
  metadata["version"] = "2.0";
  metadata["schema_version"] = AppDatabase::kSchemaVersion;
  metadata["generated_at"] = generatedAt.toStdString();
  metadata["platform"] = "macos";
  metadata["note"] = "Backup completo del sistema POS";
  document["metadata"] = std::move(metadata);
  document["data"] = std::move(data);
  return document;
}

void BackupRepository::restoreFromFile(const QString& filePath) {
  // Switching references off below would do nothing inside a running transaction.
  Q_ASSERT(!db_.isInTransaction());
  // Read and checked before anything changes, references included.
  const auto content = backup_file::BackupContent::read(filePath, restoreSpecs());
  checkContent(*content);
  // References off outside the transaction, where SQLite honours it. The
  // page cache raised for the load: a small one writes pages out, syncing
  // the journal each time, many times during a large restore.
  AppDatabase& d = db_;
  const qint64 cacheSize = d.customSelect(QStringLiteral("PRAGMA cache_size")).front().at(0).toInteger();
  d.customStatement(QStringLiteral("PRAGMA foreign_keys = OFF"));
  d.customStatement(QStringLiteral("PRAGMA cache_size = -262144"));
  const auto settle = [&d, cacheSize] {
    d.customStatement(QStringLiteral("PRAGMA foreign_keys = ON"));
    d.customStatement(QStringLiteral("PRAGMA cache_size = %1").arg(cacheSize));
  };
  try {
    d.inTransaction([&]() { restoreContent(d, *content); });
  } catch (...) {
    settle();
    throw;
  }
  settle();
}
