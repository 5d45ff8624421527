// The employees list and form, the debt screen, the financial modal, the
// movement form and the voucher print, offscreen over a temp database.

#include "payroll_screens_fixture.h"

#include "state/payroll/payroll_form_rules.h"
#include "state/payroll/payroll_movement_entry.h"
#include "state/settings/billing_settings_provider.h"
#include "ui/payroll/employees_debt_screen.h"
#include "ui/payroll/employees_list_screen.h"
#include "ui/payroll/employee_form_side_sheet.h"
#include "ui/payroll/add_movement_form.h"
#include "ui/payroll/employee_financial_modal.h"
#include "ui/payroll/past_periods_modal.h"
#include "ui/shell/navigator.h"
#include "ui/widgets/card_grid_view.h"
#include "ui/widgets/date_picker_dialog.h"
#include "support/event_loop.h"
#include "support/startup_window.h"
#include "base/async/detach.h"
#include "ui/shell/dialogs.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <engine/channels.h>
#include <engine/method_channel.h>

namespace {

using namespace payroll_screens_test;

// Drives the employee screens, sheets and dialogs by keys, clicks and direct save tasks, then
// compares what they show with what the temp database holds. A test usually signs in, seeds rows
// with employee(), opens a period if movements matter, builds a widget and passes it to rooted(),
// acts on it, and reads back through stored(), the provider's state or plain SQL. The user signed
// in decides what a screen offers, and the period decides whether movements can be registered, so
// both are set before the step under test.
class PayrollPeopleTest : public PayrollScreensTest {
protected:
  // Inserts through the DAO instead of the form, so a test can seed combinations the form is not
  // involved in, then reloads the provider so that widgets see the row. The result is the
  // provider's copy found by the new id. A std::nullopt position stores none, which the lists show
  // as "Sin Cargo" or "Sin cargo".
  Employee employee(const QString& name, double base, bool active = true,
                    std::optional<QString> position = QStringLiteral("Panadero")) {
    // The closure holds copies, so it does not depend on the caller's references while the
    // database runs it.
    const qint64 id = runTask(db().run([name, base, active, position](AppDatabase& d) {
      return d.member<EmployeesDao>().insertEmployee(EmployeesCompanion::insert(
          name, {}, {}, {}, {}, Value<QString>::fromOptional(position), base, {}, {}, active));
    }));
    runTask(ref().read(employeesProvider).loadEmployees());
    for (const Employee& e : ref().read(employeesProvider).state())
      if (e.id == id) return e;
    throw std::runtime_error("no employee");
  }
  // Reloads before searching, because an Employee a test already holds is a snapshot and does not
  // follow later saves. A missing id throws and fails the test, where an empty employee could let
  // a comparison mislead.
  Employee stored(qint64 id) {
    runTask(ref().read(employeesProvider).loadEmployees());
    for (const Employee& e : ref().read(employeesProvider).state())
      if (e.id == id) return e;
    throw std::runtime_error("no employee");
  }
  // Sends real key events, so validators and edit signals run as they do for a user; setText()
  // would not emit textEdited. The keys go in at the cursor and leave existing text in place, so a
  // field that may hold something has to be cleared first.
  static void type(QLineEdit* field, const QString& text) {
    field->setFocus();
    QTest::keyClicks(field, text);
  }
};

TEST_F(PayrollPeopleTest, TheListFiltersLocksAndSizesItsColumns) {
  // This user lacks the edit and the create permission, so the lock, the refusal and the hidden
  // button can be checked on one screen.
  signIn(QStringLiteral("cajera"));
  employee(QStringLiteral("Ana"), 1000);
  // Luis is both inactive and without a position, so his row covers the two fallback texts and is
  // the one that drops out when the filter changes.
  employee(QStringLiteral("Luis"), 1000, false, std::nullopt);
  EmployeesListScreen screen(ref());
  rooted(screen);
  screen.resize(900, 600);
  screen.show();
  settle();
  EmployeeListModel* rows = screen.model();
  EXPECT_EQ(screen.filterChip()->text(), QStringLiteral("Viendo Todos"));
  ASSERT_EQ(rows->rowCount(), 2);
  EXPECT_TRUE(rows->index(0).data(EmployeeListModel::LockedRole).toBool());  // no "empleados.editar"
  EXPECT_EQ(rows->index(0).data(EmployeeListModel::AvatarRole).toString(), QString());
  EXPECT_EQ(rows->index(1).data(EmployeeListModel::PositionRole).toString(), QStringLiteral("Sin Cargo"));
  EXPECT_EQ(rows->index(1).data(EmployeeListModel::StatusRole).toString(), QStringLiteral("Inactivo"));
  // The cards are drawn: nothing is built per employee, and a click on one is its tap.
  EXPECT_TRUE(screen.grid()->viewport()->findChildren<QWidget*>().isEmpty());
  // The delegate gives the card's rectangle in the viewport's coordinates, which are the ones the
  // click needs. An empty rectangle would have no centre worth clicking, so the test stops there
  // first.
  const ItemZone card = screen.delegate()->zoneOf(screen.grid(), rows->index(0), ClickableItemDelegate::kWholeItem);
  ASSERT_FALSE(card.rect.isEmpty());
  QTest::mouseClick(screen.grid()->viewport(), Qt::LeftButton, {}, card.rect.center());
  EXPECT_TRUE(snack().contains(QStringLiteral("Acceso denegado: No tienes permiso para editar colaboradores.")));
  // The same model pointer is read before and after: the filter has to change the rows of the
  // existing model, from two to Ana alone.
  screen.filterChip()->click();
  EXPECT_EQ(screen.filterChip()->text(), QStringLiteral("Viendo solo Activos"));
  ASSERT_EQ(rows->rowCount(), 1);
  EXPECT_EQ(screen.newButton()->isHidden(), true);  // no "empleados.crear"

  // Both sides of each step are checked. The limits belong to the smaller count: 500 is still one
  // column and 501 is two, 700 is two and 701 three, 1000 is three and 1001 four.
  for (const auto& [width, columns] : {std::pair{500, 1}, std::pair{501, 2}, std::pair{700, 2}, std::pair{701, 3},
                                       std::pair{1000, 3}, std::pair{1001, 4}})
    EXPECT_EQ(EmployeesListScreen::columnsFor(width), columns) << width;
}

// A salary is whole colones typed with or without thousands separators; any
// other text is refused with the field's message and nothing is stored.
TEST_F(PayrollPeopleTest, TheSalaryIsReadAsWholeColonesOrRefused) {
  signIn(QStringLiteral("admin"));
  const QString unreadable = QString::fromUtf8(payroll::kUnreadableAmountText);
  // In "350.000" and "350,000" the mark is followed by three digits and counts as a thousands
  // separator, so both give 350000. In "350.5" only one digit follows, so it is refused, not
  // rounded. An empty field is a separate case with its own message.
  const struct {
    const char* typed;
    const char* shown;  // once the typing left the field
    QString error;
    // Without a value the save must store nothing and also leave the sheet open, since `closed` is
    // compared with has_value().
    std::optional<double> stored;
  } cases[] = {
      {"350.000", "350,000", QString(), 350000.0}, {"350,000", "350,000", QString(), 350000.0},
      {"350000", "350,000", QString(), 350000.0},  {"350.5", "350.5", unreadable, std::nullopt},
      {"abc", "abc", unreadable, std::nullopt},    {"", "", QStringLiteral("Requerido"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    bool closed = false;
    EmployeeFormSideSheet sheet(ref(), std::nullopt, [&closed] { closed = true; });
    rooted(sheet);
    // The name carries the typed text because rows stored by earlier cases stay in the database;
    // it tells this case's employee from theirs.
    type(sheet.nameField(), QStringLiteral("Marisol ") + QString::fromUtf8(c.typed));
    // type() adds to what is there, so anything the new sheet put in the field must go first.
    sheet.salaryField()->clear();
    type(sheet.salaryField(), QString::fromUtf8(c.typed));
    // Return ends the edit in a QLineEdit, and the grouping shows only after that: "350000"
    // becomes "350,000". Text that can't be read stays as typed, so the user can correct it.
    QTest::keyClick(sheet.salaryField(), Qt::Key_Return);
    EXPECT_EQ(sheet.salaryField()->text(), QString::fromUtf8(c.shown));
    runTask(sheet.saveEmployee());
    settle();
    EXPECT_EQ(sheet.salaryError(), c.error);
    EXPECT_EQ(closed, c.stored.has_value());
    // Stays empty when no employee has this case's name, so one comparison covers both the refused
    // cases and the exact amount of the stored ones.
    std::optional<double> stored;
    for (const Employee& e : ref().read(employeesProvider).state())
      if (e.name == QStringLiteral("Marisol ") + QString::fromUtf8(c.typed)) stored = e.baseSalary;
    EXPECT_EQ(stored, c.stored);
  }
  // An employee's salary reads back as it shows, and is stored unchanged.
  const Employee ana = employee(QStringLiteral("Ana"), 350000);
  bool closed = false;
  EmployeeFormSideSheet edit(ref(), ana, [&closed] { closed = true; });
  rooted(edit);
  EXPECT_EQ(edit.salaryField()->text(), QStringLiteral("350,000"));
  // Saved without touching a field, as a round trip: 350000 is shown as "350,000" and must be read
  // as 350000 again. Taking the comma for a decimal mark would turn the salary into 350.
  runTask(edit.saveEmployee());
  settle();
  EXPECT_TRUE(closed);
  EXPECT_EQ(stored(ana.id).baseSalary, 350000.0);
}

// What a movement's amount field holds is read the same way: "50.000" is
// fifty thousand, "50.5" is refused and nothing is stored.
TEST_F(PayrollPeopleTest, AMovementAmountIsReadAsWholeColonesOrRefused) {
  signIn(QStringLiteral("admin"));
  const Employee ana = employee(QStringLiteral("Ana"), 300000);
  openPeriod();
  // Reads the whole table with no filter, so a row stored by a refused save would show up too.
  auto amounts = [this] {
    QList<double> out;
    for (const auto& row : runTask(db().run(
             [](AppDatabase& d) { return d.customSelect(QStringLiteral("SELECT amount FROM employee_movements")); })))
      out << row.at(0).toReal();
    return out;
  };
  // Grows with the loop, because the movements of earlier cases remain: empty after the two
  // refusals, then 50000, then 50000 and 1500.
  QList<double> expected;
  // "5O" ends in the letter O, not a zero: one stray letter makes the whole text unreadable, and
  // the leading 5 is not stored by itself.
  const struct {
    const char* typed;
    QString error;
    std::optional<double> stored;
  } cases[] = {{"50.5", QString::fromUtf8(payroll::kUnreadableAmountText), std::nullopt},
               {"5O", QString::fromUtf8(payroll::kUnreadableAmountText), std::nullopt},
               {"50.000", QString(), 50000.0},
               {"1,500", QString(), 1500.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    AddMovementForm form(ref(), ana, MovementType::abono);
    rooted(form);
    type(form.amountField(), QString::fromUtf8(c.typed));
    type(form.reasonField(), QStringLiteral("Reintegro"));
    type(form.authorizedField(), QStringLiteral("Gerencia"));
    driveVoid(form.save());
    EXPECT_EQ(form.amountError(), c.error);
    if (c.stored) expected << *c.stored;
    EXPECT_EQ(amounts(), expected);
  }
}

// "Nuevo Colaborador", "Nuevo Vale" and "Registrar Abono" opened in a window
// after the start-up's calls: the first key typed is in the first field.
TEST_F(PayrollPeopleTest, TypingStartsInEachFormsFirstField) {
  // Holds just the permissions for the three forms opened below. The user has to be added before
  // signIn() can name it.
  addUser(5, QStringLiteral("rrhh"),
          {QStringLiteral("empleados.crear"), QStringLiteral("gastos.registrarvale"),
           QStringLiteral("gastos.registrabono")});
  signIn(QStringLiteral("rrhh"));
  const Employee ana = employee(QStringLiteral("Ana"), 300000);
  openPeriod();
  EmployeesListScreen screen(ref(), root_.get());
  screen.setGeometry(root_->rect());
  // Made after the screen, because Qt stacks later siblings on top: popups then cover the list
  // instead of lying under it.
  auto* navigator = new Navigator(root_.get(), &appNavigatorKey);
  navigator->setGeometry(root_->rect());
  testing_support::replayStartupWindowCalls(root_.get());
  // Gives null until the top popup is visible as well as pushed, so waiting on it means waiting
  // for a dialog that can take keys.
  auto top = [navigator]() -> QWidget* {
    auto* route = qobject_cast<PopupRoute*>(navigator->topRoute());
    return route && route->isVisible() ? route->content() : nullptr;
  };

  screen.newButton()->click();
  ASSERT_TRUE(testing_support::waitUntil([&] { return qobject_cast<EmployeeFormSideSheet*>(top()) != nullptr; }));
  auto* sheet = qobject_cast<EmployeeFormSideSheet*>(top());
  // Lets focus changes still queued by the opening take effect before the first key is sent.
  testing_support::drainEvents();
  // The keys are aimed at the window and not at the field, so the text reaches the name only if
  // the sheet gave that field the focus. Calling type() here would set the focus itself and prove
  // nothing.
  testing_support::typeInto(root_.get(), QStringLiteral("Marisol"));
  EXPECT_EQ(sheet->nameField()->text(), QStringLiteral("Marisol"));
  closeDialog(sheet);
  // The next dialog waits until this one has left the navigator, or top() could still answer with
  // the old sheet.
  ASSERT_TRUE(testing_support::waitUntil([&] { return navigator->popupCount() == 0; }));

  // Detached because the dialog has to stay open while the steps below work on it; waiting here
  // for its answer would keep them from running.
  detach(showDialog<bool>(ref(), new EmployeeFinancialModal(ref(), ana)), "test::financialModal");
  ASSERT_TRUE(testing_support::waitUntil([&] { return qobject_cast<EmployeeFinancialModal*>(top()) != nullptr; }));
  auto* modal = qobject_cast<EmployeeFinancialModal*>(top());
  settle();
  // The number is the button's place in actions(): 0 opens the vale form and 1 the abono form.
  for (const auto& [action, type] : {std::pair{0, MovementType::vale}, std::pair{1, MovementType::abono}}) {
    SCOPED_TRACE(AddMovementForm::titleFor(type).toStdString());
    modal->actions()[size_t(action)]->tap();
    ASSERT_TRUE(testing_support::waitUntil([&] { return qobject_cast<AddMovementForm*>(top()) != nullptr; }));
    auto* form = qobject_cast<AddMovementForm*>(top());
    testing_support::drainEvents();
    testing_support::typeInto(root_.get(), QStringLiteral("5000"));
    EXPECT_EQ(form->amountField()->text(), QStringLiteral("5000"));
    testing_support::typeInto(root_.get(), Qt::Key_Escape);
    // Escape must close the form alone. The modal has to be on top again, both to show it survived
    // and because the next round taps one of its buttons.
    ASSERT_TRUE(testing_support::waitUntil([&] { return top() == modal; }));
  }
  closeDialog(modal);
  ASSERT_TRUE(testing_support::waitUntil([&] { return navigator->popupCount() == 0; }));
}

// Wraps the picker's task and drops the chosen date, which gives detach() a task without a result.
// The inner task is kept in the coroutine's frame, so it lives until the dialog is answered.
QCoro::Task<void> pickAndForget(QDate initial) {
  auto picking = pickDate(initial, QDate(2020, 1, 1), QDate(2030, 1, 1));
  co_await std::move(picking);
}

// The date picker speaks Spanish also inside a window made while the default
// locale was still English, as the host's window is: a widget takes the locale
// of the window it joins.
TEST_F(PayrollPeopleTest, TheDatePickerSpeaksSpanishInAWindowMadeInEnglish) {
  // The default locale belongs to the whole process, so it is put back even when an ASSERT leaves
  // the test early. `saved` is filled on construction with the default of that moment, so this
  // object must exist before the first setDefault() below.
  struct RestoreDefault {
    QLocale saved;
    ~RestoreDefault() { QLocale::setDefault(saved); }
  } restore;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QWidget window;
  window.resize(1024, 700);
  // The order matters: the window took English when it was made and keeps it, while the default is
  // now Spanish. Switching before making the window would give a Spanish parent, and the test
  // would pass without the picker doing anything about its language.
  QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::CostaRica));
  auto* navigator = new Navigator(&window, &appNavigatorKey);
  navigator->setGeometry(window.rect());
  window.show();
  detach(pickAndForget(QDate(2026, 12, 18)), "test::pickDate");
  DatePickerDialog* picker = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    auto* route = qobject_cast<PopupRoute*>(navigator->topRoute());
    picker = route ? qobject_cast<DatePickerDialog*>(route->content()) : nullptr;
    return picker && picker->isVisible();
  }));
  // These object names are the ones Qt gives to QCalendarWidget's inner widgets; the calendar has
  // no public access to them. The null checks stop the test if a name is not found.
  auto* month = picker->calendar()->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
  ASSERT_NE(month, nullptr);
  EXPECT_EQ(month->text(), QStringLiteral("diciembre"));
  auto* days = picker->calendar()->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
  ASSERT_NE(days, nullptr);
  QStringList header;
  // Row 0 of the calendar's inner model holds the weekday names, not dates, so this also checks
  // that the week starts on Monday.
  for (int column = 0; column < 7; ++column) header << days->model()->index(0, column).data().toString();
  EXPECT_EQ(header,
            (QStringList{QStringLiteral("lun"), QStringLiteral("mar"), QStringLiteral("mié"), QStringLiteral("jue"),
                         QStringLiteral("vie"), QStringLiteral("sáb"), QStringLiteral("dom")}));
  // Answering the dialog lets the detached task finish before the window goes out of scope.
  picker->cancelButton()->click();
  ASSERT_TRUE(testing_support::waitUntil([&] { return navigator->popupCount() == 0; }));
}

