// The register close flow headless: its three branches with dialog fakes, a
// real database and the virtual clock.

#include "closeflow_fixture.h"

#include "data/register/work_shift_repository.h"
#include "state/shell/data_access_providers.h"
#include "state/register/work_shift_providers.h"
#include "state/register/register_close_flow.h"

namespace {

using namespace closeflow_test;

// The shift modal: when scripted true, it counts what is expected (balanced)
// and goes with true once the close is stored; else it is left as scripted.
// It has no screen to print on.
class ScriptedShiftCount : public CountModalPort<ShiftCount> {
public:
  ScriptedShiftCount(Ref ref, qint64 shiftId, std::optional<bool> answer,
                     std::shared_ptr<register_test::FakeClosingScreen> screen)
      : ref_(ref), shiftId_(shiftId), answer_(answer), screen_(std::move(screen)) {}

  // A first call with a true answer yields the count. Any other answer is stored in closed_ and no
  // count comes back; a second call after a count leaves closed_ empty, so the flow is not handed
  // the same count twice.
  QCoro::Task<std::optional<ShiftCount>> confirmed() override {
    if (answer_ != true || counted_) {
      closed_ = answer_ == true ? std::nullopt : answer_;
      co_return std::nullopt;
    }
    counted_ = true;
    // Captured by value through a local, so the lambda handed to run holds no pointer to this
    // modal.
    const qint64 id = shiftId_;
    auto reading = ref_.read(workShiftRepositoryProvider).run([id](WorkShiftRepository& r) {
      return r.getShiftTotalsBreakdown(id);
    });
    const AmountsByMethod expected = co_await std::move(reading);
    co_return ShiftCount{expected, expected, std::nullopt};
  }
  std::optional<bool> closedWith() const override { return closed_; }
  bool isShown() const override { return false; }
  bool exitLocked() const override { return false; }
  void closeFailed(QString) override {}
  void closeStored() override {}
  // closedWith reports true only from here on: confirmed never sets it, so a flow that skips
  // finish leaves the modal without a true result.
  QCoro::Task<bool> finish() override {
    closed_ = true;
    co_return true;
  }
  std::shared_ptr<ClosingScreenPort> screen() override { return screen_; }
  PrintContext printContext() override { return PrintContext::none(); }

private:
  Ref ref_;
  qint64 shiftId_;
  std::optional<bool> answer_;
  bool counted_ = false;
  std::optional<bool> closed_;
  std::shared_ptr<register_test::FakeClosingScreen> screen_;
};

// The register's count modal, left at once.
class LeftRegisterCount : public CountModalPort<RegisterCount> {
public:
  explicit LeftRegisterCount(std::shared_ptr<register_test::FakeClosingScreen> screen) : screen_(std::move(screen)) {}
  QCoro::Task<std::optional<RegisterCount>> confirmed() override { co_return std::nullopt; }
  std::optional<bool> closedWith() const override { return std::nullopt; }
  bool isShown() const override { return false; }
  bool exitLocked() const override { return false; }
  void closeFailed(QString) override {}
  void closeStored() override {}
  QCoro::Task<bool> finish() override { co_return false; }
  std::shared_ptr<ClosingScreenPort> screen() override { return screen_; }
  PrintContext printContext() override { return PrintContext::none(); }

private:
  std::shared_ptr<register_test::FakeClosingScreen> screen_;
};

// Answers as scripted.
class ScriptedCloseDialogs : public RegisterCloseDialogs {
public:
  explicit ScriptedCloseDialogs(Ref ref) : ref_(ref) {}

  // Each answer has three states: true, false, and empty for a dialog dismissed without an answer.
  // They start at true, so a test changes only the one it is about.
  std::optional<bool> warning = true;
  std::optional<bool> global = true;
  std::optional<bool> shiftConfirm = true;
  std::optional<bool> shiftModal = true;
  bool card = true;
  bool root = true;
  // One entry for each dialog asked, in order. The entries for the day and the shift add the id
  // after a space, as in "shift 12", so a test can check the target as well as the order.
  QStringList calls;
  QStringList messages;
  std::shared_ptr<register_test::FakeClosingScreen> screen = std::make_shared<register_test::FakeClosingScreen>();

