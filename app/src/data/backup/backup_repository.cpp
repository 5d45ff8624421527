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
#include "store/register/closing_settings_table.h"
#include "store/register/accumulated_invoices_table.h"
#include "store/receivables/credit_payments_table.h"
#include "store/payroll/employee_movements_table.h"
#include "store/payroll/employees_table.h"
#include "store/payroll/payroll_periods_table.h"
#include "store/settings/general_settings_table.h"
#include "store/inventory/stock_movements_table.h"
#include "store/sale/customers_table.h"
#include "store/sale/invoice_items_table.h"
#include "store/sale/invoices_table.h"
#include "store/sale/payment_methods_table.h"
#include "store/sale/payments_table.h"
#include "store/register/work_shift_details_table.h"
#include "store/register/work_shifts_table.h"
#include "data/backup/backup_file_reader.h"
#include "data/common/row_cursor.h"

#include <QDateTime>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <string_view>

namespace {

using Json = nlohmann::ordered_json;

struct TableIo {
  const char* key;
  const TableDescriptor& (*descriptor)();
  // Members that backups of earlier versions lack, read as 0 (or false).
  QStringList zeroWhenMissing;
};

// One cell as the backup holds it: the same value types as the row record's
// toJson (whole seconds in the file's column, milliseconds in the backup).
struct Cell {
  enum Kind { Null, Integer, Real, Bool, Text } kind = Null;
  qint64 integer = 0;
  double real = 0;
  // Valid UTF-8: the stored bytes, or `owned` when they had to be mended or
  // the cell was stored as a number.
  std::string_view text;
  std::string owned;
};

void readCell(const RowCursor& row, int at, const ColumnDecl& column, const TableDescriptor& table, Cell& cell) {
  const SqlValue::Kind stored = row.kind(at);
  if (stored == SqlValue::Kind::Null) {
    if (!column.isNullable()) record_kit::throwNull(table.actualTableName() + QLatin1Char('.') + column.name());
    cell.kind = Cell::Null;
    return;
  }
  // A cell stored in another class than its column's takes the record kit's reading rules.
  switch (column.type()) {
    case SqlType::Integer:
    case SqlType::DateTime:
      cell.kind = Cell::Integer;
      cell.integer = stored == SqlValue::Kind::Integer ? row.integer(at) : row.value(at).toInteger();
      if (column.type() == SqlType::DateTime) cell.integer *= 1000;
      return;
    case SqlType::Real:
      cell.kind = Cell::Real;
      cell.real = stored != SqlValue::Kind::Text ? row.real(at) : row.value(at).toReal();
      return;
    case SqlType::Boolean:
      cell.kind = Cell::Bool;
      cell.integer = (stored == SqlValue::Kind::Integer ? row.integer(at) != 0 : row.value(at).toBool()) ? 1 : 0;
      return;
    case SqlType::Text:
      cell.kind = Cell::Text;
      if (stored == SqlValue::Kind::Text) {
        const QByteArrayView bytes = row.utf8(at);
        if (bytes.isValidUtf8()) {
          cell.text = std::string_view(bytes.data(), size_t(bytes.size()));
          return;
        }
      }
      cell.owned = row.value(at).toText().toStdString();
      cell.text = cell.owned;
      return;
  }
}

// The columns of `table` in descriptor order, read by position.
QString selectAll(const TableDescriptor& table) {
  QString sql = QStringLiteral("SELECT ");
  for (const ColumnDecl& c : table.columns()) {
    if (&c != &table.columns().front()) sql += QStringLiteral(", ");
    sql += ColumnDecl::quote(c.name());
  }
  return sql + QStringLiteral(" FROM ") + ColumnDecl::quote(table.actualTableName());
}

// One table straight from its statement into JSON, without building the
// records (a large backup spends most of its time there otherwise).
Json exportRows(AppDatabase& d, const TableDescriptor& table) {
  Json out = Json::array();
  std::vector<std::string> keys;
  for (const ColumnDecl& c : table.columns()) keys.push_back(c.fieldName().toStdString());
  RowCursor row(d, selectAll(table));
  Cell cell;
  while (row.next()) {
    Json object = Json::object();
    for (int i = 0; i < int(keys.size()); ++i) {
      readCell(row, i, table.columns()[size_t(i)], table, cell);
      Json& slot = object[keys[size_t(i)]];
      switch (cell.kind) {
        case Cell::Null:
          slot = nullptr;
          break;
        case Cell::Integer:
          slot = cell.integer;
          break;
        case Cell::Real:
          slot = cell.real;
          break;
        case Cell::Bool:
          slot = cell.integer != 0;
          break;
        case Cell::Text:
          slot = std::string(cell.text);
          break;
      }
    }
    out.push_back(std::move(object));
  }
  return out;
}

// The backup text as nlohmann's two-space dump writes it, produced row by row
// and handed on in pieces: a large backup is never held whole.
class StreamedText {
public:
  explicit StreamedText(const BackupRepository::TextSink& sink)
      : sink_(sink), reals_(nlohmann::detail::output_adapter<char>(buffer_), ' ') {
    buffer_.reserve(kPiece + 4096);
  }

