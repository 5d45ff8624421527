/*
 * Checks how records turn into SQL text, column maps, JSON and stored rows, and back again. The
 * RecordKitText and RecordKitJson tests work on values alone and pin exact output. The DbTest ones
 * write insert records to a new database file, read row records back and compare them with what
 * SQLite holds. Those tests must call open() first, because run() and scalar() use the database it
 * creates. A distinction that runs through the tests is between a field that is absent and one
 * that is present but null.
 */
#include "db_fixture.h"
#include "store/access/roles_table.h"
#include "sample_table.h"
#include "store/engine/database_records.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using db_test::DbTest;
using Json = nlohmann::ordered_json;

namespace {

// Builds names of an exact length for the limits of 3 and 50; repeat(3) gives "rrr", which the
// write test later looks for in row 1.
QString repeat(int n) { return QString(n, QLatin1Char('r')); }

// Runs `f` and returns the text of the InvalidDataError it throws. Other exceptions pass through
// to the test. If nothing is thrown the marker text comes back, so a comparison with the expected
// report fails with a readable cause.
QString invalidMessage(const std::function<void()>& f) {
  try {
    f();
  } catch (const InvalidDataError& e) {
    return e.message();
  }
  return QStringLiteral("<no InvalidDataError>");
}

}  // namespace

// Compares whole statements character for character, so a change in spacing, quoting or clause
// order in the generator shows up here.
TEST(RecordKitText, RolesCreateAndAddColumnTexts) {
  EXPECT_EQ(RolesTable::descriptor().createTableSql(),
            QStringLiteral("CREATE TABLE IF NOT EXISTS \"roles\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                           "\"name\" TEXT NOT NULL, \"description\" TEXT NULL);"));
  // The order of clauses counts: NOT NULL, then DEFAULT, then the CHECK that a boolean column gets
  // by itself.
  EXPECT_EQ(SamplesTable::descriptor().createTableSql(),
            QStringLiteral(
                "CREATE TABLE IF NOT EXISTS \"samples\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                "\"amount\" REAL NOT NULL DEFAULT 0.0, "
                "\"active\" INTEGER NOT NULL DEFAULT 1 CHECK (\"active\" IN (0, 1)), "
                "\"created_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), "
                "\"token\" TEXT NULL, \"count\" INTEGER NULL);"));
  // A key of two columns becomes a PRIMARY KEY clause at the end of the table, and the text given
  // to constraint() follows NOT NULL.
  EXPECT_EQ(LinksTable::descriptor().createTableSql(),
            QStringLiteral(
                "CREATE TABLE IF NOT EXISTS \"links\" (\"role_id\" INTEGER NOT NULL REFERENCES roles (id) ON "
                "DELETE CASCADE, \"sample_id\" INTEGER NOT NULL, \"allowed\" INTEGER NOT NULL CHECK "
                "(\"allowed\" IN (0, 1)), PRIMARY KEY (\"role_id\", \"sample_id\"));"));
  EXPECT_EQ(RolesTable::descriptor().addColumnSql(QStringLiteral("description")),
            QStringLiteral("ALTER TABLE \"roles\" ADD COLUMN \"description\" TEXT NULL;"));
  // ownDefinition() takes the place of the generated constraints: the result has NOT NULL once,
  // from the given text, while name and type still come from the declaration.
  auto own = ColumnDecl::integer(QStringLiteral("invoice_id"))
                 .ownDefinition(QStringLiteral("NOT NULL REFERENCES invoices(id) ON DELETE CASCADE"));
  EXPECT_EQ(own.definitionSql(),
            QStringLiteral("\"invoice_id\" INTEGER NOT NULL REFERENCES invoices(id) ON DELETE CASCADE"));
  // A quote inside a text default must be doubled, or the SQL literal would end after "it".
  EXPECT_EQ(ColumnDecl::text(QStringLiteral("s")).defaultValue(QStringLiteral("it's")).definitionSql(),
            QStringLiteral("\"s\" TEXT NOT NULL DEFAULT 'it''s'"));
  // Same form as the created_at default above, but from CURRENT_DATE, so the value is the start of
  // the day in UTC.
  EXPECT_EQ(ColumnDecl::dateTime(QStringLiteral("d")).defaultToday().defaultSql(),
            QStringLiteral("(CAST(strftime('%s', CURRENT_DATE) AS INTEGER))"));
  // Field names are the camel-case form of column names; toString() and the JSON keys use them, as
  // in createdAt for created_at.
  EXPECT_EQ(ColumnDecl::text(QStringLiteral("password_hash")).fieldName(), QStringLiteral("passwordHash"));
  // Required on insert: the name only (id is filled in by the database, description is nullable).
  EXPECT_FALSE(RolesTable::descriptor().isRequiredOnInsert(0));
  // The argument is the column's position in the descriptor: 0 is id, 1 is name, 2 is description.
  EXPECT_TRUE(RolesTable::descriptor().isRequiredOnInsert(1));
  EXPECT_FALSE(RolesTable::descriptor().isRequiredOnInsert(2));
}

