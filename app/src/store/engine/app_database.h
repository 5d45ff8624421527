#pragma once
// The one local database of the process. It owns a worker thread with one
// SQLite connection; everything that touches the connection is a unit of work
// run there, one at a time, in arrival order:
//
//   const auto roles = co_await db.run([](AppDatabase& d) { return d.selectFrom<RoleData>().get(); });
//   const qint64 id = co_await db.transaction([c](AppDatabase& d) { return d.insert(c); });
//
// The connection opens lazily on the first unit: the documents directory
// (created with its parents), "app_database.sqlite" (none where one was made
// before is refused, MissingDatabaseError), a file of a newer schema refused
// untouched (NewerSchemaError), its pages checked (every page after an
// unclean end or an outside change, see database_state_file.h; otherwise what
// the start reads), WAL with synchronous FULL, create or
// upgrade and the every-opening step of the migration strategy, the
// before-open steps, then schema version 74. Destroying the object
// checkpoints the WAL into the file.
// Writes record their tables; after a unit's writes are committed the set is
// posted once as tablesChanged (a rollback posts nothing).
//
// This header is what callers of units need. Code inside units that selects
// or writes typed records includes database_records.h; watch queries come
// from watch.h.

#include "store/engine/db_errors.h"
#include "store/engine/migrator.h"
#include "store/engine/sql_value.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThread>
#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

struct sqlite3;
class SqliteConnection;
class AppDatabase;

// What a write did to its table; deletes also report the dependent tables.
enum class WriteKind { Insert, Update, Delete };
// Plain insert, or one that ignores a row whose key (or a UNIQUE column) exists.
enum class InsertMode { Insert, InsertOrIgnore };

namespace app_database_detail {

struct UnitStateBase {
  std::coroutine_handle<> handle;
  std::exception_ptr error;
};


// Suspends the awaiting coroutine until the worker has run the unit and the
// completion came back to the UI thread.
struct UnitAwaiter {
  AppDatabase* db;
  std::shared_ptr<UnitStateBase> state;
  std::function<void()> body;
  bool opens = true;  // open the file before the body (false: only say whether it is missing)
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h);
  void await_resume() const {
    if (state->error) std::rethrow_exception(state->error);
  }
};

// Waits (on the UI thread) until the documents directory is known.
struct DirectoryGate {
  AppDatabase* db;
  std::exception_ptr error;
  bool await_ready() const noexcept;
  void await_suspend(std::coroutine_handle<> h);
  void await_resume() const {
    if (error) std::rethrow_exception(error);
  }
};

}  // namespace app_database_detail

template <class Row>
class SelectBuilder;
template <class T>
class Watch;
class Where;
class TableDescriptor;
class ColumnMap;

class AppDatabase : public QObject {
  Q_OBJECT

public:
  static constexpr int kSchemaVersion = 74;
  static const char* const kFileName;  // "app_database.sqlite"

  // Evaluated on the UI thread at the first unit (the PathProvider's documents dir).
  using DocumentsDirFn = std::function<QCoro::Task<QString>()>;
  // Receives the failures that must reach the local log; called on the UI thread.
  using LogSink = std::function<void(const QString& message, const QString& error)>;

  explicit AppDatabase(QString documentsDir, MigrationStrategy migration = {}, QObject* parent = nullptr);
  explicit AppDatabase(DocumentsDirFn documentsDir, MigrationStrategy migration = {}, QObject* parent = nullptr);
  ~AppDatabase() override;

  // Plain factory; the provider keeps the one instance for the process.
  static std::unique_ptr<AppDatabase> create(DocumentsDirFn documentsDir, MigrationStrategy migration = {});

  // Set before the first unit.
  void setMigration(MigrationStrategy migration);
  void setLogSink(LogSink sink);

  // ---- UI thread ----------------------------------------------------------

  // Runs `unit(AppDatabase&)` on the worker; its exception is rethrown here.
  template <class F>
  QCoro::Task<std::invoke_result_t<F&, AppDatabase&>> run(F unit);
  // A unit inside BEGIN IMMEDIATE … COMMIT, rolled back when it throws.
  template <class F>
  QCoro::Task<std::invoke_result_t<F&, AppDatabase&>> transaction(F unit);
  // Re-runs `query` after every commit that touches one of `tables` (bursts
  // coalesce) and once at subscription. Dropping the handle stops it.
  template <class T>
  std::shared_ptr<Watch<T>> watch(QSet<QString> tables, std::function<T(AppDatabase&)> query);