  void raw(std::string_view text) { buffer_.append(text); }

  // Quoted, escaped as nlohmann escapes with non-ASCII kept (`text` is valid UTF-8).
  void string(std::string_view text) {
    buffer_ += '"';
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      buffer_.append(text.data() + plain, i - plain);
      plain = i + 1;
      switch (c) {
        case '"':
          buffer_ += "\\\"";
          break;
        case '\\':
          buffer_ += "\\\\";
          break;
        case '\b':
          buffer_ += "\\b";
          break;
        case '\t':
          buffer_ += "\\t";
          break;
        case '\n':
          buffer_ += "\\n";
          break;
        case '\f':
          buffer_ += "\\f";
          break;
        case '\r':
          buffer_ += "\\r";
          break;
        default: {
          static const char kHex[] = "0123456789abcdef";
          const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
          buffer_.append(escaped, sizeof escaped);
        }
      }
    }
    buffer_.append(text.data() + plain, text.size() - plain);
    buffer_ += '"';
  }

  void integer(qint64 v) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    buffer_.append(digits, std::size_t(end - digits));
  }

  // nlohmann's own number form (shortest round trip, "1500.0", null for inf).
  void real(double v) { reals_.dump(Json(v), false, false, 0); }

  void cell(const Cell& c) {
    switch (c.kind) {
      case Cell::Null:
        raw("null");
        break;
      case Cell::Integer:
        integer(c.integer);
        break;
      case Cell::Real:
        real(c.real);
        break;
      case Cell::Bool:
        raw(c.integer ? "true" : "false");
        break;
      case Cell::Text:
        string(c.text);
        break;
    }
  }

  void flushWhenFull() {
    if (buffer_.size() >= kPiece) flush();
  }
  void flush() {
    if (buffer_.empty()) return;
    sink_(buffer_);
    buffer_.clear();
  }

private:
  static constexpr std::size_t kPiece = 1 << 20;
  const BackupRepository::TextSink& sink_;
  std::string buffer_;
  nlohmann::detail::serializer<Json> reals_;
};

// `"key": [rows]` of one table at the depth of the "data" members.
void streamRows(AppDatabase& d, const TableDescriptor& table, StreamedText& out) {
  std::vector<std::string> members;
  for (const ColumnDecl& c : table.columns()) {
    std::string member = "        \"" + c.fieldName().toStdString() + "\": ";
    members.push_back(std::move(member));
  }
  RowCursor row(d, selectAll(table));
  Cell cell;
  bool first = true;
  while (row.next()) {
    out.raw(first ? "[\n      {\n" : ",\n      {\n");
    first = false;
    for (int i = 0; i < int(members.size()); ++i) {
      readCell(row, i, table.columns()[size_t(i)], table, cell);
      if (i > 0) out.raw(",\n");
      out.raw(members[size_t(i)]);
      out.cell(cell);
    }
    out.raw("\n      }");
    out.flushWhenFull();
  }
  out.raw(first ? "[]" : "\n    ]");
}