  bool cardShown() const override { return card; }
  bool rootShown() const override { return root; }
  QCoro::Task<std::optional<bool>> securityWarning() override {
    calls << QStringLiteral("warning");
    std::optional<bool> answer = warning;
    co_return answer;
  }
  QCoro::Task<std::optional<bool>> confirmGlobalClosure(qint64 id) override {
    calls << QStringLiteral("global %1").arg(id);
    std::optional<bool> answer = global;
    co_return answer;
  }
  QCoro::Task<std::optional<bool>> confirmShiftClosure() override {
    calls << QStringLiteral("confirmShift");
    std::optional<bool> answer = shiftConfirm;
    co_return answer;
  }
  std::shared_ptr<CountModalPort<ShiftCount>> openShiftCount(WorkShiftModel shift) override {
    calls << QStringLiteral("shift %1").arg(shift.id);
    return std::make_shared<ScriptedShiftCount>(ref_, shift.id, shiftModal, screen);
  }
  std::shared_ptr<CountModalPort<RegisterCount>> openRegisterCount(bool) override {
    calls << QStringLiteral("closingCount");
    return std::make_shared<LeftRegisterCount>(screen);
  }
  void message(QString text, CloseFlowMessage kind, int) override {
    // The kind is used as an index, so this list has to follow the order of the CloseFlowMessage
    // enumerators and cover them all.
    static const char* const names[] = {"warning", "progress", "success", "error"};
    messages << QString::fromUtf8(names[int(kind)]) + QLatin1String(": ") + text;
  }
  std::shared_ptr<ClosingScreenPort> rootScreen() override { return screen; }

private:
  Ref ref_;
};

// Runs the flow with scripted dialogs over the fixture's database and records the course of the
// global closing flag. A test sets the answers, calls close, then checks the dialogs asked, the
// rows written and the flag's states.
class CloseFlowBranches : public CloseFlowTest {
protected:
  void SetUp() override {
    CloseFlowTest::SetUp();
    dialogs = std::make_shared<ScriptedCloseDialogs>(ref());
    // The callback writes to flagStates through this, so the subscription is closed in TearDown
    // before the base fixture is taken down.
    flags = ref().listen<StateController<bool>>(isGlobalClosingInProgressProvider,
                                                [this](StateController<bool>& f) { flagStates << f.state(); });
  }
  void TearDown() override {
    flags.close();
    CloseFlowTest::TearDown();
  }
  // ownShift is the id of the user's own open shift; empty means there is none. The shift is read
  // from the database first, as the flow takes the whole model, and settle comes before the test
  // looks at the tables.
  void close(qint64 closing, bool shifts, std::optional<qint64> ownShift) {
    std::optional<WorkShiftModel> shift;
    if (ownShift) {
      const qint64 id = *ownShift;
      shift = runTask(db().run([id](AppDatabase& d) { return WorkShiftRepository(d).getShiftById(id); }));
    }
    driveTask(RegisterCloseFlow::handleGlobalClose(ref(), dialogs, closing, shifts, shift));
    settle();
  }

  std::shared_ptr<ScriptedCloseDialogs> dialogs;
  ProviderSubscription flags;
  // What the provider reported after SetUp: {true, false} is one close begun and ended, empty
  // means the flag was never raised.
  QList<bool> flagStates;
};

}  // namespace

// With an own shift at hand the day is not confirmed separately: the security warning comes first,
// then that shift's count, and only then does the register close, without a count by hand.
TEST_F(CloseFlowBranches, OwnShiftFirstThenTheAutomaticClose) {
  const RegisterDayIds ids = seedDay(true);
  const qint64 other = addUser(QStringLiteral("luis"));
  const qint64 own = openShift(ids.closing, ids.user, 7, 5000);
  const qint64 others = openShift(ids.closing, other, 9, 2000);
  close(ids.closing, true, own);

  EXPECT_EQ(dialogs->calls, (QStringList{QStringLiteral("warning"), QStringLiteral("shift %1").arg(own)}));
  EXPECT_EQ(status(QStringLiteral("work_shifts"), own), QStringLiteral("closed"));
  // Another user's shift stays open.
  EXPECT_EQ(status(QStringLiteral("work_shifts"), others), QStringLiteral("open"));
  EXPECT_EQ(status(QStringLiteral("fiscal_closures"), ids.closing), QStringLiteral("closed"));
  EXPECT_EQ(
      count(QStringLiteral("fiscal_closure_details"), QStringLiteral("note = 'Cierre Global Automático (Turnos)'")), 3);
  EXPECT_EQ(flagStates, (QList<bool>{true, false}));
  EXPECT_EQ(dialogs->messages.last(), QStringLiteral("success: ¡Día finalizado! Caja cerrada y reportes enviados."));
  const QString log = logText();
  EXPECT_TRUE(log.contains(QStringLiteral("🔒 [CerrarCaja] areShiftsEnabled=true activeShift=%1").arg(own)));
  EXPECT_TRUE(log.contains(QStringLiteral("🔒 [CerrarCaja] proceed=true")));
  EXPECT_TRUE(log.contains(QStringLiteral("🔒 [CerrarCaja] shiftClosed=true context.mounted=true")));
  // The log's own words, names included, as people search for them.
  EXPECT_TRUE(log.contains(QStringLiteral(
      "🔒 [CerrarCaja] tras invalidar, context.mounted=true, stableContext=true -> llamando _performAutomaticGlobalClose")));
  EXPECT_TRUE(
      log.contains(QStringLiteral("🔒 [CerrarCaja] _performAutomaticGlobalClose INICIO closureId=%1").arg(ids.closing)));
  EXPECT_TRUE(log.contains(QStringLiteral("🔒 [CerrarCaja] saveFiscalClosureDetails completado OK")));
}

