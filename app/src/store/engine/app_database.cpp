#include "store/engine/app_database.h"
#include "store/engine/database_records.h"
#include "store/engine/watch.h"

#include "store/engine/database_state_file.h"
#include "store/engine/sqlite_connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <initializer_list>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <sqlite3.h>

const char* const AppDatabase::kFileName = "app_database.sqlite";

namespace {

// Deleting rows of the first table also changes the second (ON DELETE actions).
struct DeleteRule {
  const char* deletedIn;
  const char* alsoReported;
};
constexpr DeleteRule kDeleteRules[] = {
    {"invoices", "invoice_items"},
    {"invoices", "payments"},
    {"payment_methods", "payments"},
    {"users", "user_roles"},
    {"roles", "user_roles"},
    {"roles", "role_permissions"},
    {"permissions", "role_permissions"},
    {"users", "user_permissions"},
    {"permissions", "user_permissions"},
    {"payroll_periods", "employee_movements"},
    {"work_shifts", "work_shift_details"},
    {"production_orders", "production_order_items"},
};

struct IndexPair {
  const char* table;
  const char* column;
};
constexpr IndexPair kPerformanceIndexes[] = {
    {"invoices", "is_synced"},
    {"invoices", "fiscal_close_id"},
    {"invoices", "work_shift_id"},
    {"invoices", "customer_id"},
    {"invoices", "date"},
    {"invoice_items", "invoice_id"},
    {"invoice_items", "product_id"},
    {"payments", "invoice_id"},
    {"payments", "date"},
    {"cash_movements", "work_shift_id"},
    {"credit_payments", "invoice_id"},
    {"stock_movements", "product_id"},
    // Looked up by every sale (the seller's open shift) and by the register's
    // summary after it; without these each lookup reads the whole history.
    {"work_shifts", "fiscal_closure_id"},
    {"cash_movements", "closure_id"},
};

// The year reports read these without touching the tables: the sales of a
// period by date, their lines by invoice with what the sums need, and the
// kardex newest first. Made at every opening like the ones above, so a file of
// any version gets them without a step of its own.
struct CoveringIndex {
  const char* name;
  const char* table;
  std::initializer_list<const char*> columns;
  const char* where = nullptr;  // a partial index holds only these rows
  std::initializer_list<const char*> whereColumns = {};
};
const CoveringIndex kReportIndexes[] = {
    // The receivables are summed after every sale: the credit sales alone,
    // each customer's in id order, instead of every invoice of the shop.
    {"idx_invoices_credit_customer",
     "invoices",
     {"customer_id", "id", "balance", "total"},
     "is_credit = 1 AND status = 'active'",
     {"is_credit", "status"}},
    {"idx_invoices_date_status_total", "invoices", {"date", "status", "total"}},
    {"idx_invoice_items_invoice_sold", "invoice_items", {"invoice_id", "product_id", "quantity", "total"}},
    // Every column the kardex's whole list reads, in its order (newest first,
    // then by id): a year of movements is read from the index alone.
    {"idx_stock_movements_kardex",
     "stock_movements",
     {"created_at", "id", "product_id", "type", "quantity", "previous_stock", "new_stock", "user_id", "note"}},
    {"idx_products_name", "products", {"name"}},  // the stock report, a page at a time by name
};

// What the start reads before and at the sign-in: checked page by page at
// every opening (small tables), while the rest of a file closed cleanly and
// unchanged since is not read again.
const char* const kStartTables[] = {
    "users",
    "roles",
    "permissions",
    "user_roles",
    "role_permissions",
    "user_permissions",
    "general_settings_table",
    "billing_settings",
    "closing_settings_table",
    "auto_backup_settings_table",
};

// How long the clean close may wait for the file system's clock to move past
// the file's last change (one tick, a few ms); on a coarser clock the stamp
// is not kept and the next opening checks every page.
constexpr qint64 kStampWaitMs = 50;

const char* const kOpenClosureIndexSql =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_unique_open_closure ON fiscal_closures (status) WHERE status = 'open'";

const char* const kNoWalMessage =
    "⚠️ [DB] El archivo no admite el registro WAL; se usa el diario DELETE con sincronización EXTRA";

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

enum class StatementKind { Insert, InsertOrIgnore, Upsert, Update, Delete };

struct SqlKey {
  const TableDescriptor* table;
  StatementKind kind;
  quint64 mask;
  friend bool operator==(const SqlKey& a, const SqlKey& b) {
    return a.table == b.table && a.kind == b.kind && a.mask == b.mask;
  }
};

struct SqlKeyHash {
  size_t operator()(const SqlKey& k) const {
    return std::hash<const void*>()(k.table) ^ (std::hash<quint64>()(k.mask) * 31) ^ size_t(k.kind);
  }
};

bool hasExpression(const ColumnMap& columns) {
  for (const auto& e : columns.entries())
    if (e.value.isExpression()) return true;
  return false;
}

// "?" for a bound value, the SQL itself for an expression.
QString placeholder(const SqlValue& v) {
  return v.isExpression() ? QLatin1Char('(') + v.text() + QLatin1Char(')') : QStringLiteral("?");
}

SqlArgs boundValues(const ColumnMap& columns) {
  SqlArgs args;
  args.reserve(columns.entries().size());
  for (const auto& e : columns.entries())
    if (!e.value.isExpression()) args.push_back(e.value);
  return args;
}

QString insertSql(const TableDescriptor& table, const ColumnMap& columns, StatementKind kind) {
  QString sql =
      kind == StatementKind::InsertOrIgnore ? QStringLiteral("INSERT OR IGNORE INTO ") : QStringLiteral("INSERT INTO ");
  sql += ColumnDecl::quote(table.actualTableName());
  if (columns.empty()) return sql + QStringLiteral(" DEFAULT VALUES");
  QStringList names, marks;
  for (const auto& e : columns.entries()) {
    names << ColumnDecl::quote(e.column->name());
    marks << placeholder(e.value);
  }
  sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
         marks.join(QStringLiteral(", ")) + QLatin1Char(')');
  if (kind == StatementKind::Upsert) {
    const TableDescriptor excluded = table.createAlias(QStringLiteral("excluded"));
    QStringList keys, sets;
    for (int k : table.primaryKey()) keys << ColumnDecl::quote(table.columnAt(k).name());
    for (const auto& e : columns.entries())
      sets << ColumnDecl::quote(e.column->name()) + QStringLiteral(" = ") + excluded.qualified(*e.column);
    sql += QStringLiteral(" ON CONFLICT (") + keys.join(QStringLiteral(", ")) + QStringLiteral(") DO UPDATE SET ") +
           sets.join(QStringLiteral(", ")) + QStringLiteral(" RETURNING rowid");
  }
  return sql;
}

// One cache of generated statement texts per database (worker side).
struct AppDatabaseSqlCache {
  std::unordered_map<SqlKey, QString, SqlKeyHash> texts;
};

AppDatabaseSqlCache& sqlCacheFor(std::unordered_map<std::type_index, std::shared_ptr<void>>& members) {
  const std::type_index key(typeid(AppDatabaseSqlCache));
  auto it = members.find(key);
  if (it == members.end()) it = members.emplace(key, std::make_shared<AppDatabaseSqlCache>()).first;
  return *static_cast<AppDatabaseSqlCache*>(it->second.get());
}
}  // namespace