TEST_F(PayrollPeopleTest, HireAndExitDatesArePickedOnCreateAndEditAndStored) {
  signIn(QStringLiteral("admin"));
  auto* navigator = new Navigator(root_.get(), &appNavigatorKey);
  navigator->resize(root_->size());
  auto picker = [navigator]() -> DatePickerDialog* {
    auto* route = qobject_cast<PopupRoute*>(navigator->topRoute());
    return route ? qobject_cast<DatePickerDialog*>(route->content()) : nullptr;
  };
  // Opens the field's picker and answers `day` (none: "Cancelar").
  auto pick = [&](QPushButton* field, std::optional<QDate> day) {
    // A failed ASSERT in this lambda returns from the lambda only, not from the test, so the steps
    // after a failed pick still run.
    field->click();
    ASSERT_TRUE(testing_support::waitUntil([&] { return picker() != nullptr; }));
    DatePickerDialog* open = picker();
    if (day) {
      open->calendar()->setSelectedDate(*day);
      open->acceptButton()->click();
    } else {
      open->cancelButton()->click();
    }
    ASSERT_EQ(navigator->popupCount(), 0);
    QCoreApplication::processEvents();  // the sheet takes the answer on the next turn
  };

  EmployeeFormSideSheet sheet(ref(), std::nullopt, [] {});
  rooted(sheet);
  type(sheet.nameField(), QStringLiteral("Marisol"));
  EXPECT_EQ(sheet.exitDateText(), QString());
  pick(sheet.entryDateField(), QDate(2025, 3, 5));
  pick(sheet.exitDateField(), QDate(2026, 2, 1));
  pick(sheet.exitDateField(), std::nullopt);  // dismissed: the date stays
  // The day comes first: 1 February is "01/02/2026" and 5 March "05/03/2025". Day and month differ
  // in both dates, so swapping them would be seen.
  ASSERT_TRUE(testing_support::waitUntil([&] { return sheet.exitDateText() == QStringLiteral("01/02/2026"); }));
  EXPECT_EQ(sheet.entryDateText(), QStringLiteral("05/03/2025"));
  runTask(sheet.saveEmployee());
  ASSERT_EQ(ref().read(employeesProvider).state().size(), 1u);
  const Employee created = ref().read(employeesProvider).state().front();
  // A picked day is stored as its midnight, with no time of day taken from the clock.
  EXPECT_EQ(created.entryDate, QDateTime(QDate(2025, 3, 5), QTime(0, 0)));
  EXPECT_EQ(created.exitDate, QDateTime(QDate(2026, 2, 1), QTime(0, 0)));
  // An exit date by itself does not make the employee inactive; the two are separate fields,
  // though deactivating sets both.
  EXPECT_TRUE(created.isActive);

  EmployeeFormSideSheet edit(ref(), created, [] {});
  rooted(edit);
  pick(edit.entryDateField(), QDate(2025, 4, 1));
  pick(edit.exitDateField(), QDate(2026, 3, 15));
  ASSERT_TRUE(testing_support::waitUntil([&] { return edit.exitDateText() == QStringLiteral("15/03/2026"); }));
  runTask(edit.saveEmployee());
  // Read again from the database, as `created` still holds the dates from before the edit.
  const Employee edited = stored(created.id);
  EXPECT_EQ(edited.entryDate, QDateTime(QDate(2025, 4, 1), QTime(0, 0)));
  EXPECT_EQ(edited.exitDate, QDateTime(QDate(2026, 3, 15), QTime(0, 0)));
}

