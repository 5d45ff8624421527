// Fiscal closures with their details, cash movements and work shifts.

#include "data_fixture.h"

#include "data/register/cash_movement_dao.h"
#include "data/register/fiscal_closure_dao.h"
#include "data/register/work_shifts_dao.h"
#include "store/register/fiscal_closures_table.h"
#include "store/register/work_shifts_table.h"
#include "data/receivables/credit_payment_repository.h"
#include "data/register/accumulated_invoice_repository.h"
#include "data/register/cash_movement_repository.h"
#include "data/register/fiscal_closure_repository.h"
#include "data/sale/invoice_repository.h"
#include "data/register/work_shift_repository.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {

using CashDataTest = DataTest;

// The second call asks for 999.0 but gets the first id back, and the stored row keeps 5000.0:
// while a closure is open, the amount given to a later openClosure call is dropped and no second
// row is written.
TEST_F(CashDataTest, OpenClosureReusesTheOpenOne) {
  const qint64 first = openClosure(5000.0);
  EXPECT_EQ(openClosure(999.0), first);
  const auto open = run([](AppDatabase& d) { return FiscalClosureRepository(d).getOpenClosure(); });
  EXPECT_EQ(open->openingAmount, 5000.0);
  EXPECT_EQ(open->status, ClosureStatus::open);
  EXPECT_EQ(open->balanceStatus, QStringLiteral("ok"));
  EXPECT_EQ(count(QStringLiteral("fiscal_closures")), 1);

  // Closing without a verdict keeps "ok"; any status text but "closed" reads as open.
  run([first](AppDatabase& d) { FiscalClosureRepository(d).updateClosure(first, QDateTime::currentDateTime()); });
  auto closed = run([first](AppDatabase& d) { return FiscalClosureRepository(d).getById(first); });
  EXPECT_EQ(closed->status, ClosureStatus::closed);
  EXPECT_EQ(closed->balanceStatus, QStringLiteral("ok"));
  EXPECT_TRUE(closed->endDateTime);
  run([first](AppDatabase& d) {
    d.customUpdate(QStringLiteral("UPDATE fiscal_closures SET status = 'paused' WHERE id = ?"), {first},
                   {QStringLiteral("fiscal_closures")});
  });
  // updateClosure already set the end time, and the raw update touched the status text alone.
  // Reading back as open therefore shows that the model takes its status from that text and not
  // from the presence of an end time.
  closed = run([first](AppDatabase& d) { return FiscalClosureRepository(d).getById(first); });
  EXPECT_EQ(closed->status, ClosureStatus::open);
}

// Another opening slips in between the check for an open closure and the insert. The hook plays
// that rival from inside dao.openClosure, which must then hand back the rival's id instead of
// failing or storing a second open closure.
TEST_F(CashDataTest, OpenClosureRecoversTheClosureARacingOpeningStored) {
  qint64 racing = 0;
  const qint64 id = run([&racing](AppDatabase& d) {
    FiscalClosureDao dao(d);
    // The id is captured by reference because the assertions need it after run has returned;
    // racing lives in the test body, so it outlives the hook.
    dao.setBeforeInsertHook([&racing](AppDatabase& db) {
      FiscalClosuresCompanion c;
      c.startDateTime = QDateTime::currentDateTime();
      c.openingAmount = 1.0;
      c.totalCash = 0.0;
      c.totalCard = 0.0;
      c.status = QStringLiteral("open");
      // The rival row goes in through the database object and not through the DAO, so the hook
      // does not enter openClosure again while that call is still under way.
      racing = db.insert(c);
    });
    return dao.openClosure(2.0);
  });
  // racing starts at 0, so this tells a hook that never ran apart from an opening that returned
  // the wrong id.
  EXPECT_NE(racing, 0);
  EXPECT_EQ(id, racing);
  EXPECT_EQ(count(QStringLiteral("fiscal_closures")), 1);
}