// Covers the printed form of both record kinds and the rules of == and hash(). Row records print
// bare values, while insert records wrap them in Value(...) or Value.absent() to show which fields
// would be written.
TEST(RecordKitText, TextFormsEqualityAndHash) {
  const RoleData seller{2, QStringLiteral("Vendedor"), std::nullopt};
  EXPECT_EQ(seller.toString(), QStringLiteral("RoleData(id: 2, name: Vendedor, description: null)"));
  EXPECT_EQ(RolesCompanion::insert(QStringLiteral("Vendedor")).toString(),
            QStringLiteral("RolesCompanion(id: Value.absent(), name: Value(Vendedor), description: Value.absent())"));
  // rowid is printed although LinksCompanion::fields() leaves it out, so the text form covers more
  // than the column map does.
  EXPECT_EQ(
      (LinksCompanion{1, 5, {}, {}}).toString(),
      QStringLiteral(
          "LinksCompanion(roleId: Value(1), sampleId: Value(5), allowed: Value.absent(), rowid: Value.absent())"));

  // Secrets never reach a text form; reals keep their decimal point; date-times print local with milliseconds.
  const QDateTime t(QDate(2024, 5, 1), QTime(10, 0), Qt::LocalTime);
  // The amount is given as the integer 5 and must print as 5.0. The token is hidden because its
  // column is declared secret().
  const SampleData s{7, 5, true, t, QStringLiteral("$2a$10$secret"), std::nullopt};
  EXPECT_EQ(s.toString(), QStringLiteral("SampleData(id: 7, amount: 5.0, active: true, createdAt: 2024-05-01 "
                                         "10:00:00.000, token: <redacted>, count: null)"));
  SamplesCompanion c;
  c.token = QStringLiteral("$2a$10$secret");
  EXPECT_FALSE(c.toString().contains(QStringLiteral("secret")));
  // Redaction hides the content but still shows that the field is present.
  EXPECT_TRUE(c.toString().contains(QStringLiteral("token: Value(<redacted>)")));

  EXPECT_EQ(seller, (RoleData{2, QStringLiteral("Vendedor"), std::nullopt}));
  // Equal records must have equal hashes, or hashed containers would not find them. The reverse is
  // not claimed: no test here asks unequal records for different hashes.
  EXPECT_EQ(seller.hash(), (RoleData{2, QStringLiteral("Vendedor"), std::nullopt}).hash());
  EXPECT_FALSE(seller == (RoleData{2, QStringLiteral("Vendedor"), QString()}));  // null vs empty text
  EXPECT_EQ(RolesCompanion::insert(QStringLiteral("A")), RolesCompanion::insert(QStringLiteral("A")));
  EXPECT_EQ(RolesCompanion::insert(QStringLiteral("A")).hash(), RolesCompanion::insert(QStringLiteral("A")).hash());
  // Left out and set to null are different requests, since the second one writes NULL, so the two
  // records must not compare equal.
  EXPECT_FALSE(RolesCompanion::insert(QStringLiteral("A")) ==
               RolesCompanion::insert(QStringLiteral("A"), {}, Value<QString>::null()));
  // Same instant, one local and one UTC: not equal.
  SampleData utc = s;
  // QDateTime's own == compares instants and would call these equal; record equality also looks at
  // the time specification.
  utc.createdAt = t.toUTC();
  EXPECT_FALSE(s == utc);
}