TEST_F(PayrollPeopleTest, DeactivatingSetsTheExitDateAndDeletingWithMovementsIsBlocked) {
  signIn(QStringLiteral("admin"));
  const Employee ana = employee(QStringLiteral("Ana"), 1000);
  const qint64 pid = openPeriod();
  // One movement is enough history to block the deletion tried below.
  runTask(db().run([ana, pid](AppDatabase& d) {
    return d.member<EmployeeMovementsDao>().insertMovement(
        EmployeeMovementsCompanion::insert(ana.id, pid, 100, MovementType::vale));
  }));
  // A counter and not a flag, so a sheet that closed twice would be noticed.
  int closed = 0;
  EmployeeFormSideSheet sheet(ref(), ana, [&closed] { ++closed; });
  rooted(sheet);
  // Moves the clock on, so the exit date can match only the moment of deactivating and not the
  // time the rows above were made.
  clock_.advance(3600000);
  runTask(sheet.deleteConfirmed());
  EXPECT_EQ(sheet.blockedMessage(),
            QStringLiteral("⛔ No se puede eliminar: Tiene historial de ventas.\n\nÚsalo como Inactivo."));
  EXPECT_EQ(closed, 0);
  // The refused deletion left the sheet open, so the same sheet can go on to the alternative its
  // message offers.
  runTask(sheet.deactivateConfirmed());
  EXPECT_EQ(closed, 1);
  const Employee after = stored(ana.id);
  EXPECT_FALSE(after.isActive);
  EXPECT_EQ(after.exitDate, clock_.localNow());
}