  // Full path of the file once the documents directory is known, else empty.
  QString databasePath() const;

  // Fails with MissingDatabaseError when no file is where one was made
  // before, without opening or creating anything (nothing once open).
  QCoro::Task<void> checkNotMissing();
  // Lets the opening create a new file where one was made before: the user
  // asked for a new, empty database. Before the unit that opens.
  void allowNewFile() { newFileAllowed_ = true; }

  // How the last successful opening checked the file's pages.
  enum class PageCheck { None, Full, Light };
  PageCheck lastPageCheck() const { return lastPageCheck_.load(); }

  // ---- worker thread: inside a unit only -----------------------------------

  // Joins a running transaction; otherwise BEGIN IMMEDIATE … COMMIT, ROLLBACK
  // and rethrow when `body` throws.
  template <class F>
  auto inTransaction(F&& body) -> decltype(body());
  bool isInTransaction() const { return txDepth_ > 0; }
  // Runs `fn` once the running transaction has committed (at once outside one);
  // a rollback drops it. For what may only be said of stored data.
  void afterCommit(std::function<void()> fn);

  // Custom SQL with ? placeholders.
  QueryRows customSelect(const QString& sql, const SqlArgs& args = {});
  // None, the row, or TooManyRowsError.
  std::optional<QueryRow> customSelectSingleOrNull(const QString& sql, const SqlArgs& args = {});
  // A write that names the tables it changes; returns the rows changed.
  int customUpdate(const QString& sql, const SqlArgs& args, const QSet<QString>& tables,
                   WriteKind kind = WriteKind::Update);
  // A statement that notifies nothing (pragmas, DDL).
  void customStatement(const QString& sql, const SqlArgs& args = {});

  // Typed writes; every record is validated first (InvalidDataError).
  // Insert: returns the new row id (0 when InsertOrIgnore ignored the row).
  // (Declared with a deduced type, so a unit that writes records without
  // including database_records.h fails to compile instead of linking by luck.)
  template <class R>
  auto insert(const R& record, InsertMode mode = InsertMode::Insert);  // qint64
  // Insert that updates the row with the same primary key; returns its row id.
  template <class R>
  auto insertOnConflictUpdate(const R& record);  // qint64
  // Partial update of the matching rows with the present values; nothing
  // present runs no SQL and returns 0.
  template <class R>
  auto update(const R& record, const Where& where);  // int
  // Replaces the row chosen by the record's key: present values written,
  // absent columns with a default set back to it, others kept. True when a row changed.
  template <class R>
  auto replace(const R& record);  // bool
  template <class Table>
  auto deleteWhere(const Where& where);  // int
  // Several inserts as one unit.
  template <class R>
  auto insertAll(const std::vector<R>& records, InsertMode mode = InsertMode::Insert);  // void

  template <class Row>
  SelectBuilder<Row> selectFrom() {
    return SelectBuilder<Row>(*this);
  }

  // Lazily built, worker-side members (DAOs): one per type, constructed with
  // this database on first use and kept for its life.
  template <class T>
  T& member();

  // The raw connection, for benchmarks, tools and BulkInsert.
  sqlite3* connectionHandle();

  // Every index the opening makes sure of, by name (for the schema check).
  static QStringList indexNames();

  // Untyped cores of the typed writes (descriptor names, bound values).
  qint64 insertColumns(const TableDescriptor& table, const ColumnMap& columns, InsertMode mode);
  qint64 upsertColumns(const TableDescriptor& table, const ColumnMap& columns);
  int updateColumns(const TableDescriptor& table, const ColumnMap& columns, const Where& where);
  bool replaceColumns(const TableDescriptor& table, const ColumnMap& columns);
  int deleteRows(const TableDescriptor& table, const Where& where);

  // Records a write for change notification (typed writes do this themselves).
  void markWritten(const QString& table, WriteKind kind);
  // The tables the delete rules add for a delete in `table` (rules 1 to 12).
  static QStringList deleteDependents(const QString& table);

signals:
  void tablesChanged(QSet<QString> tables);

private:
  friend struct app_database_detail::UnitAwaiter;
  friend struct app_database_detail::DirectoryGate;
  friend class Migrator;

  void submit(std::shared_ptr<app_database_detail::UnitStateBase> state, std::function<void()> body, bool opens = true);
  // The one coroutine every unit runs in: waits for the directory, runs `body`
  // on the worker and rethrows its exception here. run() and transaction()
  // only wrap the caller's function, so each call site adds no coroutine.
  QCoro::Task<void> runBody(std::function<void()> body, bool opens = true);
  bool directoryReady() const { return dirState_ == DirState::Ready; }
  void waitForDirectory(app_database_detail::DirectoryGate* gate, std::coroutine_handle<> h);
  static QCoro::Task<void> resolveDirectory(QPointer<AppDatabase> self);