// toColumns() feeds the write statements, so these checks fix which columns take part. Names come
// back in declaration order.
TEST(RecordKitText, ColumnMaps) {
  const RoleData r{1, QStringLiteral("Admin"), std::nullopt};
  // For a row record the flag true drops columns that are null; false, used next, keeps them as
  // SQL NULL.
  EXPECT_EQ(r.toColumns(true).names(), (QStringList{QStringLiteral("id"), QStringLiteral("name")}));
  const ColumnMap kept = r.toColumns(false);
  ASSERT_TRUE(kept.contains(QStringLiteral("description")));
  EXPECT_TRUE(kept.find(QStringLiteral("description"))->isNull());
  // An insert record drops absent fields, here id, but keeps an explicit null. This is how a write
  // can tell "leave it" from "set it to NULL".
  const ColumnMap present = RolesCompanion::insert(QStringLiteral("x"), {}, Value<QString>::null()).toColumns();
  EXPECT_EQ(present.names(), (QStringList{QStringLiteral("name"), QStringLiteral("description")}));
  EXPECT_TRUE(present.find(QStringLiteral("description"))->isNull());
  // Links: rowid is never part of the map; booleans map to 1/0; date-times to whole seconds.
  const ColumnMap link = LinksCompanion{1, 2, true, 99}.toColumns();
  // The record carries rowid 99, yet the map has just the three columns named in fields().
  EXPECT_EQ(link.names(),
            (QStringList{QStringLiteral("role_id"), QStringLiteral("sample_id"), QStringLiteral("allowed")}));
  EXPECT_EQ(*link.find(QStringLiteral("allowed")), SqlValue(qint64(1)));
  SamplesCompanion sc;
  sc.createdAt = QDateTime::fromMSecsSinceEpoch(1714579200999);
  // The 999 milliseconds are cut off, not rounded: 1714579200999 gives 1714579200, where rounding
  // would give 1714579201.
  EXPECT_EQ(*sc.toColumns().find(QStringLiteral("created_at")), SqlValue(qint64(1714579200)));
}