TEST_F(PayrollPeopleTest, TheDebtSearchIgnoresCaseAndCountsMatches) {
  signIn(QStringLiteral("admin"));
  // "SOL" is found in "Sol" and inside "Marisol". "Soledad" would match as well but is inactive,
  // so the count goes from 3 to 2, and a result of 3 would mean inactive employees had slipped in.
  employee(QStringLiteral("Sol"), 1000);
  employee(QStringLiteral("Marisol"), 1000, true, std::nullopt);
  employee(QStringLiteral("Pedro"), 1000);
  employee(QStringLiteral("Soledad"), 1000, false);
  auto* navigator = new Navigator(root_.get(), &appNavigatorKey);
  navigator->resize(root_->size());
  EmployeesDebtScreen screen(ref());
  rooted(screen);
  screen.resize(1200, 800);
  screen.show();
  settle();
  EXPECT_EQ(screen.countText(), QStringLiteral("Total activos: 3"));
  screen.searchField()->setText(QStringLiteral("SOL"));
  EXPECT_EQ(screen.countText(), QStringLiteral("Total activos: 2"));
  DebtEmployeeModel* rows = screen.model();
  ASSERT_EQ(rows->rowCount(), 2);
  // Row 1 is Marisol, the match seeded without a position.
  EXPECT_EQ(rows->index(1).data(DebtEmployeeModel::PositionRole).toString(), QStringLiteral("Sin cargo"));
  EXPECT_TRUE(screen.grid()->viewport()->findChildren<QWidget*>().isEmpty());

  // A click on a drawn card opens that employee's financial modal.
  const ItemZone card = screen.delegate()->zoneOf(screen.grid(), rows->index(1), ClickableItemDelegate::kWholeItem);
  QTest::mouseClick(screen.grid()->viewport(), Qt::LeftButton, {}, card.rect.center());
  ASSERT_TRUE(testing_support::waitUntil([&] {
    auto* route = qobject_cast<PopupRoute*>(navigator->topRoute());
    return route && qobject_cast<EmployeeFinancialModal*>(route->content());
  }));

  // The text is searched as typed, its space included: "sol " is in neither "Sol" nor "Marisol",
  // so the list goes empty and shows its message.
  screen.searchField()->setText(QStringLiteral("sol "));
  EXPECT_EQ(screen.emptyText(), QStringLiteral("No se encontraron resultados."));
  EXPECT_EQ(rows->rowCount(), 0);

  // The counts fit one column for each started 260 of width: 260 gives 1 and 261 gives 2, 1040 is
  // exactly four times 260 and gives 4, and 1041 gives 5.
  for (const auto& [width, columns] :
       {std::pair{1, 1}, std::pair{260, 1}, std::pair{261, 2}, std::pair{1040, 4}, std::pair{1041, 5}})
    EXPECT_EQ(EmployeesDebtScreen::columnsFor(width), columns) << width;
}