// Each row breaks off the flow and lists the dialogs reached by then. An empty answer, from a
// dismissed dialog, has to stop it just as false does.
TEST_F(CloseFlowBranches, AnyAnswerButTrueStopsWithNothingWritten) {
  const struct {
    const char* what;
    bool shifts;
    bool ownShift;
    std::optional<bool> warning, global, shiftModal;
    bool card;
    QStringList calls;
  } cases[] = {
      {"warning dismissed", true, true, std::nullopt, true, true, true, {"warning"}},
      {"warning refused", true, true, false, true, true, true, {"warning"}},
      {"card gone after the warning", true, true, true, true, true, false, {"warning"}},
      {"shift modal left", true, true, true, true, std::nullopt, true, {"warning", "shift"}},
      {"no own shift, day not confirmed", true, false, true, false, true, true, {"global"}},
      {"shifts off, warning refused", false, true, false, true, true, true, {"warning"}},
  };
  // Seeded once for all rows, since none of them may write anything. A row that closed the shift
  // or the register would also show up in the rows after it.
  const RegisterDayIds ids = seedDay(true);
  const qint64 own = openShift(ids.closing, ids.user, 7, 5000);
  for (const auto& c : cases) {
    dialogs->calls.clear();
    dialogs->warning = c.warning;
    dialogs->global = c.global;
    dialogs->shiftModal = c.shiftModal;
    // In its row the card is gone from the start, not just after the warning; the warning is asked
    // all the same and the flow stops behind it.
    dialogs->card = c.card;
    close(ids.closing, c.shifts, c.ownShift ? std::optional<qint64>(own) : std::nullopt);
    QStringList kinds;
    // Only the first word is compared: "shift 12" becomes "shift", so the table needs no ids,
    // which are not known until the day is seeded.
    for (const QString& call : dialogs->calls) kinds << call.section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(kinds, c.calls) << c.what;
    EXPECT_EQ(status(QStringLiteral("work_shifts"), own), QStringLiteral("open")) << c.what;
    EXPECT_EQ(status(QStringLiteral("fiscal_closures"), ids.closing), QStringLiteral("open")) << c.what;
  }
  // flagStates and messages are not cleared between rows, so these two checks cover the whole
  // table.
  EXPECT_TRUE(flagStates.isEmpty());
  EXPECT_TRUE(dialogs->messages.isEmpty());
  EXPECT_TRUE(logText().contains(
      QStringLiteral("⚠️ SE SALTÓ CloseShiftModal: context ya no estaba montado tras _SecurityWarningDialog.")));
}

// The shift is passed to the flow, but with shifts switched off it is left alone, and the
// register's count modal opens instead of the automatic close. That modal is left at once, so the
// flag is never raised.
TEST_F(CloseFlowBranches, ShiftsOffCountsByHandEvenWithAShiftOpen) {
  const RegisterDayIds ids = seedDay(false);
  const qint64 own = openShift(ids.closing, ids.user, 7, 5000);
  close(ids.closing, false, own);
  EXPECT_EQ(dialogs->calls, (QStringList{QStringLiteral("warning"), QStringLiteral("closingCount")}));
  EXPECT_EQ(status(QStringLiteral("work_shifts"), own), QStringLiteral("open"));
  EXPECT_TRUE(flagStates.isEmpty());
}