// JSON is stricter than the database mapping: a boolean must be true or false here, while a row
// accepts a non-zero integer. A mismatch throws RecordTypeError.
TEST(RecordKitJson, RoundTripAndTypeRules) {
  const RoleData r{3, QStringLiteral("Supervisor"), std::nullopt};
  const Json j = r.toJson();
  // ordered_json keeps keys in insertion order, which makes comparing the dumped text possible.
  EXPECT_EQ(j.dump(), R"({"id":3,"name":"Supervisor","description":null})");
  EXPECT_EQ(RoleData::fromJson(j), r);

  // JSON carries date-times as milliseconds, unlike the whole seconds of the database column. The
  // value has to be local time for the round trip below, because fromJson() gives local times and
  // record equality would reject a UTC one.
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(1714579200000, Qt::LocalTime);
  const SampleData s{1, 2.5, false, t, std::nullopt, 4};
  EXPECT_EQ(s.toJson().dump(),
            R"({"id":1,"amount":2.5,"active":false,"createdAt":1714579200000,"token":null,"count":4})");
  EXPECT_EQ(SampleData::fromJson(s.toJson()), s);

  struct Case {
    const char* name;
    const char* json;
    bool ok;
  };
  // The accepted cases leave out token and count, so a missing key is fine for a nullable field,
  // while the case without "active" must fail.
  const Case cases[] = {
      {"real from an integer", R"({"id":1,"amount":5,"active":true,"createdAt":0})", true},
      {"boolean written as 1", R"({"id":1,"amount":5.0,"active":1,"createdAt":0})", false},
      {"integer written as 5.0", R"({"id":5.0,"amount":5.0,"active":true,"createdAt":0})", false},
      {"nullable integer written as 5.0", R"({"id":1,"amount":1,"active":true,"createdAt":0,"count":5.0})", false},
      {"text field given a number", R"({"id":1,"amount":1,"active":true,"createdAt":0,"token":5})", false},
      {"date-time as ISO 8601", R"({"id":1,"amount":1,"active":true,"createdAt":"2024-05-01T10:00:00.000"})", true},
      {"date-time not parsable", R"({"id":1,"amount":1,"active":true,"createdAt":"yesterday"})", false},
      {"missing required key", R"({"id":1,"amount":1,"createdAt":0})", false},
      {"null in a required field", R"({"id":1,"amount":null,"active":true,"createdAt":0})", false},
  };
  for (const Case& c : cases) {
    // Adds the case name to a failure message, since the assertions in the loop share the same
    // lines.
    SCOPED_TRACE(c.name);
    const Json in = Json::parse(c.json);
    if (c.ok)
      EXPECT_NO_THROW(SampleData::fromJson(in));
    else
      EXPECT_THROW(SampleData::fromJson(in), RecordTypeError);
  }
  EXPECT_EQ(SampleData::fromJson(Json::parse(R"({"id":1,"amount":5,"active":true,"createdAt":0})")).amount, 5.0);
  // A text without a zone is read as local time, so the expected value is 10:00 local and not
  // 10:00 UTC.
  EXPECT_EQ(SampleData::fromJson(Json::parse(R"({"id":1,"amount":1,"active":true,"createdAt":"2024-05-01T10:00:00"})"))
                .createdAt,
            QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::LocalTime));
}