// openClosure has two ways to succeed: insert a row, or find one that is already open. The trigger
// blocks the first and the empty table rules out the second, so the call has to throw, with its
// own fixed words followed by the database's reason.
TEST_F(CashDataTest, OpenClosureFailsWithTheExactTextWhenNothingCanBeRead) {
  run([](AppDatabase& d) {
    // SQLite shows a temporary trigger only to the connection that created it, so the test relies
    // on openClosure working on the same connection as this statement.
    d.customStatement(QStringLiteral(
        "CREATE TEMP TRIGGER refuse_closures BEFORE INSERT ON fiscal_closures BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
  });
  try {
    openClosure(10.0);
    // Reached only when openClosure returns normally. FAIL records the failure and leaves the
    // test, so it does not end up in the catch below.
    FAIL() << "opened";
  } catch (const std::runtime_error& e) {
    const QString text = QString::fromUtf8(e.what());
    // The prefix is compared exactly, while the trigger's message may stand anywhere in the text.
    // Words that the database layer puts around the message do not break the test.
    EXPECT_TRUE(text.startsWith(QStringLiteral("No se pudo abrir cierre ni recuperar el existente: "))) << e.what();
    EXPECT_TRUE(text.contains(QStringLiteral("disk says no"))) << e.what();
  }
}

// Writes two lines for one closure and reads them back, checking order, optional note and time,
// then checks the JSON form of the closure itself. Both directions of the empty case come first: a
// closure without lines reads as an empty list, and inserting an empty list is accepted and adds
// nothing.
TEST_F(CashDataTest, ClosureDetailsKeepTheirOrderAndTimes) {
  const qint64 closure = openClosure();
  EXPECT_TRUE(
      run([closure](AppDatabase& d) { return FiscalClosureDetailRepository(d).getByClosureId(closure); }).empty());
  run([](AppDatabase& d) { FiscalClosureDetailRepository(d).insertMultiple({}); });
  // A whole number of seconds, so the equality check on createdAt does not depend on fractions of
  // a second being kept by the database.
  const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  // Both lines carry the id 77 on purpose. If insertMultiple wrote the model's id, the two rows
  // would clash; instead each row gets an id from the database, which the check on stored[0].id
  // confirms.
  const std::vector<FiscalClosureDetailModel> lines{
      {77, closure, QStringLiteral("Efectivo"), 100.0, 90.0, -10.0, QStringLiteral("faltó"), at},
      {77, closure, QStringLiteral("Tarjeta"), 50.0, 50.0, 0.0, std::nullopt, at},
  };
  run([lines](AppDatabase& d) { FiscalClosureDetailRepository(d).insertMultiple(lines); });
  const auto stored =
      run([closure](AppDatabase& d) { return FiscalClosureDetailRepository(d).getByClosureId(closure); });
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_NE(stored[0].id, 77);
  EXPECT_EQ(stored[0].paymentMethod, QStringLiteral("Efectivo"));
  EXPECT_EQ(stored[0].note, QStringLiteral("faltó"));
  EXPECT_EQ(stored[0].createdAt, at);
  EXPECT_EQ(stored[1].note, std::nullopt);
  // 1'700'000'000 is 22:13:20 UTC on that day, and the expected text says 16:13:20 without an
  // offset. toJson thus writes local time, and this line holds only in a zone six hours behind
  // UTC.
  EXPECT_EQ(stored[0].toJson()["createdAt"], "2023-11-14T16:13:20.000");
  const auto json = run([closure](AppDatabase& d) { return FiscalClosureRepository(d).getById(closure); })->toJson();
  // The keys are collected in iteration order and compared with a list that is not alphabetical.
  // toJson must therefore return a JSON type that keeps insertion order; the default nlohmann type
  // sorts its keys and would fail here.
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "start_date_time", "end_date_time", "opening_amount", "total_cash",
                                            "total_card", "status", "balance_status", "observations"}));
  // A closure that has not ended still has the end_date_time key, with null as its value. The key
  // list above would not match if the field were left out.
  EXPECT_TRUE(json["end_date_time"].is_null());
  EXPECT_EQ(json["status"], "open");
}