TEST_F(PayrollPeopleTest, TheModalFollowsThePeriodAndTheSalary) {
  signIn(QStringLiteral("admin"));
  const Employee ana = employee(QStringLiteral("Ana"), 300000);
  // Waits for the period's state first, so the warning below stands for a known absence of a
  // period and not for one still loading.
  runTask(ref().read(currentPeriodProvider).whenLoaded());
  EmployeeFinancialModal modal(ref(), ana);
  rooted(modal);
  settle();
  EXPECT_TRUE(modal.showsPeriodWarning());
  EXPECT_EQ(modal.historyChipText(), QStringLiteral("Periodo Inactivo"));
  for (payroll::ActionButton* b : modal.actions())
    EXPECT_EQ(b->subtitleText(), QStringLiteral("Requiere periodo activo"));
  EXPECT_EQ(modal.salaryChipText(), QStringLiteral("Salario Completo"));
  // Without a period a tap on an action gives the message instead of a form.
  modal.actions()[0]->tap();
  EXPECT_EQ(snack(), QStringLiteral("⚠️ Debes abrir un periodo de planilla para realizar movimientos."));

  // The modal is already built, so what follows also checks that it takes up a new period and new
  // movements without being opened again.
  openPeriod();
  auto& movements = ref().read(movementsNotifierProvider);
  struct Step {
    MovementType type;
    double amount;
    const char* chip;
  };
  // The balance starts at the salary of 300000. A vale of 50000 leaves 250000, under the salary;
  // an abono of 60000 makes 310000, over it; a vale of 10000 brings back exactly 300000. A
  // deduccion of 300000 leaves 0, which still reads as reduced, and one more colón gives -1, the
  // first negative balance.
  for (const Step& s :
       {Step{MovementType::vale, 50000, "Con rebajos aplicados"},
        Step{MovementType::abono, 60000, "Con Bonificaciones"}, Step{MovementType::vale, 10000, "Salario Completo"},
        Step{MovementType::deduccion, 300000, "Con rebajos aplicados"},
        Step{MovementType::deduccion, 1, "Saldo en negativo"}}) {
    runTask(movements.registerMovement(QStringLiteral("admin"), ana, std::nullopt, s.type, s.amount));
    settle();
    EXPECT_EQ(modal.salaryChipText(), QString::fromUtf8(s.chip));
  }
  runTask(movements.registerMovement(QStringLiteral("admin"), ana, std::nullopt, MovementType::pagoNomina, 5));
  settle();
  EXPECT_EQ(modal.salaryChipText(), QStringLiteral("Saldo en negativo"));  // pagoNomina counts 0
  EXPECT_FALSE(modal.showsPeriodWarning());
  EXPECT_EQ(modal.historyChipText(), QStringLiteral("Activo desde 07 ene"));
  // Dates in Spanish, in the list and in a movement's detail.
  EXPECT_EQ(modal.movements()->index(0).data(payroll::MovementsModel::WhenRole).toString(),
            QStringLiteral("07 ene • 09:00"));
  EXPECT_EQ(payroll::MovementsModel::detailWhen(QDateTime(QDate(2026, 12, 18), QTime(15, 5))),
            QStringLiteral("viernes 18 diciembre, 2026 • 3:05 p. m."));
  // The five steps and the pagoNomina: that payment leaves the balance alone but is still listed.
  ASSERT_EQ(modal.movements()->rowCount(), 6);
  EXPECT_EQ(modal.listStateText(), QString());
  EXPECT_TRUE(modal.movementList()->viewport()->findChildren<QWidget*>().isEmpty());

  // A click on a drawn row opens that movement's detail.
  auto* navigator = new Navigator(root_.get(), &appNavigatorKey);
  navigator->resize(root_->size());
  // Shown before the click, because the row's rectangle comes from a list that has been laid out.
  modal.show();
  const QModelIndex first = modal.movements()->index(0);
  const ItemZone row = modal.movementDelegate()->zoneOf(modal.movementList(), first, ClickableItemDelegate::kWholeItem);
  QTest::mouseClick(modal.movementList()->viewport(), Qt::LeftButton, {}, row.rect.center());
  ASSERT_TRUE(testing_support::waitUntil([&] {
    auto* route = qobject_cast<PopupRoute*>(navigator->topRoute());
    return route && route->content()->objectName() == QStringLiteral("MovementDetailDialog");
  }));
}