// ---- awaiters ---------------------------------------------------------------

namespace app_database_detail {

void UnitAwaiter::await_suspend(std::coroutine_handle<> h) {
  state->handle = h;
  db->submit(state, std::move(body), opens);
}

bool DirectoryGate::await_ready() const noexcept { return db->directoryReady(); }

void DirectoryGate::await_suspend(std::coroutine_handle<> h) { db->waitForDirectory(this, h); }

}  // namespace app_database_detail

QCoro::Task<void> AppDatabase::runBody(std::function<void()> body, bool opens) {
  // Awaiters are named locals: GCC 12 mishandles non-trivial temporaries in co_await expressions.
  if (!directoryReady()) {
    app_database_detail::DirectoryGate gate{this, nullptr};
    co_await gate;
  }
  auto state = std::make_shared<app_database_detail::UnitStateBase>();
  app_database_detail::UnitAwaiter awaiter{this, state, std::move(body), opens};
  co_await awaiter;
}

// ---- construction -----------------------------------------------------------

AppDatabase::AppDatabase(QString documentsDir, MigrationStrategy migration, QObject* parent)
    : QObject(parent), dir_(std::move(documentsDir)), dirState_(DirState::Ready), migration_(std::move(migration)) {
  workerContext_ = new QObject;
  workerContext_->moveToThread(&thread_);
  conn_ = std::make_unique<SqliteConnection>();
  thread_.setObjectName(QStringLiteral("AppDatabase worker"));
  thread_.start();
}