// addMovement is given a user and perhaps a method id, and works out two things itself: the shift,
// from the user's open one, and the method name, from the id. User 1 has an open shift here and
// the second user has none, so both outcomes are covered.
TEST_F(CashDataTest, CashMovementsNameTheirMethodAndTakeTheOpenShift) {
  const qint64 closure = openClosure();
  const qint64 cash = addMethod(QStringLiteral("Efectivo"));
  const qint64 shift = openShift(closure, 1, 0.0);
  const qint64 other = addUser(QStringLiteral("cajera"));

  // The movement type follows the sign of the amount, so a call passes the amount alone: 100.0 is
  // stored as "add", and -20.0 as "withdraw" with its minus sign kept.
  auto add = [&](std::optional<qint64> method, qint64 user, double amount) {
    return run([=](AppDatabase& d) {
      return CashMovementRepository(d).addMovement(closure, QStringLiteral("x"), false, method,
                                                   amount > 0 ? QStringLiteral("add") : QStringLiteral("withdraw"),
                                                   amount, user, std::nullopt);
    });
  };
  // The shift id is never given to addMovement; it has to come from the shift that user 1 opened
  // above.
  const auto withShift = add(cash, 1, 100.0);
  EXPECT_EQ(withShift.workShiftId, shift);
  EXPECT_EQ(withShift.methodName, QStringLiteral("Efectivo"));
  // A missing shift is no reason to refuse a movement: it is stored with an empty shift id. A
  // movement without a method is given the name "Desconocido".
  const auto noShift = add(std::nullopt, other, -20.0);
  EXPECT_EQ(noShift.workShiftId, std::nullopt);
  EXPECT_EQ(noShift.methodName, QStringLiteral("Desconocido"));
  // A movement under a method id that no longer matches any method (outside change).
  withoutForeignKeys(QStringLiteral("UPDATE cash_movements SET method_id = 404 WHERE id = %1").arg(withShift.id));

  // The two rows get the same name for different reasons: one has method id 404, which matches
  // nothing, and the other has no method id. The first was "Efectivo" when it was added, so the
  // name is looked up at each reading and is not stored with the movement.
  const auto list = run([closure](AppDatabase& d) { return CashMovementRepository(d).getMovementsByClosure(closure); });
  ASSERT_EQ(list.size(), 2u);
  for (const auto& m : list) EXPECT_EQ(m.methodName, QStringLiteral("Desconocido"));

  // setPersonalExpense returns the number of rows it changed. An unknown id gives 0 and no
  // exception, so a caller has to look at the result to notice it.
  EXPECT_EQ(run([id = noShift.id](AppDatabase& d) { return CashMovementRepository(d).setPersonalExpense(id, true); }),
            1);
  EXPECT_EQ(run([](AppDatabase& d) { return CashMovementRepository(d).setPersonalExpense(9999, true); }), 0);
  // An unknown method id is refused by the database and stores nothing.
  EXPECT_THROW(add(999, 1, 5.0), DbError);
  EXPECT_EQ(count(QStringLiteral("cash_movements")), 2);
}

// A user has at most one open shift in a closure. Asking again returns the first shift's id, and
// the new reason and the 9.0 are dropped: the row keeps its 50.0, just as openClosure keeps its
// first amount.
TEST_F(CashDataTest, OpenShiftReturnsTheUsersOpenShift) {
  const qint64 closure = openClosure();
  const qint64 other = openClosure();  // the same closure: only one may be open
  EXPECT_EQ(other, closure);
  const qint64 id = run([closure](AppDatabase& d) {
    return WorkShiftRepository(d).openShift(closure, QStringLiteral("Apertura automática al iniciar caja"), 1, 50.0);
  });
  EXPECT_EQ(run([closure](AppDatabase& d) {
              return WorkShiftRepository(d).openShift(closure, QStringLiteral("otra"), 1, 9.0);
            }),
            id);
  EXPECT_EQ(count(QStringLiteral("work_shifts")), 1);
  const auto shift = run([id](AppDatabase& d) { return WorkShiftRepository(d).getShiftById(id); });
  EXPECT_EQ(shift->openingAmount, 50.0);
  EXPECT_EQ(shift->status, QStringLiteral("open"));
  EXPECT_EQ(shift->difference, 0.0);
  // Another closure's open shift is not this closure's.
  EXPECT_FALSE(run([closure](AppDatabase& d) { return WorkShiftRepository(d).getOpenShiftByUser(closure + 1, 1); }));
  // A null difference reads as 0.0.
  run([id](AppDatabase& d) {
    d.customUpdate(QStringLiteral("UPDATE work_shifts SET difference = NULL WHERE id = ?"), {id},
                   {QStringLiteral("work_shifts")});
  });
  EXPECT_EQ(run([id](AppDatabase& d) { return WorkShiftRepository(d).getShiftById(id); })->difference, 0.0);
}

class ShiftTotalsTest : public DataTest {
protected:
  // Accepts an id that belongs to no shift as well, which BreakdownRules uses: such an id gives an
  // "Efectivo" entry at 0.0 and no exception.
  AmountsByMethod breakdown(qint64 shift) {
    return run([shift](AppDatabase& d) { return WorkShiftRepository(d).getShiftTotalsBreakdown(shift); });
  }
};