TEST_F(PayrollPeopleTest, TheFormChecksAmountsAgainstTheCurrentSalary) {
  signIn(QStringLiteral("admin"));
  const Employee ana = employee(QStringLiteral("Ana"), 5000);
  openPeriod();
  // Keeps a listener on the salary for the whole test, and settle() lets it load, so the form has
  // 5000 to compare with. The callback is empty because only the subscription is wanted.
  auto sub = ref().listen<FutureNotifier<double>>(employeeCurrentSalaryProvider(EmployeeKey{ana}),
                                                  [](FutureNotifier<double>&) {});
  settle();
  AddMovementForm form(ref(), ana, MovementType::vale);
  rooted(form);
  // One over the salary of 5000. Together with a detail of blanks only, which counts as empty, and
  // an untouched authorization, it shows that a single save reports all three errors instead of
  // stopping at the first.
  type(form.amountField(), QStringLiteral("5001"));
  EXPECT_EQ(form.amountField()->text(), QStringLiteral("5001"));
  type(form.reasonField(), QStringLiteral("   "));
  runTask(form.save());
  EXPECT_EQ(form.amountError(), QStringLiteral("Excede el saldo disponible"));
  EXPECT_EQ(form.reasonError(), QStringLiteral("El detalle es obligatorio"));
  EXPECT_EQ(form.authorizedError(), QStringLiteral("Autorización requerida"));
  // A 13th digit is no amount: refused, not cut to twelve.
  form.amountField()->clear();
  type(form.amountField(), QStringLiteral("1234567890123"));
  runTask(form.save());
  EXPECT_EQ(form.amountError(), QString::fromUtf8(payroll::kUnreadableAmountText));
}

TEST_F(PayrollPeopleTest, AFailedStoreIsSaidAndTheNextSaveStores) {
  signIn(QStringLiteral("admin"));
  const Employee ana = employee(QStringLiteral("Ana"), 300000);
  openPeriod();
  // The trigger makes SQLite itself refuse the insert, so the error takes the real path from the
  // database to the message, with its own text to look for.
  sql(QStringLiteral(
      "CREATE TRIGGER no_room BEFORE INSERT ON employee_movements BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"));
  AddMovementForm form(ref(), ana, MovementType::abono);
  rooted(form);
  type(form.amountField(), QStringLiteral("1500"));
  type(form.reasonField(), QStringLiteral("Reintegro"));
  type(form.authorizedField(), QStringLiteral("Gerencia"));
  driveVoid(form.save());
  EXPECT_TRUE(snack().startsWith(QStringLiteral("Error: "))) << snack().toStdString();
  EXPECT_TRUE(snack().contains(QStringLiteral("disco lleno"))) << snack().toStdString();
  EXPECT_EQ(form.amountField()->text(), QStringLiteral("1500"));  // the form keeps what was typed

  sql(QStringLiteral("DROP TRIGGER no_room"));
  // The same form is saved again without retyping, so a failed save must leave it usable.
  driveVoid(form.save());
  const auto rows = runTask(
      db().run([](AppDatabase& d) { return d.customSelect(QStringLiteral("SELECT amount FROM employee_movements")); }));
  // A single row means that the failed try left nothing behind and the second one stored once.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows.front().at(0).toReal(), 1500.0);
}