// The shift of luis starts at 10 and that of ana at 8, so his is the newer one and must be closed
// first. The order is read from work_shift_details, whose ids grow with each insert: his lowest id
// has to be below hers.
TEST_F(CloseFlowBranches, OtherUsersShiftsCloseNewestFirstWithNothingCountedThenTheRegister) {
  const RegisterDayIds ids = seedDay(true);
  const qint64 ana = openShift(ids.closing, addUser(QStringLiteral("ana")), 8, 3000);
  const qint64 luis = openShift(ids.closing, addUser(QStringLiteral("luis")), 10, 5000);
  close(ids.closing, true, std::nullopt);

  EXPECT_EQ(dialogs->calls, (QStringList{QStringLiteral("global %1").arg(ids.closing)}));
  EXPECT_EQ(dialogs->messages.first(), QStringLiteral("warning: Cerrando 2 turno(s) pendientes automáticamente..."));
  for (const qint64 shift : {ana, luis}) {
    EXPECT_EQ(status(QStringLiteral("work_shifts"), shift), QStringLiteral("closed"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT observations FROM work_shifts WHERE id = ?"), {shift}).toText(),
              QStringLiteral("Cierre Automático (Caja Global)"));
  }
  // Nothing counted: minus the whole expected amount, counted cash 0.
  EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT difference FROM work_shifts WHERE id = ?"), {ana}).toReal(), -3000);
  // The opening amount is all the cash expected in this shift, so a count of 0 gives 0 - 5000 =
  // -5000.
  EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT difference FROM work_shifts WHERE id = ?"), {luis}).toReal(), -5000);
  EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT reported_cash FROM work_shifts WHERE id = ?"), {luis}).toReal(), 0);
  // The newer shift was closed first.
  EXPECT_LT(
      scalar(QStringLiteral("SELECT MIN(id) FROM work_shift_details WHERE work_shift_id = ?"), {luis}).toInteger(),
      scalar(QStringLiteral("SELECT MIN(id) FROM work_shift_details WHERE work_shift_id = ?"), {ana}).toInteger());
  EXPECT_EQ(status(QStringLiteral("fiscal_closures"), ids.closing), QStringLiteral("closed"));
  EXPECT_EQ(flagStates, (QList<bool>{true, false}));
}

// The shift close fails at its details insert. The shift must still read as open afterwards, and
// the register close must not have started, which the empty flagStates shows.
TEST_F(CloseFlowBranches, AFailedShiftCloseStopsBeforeTheRegisterClose) {
  const RegisterDayIds ids = seedDay(true);
  const qint64 ana = openShift(ids.closing, addUser(QStringLiteral("ana")), 8, 3000);
  // Installed after the shift is opened, and only on the details table, so the seeding is
  // untouched and the error strikes inside the close.
  failInserts(QStringLiteral("work_shift_details"), QStringLiteral("disco lleno"));
  close(ids.closing, true, std::nullopt);

  ASSERT_EQ(dialogs->messages.size(), 2);
  EXPECT_TRUE(dialogs->messages.last().startsWith(QStringLiteral("error: Error cerrando turnos huérfanos: ")));
  EXPECT_TRUE(dialogs->messages.last().contains(QStringLiteral("disco lleno")));
  EXPECT_EQ(status(QStringLiteral("work_shifts"), ana), QStringLiteral("open"));
  EXPECT_EQ(status(QStringLiteral("fiscal_closures"), ids.closing), QStringLiteral("open"));
  EXPECT_TRUE(flagStates.isEmpty());
}

// No shift is open, so the failing insert hits the register close itself. By then the flag is up,
// and it has to come down on the error path as well.
TEST_F(CloseFlowBranches, AFailingServiceIsShownTheFlagClearedAndNothingInvalidated) {
  const RegisterDayIds ids = seedDay(true);
  // Kept for a comparison after the failure: an invalidated provider would build a new notifier,
  // an untouched one hands out the same object.
  FiscalClosureNotifier* closures = &ref().read(fiscalClosureProvider);
  failInserts(QStringLiteral("fiscal_closure_details"), QStringLiteral("disco lleno"));
  close(ids.closing, true, std::nullopt);

  ASSERT_FALSE(dialogs->messages.isEmpty());
  EXPECT_TRUE(dialogs->messages.last().startsWith(QStringLiteral("error: Error en cierre global: ")));
  EXPECT_EQ(flagStates, (QList<bool>{true, false}));
  EXPECT_EQ(&ref().read(fiscalClosureProvider), closures);
  EXPECT_EQ(status(QStringLiteral("fiscal_closures"), ids.closing), QStringLiteral("open"));
  EXPECT_TRUE(logText().contains(QStringLiteral("🔒 [CerrarCaja] ❌ ERROR en _performAutomaticGlobalClose: ")));
}

// Two runs over the same shift: a refusal at the confirmation, then a yes that goes on to the
// count. The register is still open after both.
TEST_F(CloseFlowBranches, TheShiftButtonClosesOnlyTheShift) {
  const RegisterDayIds ids = seedDay(true);
  const qint64 own = openShift(ids.closing, ids.user, 7, 5000);
  const WorkShiftModel shift =
      *runTask(db().run([own](AppDatabase& d) { return WorkShiftRepository(d).getShiftById(own); }));
  dialogs->shiftConfirm = false;
  driveTask(RegisterCloseFlow::confirmAndCloseShift(ref(), dialogs, shift));
  // Checked before the second run, as calls is not cleared and would then hold more entries.
  EXPECT_EQ(dialogs->calls, QStringList{QStringLiteral("confirmShift")});
  dialogs->shiftConfirm = true;
  driveTask(RegisterCloseFlow::confirmAndCloseShift(ref(), dialogs, shift));
  settle();
  EXPECT_EQ(status(QStringLiteral("work_shifts"), own), QStringLiteral("closed"));
  EXPECT_EQ(status(QStringLiteral("fiscal_closures"), ids.closing), QStringLiteral("open"));
}