// The breakdown adds up payments and cash movements by method name, leaves out methods that come
// to zero, and puts the opening amount on "Efectivo". No method of that name is registered in this
// test, so the entry comes from the breakdown itself and not from the method table.
TEST_F(ShiftTotalsTest, BreakdownRules) {
  const qint64 closure = openClosure();
  const qint64 card = addMethod(QStringLiteral("Tarjeta"));
  const qint64 sinpe = addMethod(QStringLiteral("SINPE"));
  const qint64 gone = addMethod(QStringLiteral("Cheque"));
  const qint64 shift = openShift(closure, 1, 25000.0);

  // Nothing sold: "Efectivo" alone, with the opening amount (added at the end).
  EXPECT_EQ(breakdown(shift), (AmountsByMethod{{QStringLiteral("Efectivo"), 25000.0}}));
  // An unknown shift: "Efectivo" at 0.0.
  EXPECT_EQ(breakdown(shift + 100), (AmountsByMethod{{QStringLiteral("Efectivo"), 0.0}}));

  // Stores one invoice with a single payment, so each call adds exactly one amount under one
  // method.
  auto pay = [this](qint64 method, double amount) {
    transaction([=](AppDatabase& d) {
      return InvoiceRepository(d).addInvoice(sale(),
                                             {PaymentEntry{method, QString(), amount, std::nullopt, std::nullopt}});
    });
  };
  // A movement always goes in as "add" here, even with a negative amount, so it is the sign of the
  // amount that lowers the total and not the type text.
  auto movement = [this, closure](std::optional<qint64> method, double amount) {
    run([=](AppDatabase& d) {
      CashMovementRepository(d).addMovement(closure, std::nullopt, false, method, QStringLiteral("add"), amount, 1,
                                            std::nullopt);
    });
  };
  pay(card, 1000.10);
  // Both amounts are the same double with opposite signs, so they cancel to exactly 0.0, with no
  // rounding remainder that could keep the entry alive.
  movement(card, -1000.10);  // card nets to zero: dropped
  pay(sinpe, 300.0);
  movement(sinpe, -500.0);  // negative stays
  pay(gone, 42.0);
  movement(std::nullopt, 8.0);
  // The payment of 42.0 now points to a method id that matches no row. It must still be counted,
  // together with the movement that has no method at all.
  withoutForeignKeys(QStringLiteral("UPDATE payments SET method_id = 4040 WHERE method_id = %1").arg(gone));

  // SINPE is 300.0 - 500.0 = -200.0, which shows that only zero is dropped and not what lies below
  // it. "Efectivo" holds just the opening amount, since no cash was taken. "Desconocido" joins
  // 42.0 from the lost method and 8.0 from the movement without one. "Tarjeta" is absent because
  // it came to zero.
  const AmountsByMethod expected{{QStringLiteral("SINPE"), -200.0},
                                 {QStringLiteral("Efectivo"), 25000.0},
                                 {QStringLiteral("Desconocido"), 50.0}};
  EXPECT_EQ(breakdown(shift), expected);
}

// Both methods stand at zero and the opening amount is 0.0, yet "Efectivo" stays while "Tarjeta"
// is dropped. The rule that removes zero entries does not apply to cash, even when cash is a
// registered method.
TEST_F(ShiftTotalsTest, EfectivoKeepsItsPlaceWhenItIsAMethod) {
  const qint64 closure = openClosure();
  addMethod(QStringLiteral("Efectivo"), true, true);
  addMethod(QStringLiteral("Tarjeta"));
  const qint64 shift = openShift(closure, 1, 0.0);
  EXPECT_EQ(breakdown(shift), (AmountsByMethod{{QStringLiteral("Efectivo"), 0.0}}));
}