AppDatabase::AppDatabase(DocumentsDirFn documentsDir, MigrationStrategy migration, QObject* parent)
    : AppDatabase(QString(), std::move(migration), parent) {
  dirFn_ = std::move(documentsDir);
  dirState_ = DirState::Unresolved;
}

AppDatabase::~AppDatabase() {
  // Units already queued still run (their writes are not lost); then the worker
  // stops. Without an application object nothing is delivered any more: stop at once.
  if (QCoreApplication::instance())
    QMetaObject::invokeMethod(
        workerContext_, [this]() { thread_.quit(); }, Qt::QueuedConnection);
  else
    thread_.quit();
  thread_.wait();
  delete workerContext_;
  members_.clear();
  // The worker has stopped: the connection is this thread's now. Moving the
  // WAL into the file leaves one self-contained file behind at exit.
  if (open_) {
    bool checkpointed = true;
    try {
      conn_->checkpoint();
    } catch (const std::exception& e) {
      checkpointed = false;
      qWarning("AppDatabase: checkpoint at close failed: %s", e.what());
    }
    conn_.reset();
    if (checkpointed) recordCleanClose();
  }
  conn_.reset();
}

std::unique_ptr<AppDatabase> AppDatabase::create(DocumentsDirFn documentsDir, MigrationStrategy migration) {
  return std::make_unique<AppDatabase>(std::move(documentsDir), std::move(migration));
}

void AppDatabase::setMigration(MigrationStrategy migration) { migration_ = std::move(migration); }

void AppDatabase::setLogSink(LogSink sink) { logSink_ = std::move(sink); }

QCoro::Task<void> AppDatabase::checkNotMissing() {
  return runBody([] {}, false);
}

QString AppDatabase::databasePath() const {
  return dirState_ == DirState::Ready ? QDir(dir_).filePath(QString::fromLatin1(kFileName)) : QString();
}

// ---- UI side plumbing ---------------------------------------------------------

void AppDatabase::waitForDirectory(app_database_detail::DirectoryGate* gate, std::coroutine_handle<> h) {
  dirWaiters_.push_back({gate, h});
  if (dirState_ != DirState::Unresolved) return;
  dirState_ = DirState::Resolving;
  // Started from the event loop so no waiter is resumed inside its own await_suspend.
  QMetaObject::invokeMethod(
      this, [self = QPointer<AppDatabase>(this)]() { resolveDirectory(self); }, Qt::QueuedConnection);
}

QCoro::Task<void> AppDatabase::resolveDirectory(QPointer<AppDatabase> self) {
  QString dir;
  std::exception_ptr error;
  try {
    if (!self->dirFn_) throw DbError(SQLITE_CANTOPEN, QStringLiteral("no documents directory"));
    QString resolved = co_await self->dirFn_();
    dir = resolved;
    if (dir.isEmpty()) throw DbError(SQLITE_CANTOPEN, QStringLiteral("the documents directory is empty"));
  } catch (...) {
    error = std::current_exception();
  }
  if (!self) co_return;
  if (error) {
    self->dirState_ = DirState::Unresolved;  // the next unit tries again
  } else {
    self->dir_ = dir;
    self->dirState_ = DirState::Ready;
  }
  auto waiters = std::move(self->dirWaiters_);
  self->dirWaiters_.clear();
  for (auto& w : waiters) {
    w.gate->error = error;
    w.handle.resume();
  }
}