TEST_F(PayrollPeopleTest, PastPeriodsShowOnlyWhatTheCloseReportHolds) {
  signIn(QStringLiteral("admin"));
  const Employee ana = employee(QStringLiteral("Ana"), 300000);
  const Employee luis = employee(QStringLiteral("Luis"), 180000);
  const qint64 pid = openPeriod();
  // Luis gets his vale while the period is open and is deactivated before it closes. The period
  // then holds a movement of his but no payment, which is the difference between the two cases
  // below.
  runTask(db().run([luis, pid](AppDatabase& d) {
    return d.member<EmployeeMovementsDao>().insertMovement(
        EmployeeMovementsCompanion::insert(luis.id, pid, 1000, MovementType::vale));
  }));
  runTask(ref().read(employeesProvider).deactivateEmployee(luis.id));  // left out of the close
  closePeriod();
  struct Case {
    Employee who;
    bool paid;
  };
  for (const Case& c : {Case{ana, true}, Case{luis, false}}) {
    PastPeriodsModal modal(ref(), c.who);
    rooted(modal);
    // Both parts are awaited because an empty footer is the right answer for Luis: read before the
    // data arrived, it would pass for the wrong reason.
    ASSERT_TRUE(testing_support::waitUntil([&] { return modal.periodCount() == 1 && !modal.headerText().isEmpty(); }));
    EXPECT_EQ(modal.showsPaidTitle(), c.paid) << c.who.name.toStdString();
    EXPECT_FALSE(modal.footerAmount().contains(QStringLiteral("estimado"))) << modal.footerAmount().toStdString();
    // For an employee the close did not pay, the footer must be empty, not an amount worked out
    // from the salary.
    EXPECT_EQ(modal.footerAmount().isEmpty(), !c.paid) << modal.footerAmount().toStdString();
    // Ana had no movement; Luis's vale is a drawn row, signed minus.
    EXPECT_EQ(modal.movements()->rowCount(), c.paid ? 0 : 1);
    if (!c.paid) {
      EXPECT_EQ(modal.countText(), QStringLiteral("Periodo del 7/1/2026 • 1 movimientos"));
      EXPECT_TRUE(
          modal.movements()->index(0).data(PastMovementsModel::AmountRole).toString().startsWith(QStringLiteral("- ")));
      EXPECT_TRUE(modal.movementList()->viewport()->findChildren<QWidget*>().isEmpty());
    }
  }
}

TEST_F(PayrollPeopleTest, PastPeriodsArePaintedAndChosenByTapOrArrowKeys) {
  signIn(QStringLiteral("admin"));
  const Employee ana = employee(QStringLiteral("Ana"), 300000);
  std::vector<qint64> ids;
  for (int i = 0; i < 3; ++i) {
    ids.push_back(openPeriod());
    closePeriod();
  }
  // The first period loses its name, to check the two places that depend on it: the list falls
  // back to "Cierre #" and the id, and the count text has nothing in front.
  sql(QStringLiteral("UPDATE payroll_periods SET name = NULL WHERE id = ?"), {ids[0]});
  // Weeks apart, the newest last.
  for (int i = 0; i < 3; ++i) {
    // Starts fall on 3, 10 and 17 November and each period ends six days later, so the ranges are
    // 3 to 9, 10 to 16 and 17 to 23. The columns hold seconds since the epoch.
    const QDateTime start(QDate(2025, 11, 3).addDays(7 * i), QTime(8, 0));
    sql(QStringLiteral("UPDATE payroll_periods SET start_date = ?, end_date = ? WHERE id = ?"),
        {start.toSecsSinceEpoch(), start.addDays(6).toSecsSinceEpoch(), ids[size_t(i)]});
  }
  // Plain SQL tells no provider about the change, so any cached periods are dropped before the
  // modal reads them.
  ref().invalidate(pastEmployeePeriodsProvider(ana.id));
  PastPeriodsModal modal(ref(), ana);
  rooted(modal);
  modal.resize(1050, 630);
  modal.show();
  PastPeriodListModel* periods = modal.periods();
  ASSERT_TRUE(testing_support::waitUntil([&] { return periods->rowCount() == 3 && modal.periodList()->isVisible(); }));
  const auto dates = [&](int row) { return periods->index(row).data(PastPeriodListModel::DatesRole).toString(); };
  // The list runs from newest to oldest, the reverse of `ids`: row 0 is the last period made and
  // row 2 is ids[0].
  EXPECT_EQ(dates(0), QStringLiteral("17 nov - 23 nov 2025"));
  EXPECT_EQ(periods->index(2).data(PastPeriodListModel::NameRole).toString(), QStringLiteral("Cierre #%1").arg(ids[0]));
  EXPECT_EQ(modal.selectedIndex(), 0);  // the newest, on opening
  EXPECT_EQ(modal.headerText(), QStringLiteral("Periodo del 17 nov - 23 nov 2025"));
  EXPECT_TRUE(modal.periodList()->viewport()->findChildren<QWidget*>().isEmpty());

  QListView* list = modal.periodList();
  ItemZone oldest;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    // Asked again on each try, because the layout may still change; the row must lie wholly inside
    // the viewport for the click on its centre to reach it.
    oldest = modal.periodDelegate()->zoneOf(list, periods->index(2), ClickableItemDelegate::kWholeItem);
    return !oldest.rect.isEmpty() && list->viewport()->rect().contains(oldest.rect);
  }));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, oldest.rect.center());
  EXPECT_EQ(modal.selectedIndex(), 2);
  EXPECT_EQ(modal.headerText(), QStringLiteral("Periodo del 03 nov - 09 nov 2025"));
  EXPECT_EQ(modal.countText(), QStringLiteral("0 movimientos"));  // no name: nothing before the count
  // The old selection must be cleared as well as the new one set, so every row is checked.
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(periods->index(row).data(PastPeriodListModel::SelectedRole).toBool(), row == 2) << row;

  list->setFocus();
  // Up moves from row 2 to row 1, which works only if the earlier click also moved the list's
  // current row and not just the modal's choice.
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(modal.selectedIndex(), 1);
  EXPECT_EQ(modal.headerText(), QStringLiteral("Periodo del 10 nov - 16 nov 2025"));

  modal.select(7);  // past the end: back to the newest
  EXPECT_EQ(modal.selectedIndex(), 0);
  EXPECT_TRUE(periods->index(0).data(PastPeriodListModel::SelectedRole).toBool());
}