// Runs the name rules of the roles table through insert, update and replace on one shared
// database. The order of the cases matters: the insert with 3 letters is the first to succeed and
// creates row 1, which the two update cases then target.
TEST_F(DbTest, RolesWritesTableOfCases) {
  open();
  struct Case {
    const char* name;
    std::function<void(AppDatabase&)> write;
    const char* failure;  // the report line, or nullptr when the write passes
  };
  const Case cases[] = {
      {"insert, name of 2", [](AppDatabase& d) { d.insert(RolesCompanion::insert(repeat(2))); },
       "• name: Must at least be 3 characters long.\n"},
      {"insert, name of 3", [](AppDatabase& d) { d.insert(RolesCompanion::insert(repeat(3))); }, nullptr},
      {"insert, name of 50", [](AppDatabase& d) { d.insert(RolesCompanion::insert(repeat(50))); }, nullptr},
      {"insert, name of 51", [](AppDatabase& d) { d.insert(RolesCompanion::insert(repeat(51))); },
       "• name: Must at most be 50 characters long.\n"},
      // Lengths count UTF-16 code units: an emoji is two.
      {"insert, emoji + 1", [](AppDatabase& d) { d.insert(RolesCompanion::insert(QStringLiteral("😀a"))); }, nullptr},
      {"insert, emoji alone", [](AppDatabase& d) { d.insert(RolesCompanion::insert(QStringLiteral("😀"))); },
       "• name: Must at least be 3 characters long.\n"},
      {"insert, name absent", [](AppDatabase& d) { d.insert(RolesCompanion{}); },
       "• name: This value was required, but isn't present\n"},
      {"insert, name null",
       [](AppDatabase& d) {
         // The braces follow the field order id, name, description. An explicit null gets a
         // different message from an absent name, although both leave the required column without
         // a value.
         d.insert(RolesCompanion{{}, Value<QString>::null(), {}});
       },
       "• name: This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.\n"},
      {"partial update, name absent",
       [](AppDatabase& d) {
         // Absent fields are skipped in a partial update, so the missing name is no error here as
         // it is for an insert.
         d.update(RolesCompanion{{}, {}, QStringLiteral("nota")}, Where::eq(RolesTable::id(), 1));
       },
       nullptr},
      {"partial update, name of 2",
       [](AppDatabase& d) {
         // Length limits apply to fields that are present, in updates as in inserts.
         d.update(RolesCompanion{{}, repeat(2), {}}, Where::eq(RolesTable::id(), 1));
       },
       "• name: Must at least be 3 characters long.\n"},
      {"replace without the key", [](AppDatabase& d) { d.replace(RolesCompanion::insert(QStringLiteral("Nuevo"))); },
       "• id: This value was required, but isn't present\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A cheap fingerprint of the table: the row count joined to the names. With "rrr" and the
    // 50-letter name stored it is "2", 53 letters and a comma, so 55 long. A refused write that
    // still added a row would lengthen it.
    const qint64 before = scalar(QStringLiteral("SELECT COUNT(*) || group_concat(name) FROM roles")).toText().size();
    if (c.failure) {
      QString message;
      try {
        // The unit gets its own copy of the write function through the capture.
        run([w = c.write](AppDatabase& d) { w(d); });
      } catch (const InvalidDataError& e) {
        message = e.message();
      }
      // The report starts with a text form of the record, so just its last line is compared. If
      // nothing was thrown the message is empty and the check fails.
      EXPECT_TRUE(message.endsWith(QString::fromUtf8(c.failure))) << message.toStdString();
      EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) || group_concat(name) FROM roles")).toText().size(), before);
    } else {
      // Successful cases leave their rows behind, which later cases build on.
      EXPECT_NO_THROW(run([w = c.write](AppDatabase& d) { w(d); }));
    }
  }
  // The update that left the name absent kept it.
  const auto first =
      run([](AppDatabase& d) { return d.selectFrom<RoleData>().where(Where::eq(RolesTable::id(), 1)).getSingle(); });
  // Row 1 also went through the refused update to a name of 2 letters, which must not have touched
  // it.
  EXPECT_EQ(first.name, repeat(3));
  EXPECT_EQ(first.description, QStringLiteral("nota"));

  // The full report.
  const QString full =
      invalidMessage([this] { run([](AppDatabase& d) { d.insert(RolesCompanion::insert(QStringLiteral("ab"))); }); });
  // The whole text matters here: the record as toString() prints it, the space before the first
  // line break and the closing line break.
  EXPECT_EQ(full, QStringLiteral("Sorry, RolesCompanion(id: Value.absent(), name: Value(ab), description: "
                                 "Value.absent()) cannot be used for that because: \n"
                                 "• name: Must at least be 3 characters long.\n"));
}