void AppDatabase::submit(std::shared_ptr<app_database_detail::UnitStateBase> state, std::function<void()> body,
                         bool opens) {
  QMetaObject::invokeMethod(
      workerContext_,
      [this, state, body = std::move(body), dir = dir_, opens]() {
        committed_.clear();
        pendingTx_.clear();
        try {
          if (opens)
            ensureOpen(dir);
          else
            refuseMissing(dir);
          body();
        } catch (...) {
          state->error = std::current_exception();
        }
        if (conn_->isOpen() && !sqlite3_get_autocommit(conn_->handle())) {
          // A raw BEGIN left open by the unit: never let it leak into the next one.
          qWarning("AppDatabase: a unit left a transaction open; rolled back");
          rollback();
        }
        txDepth_ = 0;
        QSet<QString> tables = std::move(committed_);
        committed_.clear();
        pendingTx_.clear();
        QMetaObject::invokeMethod(
            this,
            [this, state, tables = std::move(tables)]() {
              if (!tables.isEmpty()) emit tablesChanged(tables);
              state->handle.resume();
            },
            Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
}

// ---- worker side --------------------------------------------------------------

void AppDatabase::assertWorker() const {
  Q_ASSERT_X(QThread::currentThread() == &thread_, "AppDatabase", "database access outside a unit of work");
}

sqlite3* AppDatabase::connectionHandle() {
  assertWorker();
  return conn_->handle();
}

void AppDatabase::logFromWorker(const QString& message, const QString& error) {
  QMetaObject::invokeMethod(
      this,
      [this, message, error]() {
        if (logSink_)
          logSink_(message, error);
        else
          qWarning("%s ERROR: %s", qUtf8Printable(message), qUtf8Printable(error));
      },
      Qt::QueuedConnection);
}

void AppDatabase::ensureOpen(const QString& directory) {
  if (open_) return;
  if (directory.isEmpty()) throw DbError(SQLITE_CANTOPEN, QStringLiteral("no documents directory"));
  // Before the folder is made: a renamed or unmounted one is not made again.
  refuseMissing(directory);
  if (!QDir().mkpath(directory))
    throw DbError(SQLITE_CANTOPEN, QStringLiteral("cannot create the directory ") + directory);
  const QString path = QDir(directory).filePath(QString::fromLatin1(kFileName));
  // Side files that are not there yet belong to this opening: a refused file
  // is left as it was found, without them.
  QStringList created;
  for (const char* suffix : {"-wal", "-shm"}) {
    const QString side = path + QLatin1String(suffix);
    if (!QFileInfo::exists(side)) created << side;
  }
  const std::optional<DatabaseStateRecord> record = DatabaseStateRecord::read(directory);
  const bool made = madeBefore(directory);
  refuseUnwritableOrEmpty(path, made);
  // Read before SQLite touches anything beside the file.
  const bool unchanged = record && record->matchesCleanClose(directory, path);
  // Until the first write, a failure leaves the file as it was found.
  bool writing = false;
  int version = 0;
  conn_->open(path);
  try {
    // Closed without a checkpoint while nothing was written: WAL frames another
    // program left stay where they are.
    sqlite3_db_config(conn_->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    version = int(conn_->scalar(QStringLiteral("PRAGMA user_version"), {}).toInteger());
    if (version > kSchemaVersion) throw NewerSchemaError(version, kSchemaVersion);
    if (unchanged)
      checkWhatTheStartReads();
    else
      checkPages();
    // From here until a clean close the record holds no stamp: a process
    // killed at any moment leads to a full check at the next opening.
    openDir_ = directory;
    recordOpen(directory, made || version > 0);
    sqlite3_db_config(conn_->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    writing = true;
    // Set at every opening: synchronous is the connection's, and a file copied in may be in any mode.
    const QString journal = conn_->useDurableJournal();
    if (journal != QLatin1String("wal"))
      logFromWorker(QString::fromUtf8(kNoWalMessage), QStringLiteral("journal_mode=") + journal);
    Migrator migrator(*this);
    inTransaction([&]() {
      if (version == 0) {
        if (migration_.onCreate) migration_.onCreate(migrator);
      } else if (version < kSchemaVersion) {
        if (migration_.onUpgrade) migration_.onUpgrade(migrator, version, kSchemaVersion);
      }
      if (migration_.onEveryOpen) migration_.onEveryOpen(migrator);
    });
    runBeforeOpenSteps(version);
  } catch (...) {
    if (!sqlite3_get_autocommit(conn_->handle())) conn_->executeScript(QStringLiteral("ROLLBACK"));
    txDepth_ = 0;
    conn_->close();
    if (!writing)
      for (const QString& side : created) QFile::remove(side);
    throw;
  }
  open_ = true;
  lastPageCheck_ = unchanged ? PageCheck::Light : PageCheck::Full;
  // The file just made is this installation's database from now on.
  if (!made && version == 0) {
    try {
      recordOpen(directory, true);
    } catch (const std::exception& e) {
      logFromWorker(QStringLiteral("⚠️ [DB] No se pudo anotar la apertura de la base de datos"), errorText(e));
    }
  }
}

bool AppDatabase::madeBefore(const QString& directory) {
  const std::optional<DatabaseStateRecord> record = DatabaseStateRecord::read(directory);
  if (record && record->created) return true;
  return migration_.madeBefore && migration_.madeBefore();
}

void AppDatabase::refuseMissing(const QString& directory) {
  if (open_ || directory.isEmpty() || newFileAllowed_) return;
  const QString path = QDir(directory).filePath(QString::fromLatin1(kFileName));
  if (QFileInfo::exists(path)) return;
  if (madeBefore(directory)) throw MissingDatabaseError(path);
}

void AppDatabase::recordOpen(const QString& directory, bool created) {
  try {
    DatabaseStateRecord{created, std::nullopt}.write(directory);
  } catch (const std::exception& e) {
    // A stamp left from the last close would skip the next full check:
    // without the record the next opening checks every page.
    QFile::remove(QDir(directory).filePath(QString::fromLatin1(DatabaseStateRecord::kFileName)));
    if (QFileInfo::exists(QDir(directory).filePath(QString::fromLatin1(DatabaseStateRecord::kFileName))))
      throw DbError(SQLITE_CANTOPEN, QStringLiteral("cannot record the opening: ") + errorText(e));
    logFromWorker(QStringLiteral("⚠️ [DB] No se pudo anotar la apertura de la base de datos"), errorText(e));
  }
}

void AppDatabase::recordCleanClose() {
  const QString path = QDir(openDir_).filePath(QString::fromLatin1(kFileName));
  const QString recordPath = QDir(openDir_).filePath(QString::fromLatin1(DatabaseStateRecord::kFileName));
  // Frames left in the WAL (another reader kept it): no stamp, a full check next time.
  if (QFileInfo(path + QStringLiteral("-wal")).size() > 0) return;
  const std::optional<DatabaseFileStamp> stamp = DatabaseFileStamp::of(path);
  if (!stamp) return;
  try {
    QElapsedTimer waited;
    waited.start();
    // The record must be younger than the file's last change, so that a
    // change made in the same tick of the file system's clock is still seen.
    for (;;) {
      DatabaseStateRecord{true, stamp}.write(openDir_);
      const qint64 written = QFileInfo(recordPath).lastModified().toMSecsSinceEpoch();
      if (written > stamp->modifiedMs && written > stamp->changedMs) return;
      if (waited.elapsed() > kStampWaitMs) break;
      QThread::msleep(1);
    }
    DatabaseStateRecord{true, std::nullopt}.write(openDir_);
  } catch (const std::exception& e) {
    // The record still says open: the next opening checks every page.
    qWarning("AppDatabase: the clean close could not be recorded: %s", e.what());
  }
}

void AppDatabase::refuseUnwritableOrEmpty(const QString& path, bool madeBefore) {
  const QFileInfo file(path);
  if (!file.exists()) return;
  if (file.size() == 0 && madeBefore)
    throw DbError(SQLITE_NOTADB, QStringLiteral("the database file is empty (") + path + QLatin1Char(')'));
  // The file's own mode, not only whether this process could write it anyway
  // (an administrator can): a file marked read-only was meant not to change.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const QString name = path + QLatin1String(suffix);
    const QFileInfo info(name);
    if (!info.exists()) continue;
    // The mode's bits only (WriteUser asks whether this process may write).
    const QFileDevice::Permissions writeBits =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (!info.isWritable() || !(info.permissions() & writeBits))
      throw DbError(SQLITE_READONLY, QStringLiteral("the database file is read-only (") + name + QLatin1Char(')'));
  }
}

void AppDatabase::checkWhatTheStartReads() {
  QSet<QString> tables;
  // Reading the schema parses every table's and index's definition.
  for (const QueryRow& row : conn_->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), {}))
    tables.insert(row.at(0).toText());
  QStringList problems;
  for (const char* table : kStartTables) {
    if (!tables.contains(QLatin1String(table))) continue;
    for (const QueryRow& row :
         conn_->query(QStringLiteral("PRAGMA quick_check(\"") + QLatin1String(table) + QStringLiteral("\")"), {})) {
      const QString line = row.at(0).toText();
      if (line != QLatin1String("ok")) problems << line;
    }
  }
  if (!problems.isEmpty())
    throw DbError(SQLITE_CORRUPT, QStringLiteral("quick_check: ") + problems.join(QStringLiteral("; ")));
}

void AppDatabase::checkPages() {
  // quick_check reads every page and index entry but skips the costly
  // index-against-table comparison of integrity_check.
  QStringList problems;
  for (const QueryRow& row : conn_->query(QStringLiteral("PRAGMA quick_check(5)"), {})) {
    const QString line = row.at(0).toText();
    if (line != QLatin1String("ok")) problems << line;
  }
  if (!problems.isEmpty())
    throw DbError(SQLITE_CORRUPT, QStringLiteral("quick_check: ") + problems.join(QStringLiteral("; ")));
}

void AppDatabase::runBeforeOpenSteps(int storedVersion) {
  // Outside any transaction: SQLite ignores this pragma inside one.
  conn_->executeScript(QStringLiteral("PRAGMA foreign_keys = ON"));
  // The index statements and the version in one commit (one sync instead of fourteen).
  inTransaction([&]() {
    try {
      conn_->executeScript(QString::fromLatin1(kOpenClosureIndexSql));
    } catch (const DbError& e) {
      // Two stored open closures: open without the index (the register works on
      // the newest one) and try again at the next opening. Anything else fails.
      if (!e.isUnique()) throw;
      logFromWorker(
          QStringLiteral(
              "⚠️ [DB] No se pudo crear el índice idx_unique_open_closure: hay más de un cierre abierto"),
          errorText(e));
    }
    ensurePerformanceIndexes();
    // Recorded only when everything before succeeded, so a failed opening starts over.
    if (storedVersion < kSchemaVersion)
      conn_->executeScript(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
  });
}

QStringList AppDatabase::indexNames() {
  QStringList names{QStringLiteral("idx_unique_open_closure")};
  for (const IndexPair& pair : kPerformanceIndexes)
    names << QStringLiteral("idx_") + QLatin1String(pair.table) + QLatin1Char('_') + QLatin1String(pair.column);
  for (const CoveringIndex& index : kReportIndexes) names << QLatin1String(index.name);
  return names;
}

void AppDatabase::ensurePerformanceIndexes() {
  auto columnsOf = [this](const QString& table) {
    QStringList names;
    for (const QueryRow& row : conn_->query(QStringLiteral("PRAGMA table_info(") + table + QLatin1Char(')'), {}))
      names << row.value(QStringLiteral("name")).toText();
    return names;
  };
  for (const IndexPair& pair : kPerformanceIndexes) {
    const QString table = QString::fromLatin1(pair.table);
    const QString column = QString::fromLatin1(pair.column);
    try {
      if (columnsOf(table).contains(column))
        conn_->executeScript(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_") + table + QLatin1Char('_') + column +
                             QStringLiteral(" ON ") + table + QStringLiteral(" (") + column + QLatin1Char(')'));
    } catch (const std::exception& e) {
      logFromWorker(QStringLiteral("⚠️ [DB] No se pudo crear el índice ") + table + QLatin1Char('.') + column,
                    errorText(e));
    }
  }
  for (const CoveringIndex& index : kReportIndexes) {
    const QString table = QString::fromLatin1(index.table);
    QStringList columns, needed;
    for (const char* c : index.columns) columns << QString::fromLatin1(c);
    needed = columns;
    for (const char* c : index.whereColumns) needed << QString::fromLatin1(c);
    try {
      const QStringList present = columnsOf(table);
      if (std::all_of(needed.begin(), needed.end(), [&](const QString& c) { return present.contains(c); }))
        conn_->executeScript(QStringLiteral("CREATE INDEX IF NOT EXISTS ") + QLatin1String(index.name) +
                             QStringLiteral(" ON ") + table + QStringLiteral(" (") +
                             columns.join(QStringLiteral(", ")) + QLatin1Char(')') +
                             (index.where ? QStringLiteral(" WHERE ") + QLatin1String(index.where) : QString()));
    } catch (const std::exception& e) {
      logFromWorker(QStringLiteral("⚠️ [DB] No se pudo crear el índice ") + QLatin1String(index.name),
                    errorText(e));
    }
  }
}

void AppDatabase::begin() {
  conn_->execute(QStringLiteral("BEGIN IMMEDIATE"), {});
  txDepth_ = 1;
  pendingTx_.clear();
  afterCommit_.clear();
}

void AppDatabase::commit() {
  conn_->execute(QStringLiteral("COMMIT"), {});
  txDepth_ = 0;
  committed_.unite(pendingTx_);
  pendingTx_.clear();
  const auto stored = std::move(afterCommit_);
  afterCommit_.clear();
  for (const auto& fn : stored) fn();
}

void AppDatabase::afterCommit(std::function<void()> fn) {
  assertWorker();
  if (txDepth_ == 0) {
    fn();
    return;
  }
  afterCommit_.push_back(std::move(fn));
}

void AppDatabase::rollback() {
  txDepth_ = 0;
  pendingTx_.clear();
  afterCommit_.clear();
  if (conn_->isOpen() && !sqlite3_get_autocommit(conn_->handle())) {
    try {
      conn_->execute(QStringLiteral("ROLLBACK"), {});
    } catch (const std::exception& e) {
      qWarning("AppDatabase: rollback failed: %s", e.what());
    }
  }
}

QStringList AppDatabase::deleteDependents(const QString& table) {
  QStringList out;
  for (const DeleteRule& rule : kDeleteRules)
    if (table == QLatin1String(rule.deletedIn)) out << QString::fromLatin1(rule.alsoReported);
  return out;
}

void AppDatabase::markWritten(const QString& table, WriteKind kind) {
  QSet<QString>& target = txDepth_ > 0 ? pendingTx_ : committed_;
  target.insert(table);
  if (kind == WriteKind::Delete)
    for (const QString& dependent : deleteDependents(table)) target.insert(dependent);
}

QueryRows AppDatabase::selectRows(const QString& sql, const SqlArgs& args) {
  assertWorker();
  return conn_->query(sql, args);
}

QueryRows AppDatabase::customSelect(const QString& sql, const SqlArgs& args) { return selectRows(sql, args); }

std::optional<QueryRow> AppDatabase::customSelectSingleOrNull(const QString& sql, const SqlArgs& args) {
  QueryRows rows = selectRows(sql, args);
  if (rows.empty()) return std::nullopt;
  if (rows.size() > 1)
    throw TooManyRowsError(QStringLiteral("Too many rows: a single-row read found %1").arg(rows.size()));
  return std::move(rows.front());
}

int AppDatabase::customUpdate(const QString& sql, const SqlArgs& args, const QSet<QString>& tables, WriteKind kind) {
  assertWorker();
  const int changed = conn_->execute(sql, args);
  for (const QString& t : tables) markWritten(t, kind);
  return changed;
}

void AppDatabase::customStatement(const QString& sql, const SqlArgs& args) {
  assertWorker();
  if (args.empty())
    conn_->executeScript(sql);
  else
    conn_->execute(sql, args);
}

qint64 AppDatabase::insertColumns(const TableDescriptor& table, const ColumnMap& columns, InsertMode mode) {
  assertWorker();
  const StatementKind kind = mode == InsertMode::InsertOrIgnore ? StatementKind::InsertOrIgnore : StatementKind::Insert;
  QString uncached;
  const QString* sql = nullptr;
  if (hasExpression(columns)) {
    uncached = insertSql(table, columns, kind);
    sql = &uncached;
  } else {
    auto& texts = sqlCacheFor(members_).texts;
    const SqlKey key{&table, kind, columns.mask()};
    auto it = texts.find(key);
    if (it == texts.end()) it = texts.emplace(key, insertSql(table, columns, kind)).first;
    sql = &it->second;
  }
  const int changed = conn_->execute(*sql, boundValues(columns));
  markWritten(table.actualTableName(), WriteKind::Insert);
  if (changed == 0) return 0;  // ignored
  return conn_->lastInsertRowId();
}

qint64 AppDatabase::upsertColumns(const TableDescriptor& table, const ColumnMap& columns) {
  assertWorker();
  if (columns.empty()) return insertColumns(table, columns, InsertMode::Insert);
  const QueryRows rows = conn_->query(insertSql(table, columns, StatementKind::Upsert), boundValues(columns));
  markWritten(table.actualTableName(), WriteKind::Insert);
  return rows.empty() ? 0 : rows.front().at(0).toInteger();
}

int AppDatabase::updateColumns(const TableDescriptor& table, const ColumnMap& columns, const Where& where) {
  assertWorker();
  if (columns.empty()) return 0;
  QStringList sets;
  for (const auto& e : columns.entries())
    sets << ColumnDecl::quote(e.column->name()) + QStringLiteral(" = ") + placeholder(e.value);
  QString sql = QStringLiteral("UPDATE ") + ColumnDecl::quote(table.actualTableName()) + QStringLiteral(" SET ") +
                sets.join(QStringLiteral(", "));
  SqlArgs args = boundValues(columns);
  if (!where.isEmpty()) {
    sql += QStringLiteral(" WHERE ") + where.sql();
    args.insert(args.end(), where.args().begin(), where.args().end());
  }
  const int changed = conn_->execute(sql, args);
  markWritten(table.actualTableName(), WriteKind::Update);
  return changed;
}

bool AppDatabase::replaceColumns(const TableDescriptor& table, const ColumnMap& columns) {
  assertWorker();
  const auto& key = table.primaryKey();
  QStringList sets;
  SqlArgs args;
  for (int i = 0; i < int(table.columns().size()); ++i) {
    if (std::find(key.begin(), key.end(), i) != key.end()) continue;
    const ColumnDecl& c = table.columnAt(i);
    if (const SqlValue* v = columns.find(c.name())) {
      sets << ColumnDecl::quote(c.name()) + QStringLiteral(" = ") + placeholder(*v);
      if (!v->isExpression()) args.push_back(*v);
    } else if (c.hasDefault()) {
      sets << ColumnDecl::quote(c.name()) + QStringLiteral(" = ") + c.defaultSql();
    }
  }
  if (sets.isEmpty()) return false;
  QStringList conditions;
  for (int k : key) {
    const ColumnDecl& c = table.columnAt(k);
    conditions << ColumnDecl::quote(c.name()) + QStringLiteral(" = ?");
    args.push_back(*columns.find(c.name()));
  }
  const QString sql = QStringLiteral("UPDATE ") + ColumnDecl::quote(table.actualTableName()) + QStringLiteral(" SET ") +
                      sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                      conditions.join(QStringLiteral(" AND "));
  const int changed = conn_->execute(sql, args);
  markWritten(table.actualTableName(), WriteKind::Update);
  return changed > 0;
}

int AppDatabase::deleteRows(const TableDescriptor& table, const Where& where) {
  assertWorker();
  QString sql = QStringLiteral("DELETE FROM ") + ColumnDecl::quote(table.actualTableName());
  if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.sql();
  const int changed = conn_->execute(sql, where.args());
  markWritten(table.actualTableName(), WriteKind::Delete);
  return changed;
}

// ---- Migrator -------------------------------------------------------------------

void Migrator::createTable(const TableDescriptor& table) { db_.conn_->executeScript(table.createTableSql()); }

void Migrator::addColumn(const TableDescriptor& table, const ColumnDecl& column) {
  db_.conn_->executeScript(table.addColumnSql(column));
}

void Migrator::execute(const QString& sql, const SqlArgs& args, const QSet<QString>& tables) {
  if (tables.isEmpty())
    db_.customStatement(sql, args);
  else
    db_.customUpdate(sql, args, tables);
}

QueryRows Migrator::select(const QString& sql, const SqlArgs& args) { return db_.customSelect(sql, args); }

int Migrator::userVersion() { return int(db_.conn_->scalar(QStringLiteral("PRAGMA user_version"), {}).toInteger()); }

bool Migrator::tableExists(const QString& table) {
  return !db_.conn_
              ->query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                      {SqlValue(table)})
              .empty();
}

QStringList Migrator::columnNames(const QString& table) {
  QStringList out;
  for (const QueryRow& row :
       db_.conn_->query(QStringLiteral("PRAGMA table_info(") + ColumnDecl::quote(table) + QLatin1Char(')'), {}))
    out << row.value(QStringLiteral("name")).toText();
  return out;
}

// ---- Watch ------------------------------------------------------------------------

void WatchBase::deliverError(std::exception_ptr error) {
  lastError_ = error;
  QString message;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    message = QString::fromUtf8(e.what());
  } catch (...) {
    message = QStringLiteral("unknown error");
  }
  emit failed(message);
}

#include "moc_app_database.cpp"