  // Worker side.
  void assertWorker() const;
  void ensureOpen(const QString& directory);
  // Whether this installation made its database before: its record in the
  // documents folder or the preference the migration strategy reads.
  bool madeBefore(const QString& directory);
  // MissingDatabaseError when no file is where one was made (and no new one was asked for).
  void refuseMissing(const QString& directory);
  // Refuses a file that cannot be written or an empty one where a database was.
  void refuseUnwritableOrEmpty(const QString& path, bool madeBefore);
  // PRAGMA quick_check of every page; a damaged page throws a SQLITE_CORRUPT DbError.
  void checkPages();
  // The same check of the tables the start reads (sign-in, settings) and the schema.
  void checkWhatTheStartReads();
  // Records, before the first write, that the file is open (no clean stamp);
  // `created`: a database was made here (not yet for a file the opening creates).
  void recordOpen(const QString& directory, bool created);
  // After the last checkpoint and close: the file's stamp, for the next opening.
  void recordCleanClose();
  void runBeforeOpenSteps(int storedVersion);
  void ensurePerformanceIndexes();
  void logFromWorker(const QString& message, const QString& error);
  void begin();
  void commit();
  void rollback();
  QueryRows selectRows(const QString& sql, const SqlArgs& args);

  enum class DirState { Unresolved, Resolving, Ready };
  struct DirWaiter {
    app_database_detail::DirectoryGate* gate;
    std::coroutine_handle<> handle;
  };

  // UI side.
  DocumentsDirFn dirFn_;
  QString dir_;
  DirState dirState_ = DirState::Unresolved;
  std::vector<DirWaiter> dirWaiters_;
  LogSink logSink_;
  MigrationStrategy migration_;

  // Worker side.
  QThread thread_;
  QObject* workerContext_ = nullptr;
  std::unique_ptr<SqliteConnection> conn_;
  bool open_ = false;
  QString openDir_;  // where the open file is (its record beside it)
  std::atomic<bool> newFileAllowed_ = false;
  std::atomic<PageCheck> lastPageCheck_ = PageCheck::None;
  int txDepth_ = 0;
  QSet<QString> committed_;
  QSet<QString> pendingTx_;
  std::vector<std::function<void()>> afterCommit_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> members_;
};

// ---- templates ---------------------------------------------------------------

namespace app_database_detail {
// Hands the unit's value on once the unit has run: one coroutine per result type.
template <class R>
QCoro::Task<R> takeValue(QCoro::Task<void> ran, std::shared_ptr<std::optional<R>> value) {
  co_await ran;
  co_return std::move(**value);
}
}  // namespace app_database_detail

template <class F>
QCoro::Task<std::invoke_result_t<F&, AppDatabase&>> AppDatabase::run(F unit) {
  using R = std::invoke_result_t<F&, AppDatabase&>;
  auto fn = std::make_shared<F>(std::move(unit));
  if constexpr (std::is_void_v<R>) {
    return runBody([this, fn]() { (*fn)(*this); });
  } else {
    auto value = std::make_shared<std::optional<R>>();
    return app_database_detail::takeValue<R>(runBody([this, fn, value]() { value->emplace((*fn)(*this)); }), value);
  }
}

template <class F>
QCoro::Task<std::invoke_result_t<F&, AppDatabase&>> AppDatabase::transaction(F unit) {
  auto fn = std::make_shared<F>(std::move(unit));
  return run([fn](AppDatabase& db) { return db.inTransaction([&]() { return (*fn)(db); }); });
}

template <class F>
auto AppDatabase::inTransaction(F&& body) -> decltype(body()) {
  assertWorker();
  if (txDepth_ > 0) {
    ++txDepth_;
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{txDepth_};
    return body();
  }
  begin();
  try {
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      commit();
    } else {
      auto result = body();
      commit();
      return result;
    }
  } catch (...) {
    rollback();
    throw;
  }
}

template <class T>
T& AppDatabase::member() {
  assertWorker();
  const std::type_index key(typeid(T));
  auto it = members_.find(key);
  if (it == members_.end())
    it = members_.emplace(key, std::static_pointer_cast<void>(std::make_shared<T>(*this))).first;
  return *static_cast<T*>(it->second.get());
}
