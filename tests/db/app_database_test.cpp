#include "db_fixture.h"
#include "store/engine/sqlite_connection.h"
#include "store/access/roles_table.h"
#include "sample_table.h"
#include "store/engine/database_records.h"
#include "store/engine/watch.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QUrl>
#include <sqlite3.h>

#include <gtest/gtest.h>

using db_test::DbTest;

namespace {

QStringList indexNames(DbTest* t, AppDatabase& db) {
  (void)t;
  return testing_support::runTask(db.run([](AppDatabase& d) {
    QStringList out;
    for (const QueryRow& r : d.customSelect(
             QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' ORDER BY name")))
      out << r.at(0).toText();
    return out;
  }));
}

// Writes a file directly, as an older installation could have left it.
void writeRawFile(const QString& path, const QStringList& statements) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
  for (const QString& s : statements)
    ASSERT_EQ(sqlite3_exec(raw, s.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << s.toStdString();
  sqlite3_close(raw);
}

QSet<QString> lastChange(const QSignalSpy& spy) { return spy.last().at(0).value<QSet<QString>>(); }

}  // namespace

TEST_F(DbTest, OpensLazilyInANewNestedDirectory) {
  open();
  EXPECT_FALSE(QFileInfo::exists(docs()));  // nothing before the first unit
  EXPECT_EQ(run([](AppDatabase& d) { return d.isInTransaction(); }), false);
  EXPECT_TRUE(QFileInfo::exists(dbFile()));
  EXPECT_EQ(creations, 1);
  EXPECT_EQ(scalar(QStringLiteral("PRAGMA foreign_keys")).integer(), 1);
  EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")).integer(), 74);
  EXPECT_TRUE(logs.empty());
}

TEST_F(DbTest, DocumentsDirectoryComesFromTheUiSideFunction) {
  int calls = 0;
  bool fail = true;
  const QString dir = docs();
  auto fn = [callsPtr = &calls, failPtr = &fail, dir]() -> QCoro::Task<QString> {
    ++*callsPtr;
    if (*failPtr) throw std::runtime_error("no directory");
    co_return dir;
  };
  db = std::make_unique<AppDatabase>(AppDatabase::DocumentsDirFn(fn), db_test::creating(db_test::standInTables()));
  EXPECT_THROW(run([](AppDatabase&) { return 1; }), std::runtime_error);  // reaches the unit
  fail = false;
  // Several units sent before the directory is known run after it, in order.
  std::vector<int> order;
  auto a = db->run([&order](AppDatabase&) { order.push_back(1); });
  auto b = db->run([&order](AppDatabase&) { order.push_back(2); });
  testing_support::runTask(db->run([&order](AppDatabase&) { order.push_back(3); }));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(db->databasePath(), dbFile());
}

TEST_F(DbTest, OpenClosureIndexAndPerformanceIndexes) {
  open();
  run([](AppDatabase& d) {
    d.customUpdate(QStringLiteral("INSERT INTO fiscal_closures (status) VALUES ('open')"), {},
                   {QStringLiteral("fiscal_closures")});
  });
  try {
    run([](AppDatabase& d) {
      d.customUpdate(QStringLiteral("INSERT INTO fiscal_closures (status) VALUES ('open')"), {},
                     {QStringLiteral("fiscal_closures")});
    });
    FAIL() << "a second open closure was stored";
  } catch (const DbError& e) {
    EXPECT_EQ(e.extendedCode(), 2067);
    EXPECT_TRUE(e.isUnique());
  }
  EXPECT_NO_THROW(run([](AppDatabase& d) {
    d.customUpdate(QStringLiteral("INSERT INTO fiscal_closures (status) VALUES ('closed')"), {},
                   {QStringLiteral("fiscal_closures")});
  }));

  const QStringList expected = {"idx_cash_movements_closure_id",
                                "idx_cash_movements_work_shift_id",
                                "idx_credit_payments_invoice_id",
                                "idx_invoice_items_invoice_id",
                                "idx_invoice_items_product_id",
                                "idx_invoices_customer_id",
                                "idx_invoices_date",
                                "idx_invoices_fiscal_close_id",
                                "idx_invoices_is_synced",
                                "idx_invoices_work_shift_id",
                                "idx_payments_date",
                                "idx_payments_invoice_id",
                                "idx_stock_movements_product_id",
                                "idx_unique_open_closure",
                                "idx_work_shifts_fiscal_closure_id"};
  EXPECT_EQ(indexNames(this, *db), expected);

  // A second opening changes and logs nothing.
  const QString schema = scalar(QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master")).toText();
  reopen();
  EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master")).toText(), schema);
  EXPECT_EQ(creations, 1);
  EXPECT_TRUE(logs.empty());
}

TEST_F(DbTest, MissingColumnIsSkippedAndAFailingIndexIsLoggedOnce) {
  QStringList tables = db_test::standInTables();
  tables.replaceInStrings(
      QStringLiteral("CREATE TABLE credit_payments (id INTEGER PRIMARY KEY AUTOINCREMENT, invoice_id INTEGER)"),
      QStringLiteral("CREATE TABLE credit_payments (id INTEGER PRIMARY KEY AUTOINCREMENT)"));
  // An object already holding the index's name makes its statement fail.
  tables << QStringLiteral("CREATE TABLE idx_invoices_date (x INTEGER)");
  open(db_test::creating(tables));
  const QStringList names = indexNames(this, *db);
  EXPECT_FALSE(names.contains(QStringLiteral("idx_credit_payments_invoice_id")));
  EXPECT_TRUE(names.contains(QStringLiteral("idx_stock_movements_product_id")));  // later pairs still ran
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].message, QStringLiteral("⚠️ [DB] No se pudo crear el índice invoices.date"));
  EXPECT_TRUE(logs[0].error.contains(QStringLiteral("idx_invoices_date"))) << logs[0].error.toStdString();
  EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")).integer(), 74);  // the opening completed
}

TEST_F(DbTest, DuplicateOpenClosuresOpenWithoutTheIndexUntilRepaired) {
  QStringList statements = db_test::standInTables();
  statements << QStringLiteral("INSERT INTO fiscal_closures (status) VALUES ('open'), ('open')")
             << QStringLiteral("PRAGMA user_version = 74");
  writeRawFile(dbFile(), statements);
  open();
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM fiscal_closures WHERE status = 'open'")).integer(), 2);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_TRUE(
      logs[0].message.startsWith(QStringLiteral("⚠️ [DB] No se pudo crear el índice idx_unique_open_closure")));
  EXPECT_FALSE(indexNames(this, *db).contains(QStringLiteral("idx_unique_open_closure")));
  EXPECT_TRUE(indexNames(this, *db).contains(QStringLiteral("idx_invoices_date")));  // the rest of the opening ran
  EXPECT_EQ(creations, 0);

  // Once the data is repaired the next opening builds the index.
  run([](AppDatabase& d) {
    d.customUpdate(QStringLiteral("UPDATE fiscal_closures SET status = 'closed' WHERE id = 1"), {},
                   {QStringLiteral("fiscal_closures")});
  });
  logs.clear();
  reopen();
  EXPECT_TRUE(indexNames(this, *db).contains(QStringLiteral("idx_unique_open_closure")));
  EXPECT_TRUE(logs.empty());
}

TEST_F(DbTest, AnyOtherBeforeOpenFailureFailsTheOpeningAndKeepsTheVersion) {
  // No fiscal_closures table: the unique index cannot be built for another reason.
  open(db_test::creating({RolesTable::descriptor().createTableSql()}, &creations));
  EXPECT_THROW(run([](AppDatabase&) { return 0; }), DbError);
  EXPECT_THROW(run([](AppDatabase&) { return 0; }), DbError);  // tried again, fails again
  EXPECT_EQ(creations, 2);
  db.reset();
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(dbFile().toUtf8().constData(), &raw), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(raw, "PRAGMA user_version", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 0);
  sqlite3_finalize(st);
  sqlite3_close(raw);
}

TEST_F(DbTest, UpgradeRunsForAnOlderVersionOnly) {
  writeRawFile(dbFile(), db_test::standInTables() << QStringLiteral("PRAGMA user_version = 73"));
  std::vector<std::pair<int, int>> upgrades;
  MigrationStrategy s;
  s.onCreate = [](Migrator&) { FAIL() << "creation on an existing file"; };
  s.onUpgrade = [&upgrades](Migrator& m, int from, int to) {
    upgrades.emplace_back(from, to);
    EXPECT_EQ(m.userVersion(), 73);
    m.addColumn(RolesTable::descriptor(), ColumnDecl::text(QStringLiteral("extra")).nullable());
    EXPECT_THROW(m.addColumn(RolesTable::descriptor(), ColumnDecl::text(QStringLiteral("extra")).nullable()), DbError);
    EXPECT_TRUE(m.columnNames(QStringLiteral("roles")).contains(QStringLiteral("extra")));
  };
  open(s);
  EXPECT_EQ(scalar(QStringLiteral("PRAGMA user_version")).integer(), 74);
  EXPECT_EQ(upgrades, (std::vector<std::pair<int, int>>{{73, 74}}));
}

TEST_F(DbTest, NotificationsFollowCommits) {
  open();
  QSignalSpy spy(db.get(), &AppDatabase::tablesChanged);
  run([](AppDatabase& d) { d.insert(RolesCompanion::insert(QStringLiteral("Admin"))); });
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(lastChange(spy), QSet<QString>{QStringLiteral("roles")});  // an insert notifies its own table only

  // A rolled-back transaction stores and notifies nothing; its exception reaches the caller.
  EXPECT_THROW(transaction([](AppDatabase& d) {
                 d.insert(RolesCompanion::insert(QStringLiteral("Cajero")));
                 throw std::runtime_error("abort");
               }),
               std::runtime_error);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM roles")).integer(), 1);

  // A nested transaction joins the outer one: the inner's writes go with the outer's rollback.
  EXPECT_THROW(transaction([](AppDatabase& d) {
                 d.inTransaction([&] {
                   EXPECT_TRUE(d.isInTransaction());
                   d.insert(RolesCompanion::insert(QStringLiteral("Interno")));
                 });
                 throw std::runtime_error("outer fails after the inner finished");
               }),
               std::runtime_error);
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM roles")).integer(), 1);
  EXPECT_EQ(spy.count(), 1);

  // One committed transaction over two tables: one signal with both.
  transaction([](AppDatabase& d) {
    d.insert(RolesCompanion::insert(QStringLiteral("Dos")));
    d.insert(SamplesCompanion{});
  });
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(lastChange(spy), (QSet<QString>{QStringLiteral("roles"), QStringLiteral("samples")}));

  // A delete adds the dependents of the delete rules.
  run([](AppDatabase& d) { d.deleteWhere<RolesTable>(Where::eq(RolesTable::name(), QStringLiteral("Dos"))); });
  EXPECT_EQ(lastChange(spy),
            (QSet<QString>{QStringLiteral("roles"), QStringLiteral("user_roles"), QStringLiteral("role_permissions")}));
  // Autocommitted writes before a failure in a plain unit are committed, so they notify.
  EXPECT_THROW(run([](AppDatabase& d) {
                 d.insert(SamplesCompanion{});
                 d.insert(RolesCompanion{});
               }),
               InvalidDataError);
  EXPECT_EQ(lastChange(spy), QSet<QString>{QStringLiteral("samples")});
}

TEST_F(DbTest, ForeignKeyFailureCarries787AndRollsBackTheTransaction) {
  open();
  try {
    transaction([](AppDatabase& d) {
      d.customUpdate(QStringLiteral("INSERT INTO invoices (date) VALUES (1)"), {}, {QStringLiteral("invoices")});
      d.customUpdate(QStringLiteral("INSERT INTO invoice_items (invoice_id, product_id) VALUES (999, 1)"), {},
                     {QStringLiteral("invoice_items")});
    });
    FAIL() << "reference not enforced";
  } catch (const DbError& e) {
    EXPECT_EQ(e.extendedCode(), 787);
    EXPECT_TRUE(e.isForeignKey());
    EXPECT_FALSE(e.isUnique());
  }
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM invoices")).integer(), 0);
}

TEST_F(DbTest, WatchesRerunOnDependentDeletesAndStopWhenDropped) {
  open();
  run([](AppDatabase& d) {
    d.customStatement(QStringLiteral("INSERT INTO payment_methods (name) VALUES ('Efectivo')"));
    d.customStatement(QStringLiteral("INSERT INTO invoices (date) VALUES (1)"));
    d.customStatement(QStringLiteral("INSERT INTO invoice_items (invoice_id, product_id) VALUES (1, 1), (1, 2)"));
    d.customStatement(QStringLiteral("INSERT INTO payments (invoice_id, method_id) VALUES (1, 1)"));
  });
  auto items = db->watch<qint64>({QStringLiteral("invoice_items")}, [](AppDatabase& d) {
    return d.customSelect(QStringLiteral("SELECT COUNT(*) FROM invoice_items")).front().at(0).integer();
  });
  auto methods = db->watch<qint64>({QStringLiteral("payments")}, [](AppDatabase& d) {
    return d.customSelect(QStringLiteral("SELECT COUNT(*) FROM payments WHERE method_id IS NULL"))
        .front()
        .at(0)
        .integer();
  });
  EXPECT_EQ(testing_support::runTask(items->next()), 2);  // once at subscription
  if (methods->emissions() == 0) testing_support::runTask(methods->next());
  EXPECT_EQ(*methods->latest(), 0);

  // Rule 3: deleting a payment method re-runs the watch on payments.
  run([](AppDatabase& d) {
    d.customUpdate(QStringLiteral("DELETE FROM payment_methods"), {}, {QStringLiteral("payment_methods")},
                   WriteKind::Delete);
  });
  EXPECT_EQ(testing_support::runTask(methods->next()), 1);
  // Rule 1: deleting an invoice re-runs the watch on its items.
  run([](AppDatabase& d) {
    d.customUpdate(QStringLiteral("DELETE FROM invoices"), {}, {QStringLiteral("invoices")}, WriteKind::Delete);
  });
  EXPECT_EQ(testing_support::runTask(items->next()), 0);

  // A write to another table does not re-run it.
  const int before = items->emissions();
  run([](AppDatabase& d) { d.insert(RolesCompanion::insert(QStringLiteral("Otro"))); });
  run([](AppDatabase& d) { d.customStatement(QStringLiteral("INSERT INTO invoices (date) VALUES (2)")); });
  // A burst of five commits sent back to back gives one new result, the final one.
  std::vector<QCoro::Task<void>> burst;
  for (int i = 0; i < 5; ++i)
    burst.push_back(db->run([i](AppDatabase& d) {
      d.customUpdate(QStringLiteral("INSERT INTO invoice_items (invoice_id, product_id) VALUES (2, ?)"), {SqlValue(i)},
                     {QStringLiteral("invoice_items")});
    }));
  EXPECT_EQ(testing_support::runTask(items->next()), 5);
  EXPECT_EQ(items->emissions() - before, 1);

  // Dropping the handle stops it.
  QPointer<WatchBase> gone(items.get());
  items.reset();
  EXPECT_TRUE(gone.isNull());
  run([](AppDatabase& d) {
    d.customUpdate(QStringLiteral("DELETE FROM invoice_items"), {}, {QStringLiteral("invoice_items")},
                   WriteKind::Delete);
  });
  QCoreApplication::processEvents();
}

TEST_F(DbTest, WatchNeverShowsARolledBackWrite) {
  open();
  auto roles = db->watch<std::vector<RoleData>>({QStringLiteral("roles")},
                                                [](AppDatabase& d) { return d.selectFrom<RoleData>().get(); });
  EXPECT_TRUE(testing_support::runTask(roles->next()).empty());
  std::vector<size_t> seen;
  roles->setListener([&seen](const std::vector<RoleData>& r) { seen.push_back(r.size()); });
  EXPECT_THROW(transaction([](AppDatabase& d) {
                 d.insert(RolesCompanion::insert(QStringLiteral("Fantasma")));
                 throw std::runtime_error("rollback");
               }),
               std::runtime_error);
  run([](AppDatabase& d) { d.insert(RolesCompanion::insert(QStringLiteral("Real"))); });
  testing_support::runTask(roles->next());
  EXPECT_EQ(seen, (std::vector<size_t>{1}));
  EXPECT_EQ(roles->latest()->front().name, QStringLiteral("Real"));
}

TEST_F(DbTest, UnitsRunOneAtATimeInArrivalOrderOnTheWorker) {
  open();
  std::vector<int> order;
  std::vector<QCoro::Task<void>> pending;
  QThread* ui = QThread::currentThread();
  bool offUi = true;
  for (int i = 0; i < 20; ++i)
    pending.push_back(db->run([&order, &offUi, ui, i](AppDatabase&) {
      offUi = offUi && QThread::currentThread() != ui;
      order.push_back(i);
    }));
  testing_support::runTask(db->run([](AppDatabase&) {}));
  std::vector<int> expected(20);
  for (int i = 0; i < 20; ++i) expected[size_t(i)] = i;
  EXPECT_EQ(order, expected);
  EXPECT_TRUE(offUi);
}

namespace {

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Holds a raw connection's result of one statement as text.
QString rawScalar(sqlite3* raw, const char* sql) {
  sqlite3_stmt* st = nullptr;
  QString out;
  if (sqlite3_prepare_v2(raw, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
    out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  return out;
}

}  // namespace

// A sale shown as saved must survive a power cut: WAL with synchronous FULL on
// every opening, whatever mode the file was left in.
TEST_F(DbTest, EveryOpeningUsesWalWithFullSync) {
  writeRawFile(dbFile(), db_test::standInTables() << QStringLiteral("PRAGMA journal_mode = DELETE")
                                                  << QStringLiteral("PRAGMA user_version = 74"));
  for (int opening = 0; opening < 2; ++opening) {
    opening == 0 ? (void)open() : reopen();
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA journal_mode")).toText(), QStringLiteral("wal"));
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA synchronous")).integer(), 2) << "FULL";
  }
  EXPECT_TRUE(logs.empty());
}

// Where the file cannot have WAL (here: no locking, so no shared memory),
// DELETE with synchronous EXTRA, which also syncs the folder after a commit.
TEST_F(DbTest, WithoutWalTheJournalFallsBackToDeleteWithExtraSync) {
  writeRawFile(dbFile(), db_test::standInTables());
  sqlite3* raw = nullptr;
  const QByteArray uri = "file:" + QUrl::toPercentEncoding(dbFile(), "/") + "?nolock=1";
  ASSERT_EQ(sqlite3_open_v2(uri.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr), SQLITE_OK);
  EXPECT_EQ(SqliteConnection::applyDurableJournal(raw), QStringLiteral("delete"));
  EXPECT_EQ(rawScalar(raw, "PRAGMA journal_mode"), QStringLiteral("delete"));
  EXPECT_EQ(rawScalar(raw, "PRAGMA synchronous"), QStringLiteral("3")) << "EXTRA";
  sqlite3_close(raw);
}

// Destroying the database (the program quitting) moves the WAL into the file:
// the file alone, copied without its companions, holds every commit.
TEST_F(DbTest, AtCloseTheWalIsCheckpointedIntoTheFile) {
  open();
  run([](AppDatabase& d) { d.insert(RolesCompanion::insert(QStringLiteral("Cajera"))); });
  EXPECT_GT(QFileInfo(dbFile() + QStringLiteral("-wal")).size(), 0);
  // Another connection reads the commit while the worker's connection is open.
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open_v2(dbFile().toUtf8().constData(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  EXPECT_EQ(rawScalar(reader, "SELECT name FROM roles"), QStringLiteral("Cajera"));
  sqlite3_close(reader);

  db.reset();
  EXPECT_EQ(QFileInfo(dbFile() + QStringLiteral("-wal")).size(), 0);
  const QString copy = tmp.filePath(QStringLiteral("copy.sqlite"));
  ASSERT_TRUE(QFile::copy(dbFile(), copy));
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2(copy.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  EXPECT_EQ(rawScalar(raw, "SELECT name FROM roles"), QStringLiteral("Cajera"));
  sqlite3_close(raw);
}

// A file written by a newer program is refused before anything touches it:
// no before-open step, no index, no checkpoint of the WAL it left behind.
TEST_F(DbTest, AFileOfANewerSchemaIsRefusedAndLeftByteForByte) {
  enum Journal { Rollback, WalLeftBehind, WalClosedCleanly };
  for (const Journal journal : {Rollback, WalLeftBehind, WalClosedCleanly}) {
    SCOPED_TRACE(int(journal));
    const bool walLeftBehind = journal == WalLeftBehind;
    QFile::remove(dbFile());
    QFile::remove(dbFile() + QStringLiteral("-wal"));
    QFile::remove(dbFile() + QStringLiteral("-shm"));
    QDir().mkpath(docs());
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(dbFile().toUtf8().constData(), &raw), SQLITE_OK);
    if (journal != Rollback) sqlite3_exec(raw, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    if (walLeftBehind) sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const QStringList statements = db_test::standInTables() << QStringLiteral("PRAGMA user_version = 75");
    for (const QString& s : statements)
      ASSERT_EQ(sqlite3_exec(raw, s.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    const QByteArray file = fileBytes(dbFile());
    const QByteArray wal = fileBytes(dbFile() + QStringLiteral("-wal"));
    ASSERT_EQ(wal.isEmpty(), !walLeftBehind);
    const bool sidesBefore[] = {QFile::exists(dbFile() + QStringLiteral("-wal")),
                                QFile::exists(dbFile() + QStringLiteral("-shm"))};

    creations = 0;
    open();
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        run([](AppDatabase&) { return 0; });
        ADD_FAILURE() << "a schema-75 file was opened";
      } catch (const NewerSchemaError& e) {
        EXPECT_EQ(e.fileVersion(), 75);
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("La base de datos fue guardada por una versión más reciente del programa (esquema "
                                 "75; esta versión usa el 74). Actualiza el programa para abrirla; el archivo no se "
                                 "modificó."));
      }
    }
    db.reset();
    EXPECT_EQ(creations, 0);
    EXPECT_TRUE(fileBytes(dbFile()) == file) << "the file changed";
    EXPECT_TRUE(fileBytes(dbFile() + QStringLiteral("-wal")) == wal) << "the WAL changed";
    // Side files the refused opening made are gone; those it found stay.
    EXPECT_EQ(QFile::exists(dbFile() + QStringLiteral("-wal")), sidesBefore[0]);
    EXPECT_EQ(QFile::exists(dbFile() + QStringLiteral("-shm")), sidesBefore[1]);
    EXPECT_TRUE(logs.empty());
  }
}

namespace {

// The stand-in schema, and whether the installation made its database before
// as the preferences say it (the other half of that knowledge is the record
// the database keeps beside its file).
MigrationStrategy madeBeforeSays(bool* preference, int* creations) {
  MigrationStrategy s = db_test::creating(db_test::standInTables(), creations);
  s.madeBefore = [preference] { return *preference; };
  return s;
}

QStringList entriesOf(const QString& dir) {
  return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

// Once a database was made, no file where it was is refused on its own: a
// renamed documents folder is not made again, a moved file is not replaced,
// whichever of the two folders still knows the database was made. Only the
// user's explicit choice makes a new one.
TEST_F(DbTest, AMissingFileWhereADatabaseWasMadeIsRefusedUntilANewOneIsAskedFor) {
  const struct {
    const char* name;
    bool folderRenamed;  // the documents folder (and the record in it) is gone
    bool preference;     // the support folder still says the database was made
  } cases[] = {
      {"documents folder renamed", true, true},
      {"file moved", false, true},
      {"file moved and the support folder lost too", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(tmp.filePath(QStringLiteral("home"))).removeRecursively();
    bool preference = false;
    creations = 0;
    open(madeBeforeSays(&preference, &creations));
    run([](AppDatabase& d) { d.insert(RolesCompanion::insert(QStringLiteral("Cajera"))); });
    db.reset();
    preference = c.preference;
    const QString renamed = tmp.filePath(QStringLiteral("home/docs/Documentos"));
    if (c.folderRenamed) {
      ASSERT_TRUE(QDir().rename(docs(), renamed));
    } else {
      ASSERT_TRUE(QFile::rename(dbFile(), tmp.filePath(QStringLiteral("home/moved.sqlite"))));
    }
    const QStringList before = entriesOf(docs());

    open(madeBeforeSays(&preference, &creations));
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        testing_support::runTask(db->checkNotMissing());
        ADD_FAILURE() << "the missing file was not said";
      } catch (const MissingDatabaseError& e) {
        EXPECT_EQ(e.path(), dbFile());
      }
      EXPECT_THROW(run([](AppDatabase&) { return 0; }), MissingDatabaseError);
    }
    EXPECT_EQ(QFileInfo::exists(docs()), !c.folderRenamed) << "the folder was made again";
    EXPECT_EQ(entriesOf(docs()), before);
    EXPECT_EQ(creations, 1);

    db->allowNewFile();
    testing_support::runTask(db->checkNotMissing());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM roles")).integer(), 0);
    EXPECT_EQ(creations, 2);
    db.reset();
    // The new file is the installation's database from now on.
    preference = false;
    open(madeBeforeSays(&preference, &creations));
    EXPECT_EQ(run([](AppDatabase&) { return 1; }), 1);
    EXPECT_EQ(creations, 2);
    db.reset();
  }
}

// An emptied file is a damaged database even when the preferences are lost:
// the record beside it knows a database was made.
TEST_F(DbTest, AnEmptiedFileIsDamagedWithoutThePreferenceToo) {
  bool preference = false;
  open(madeBeforeSays(&preference, &creations));
  run([](AppDatabase&) { return 0; });
  db.reset();
  ASSERT_TRUE(QFile::resize(dbFile(), 0));
  open(madeBeforeSays(&preference, &creations));
  try {
    run([](AppDatabase&) { return 0; });
    ADD_FAILURE() << "an emptied file was taken for a new one";
  } catch (const DbError& e) {
    EXPECT_EQ(e.primaryCode(), SQLITE_NOTADB);
  }
  EXPECT_EQ(QFileInfo(dbFile()).size(), 0);
  EXPECT_EQ(creations, 1);
}

namespace {

// A few megabytes of rows, so that the damage below lands far from what the
// start reads.
void addBallast(AppDatabase& d) {
  d.customStatement(QStringLiteral("CREATE TABLE ballast (id INTEGER PRIMARY KEY, data BLOB NOT NULL)"));
  d.customStatement(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                   "INSERT INTO ballast (data) SELECT randomblob(1000) FROM n"));
}

void writeAt(const QString& path, qint64 offset, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.seek(offset));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray noise(int size) {
  QByteArray out(size, '\0');
  for (int i = 0; i < size; ++i) out[i] = char((quint64(i) * 7919 + 13) % 251);
  return out;
}

}  // namespace

// Every page is read again after an unclean end or a change made outside the
// program since the last clean close; a file closed cleanly and untouched
// since is not read whole again.
TEST_F(DbTest, EveryPageIsCheckedAfterAnUncleanEndOrAnOutsideChange) {
  const QString record = docs() + QStringLiteral("/app_database.state.json");
  const struct {
    const char* name;
    std::function<void()> sinceTheClose;
    AppDatabase::PageCheck expected;
  } cases[] = {
      {"closed cleanly, nothing changed", [] {}, AppDatabase::PageCheck::Light},
      {"no record (an older installation)", [record] { QFile::remove(record); }, AppDatabase::PageCheck::Full},
      {"a garbled record", [record] { writeAt(record, 0, QByteArray("{\"created\": tru")); },
       AppDatabase::PageCheck::Full},
      {"killed while open",
       [this, record] {
         // What a killed process leaves: the record as it is while the file is open.
         open();
         run([](AppDatabase& d) { d.customStatement(QStringLiteral("INSERT INTO roles (name) VALUES ('x')")); });
         const QByteArray whileOpen = fileBytes(record);
         db.reset();
         QFile f(record);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
         f.write(whileOpen);
       },
       AppDatabase::PageCheck::Full},
      {"written by another program",
       [this] { writeRawFile(dbFile(), {QStringLiteral("INSERT INTO roles (name) VALUES ('y')")}); },
       AppDatabase::PageCheck::Full},
      {"a WAL another program left",
       [this] {
         sqlite3* raw = nullptr;
         ASSERT_EQ(sqlite3_open(dbFile().toUtf8().constData(), &raw), SQLITE_OK);
         sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
         sqlite3_exec(raw, "PRAGMA journal_mode = WAL; INSERT INTO roles (name) VALUES ('z')", nullptr, nullptr,
                      nullptr);
         sqlite3_close(raw);
       },
       AppDatabase::PageCheck::Full},
      {"a page changed and its time put back",
       [this] {
         const QDateTime modified = QFileInfo(dbFile()).lastModified();
         writeAt(dbFile(), QFileInfo(dbFile()).size() - 4096, noise(4096));
         QFile f(dbFile());
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
       },
       AppDatabase::PageCheck::Full},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(docs()).removeRecursively();
    open();
    run([](AppDatabase& d) { addBallast(d); });
    EXPECT_EQ(db->lastPageCheck(), AppDatabase::PageCheck::Full);
    db.reset();
    c.sinceTheClose();
    open();
    try {
      run([](AppDatabase&) { return 0; });
      EXPECT_EQ(db->lastPageCheck(), c.expected);
    } catch (const DbError& e) {
      // Only the damaged page may be refused, and only by the full check.
      EXPECT_EQ(e.primaryCode(), SQLITE_CORRUPT) << e.what();
      EXPECT_EQ(c.expected, AppDatabase::PageCheck::Full);
    }
    db.reset();
  }
}

// Each kind of damage made after a clean close is refused at the opening and
// the file is left byte for byte, however far from what the start reads.
TEST_F(DbTest, EveryDamagedFileIsRefusedAfterACleanCloseAndLeftAsFound) {
  const struct {
    const char* name;
    std::function<void(const QString&)> damage;
  } cases[] = {
      {"a damaged page near the end of a large file",
       [](const QString& file) { writeAt(file, QFileInfo(file).size() - 2 * 4096, noise(4096)); }},
      {"a zeroed page",
       [](const QString& file) { writeAt(file, (QFileInfo(file).size() / 4096 / 2) * 4096, QByteArray(4096, '\0')); }},
      {"a truncated file",
       [](const QString& file) { ASSERT_TRUE(QFile::resize(file, QFileInfo(file).size() * 2 / 3)); }},
      {"not SQLite", [](const QString& file) { writeAt(file, 0, noise(int(QFileInfo(file).size()))); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(docs()).removeRecursively();
    open();
    run([](AppDatabase& d) { addBallast(d); });
    db.reset();
    ASSERT_GT(QFileInfo(dbFile()).size(), 3'000'000);
    // Nothing open and nothing left to check: the next opening would only read what the start reads.
    open();
    run([](AppDatabase&) { return 0; });
    ASSERT_EQ(db->lastPageCheck(), AppDatabase::PageCheck::Light);
    db.reset();

    c.damage(dbFile());
    const QByteArray damaged = fileBytes(dbFile());
    const QStringList entries = entriesOf(docs());
    open();
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        run([](AppDatabase&) { return 0; });
        ADD_FAILURE() << "a damaged file was opened";
      } catch (const DbError& e) {
        EXPECT_TRUE(e.primaryCode() == SQLITE_CORRUPT || e.primaryCode() == SQLITE_NOTADB) << e.what();
      }
    }
    db.reset();
    EXPECT_TRUE(fileBytes(dbFile()) == damaged) << "the file changed";
    EXPECT_EQ(entriesOf(docs()), entries);
  }
}