// The expected amounts decide which lines are written, and the counted amounts only fill them in.
// "Tarjeta" was expected but not counted, so it gets 0.0 and a difference of 0.0 - 20.0 = -20.0;
// "SINPE" was counted but not expected, so it gets no line.
TEST_F(CashDataTest, CloseShiftWritesOneLinePerExpectedEntry) {
  const qint64 closure = openClosure();
  const qint64 shift = openShift(closure, 1, 100.0);
  const AmountsByMethod expected{{QStringLiteral("Efectivo"), 150.0}, {QStringLiteral("Tarjeta"), 20.0}};
  const AmountsByMethod counted{{QStringLiteral("Efectivo"), 140.5}, {QStringLiteral("SINPE"), 9.0}};
  run([=](AppDatabase& d) {
    WorkShiftRepository(d).closeShift(counted, expected, QStringLiteral("ok"), shift, -9.5, 140.5);
  });
  const auto s = run([shift](AppDatabase& d) { return WorkShiftRepository(d).getShiftById(shift); });
  EXPECT_EQ(s->status, QStringLiteral("closed"));
  // The shift keeps the difference handed to closeShift. The lines add up to -9.5 - 20.0 = -29.5,
  // so a total worked out from them would not match.
  EXPECT_EQ(s->difference, -9.5);
  EXPECT_TRUE(s->endTime);
  const auto details = run([shift](AppDatabase& d) { return WorkShiftRepository(d).getShiftDetails(shift); });
  ASSERT_EQ(details.size(), 2u);
  // The row's own id is copied into the expected value, because the database chooses it. The
  // comparison then covers every other field at once: 140.5 - 150.0 = -9.5.
  EXPECT_EQ(details[0], (WorkShiftDetailModel{details[0].id, shift, QStringLiteral("Efectivo"), 150.0, 140.5, -9.5}));
  EXPECT_EQ(details[1], (WorkShiftDetailModel{details[1].id, shift, QStringLiteral("Tarjeta"), 20.0, 0.0, -20.0}));

  // Empty expected amounts: closed, no lines.
  const qint64 second = openShift(closure, 1, 0.0);
  // The same user could open this shift because the first one is closed. With nothing expected
  // there is nothing to write, so the line count below stays at the two from the first shift.
  run([=](AppDatabase& d) { WorkShiftRepository(d).closeShift({}, {}, std::nullopt, second, 0.0, 0.0); });
  EXPECT_EQ(count(QStringLiteral("work_shifts"), QStringLiteral("status = 'closed'")), 2);
  EXPECT_EQ(count(QStringLiteral("work_shift_details")), 2);
}

// Closing works once per shift. A repeat must not overwrite the difference or add a second set of
// lines to a count that is already stored.
TEST_F(CashDataTest, AShiftThatIsNotOpenIsRefusedAndKeepsItsCount) {
  const qint64 closure = openClosure();
  const qint64 shift = openShift(closure, 1, 100.0);
  const AmountsByMethod expected{{QStringLiteral("Efectivo"), 100.0}};
  // The difference is derived from the count, so a repeat that got through would show: 250.0 would
  // store a difference of 150.0 and a second line, against the 0.0 and the single line checked at
  // the end.
  const auto close = [=, this](qint64 id, double counted) {
    run([=](AppDatabase& d) {
      WorkShiftRepository(d).closeShift(AmountsByMethod{{QStringLiteral("Efectivo"), counted}}, expected, std::nullopt,
                                        id, counted - 100.0, counted);
    });
  };
  close(shift, 100.0);
  // The first id is a shift that is already closed and the second belongs to no shift. Both give
  // the same ShiftNotOpenError, so the error does not tell a caller which of the two it was.
  for (const qint64 id : {shift, shift + 100}) EXPECT_THROW(close(id, 250.0), ShiftNotOpenError) << id;
  const auto s = run([shift](AppDatabase& d) { return WorkShiftRepository(d).getShiftById(shift); });
  EXPECT_EQ(s->difference, 0.0);
  EXPECT_EQ(count(QStringLiteral("work_shift_details")), 1);
}

// Closing changes the shift row and writes its lines, and both must take effect or neither. A
// shift marked closed without its lines could not be closed again, since closeShift refuses a
// shift that is not open.
TEST_F(CashDataTest, CloseShiftIsAtomicWhenTheDetailsFail) {
  const qint64 closure = openClosure();
  const qint64 shift = openShift(closure, 1, 100.0);
  // The WHEN clause lets the "Efectivo" line pass and stops "Tarjeta" alone. RAISE(ABORT) undoes
  // just the statement that failed, so work done by earlier statements disappears only if the
  // whole close is rolled back.
  run([](AppDatabase& d) {
    d.customStatement(QStringLiteral("CREATE TEMP TRIGGER refuse_details BEFORE INSERT ON work_shift_details "
                                     "WHEN NEW.payment_method = 'Tarjeta' BEGIN SELECT RAISE(ABORT, 'injected'); END"));
  });
  const AmountsByMethod expected{{QStringLiteral("Efectivo"), 100.0}, {QStringLiteral("Tarjeta"), 20.0}};
  EXPECT_THROW(run([=](AppDatabase& d) {
                 WorkShiftRepository(d).closeShift(expected, expected, std::nullopt, shift, 0.0, 100.0);
               }),
               DbError);
  const auto s = run([shift](AppDatabase& d) { return WorkShiftRepository(d).getShiftById(shift); });
  EXPECT_EQ(s->status, QStringLiteral("open"));
  EXPECT_FALSE(s->endTime);
  EXPECT_EQ(count(QStringLiteral("work_shift_details")), 0);
}