TEST_F(PayrollPeopleTest, SavingStoresPrintsAndWaitsTwoSeconds) {
  signIn(QStringLiteral("admin"));
  const Employee ana = employee(QStringLiteral("Ana"), 300000, true, std::nullopt);
  openPeriod();
  // "1.500" must be read as 1500, and the blanks around the note and the authorization must be
  // gone from the stored row.
  payroll::MovementEntry entry{
      ana, MovementType::vale, QStringLiteral("1.500"), QStringLiteral(" Adelanto "), QStringLiteral(" Gerencia "),
      1.0};
  int stored = 0;
  EXPECT_EQ(drive(payroll::saveMovement(ref(), entry, PrintContext::none(), [&stored] { ++stored; })),
            payroll::MovementSaveOutcome::stored);
  EXPECT_EQ(stored, 1);
  // The save must hold back its end for the wait; `waited` adds up to at least 2000 by the time
  // the outcome arrives.
  EXPECT_GE(waited, 2000);
  ASSERT_EQ(viewer->calls.size(), 1u);  // the two-page roll PDF
  const auto history = runTask(db().run([ana](AppDatabase& d) {
    return d.customSelect(QStringLiteral("SELECT amount, note, authorized_by FROM employee_movements")).front();
  }));
  EXPECT_EQ(history.at(0).toReal(), 1500.0);
  EXPECT_EQ(history.at(1).toText(), QStringLiteral("Adelanto"));
  EXPECT_EQ(history.at(2).toText(), QStringLiteral("Gerencia"));

  // Overtime for a base of 0 stores nothing.
  payroll::MovementEntry none{ana, MovementType::bono, {}, QStringLiteral("x"), QStringLiteral("y"), 3.0};
  // Changes the entry's own copy, not the database row, which still has 300000: the amount is
  // worked out from the entry. Its amount text is empty, and for this type that is not an error.
  none.employee.baseSalary = 0;
  EXPECT_EQ(drive(payroll::saveMovement(ref(), none, PrintContext::none())),
            payroll::MovementSaveOutcome::nothingToStore);

  // A period closed meanwhile.
  closePeriod();
  // The very entry that was stored above is now refused, so the active period is looked up at each
  // save and not remembered.
  EXPECT_EQ(drive(payroll::saveMovement(ref(), entry, PrintContext::none())),
            payroll::MovementSaveOutcome::noActivePeriod);
}

TEST_F(PayrollPeopleTest, SunmiPrintsTheOriginalThenTheCopyElseThePdf) {
  signIn(QStringLiteral("admin"));
  auto& billing = ref().read(billingSettingsProvider);
  // The settings record is null until loaded, and it is the base for the copy saved below, which
  // changes the printer name and keeps the rest.
  runTask(untilLoaded(&billing));
  ASSERT_NE(billing.record(), nullptr);
  BillingSettingsModel sunmi = *billing.record();
  sunmi.printerName = QStringLiteral("Sunmi");
  runTask(billing.saveSettings(sunmi));
  const Employee ana = employee(QStringLiteral("Ana"), 300000);
  platform.enableSunmiRecorder();
  // The note names both 1.5 and 3 hours, but not in the wording "1.5 Horas" looked for below, so
  // that text has to come from the hours passed as the last argument.
  driveVoid(payroll::MovementPrinterHelper::printTicket(QStringLiteral("Gerencia"), PrintContext::none(), ana,
                                                        QStringLiteral("Horas: 1.5. cubrió 3 horas"), ref(),
                                                        MovementType::bono, 5625, 1.5));
  const QString transcript = sunmiTranscript().join(u'\n');
  EXPECT_TRUE(viewer->calls.empty());
  // The line break is part of the search because the copy's title starts with the same words:
  // without it, a ticket printed only as "TIEMPO EXTRA (COPIA)" would pass for the original. A
  // title not found gives -1, which fails the checks below.
  const qsizetype original = transcript.indexOf(QStringLiteral("TIEMPO EXTRA\n"));
  const qsizetype copy = transcript.indexOf(QStringLiteral("TIEMPO EXTRA (COPIA)"));
  EXPECT_GE(original, 0) << transcript.toStdString();
  EXPECT_GT(copy, original);
  EXPECT_TRUE(transcript.contains(QStringLiteral("1.5 Horas")));

  // The copy fails: the whole two-page PDF follows.
  platform.clearCalls();
  // Fails only for text holding "(COPIA)", so the original gets through and the error comes
  // halfway. Other text is answered with a null value, which counts as success.
  platform.answer(engine::channels::kSunmiPrinter, QStringLiteral("printText"),
                  [](const QCborValue& args) -> std::optional<QCborValue> {
                    if (args.toMap()[QStringLiteral("text")].toString().contains(QStringLiteral("(COPIA)")))
                      throw engine::PlatformException(QStringLiteral("paper"), QStringLiteral("sin papel"));
                    return QCborValue();
                  });
  driveVoid(payroll::MovementPrinterHelper::printTicket(QStringLiteral("Gerencia"), PrintContext::none(), ana,
                                                        QStringLiteral("Adelanto"), ref(), MovementType::vale, 5000));
  // One PDF call, although the original was already printed: the fallback does not try to work out
  // which part is still owed.
  EXPECT_EQ(viewer->calls.size(), 1u) << sunmiTranscript().join(u'\n').toStdString();
}

}  // namespace