// Follows one row through insert, mapping, replace and delete. Later steps count on the rows left
// by earlier ones.
TEST_F(DbTest, RolesStoredSchemaMappingAndWriteKinds) {
  open();
  // The file holds the CREATE text as written (SQLite drops "IF NOT EXISTS" and the semicolon).
  QString expected = RolesTable::descriptor().createTableSql();
  // chop(1) removes the final semicolon in place, on the string that replace() returns by
  // reference.
  expected.replace(QStringLiteral("IF NOT EXISTS "), QString()).chop(1);
  EXPECT_EQ(scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'roles'")).toText(), expected);

  // insert() returns the new row's id, which is 1 because the table was empty.
  const qint64 id = run([](AppDatabase& d) { return d.insert(RolesCompanion::insert(QStringLiteral("Cajero"))); });
  EXPECT_EQ(id, 1);
  // map with and without a prefix; the description NULL.
  const auto [plain, prefixed] = run([](AppDatabase& d) {
    const QueryRows a = d.customSelect(QStringLiteral("SELECT * FROM roles"));
    const QueryRows b =
        d.customSelect(QStringLiteral("SELECT ") + RolesTable::descriptor().selectList(QStringLiteral("r")) +
                       QStringLiteral(" FROM ") + RolesTable::descriptor().fromAs(QStringLiteral("r")));
    // With prefix "r" the mapping looks for names such as "r.id", so columns of several joined
    // tables can share one row.
    return std::pair{RoleData::fromRow(a.front()), RoleData::fromRow(b.front(), QStringLiteral("r"))};
  });
  EXPECT_EQ(plain, (RoleData{1, QStringLiteral("Cajero"), std::nullopt}));
  EXPECT_EQ(prefixed, plain);
  // NULL in a column that is not nullable fails the mapping; an all-NULL left join gives none.
  EXPECT_THROW(run([](AppDatabase& d) {
                 return RoleData::fromRow(d.customSelect(QStringLiteral("SELECT 1 AS id, NULL AS name")).front());
               }),
               RecordTypeError);
  // fromRowOrNull() returns an empty optional here, where fromRow() would throw because id and
  // name are NULL.
  EXPECT_FALSE(run([](AppDatabase& d) {
    return RoleData::fromRowOrNull(
        d.customSelect(QStringLiteral("SELECT NULL AS \"r.id\", NULL AS \"r.name\", NULL AS \"r.description\""))
            .front(),
        QStringLiteral("r"));
  }));

  // A partial update with nothing present runs nothing and reports 0.
  EXPECT_EQ(run([](AppDatabase& d) { return d.update(RolesCompanion{}, Where()); }), 0);
  // Replace: the key chooses the row; the description given as null is written.
  EXPECT_TRUE(run([](AppDatabase& d) { return d.replace(RoleData{1, QStringLiteral("Caja"), std::nullopt}); }));
  // Replace reports whether a row had the key. Id 9 does not exist, so the result is false and no
  // exception is thrown.
  EXPECT_FALSE(run([](AppDatabase& d) { return d.replace(RoleData{9, QStringLiteral("Nadie"), std::nullopt}); }));
  // Single-row read of several rows fails with its own error.
  run([](AppDatabase& d) { d.insert(RolesCompanion::insert(QStringLiteral("Caja"))); });
  // The replace renamed row 1 to "Caja" and the insert added a second one. getSingleOrNull()
  // accepts no row or one row, but not two.
  EXPECT_THROW(
      run([](AppDatabase& d) {
        return d.selectFrom<RoleData>().where(Where::eq(RolesTable::name(), QStringLiteral("Caja"))).getSingleOrNull();
      }),
      TooManyRowsError);
  EXPECT_EQ(run([](AppDatabase& d) {
              return d.deleteWhere<RolesTable>(Where::eq(RolesTable::name(), QStringLiteral("Caja")));
            }),
            2);
}

// Shows what the database and the kit fill in when fields are absent, and what the insert modes
// return on a key conflict.
TEST_F(DbTest, DefaultsInsertModesUpsertAndReplaceDefaults) {
  open();
  // Nothing present: DEFAULT VALUES, every column from its default.
  const auto row = run([](AppDatabase& d) {
    const qint64 id = d.insert(SamplesCompanion{});
    return d.selectFrom<SampleData>().where(Where::eq(SamplesTable::id(), id)).getSingle();
  });
  EXPECT_EQ(row.amount, 0.0);
  EXPECT_TRUE(row.active);
  // The default is the clock time of the insert, so a few seconds of tolerance are needed. Stored
  // as whole seconds, it has no millisecond part.
  EXPECT_LE(qAbs(row.createdAt.secsTo(QDateTime::currentDateTime())), 5);
  EXPECT_EQ(row.createdAt.toMSecsSinceEpoch() % 1000, 0);

  // Insert-or-ignore and upsert on the two-column key.
  run([](AppDatabase& d) { d.insert(RolesCompanion::insert(QStringLiteral("Admin"))); });
  const auto [ignored, upserted, allowed] = run([](AppDatabase& d) {
    // The Admin role inserted before gives role_id 1 a row to refer to; sample_id has no
    // REFERENCES clause and needs none.
    d.insert(LinksCompanion{1, 1, true, {}});
    // The key (1, 1) is already taken, so this insert writes nothing and returns 0 in place of a
    // row id.
    const qint64 ignoredId = d.insert(LinksCompanion{1, 1, false, {}}, InsertMode::InsertOrIgnore);
    const qint64 rowid = d.insertOnConflictUpdate(LinksCompanion{1, 1, false, {}});
    const auto links = d.selectFrom<LinkData>().get();
    // Despite its name in the caller, the third value is true when one link is left and its flag
    // is false, which means the upsert changed the row in place.
    return std::tuple{ignoredId, rowid, links.size() == 1 && !links.front().allowed};
  });
  EXPECT_EQ(ignored, 0);
  EXPECT_EQ(upserted, 1);
  EXPECT_TRUE(allowed);

  // Replace from an insert record: absent columns with a default go back to it, others keep their value.
  const auto replaced = run([](AppDatabase& d) {
    const qint64 id =
        d.insert(SamplesCompanion{{}, 9.5, false, QDateTime::fromSecsSinceEpoch(1000), QStringLiteral("t"), 3});
    SamplesCompanion c;
    // The id picks the row to replace. Apart from amount the other fields stay absent, to see
    // which of them fall back to a default.
    c.id = id;
    c.amount = 1.5;
    d.replace(c);
    return d.selectFrom<SampleData>().where(Where::eq(SamplesTable::id(), id)).getSingle();
  });
  EXPECT_EQ(replaced.amount, 1.5);
  EXPECT_TRUE(replaced.active);                            // default 1
  EXPECT_GT(replaced.createdAt.toSecsSinceEpoch(), 1000);  // default now
  EXPECT_EQ(replaced.token, QStringLiteral("t"));          // no default: kept
  EXPECT_EQ(replaced.count, 3);
}

// Compares the raw integers in the file with what the mapping returns, and checks the database's
// own guard on booleans.
TEST_F(DbTest, BooleansAndDateTimesAsStored) {
  open();
  const QDateTime withMillis(QDate(2024, 5, 1), QTime(10, 0, 0, 999), Qt::LocalTime);
  const auto [stored, back, nonzero, after] = run([withMillis](AppDatabase& d) {
    const qint64 id = d.insert(SamplesCompanion{{}, 1.0, true, withMillis, {}, {}});
    const qint64 seconds = d.customSelect(QStringLiteral("SELECT created_at FROM samples")).front().at(0).integer();
    const auto row = d.selectFrom<SampleData>().where(Where::eq(SamplesTable::id(), id)).getSingle();
    // The query leaves out token and count and the mapping still works, as both are nullable. An
    // active value of 7 reads as true.
    const bool truthy =
        SampleData::fromRow(
            d.customSelect(QStringLiteral("SELECT 1 AS id, 0 AS amount, 7 AS active, 0 AS created_at")).front())
            .active;
    // "After" a time in the same second does not select the row.
    const auto later =
        d.selectFrom<SampleData>().where(Where::gt(SamplesTable::createdAt(), withMillis.addMSecs(-500))).get();
    return std::tuple{seconds, row.createdAt, truthy, later.size()};
  });
  EXPECT_EQ(stored, withMillis.toSecsSinceEpoch());
  EXPECT_EQ(back, QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0), Qt::LocalTime));
  // Checked separately because == on two QDateTime values compares instants and would also pass
  // for a UTC value.
  EXPECT_EQ(back.timeSpec(), Qt::LocalTime);
  EXPECT_TRUE(nonzero);
  // The original 10:00:00.999 is later than the limit 10:00:00.499, but the stored 10:00:00 is
  // not, so no row is found.
  EXPECT_EQ(after, 0u);
  // The CHECK refuses anything but 0 and 1 (275).
  try {
    run([](AppDatabase& d) {
      d.customUpdate(QStringLiteral("UPDATE samples SET active = 5"), {}, {QStringLiteral("samples")});
    });
    // Reached when the update goes through; without it a missing CHECK would let the test pass.
    FAIL() << "CHECK not enforced";
  } catch (const DbError& e) {
    // The extended code holds SQLite's general constraint code 19 in its low byte: 275 = 19 + 256.
    EXPECT_EQ(e.extendedCode(), 275);
    EXPECT_TRUE(e.isCheck());
  }
}