// Covers the two listings of one closing in both directions. No closure with id 7 or 8 is stored
// in this test, so adding an accumulated invoice does not need the closure row to exist.
TEST_F(CashDataTest, AccumulatedInvoicesAreListedNewestOrOldestFirstWithTheirClosingOnly) {
  const QDate day(2026, 3, 5);
  struct Row {
    qint64 closure;
    int hour;
  };
  // The second and third share their time; the last belongs to another closing.
  const std::vector<Row> rows{{7, 10}, {7, 12}, {7, 12}, {7, 11}, {8, 13}};
  // Filled in insertion order, so ids[n] belongs to rows[n] and the expected order can be written
  // by position.
  std::vector<qint64> ids;
  for (const Row& r : rows)
    ids.push_back(run([r, day](AppDatabase& d) {
      return d.member<AccumulatedInvoiceRepository>()
          .add(r.closure, 10.0, std::nullopt, std::nullopt, QDateTime(day, QTime(r.hour, 0)))
          .id;
    }));

  std::vector<qint64> newest;
  for (const AccumulatedInvoice& a :
       run([](AppDatabase& d) { return d.member<AccumulatedInvoiceRepository>().getByClosureNewestFirst(7); }))
    newest.push_back(a.id);
  // The same time: the later row first.
  EXPECT_EQ(newest, (std::vector<qint64>{ids[2], ids[1], ids[3], ids[0]}));

  const std::vector<AccumulatedInvoice> oldest =
      run([](AppDatabase& d) { return d.member<AccumulatedInvoiceRepository>().getByClosureOldestFirst(7); });
  // Hours are compared here instead of ids, so the order of the two rows at 12 is left open in
  // this direction; only the first row is checked by id.
  std::vector<int> hours;
  for (const AccumulatedInvoice& a : oldest) hours.push_back(a.createdAt.time().hour());
  EXPECT_EQ(hours, (std::vector<int>{10, 11, 12, 12}));
  EXPECT_EQ(oldest.front().id, ids[0]);
}

// add returns the stored record, while update and remove return how many rows they changed. An id
// that matches nothing shows up as 0 and not as an exception.
TEST_F(CashDataTest, AccumulatedInvoiceWritesStoreTheValuesAndSayWhatTheyChanged) {
  const QDateTime at(QDate(2026, 3, 5), QTime(9, 30));
  const AccumulatedInvoice added = run([at](AppDatabase& d) {
    return d.member<AccumulatedInvoiceRepository>().add(7, 1250.75, QStringLiteral("Harina"), qint64(3), at);
  });
  EXPECT_EQ(added.closureId, 7);
  EXPECT_EQ(added.amount, 1250.75);
  EXPECT_EQ(added.description, QStringLiteral("Harina"));
  EXPECT_EQ(added.userId, 3);
  EXPECT_EQ(added.createdAt, at);
  // This second row is left alone until the end, where it is the one that the final count finds.
  const AccumulatedInvoice bare = run([at](AppDatabase& d) {
    return d.member<AccumulatedInvoiceRepository>().add(7, 5.0, std::nullopt, std::nullopt, at);
  });
  EXPECT_FALSE(bare.description);
  EXPECT_FALSE(bare.userId);

  // An edit changes amount and description only; a missing row changes nothing.
  const qint64 id = added.id;
  // Passing no description clears the stored "Harina"; it does not mean "leave as it is". A caller
  // that edits just the amount has to pass the old description along.
  EXPECT_EQ(
      run([id](AppDatabase& d) { return d.member<AccumulatedInvoiceRepository>().update(id, 99.5, std::nullopt); }), 1);
  EXPECT_EQ(run([](AppDatabase& d) {
              return d.member<AccumulatedInvoiceRepository>().update(9999, 1.0, QStringLiteral("x"));
            }),
            0);
  const std::vector<AccumulatedInvoice> list =
      run([](AppDatabase& d) { return d.member<AccumulatedInvoiceRepository>().getByClosureOldestFirst(7); });
  // Both rows have the same closing and the same time, so the edited one is looked up by id and
  // not by its place in the list.
  const auto edited = std::find_if(list.begin(), list.end(), [id](const AccumulatedInvoice& a) { return a.id == id; });
  ASSERT_NE(edited, list.end());
  EXPECT_EQ(edited->amount, 99.5);
  EXPECT_FALSE(edited->description);
  EXPECT_EQ(edited->userId, 3);
  EXPECT_EQ(edited->closureId, 7);
  EXPECT_EQ(edited->createdAt, at);

  EXPECT_EQ(run([id](AppDatabase& d) { return d.member<AccumulatedInvoiceRepository>().remove(id); }), 1);
  EXPECT_EQ(run([id](AppDatabase& d) { return d.member<AccumulatedInvoiceRepository>().remove(id); }), 0);
  EXPECT_EQ(count(QStringLiteral("accumulated_invoices")), 1);
}