template <class Row>
TableIo io(const char* key, QStringList zeroWhenMissing = {}) {
  return TableIo{key, &Row::TableType::descriptor, std::move(zeroWhenMissing)};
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

const char* const kVersion = "2.0";
const char* const kPlatform = "macos";
const char* const kNote = "Backup completo del sistema POS";

[[noreturn]] void refuse(const QString& detail) { throw BackupFileError(detail); }

// What the file itself must show; `admins` counts the users named "admin".
void checkContent(const backup_file::Summary& content, int admins) {
  const backup_file::Metadata& metadata = content.metadata;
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
    if (!content.has(key)) refuse(QStringLiteral("falta la tabla \"%1\".").arg(QString::fromLatin1(key)));
  // "admin" is the one account the program treats apart; two of them would make sign-in ambiguous.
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

// Inserts the rows as the reader hands them on, into tables emptied before.
// A row the database refuses is remembered, not thrown: a fault of the file
// itself, found later in it, is the one to tell, and the tables' own faults
// are told in the order they were always inserted in.
class RestoreSink : public backup_file::RowSink {
public:
  RestoreSink(AppDatabase& d, const std::vector<backup_file::TableSpec>& specs) : d_(d), specs_(specs) {
    tables_.resize(specs.size());
    username_ = UsersTable::descriptor().indexOf(QStringLiteral("username"));
  }

  void begin(const backup_file::TableSpec& spec) override {
    Table& t = table(spec);
    if (t.written) {
      const QString name = spec.table->actualTableName();
      d_.customUpdate(QStringLiteral("DELETE FROM ") + ColumnDecl::quote(name), {}, {name}, WriteKind::Delete);
    }
    t.written = false;
    t.refusal.reset();
    if (isUsers(spec)) admins_ = 0;
  }

  void rows(const backup_file::TableSpec& spec, const backup_file::Cell* cells, std::size_t count,
            std::size_t first) override {
    using backup_file::Cell;
    const int columns = int(spec.table->columns().size());
    if (isUsers(spec)) countAdmins(cells, count, columns);
    Table& t = table(spec);
    if (t.refusal) return;
    if (!t.insert) t.insert = std::make_unique<BulkInsert>(d_, *spec.table);
    t.written = true;
    try {
      t.insert->insert(count, [cells, columns](std::size_t r, BulkInsert::Row& values) {
        const Cell* row = cells + r * std::size_t(columns);
        for (int c = 0; c < columns; ++c) {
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
      t.refusal = backup_file::rowFault(spec, first + e.row(), cells + e.row() * std::size_t(columns),
                                        constraintReason(e, *spec.table), columns);
    }
  }

  void end(const backup_file::TableSpec& spec) override { table(spec).insert.reset(); }

  int admins() const { return admins_; }

  // The first row refused, in the order the tables were always inserted in.
  void throwRefusal() const {
    for (const char* key : kInsertOrder)
      for (std::size_t i = 0; i < specs_.size(); ++i)
        if (std::strcmp(specs_[i].key, key) == 0 && tables_[i].refusal) refuse(*tables_[i].refusal);
  }

private:
  struct Table {
    std::unique_ptr<BulkInsert> insert;
    bool written = false;
    std::optional<QString> refusal;
  };

  Table& table(const backup_file::TableSpec& spec) { return tables_[std::size_t(&spec - specs_.data())]; }
  static bool isUsers(const backup_file::TableSpec& spec) { return spec.table == &UsersTable::descriptor(); }

  void countAdmins(const backup_file::Cell* cells, std::size_t count, int columns) {
    for (std::size_t r = 0; r < count; ++r) {
      const backup_file::Cell& name = cells[r * std::size_t(columns) + std::size_t(username_)];
      // "admin\u200b" or "admin\u0000" would look like "admin" on every list.
      if (name.kind == backup_file::Cell::Text &&
          userNameKey(QString::fromUtf8(name.text, qsizetype(name.size))) == QLatin1String("admin"))
        ++admins_;
    }
  }

  AppDatabase& d_;
  const std::vector<backup_file::TableSpec>& specs_;
  std::vector<Table> tables_;
  int username_ = 0;
  int admins_ = 0;
};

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

// Empties the 27 tables, then fills them from the file as it is read.
void restoreFile(AppDatabase& d, backup_file::BackupFile& file) {
  for (const char* table : kDeleteOrder)
    d.customUpdate(QStringLiteral("DELETE FROM ") + ColumnDecl::quote(QString::fromLatin1(table)), {},
                   {QString::fromLatin1(table)}, WriteKind::Delete);
  RestoreSink sink(d, restoreSpecs());
  const backup_file::Summary content = file.read(restoreSpecs(), sink);
  checkContent(content, sink.admins());
  sink.throwRefusal();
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
    for (const TableIo& t : tables()) out[t.key] = exportRows(db_, t.descriptor());
    return out;
  });
  Json document = Json::object();
  Json metadata = Json::object();
  metadata["version"] = kVersion;
  metadata["schema_version"] = AppDatabase::kSchemaVersion;
  metadata["generated_at"] = generatedAt.toStdString();
  metadata["platform"] = kPlatform;
  metadata["note"] = kNote;
  document["metadata"] = std::move(metadata);
  document["data"] = std::move(data);
  return document;
}

void BackupRepository::writeBackup(std::int64_t generatedAtMicros, const TextSink& sink) {
  const std::string generatedAt = generatedAtText(generatedAtMicros).toStdString();
  StreamedText out(sink);
  out.raw("{\n  \"metadata\": {\n    \"version\": ");
  out.string(kVersion);
  out.raw(",\n    \"schema_version\": ");
  out.integer(AppDatabase::kSchemaVersion);
  out.raw(",\n    \"generated_at\": ");
  out.string(generatedAt);
  out.raw(",\n    \"platform\": ");
  out.string(kPlatform);
  out.raw(",\n    \"note\": ");
  out.string(kNote);
  out.raw("\n  },\n  \"data\": {");
  // One read transaction: the 27 tables are one consistent picture.
  db_.inTransaction([&]() {
    bool first = true;
    for (const TableIo& t : tables()) {
      out.raw(first ? "\n    \"" : ",\n    \"");
      first = false;
      out.raw(t.key);
      out.raw("\": ");
      streamRows(db_, t.descriptor(), out);
    }
  });
  out.raw("\n  }\n}");
  out.flush();
}

void BackupRepository::restoreFromFile(const QString& filePath) {
  // Switching references off below would do nothing inside a running transaction.
  Q_ASSERT(!db_.isInTransaction());
  backup_file::BackupFile file(filePath);
  // The file is read while its rows go in, all in one transaction: a fault
  // found anywhere in it rolls every row back. References off outside the
  // transaction, where SQLite honours it. The page cache raised for the load:
  // a small one writes pages out, syncing the journal each time, many times
  // during a large restore.
  AppDatabase& d = db_;
  const qint64 cacheSize = d.customSelect(QStringLiteral("PRAGMA cache_size")).front().at(0).toInteger();
  d.customStatement(QStringLiteral("PRAGMA foreign_keys = OFF"));
  d.customStatement(QStringLiteral("PRAGMA cache_size = -262144"));
  const auto settle = [&d, cacheSize] {
    d.customStatement(QStringLiteral("PRAGMA foreign_keys = ON"));
    d.customStatement(QStringLiteral("PRAGMA cache_size = %1").arg(cacheSize));
  };
  try {
    d.inTransaction([&]() { restoreFile(d, file); });
  } catch (...) {
    settle();
    throw;
  }
  settle();
}