// The first closure has to be closed before the second openClosure call, which would otherwise
// return the first id again. That gives one closed and one open row, and setTotalCash on the
// second must leave the first at 0.0.
TEST_F(CashDataTest, ClosingsAreCountedByStatusAndTheCashTotalIsWrittenToOneClosing) {
  const qint64 first = openClosure();
  run([first](AppDatabase& d) {
    d.member<FiscalClosureRepository>().updateClosure(first, QDateTime::currentDateTime());
  });
  const qint64 second = openClosure();
  run([second](AppDatabase& d) { d.member<FiscalClosureRepository>().setTotalCash(second, 1234.56); });
  EXPECT_EQ(run([second](AppDatabase& d) { return d.member<FiscalClosureRepository>().getById(second); })->totalCash,
            1234.56);
  EXPECT_EQ(run([first](AppDatabase& d) { return d.member<FiscalClosureRepository>().getById(first); })->totalCash,
            0.0);
  // A status that no row has counts as 0 and is not an error.
  for (const auto& [status, n] : std::vector<std::pair<QString, qint64>>{
           {QStringLiteral("open"), 1}, {QStringLiteral("closed"), 1}, {QStringLiteral("paused"), 0}})
    EXPECT_EQ(run([status](AppDatabase& d) { return d.member<FiscalClosureRepository>().countByStatus(status); }), n)
        << status.toStdString();
}

// Each payment's amount equals its hour, so the amounts alone reveal the order. They are added as
// 9, 15, 11, which matches neither the expected 15, 11, 9 nor its reverse, so sorting by insertion
// in either direction would fail.
TEST_F(CashDataTest, CreditPaymentsAreTheCustomersNewestDateFirst) {
  const qint64 closure = openClosure();
  const qint64 method = addMethod(QStringLiteral("Efectivo"));
  const qint64 invoice = run([](AppDatabase& d) { return d.member<InvoiceRepository>().addInvoice(sale(), {}); });
  const QDate day(2026, 3, 5);
  for (const int hour : {9, 15, 11})
    run([=](AppDatabase& d) {
      return d.member<CreditPaymentRepository>().add(1, invoice, method, closure, double(hour), std::nullopt,
                                                     QDateTime(day, QTime(hour, 0)), QStringLiteral("Abono de deuda"));
    });
  // Another customer's payment, staged without its customer row.
  withoutForeignKeys(QStringLiteral("INSERT INTO credit_payments (customer_id, invoice_id, method_id, fiscal_close_id,"
                                    " amount, date, note) VALUES (99, %1, %2, %3, 1.0, 0, NULL)")
                         .arg(invoice)
                         .arg(method)
                         .arg(closure));
  std::vector<double> amounts;
  for (const CreditPayment& p :
       run([](AppDatabase& d) { return d.member<CreditPaymentRepository>().getByCustomerNewestFirst(1); })) {
    amounts.push_back(p.amount);
    EXPECT_EQ(p.note, QStringLiteral("Abono de deuda"));
    // No shift is opened in this test, so the payments are stored without one.
    EXPECT_FALSE(p.workShiftId);
  }
  EXPECT_EQ(amounts, (std::vector<double>{15.0, 11.0, 9.0}));
}

}  // namespace
