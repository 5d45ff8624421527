// The register's lists and history on screen, offscreen over the register
// day: the movements panel and its dialog, the movement detail with the
// personal-expense editor and the reprint, the history page and its filter,
// a past closing's detail, the recent closings and the accumulated invoices.

#include "../closeflow/closeflow_fixture.h"

#include "ui/design/app_theme.h"
#include "ui/shell/app_router.h"
#include "state/register/accumulated_invoices_provider.h"
#include "state/register/cash_movement_provider.h"
#include "state/register/previous_closures.h"
#include "ui/register/accumulated_invoice_dialog.h"
#include "ui/register/movements/closure_movements.h"
#include "ui/register/movements/closure_movements_modal.h"
#include "ui/register/fiscal_closure_screen.h"
#include "ui/register/previous/fiscal_closure_previous_screen.h"
#include "ui/register/previous/previous_closure_detail_dialog.h"
#include "ui/register/previous/previous_closure_detail_info.h"
#include "ui/register/previous/recent_closure_card.h"
#include "ui/shell/app_root_view.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "support/event_loop.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace {

using namespace closeflow_test;
using testing_support::drainEvents;
using testing_support::waitUntil;

// Runs the real window over the fixture's database. A test seeds its rows, opens a route with
// show(), finds pages and dialogs by type with waitFor() and polls until loads end. Checks read
// models, texts and stored rows, not pixels.
class RegisterScreensTest : public CloseFlowTest {
protected:
  // The window goes first, because it was built over ref(), which belongs to the base fixture.
  // Objects released with deleteLater wait for an event, so those deletions are forced through
  // before the base class tears down the rest.
  void TearDown() override {
    root.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    drainEvents();
    CloseFlowTest::TearDown();
  }
  // Opens a new window on the given route. The fixed size keeps the layout the same from run to
  // run; a test that needs another size builds its own window.
  void show(const QString& location) {
    root = std::make_unique<AppRootView>(ref(), location);
    root->resize(1600, 1000);
    root->show();
    pump();
  }
  // Pumps events until a widget of type W exists somewhere below the window, or the wait runs out
  // and null comes back, so callers assert the result. It takes the first match and does not ask
  // whether it is visible.
  template <class W>
  W* waitFor() {
    W* found = nullptr;
    waitUntil([&] {
      pump(1);
      found = root->findChild<W*>();
      return found != nullptr;
    });
    return found;
  }
  // Waits for the seven entries of the seeded register day, because the panel exists before its
  // data does. A timeout is not reported here: the panel may come back null or with fewer rows,
  // and the tests check for both.
  ClosureMovements* panel() {
    ClosureMovements* p = waitFor<ClosureMovements>();
    waitUntil([&] {
      pump(1);
      return p && p->entries().size() >= 7;
    });
    return p;
  }
  // Pumps first, so that a message raised by the last action is on screen. No window, no host or
  // no current message all give an empty text.
  QString snack() {
    pump();
    const SnackBarHost* host = root ? root->snackBarHost() : nullptr;
    return host && host->currentBar() ? host->currentBar()->message : QString();
  }
  // The panel's row of a stored movement; -1 when it is not listed.
  int rowOf(ClosureMovements* p, qint64 movementId) {
    const MovementListModel* rows = p->list()->movements();
    for (int i = 0; i < rows->rowCount(); ++i)
      if (rows->entryAt(i)->id == movementId) return i;
    return -1;
  }
  // Reads what the list paints for a role. Rows are not widgets, so there is no label to look up.
  static QString text(MovementListView* list, int row, int role) {
    return list->movements()->index(row).data(role).toString();
  }
  // Asks the database and not the screen, so it tells whether the change was really written.
  bool storedMark(qint64 id) {
    return scalar(QStringLiteral("SELECT is_personal_expense FROM cash_movements WHERE id = ?"), {id}).toInteger() == 1;
  }
  // A missing end is stored as NULL with status "open". With an end the closing is "closed", and
  // its balance status is stored exactly as given.
  void addClosing(qint64 id, const QDateTime& start, std::optional<QDateTime> end, const QString& balance) {
    sql(QStringLiteral("INSERT INTO fiscal_closures (id, start_date_time, end_date_time, opening_amount, status,"
                       " balance_status) VALUES (?, ?, ?, 0, ?, ?)"),
        {id, SqlValue(start), end ? SqlValue(*end) : SqlValue(),
         end ? QStringLiteral("closed") : QStringLiteral("open"), balance});
  }
  // Ids in the order of the model, so comparing them checks the sorting as well as the selection.
  QList<qint64> cardIds(FiscalClosurePreviousScreen* s) {
    QList<qint64> out;
    for (int i = 0; i < s->closures()->rowCount(); ++i) out << s->closures()->closureAt(i).id;
    return out;
  }

  // Owns the window and so the pages and dialogs found below it. Raw pointers a test got from
  // waitFor() must not be used once this is reset.
  std::unique_ptr<AppRootView> root;
};

}  // namespace

TEST_F(RegisterScreensTest, ThePanelListsTheRegisterDayAndItsDialogFiltersByKind) {
  seedDay(false);
  // Inserted before the window opens, so the first load already has it. It has no description and
  // is dated 16:00, which makes it the newest entry and gives it the default text.
  sql(QStringLiteral("INSERT INTO cash_movements (id, closure_id, method_id, user_id, amount, type, created_at)"
                     " VALUES (30, 7, 1, 1, -150.0, 'withdraw', ?)"),
      {SqlValue(QDateTime(clock_.localNow().date(), QTime(16, 0)))});
  show(QStringLiteral("/caja"));
  ClosureMovements* p = panel();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->title(), QStringLiteral("Movimientos Globales"));
  QStringList descriptions;
  for (const auto& e : p->entries()) descriptions << e->description;
  // 8: the register day's 7 (the voided sale #4 included) and the new withdrawal.
  EXPECT_EQ(descriptions.size(), 8);
  EXPECT_TRUE(descriptions.contains(QStringLiteral("Venta #4")));
  EXPECT_EQ(descriptions.front(), QStringLiteral("Movimiento manual"));
  const int withdrawal = rowOf(p, 30);
  // rowOf() gives -1 for a movement that is not listed. Stopping here keeps the checks below from
  // reading an invalid index.
  ASSERT_GE(withdrawal, 0);
  // The configured currency's symbol (colones until the settings say otherwise).
  EXPECT_EQ(text(p->list(), withdrawal, MovementListModel::AmountRole), QStringLiteral("- ₡150.00"));
  EXPECT_EQ(text(p->list(), withdrawal, MovementListModel::TitleRole), QStringLiteral("Retiro de Dinero"));
  EXPECT_TRUE(p->list()->movements()->index(withdrawal).data(MovementListModel::ReactsRole).toBool());
  EXPECT_TRUE(p->viewAllButton()->isVisibleTo(p));
  // A row reacts to the pointer exactly when it is a cash movement. Sales and the opening have no
  // detail to open from this list.
  for (int i = 0; i < p->list()->movements()->rowCount(); ++i) {
    const bool cash = p->list()->movements()->entryAt(i)->isCashMovement();
    EXPECT_EQ(p->list()->movements()->index(i).data(MovementListModel::ReactsRole).toBool(), cash) << i;
  }
  // Nothing is built per row.
  EXPECT_TRUE(p->list()->viewport()->findChildren<QWidget*>().isEmpty());

  p->viewAllButton()->click();
  auto* modal = waitFor<ClosureMovementsModal>();
  ASSERT_NE(modal, nullptr);
  EXPECT_EQ(modal->selectedFilter(), QStringLiteral("Todos"));
  // The dialog starts unfiltered, with the same eight entries as the panel.
  EXPECT_EQ(modal->list()->movements()->rowCount(), 8);
  modal->chip(QStringLiteral("Ingresos"))->click();
  QStringList titles;
  // Title and amount are joined so that one comparison covers both. The opening counts as income
  // here but carries no plus sign, unlike the deposit.
  for (int i = 0; i < modal->list()->movements()->rowCount(); ++i)
    titles << text(modal->list(), i, MovementListModel::TitleRole) + QLatin1Char(' ') +
                  text(modal->list(), i, MovementListModel::AmountRole);
  EXPECT_EQ(titles, (QStringList{QStringLiteral("Ingreso de dinero +₡10000.00"),
                                 QStringLiteral("Apertura de caja ₡50000.00")}));
  modal->chip(QStringLiteral("Retiros"))->click();
  ASSERT_GT(modal->list()->movements()->rowCount(), 0);
  // The dialog writes the sign next to the symbol, "-₡150.00", where the panel writes "- ₡150.00".
  // The first row is the 16:00 withdrawal, which was inserted without the personal mark.
  EXPECT_EQ(text(modal->list(), 0, MovementListModel::AmountRole), QStringLiteral("-₡150.00"));
  EXPECT_FALSE(modal->list()->movements()->index(0).data(MovementListModel::PersonalTagRole).toBool());
}

TEST_F(RegisterScreensTest, WithoutAnOpenClosingThePanelIsEmptyAndAsksNothing) {
  // Nothing is seeded, so there is no closing to list. The panel has to show its empty text
  // without asking for the movements of any closing, which requestedClosureId() reveals.
  show(QStringLiteral("/caja"));
  auto* p = waitFor<ClosureMovements>();
  ASSERT_NE(p, nullptr);
  pump();
  EXPECT_TRUE(p->showsEmptyText());
  EXPECT_FALSE(p->viewAllButton()->isVisibleTo(p));
  EXPECT_FALSE(p->requestedClosureId().has_value());
}

TEST_F(RegisterScreensTest, ThePersonalExpenseEditorChecksTheRightAndIgnoresASecondTap) {
  seedDay(false);
  // The option is switched on before the window opens, and admin is signed in so that the first
  // half runs with the right to change withdrawals.
  general(QStringLiteral("personal_expense_enabled = 1"));
  signIn(1, QStringLiteral("admin"));
  show(QStringLiteral("/caja"));
  ClosureMovements* p = panel();
  ASSERT_NE(p, nullptr);
  // The register day's withdrawal (id 2) is marked.
  const int marked = rowOf(p, 2);
  ASSERT_GE(marked, 0);
  EXPECT_TRUE(p->list()->movements()->index(marked).data(MovementListModel::PersonalTagRole).toBool());
  // A click on the drawn row opens its detail.
  const QModelIndex markedRow = p->list()->movements()->index(marked);
  // The click below needs a position inside the viewport, so the row is scrolled into view before
  // its rectangle is read.
  p->list()->scrollTo(markedRow);
  // Its tag is a line of its own: the row is taller than a sale's.
  const int taggedHeight = p->list()->visualRect(markedRow).height();
  // Looks for the first sale, whose row has no tag line, to compare heights. The check after the
  // loop covers a list without sales, where the index would run past the end.
  int sale = 0;
  while (sale < p->list()->movements()->rowCount() &&
         p->list()->movements()->entryAt(sale)->type != QLatin1String("venta"))
    ++sale;
  ASSERT_LT(sale, p->list()->movements()->rowCount());
  EXPECT_GT(taggedHeight, p->list()->visualRect(p->list()->movements()->index(sale)).height());
  // A real click at the centre of the painted row. It goes to the viewport, since no widget exists
  // for the row itself.
  QTest::mouseClick(p->list()->viewport(), Qt::LeftButton, {}, p->list()->visualRect(markedRow).center());
  auto* detail = waitFor<MovementDetailDialog>();
  ASSERT_NE(detail, nullptr);
  QCheckBox* toggle = detail->personalExpenseToggle();
  ASSERT_NE(toggle, nullptr);
  EXPECT_TRUE(toggle->isChecked());
  toggle->click();  // unmark
  // The box changes at once while the write is still running. A second click in that time must be
  // dropped; if it were taken, the box would be ticked again and the last check on the stored mark
  // could fail.
  EXPECT_TRUE(detail->editorSaving());
  EXPECT_FALSE(toggle->isChecked());
  toggle->click();  // while saving: ignored
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return !detail->editorSaving();
  }));
  EXPECT_FALSE(toggle->isChecked());
  // Checked in the table as well, because an unticked box alone does not prove that the change was
  // saved.
  EXPECT_FALSE(storedMark(2));
  EXPECT_EQ(snack(), QStringLiteral("Retiro ya no está marcado como gasto personal."));
  // The list has to pick up the change by itself: without the tag line the row becomes lower than
  // the height measured before. The row is looked up again on each pass, since a reload may move
  // it or drop it for a moment.
  EXPECT_TRUE(waitUntil([&] {
    pump(1);
    const int row = rowOf(p, 2);
    return row >= 0 && p->list()->visualRect(p->list()->movements()->index(row)).height() < taggedHeight;
  }));
  closeDialog(detail);
  // Without this the old message could still be the current one when snack() is read for the
  // refusal.
  advance(2100);  // the message goes

  // Without "caja.retirar": the message, nothing changes.
  signIn(5, QStringLiteral("maria"));
  // The panel is fetched again after the change of user instead of reusing the earlier pointer, as
  // the page may have been rebuilt.
  ClosureMovements* again = panel();
  ASSERT_GE(rowOf(again, 2), 0);
  // Started without waiting for it to end, because the test has to find and use the dialog while
  // it is open.
  detach(again->list()->showDetailDialog(rowOf(again, 2)), QStringLiteral("test"));
  detail = waitFor<MovementDetailDialog>();
  ASSERT_NE(detail, nullptr);
  detail->personalExpenseToggle()->click();
  EXPECT_EQ(snack(), QStringLiteral("No tiene permiso para modificar retiros."));
  // The refused click leaves the box as it was before, unticked, and the stored mark stays off
  // from the first half of the test.
  EXPECT_FALSE(detail->personalExpenseToggle()->isChecked());
  EXPECT_FALSE(storedMark(2));
}

TEST_F(RegisterScreensTest, WithTheOptionOffOnlyAMarkedWithdrawalKeepsItsEditor) {
  seedDay(false);
  general(QStringLiteral("personal_expense_enabled = 0"));
  // A withdrawal without the personal mark, to set against the register day's marked withdrawal 2.
  // Both are of the same kind, so the mark alone explains the different result.
  sql(QStringLiteral("INSERT INTO cash_movements (id, closure_id, method_id, user_id, amount, type, created_at)"
                     " VALUES (30, 7, 1, 1, -150.0, 'withdraw', ?)"),
      {SqlValue(QDateTime(clock_.localNow().date(), QTime(16, 0)))});
  show(QStringLiteral("/caja"));
  ClosureMovements* p = panel();
  ASSERT_NE(p, nullptr);
  const struct {
    qint64 id;
    bool editor;
  } cases[] = {{2, true}, {30, false}, {1, false}};  // marked, unmarked, a deposit
  for (const auto& c : cases) {
    const int row = rowOf(p, c.id);
    ASSERT_GE(row, 0) << c.id;
    detach(p->list()->showDetailDialog(row), QStringLiteral("test"));
    auto* detail = waitFor<MovementDetailDialog>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->editorShown(), c.editor) << c.id;
    // Closed and pumped before the next round. waitFor() takes the first dialog of its type, so
    // one left over would be checked in place of the new one.
    closeDialog(detail);
    pump();
  }
}

TEST_F(RegisterScreensTest, TheReprintOfAMovementThatIsGoneSaysSo) {
  seedDay(false);
  show(QStringLiteral("/caja"));
  ClosureMovements* p = panel();
  ASSERT_NE(p, nullptr);
  // The row is found before the movement is deleted. No events are pumped in between, so the panel
  // still holds the entry when the reprint asks for the stored row.
  const int row = rowOf(p, 1);
  ASSERT_GE(row, 0);
  sql(QStringLiteral("DELETE FROM cash_movements WHERE id = 1"));
  // The reprint fails on the missing row. The list turns that failure into a message, so the task
  // itself ends normally and nothing reaches the viewer.
  driveTask(p->list()->reprintMovement(p->list()->movements()->entryAt(row)));
  EXPECT_EQ(snack(), QStringLiteral("Error: Movimiento no encontrado."));
  EXPECT_TRUE(viewer->calls.empty());
}

TEST_F(RegisterScreensTest, TheHistoryFilterOutlivesThePageAndClearingRestoresTheSevenDays) {
  seedDay(false);
  const QDateTime now = clock_.localNow();
  // Closing 3 lies outside the seven days, 4 and 5 inside. The register day's closing 7 is still
  // open, so it does not show without a filter, which leaves two cards.
  addClosing(3, now.addDays(-20), now.addDays(-20).addSecs(3600), QStringLiteral("faltante"));
  addClosing(4, now.addDays(-2), now.addDays(-2).addSecs(3600), QStringLiteral("ok"));
  addClosing(5, now.addDays(-1), now.addDays(-1).addSecs(3600), QStringLiteral("faltante"));
  signIn(1, QStringLiteral("admin"));
  show(QStringLiteral("/caja/cierres-anteriores"));
  auto* screen = waitFor<FiscalClosurePreviousScreen>();
  ASSERT_NE(screen, nullptr);
  // Closings load after the page appears, so the check waits for the two expected cards. If they
  // do not come, the comparison below reports what is there.
  waitUntil([&] {
    pump(1);
    return cardIds(screen).size() == 2;
  });
  EXPECT_EQ(cardIds(screen), (QList<qint64>{5, 4}));
  EXPECT_EQ(screen->subtitle(), QStringLiteral("Mostrando cierres de los últimos 7 días"));

  // Letters in the number and nothing else: no filter.
  screen->filter()->numberField()->setText(QStringLiteral("abc"));
  driveTask(screen->filter()->applyFilters());
  pump();
  // "abc" gives no closing number, and with the other fields empty nothing is left to filter by.
  // The state stays unapplied and the clear button stays hidden.
  EXPECT_FALSE(ref().read(closureFilterStateProvider).state().isApplied());
  EXPECT_FALSE(screen->filter()->clearButton()->isVisibleTo(screen->filter()));

  screen->filter()->numberField()->clear();
  // The entry is picked by its stored value and not by the visible label, so a change of wording
  // does not break the test.
  screen->filter()->statusBox()->setCurrentIndex(screen->filter()->statusBox()->findData(QStringLiteral("faltante")));
  driveTask(screen->filter()->applyFilters());
  pump();
  // Closing 3 appears although it is twenty days old: once a filter is applied, the seven-day
  // limit no longer holds.
  EXPECT_EQ(cardIds(screen), (QList<qint64>{3, 5}));  // the repository's order
  EXPECT_EQ(screen->subtitle(), QStringLiteral("Resultados filtrados  (FALTANTE)"));

  // Away and back: the same filter, result and fields.
  root->router()->go(QStringLiteral("/caja"));
  pump();
  root->router()->go(QStringLiteral("/caja/cierres-anteriores"));
  // Looked up again after the return, since the earlier pointer may belong to a page the router
  // has dropped. The filter lives in a provider, so the page found now has to fill its fields from
  // there.
  screen = waitFor<FiscalClosurePreviousScreen>();
  ASSERT_NE(screen, nullptr);
  pump();
  EXPECT_EQ(screen->subtitle(), QStringLiteral("Resultados filtrados  (FALTANTE)"));
  EXPECT_EQ(cardIds(screen), (QList<qint64>{3, 5}));
  EXPECT_EQ(screen->filter()->statusBox()->currentData().toString(), QStringLiteral("faltante"));
  EXPECT_TRUE(screen->filter()->clearButton()->isVisibleTo(screen->filter()));

  screen->filter()->clearButton()->click();
  waitUntil([&] {
    pump(1);
    return cardIds(screen) == QList<qint64>{5, 4};
  });
  EXPECT_EQ(cardIds(screen), (QList<qint64>{5, 4}));
  EXPECT_EQ(screen->subtitle(), QStringLiteral("Mostrando cierres de los últimos 7 días"));
  // Clearing has to reset the fields too. Index -1 means that no status is chosen.
  EXPECT_EQ(screen->filter()->statusBox()->currentIndex(), -1);
}

// The header's tab follows the route each page was reached by, through the
// router: a fresh start on the past closings, a switch to today, a tab click.
TEST_F(RegisterScreensTest, TheHeaderSelectsTheTabOfTheRouteShown) {
  seedDay(false);
  signIn(1, QStringLiteral("admin"));
  show(QStringLiteral("/caja/cierres-anteriores"));
  // Passes a null page through as a null header, so one assertion covers a missing page and a
  // missing header.
  auto headerOf = [](QWidget* page) { return page ? page->findChild<FiscalClosureHeader*>() : nullptr; };
  auto* previous = waitFor<FiscalClosurePreviousScreen>();
  ASSERT_NE(headerOf(previous), nullptr);
  EXPECT_EQ(headerOf(previous)->selectedTab(), QStringLiteral("Cierres anteriores"));

  root->router()->go(QStringLiteral("/caja/hoy"));
  pump();
  // Finds the visible widget of a type, where waitFor() would also accept a hidden page still in
  // the tree. The pointer argument is there to name the type W and is not read, which is why
  // callers pass a null pointer.
  const auto shown = [this]<class W>(W*) -> W* {
    for (W* w : root->findChildren<W*>())
      if (w->isVisible()) return w;
    return nullptr;
  };
  FiscalClosureScreen* today = nullptr;
  // Waits until the new page is visible and the old one is not. During the switch both can be in
  // the tree, and the wrong header could be read.
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    today = shown(static_cast<FiscalClosureScreen*>(nullptr));
    return today && !shown(static_cast<FiscalClosurePreviousScreen*>(nullptr));
  }));
  EXPECT_EQ(headerOf(today)->selectedTab(), QStringLiteral("Hoy"));

  QPushButton* tab = nullptr;
  // The tab is found by its "tabLabel" property, so the search does not depend on what the button
  // displays.
  for (QPushButton* b : headerOf(today)->findChildren<QPushButton*>())
    if (b->property("tabLabel").toString() == QStringLiteral("Cierres anteriores")) tab = b;
  ASSERT_NE(tab, nullptr);
  tab->click();
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    previous = shown(static_cast<FiscalClosurePreviousScreen*>(nullptr));
    return previous != nullptr;
  }));
  // The tab must have gone through the router: the path changes along with the visible page.
  EXPECT_EQ(root->router()->currentPath(), QStringLiteral("/caja/cierres-anteriores"));
  EXPECT_EQ(headerOf(previous)->selectedTab(), QStringLiteral("Cierres anteriores"));
}

TEST_F(RegisterScreensTest, APastClosingShowsOnlyItsOwnRowsAndItsMovements) {
  seedDay(false);
  const QDateTime now = clock_.localNow();
  // The balance is stored in mixed case on purpose for the check below, where the status must read
  // "SOBRANTE".
  addClosing(5, now.addDays(-1), now.addDays(-1).addSecs(3600), QStringLiteral("Sobrante"));
  addClosing(9, now.addDays(-2), now.addDays(-2).addSecs(3600), QStringLiteral("ok"));
  sql(QStringLiteral("INSERT INTO fiscal_closure_details (closure_id, payment_method, expected_amount, counted_amount,"
                     " difference, note) VALUES (9, 'Efectivo', 700.0, 700.0, 0.0, 'de otro cierre')"));
  // The type is in capitals and the description is all blanks, so this one movement covers both
  // edge cases checked further down.
  sql(QStringLiteral(
          "INSERT INTO cash_movements (closure_id, method_id, user_id, amount, type, description, created_at)"
          " VALUES (5, 1, 1, 300.0, 'ADD', '   ', ?)"),
      {SqlValue(now.addDays(-1))});
  // Fills the shared detail state with the row of closing 9 before the dialog opens. If the dialog
  // showed that state unfiltered, "Efectivo" with 700 would appear under closing 5.
  runTask(ref().read(fiscalClosureDetailProvider).loadDetailsForClosures({9}));
  // This closing's own load fails: the shared rows of closing 9 stay.
  sql(QStringLiteral("ALTER TABLE fiscal_closure_details RENAME TO fiscal_closure_details_away"));
  show(QStringLiteral("/caja"));
  auto closing = runTask(ref().read(fiscalClosureProvider).getClosureById(5));
  ASSERT_TRUE(closing.has_value());
  detach(PreviousClosureDetailDialog::show(ref(), *closing), QStringLiteral("test"));
  auto* dialog = waitFor<PreviousClosureDetailDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->tabLabels(),
            (QStringList{QStringLiteral("  Resumen Global  "), QStringLiteral("  Turnos Asociados  ")}));
  // The dialog's parts load separately: the details, the movements and the cashier's name. All
  // three must be done, or a placeholder such as "Cargando..." would be compared.
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return !dialog->isLoading() && !dialog->movementTexts().isEmpty() && dialog->info() &&
           dialog->info()->cashierText() != QStringLiteral("Cargando...");
  }));
  ASSERT_NE(dialog->table(), nullptr);
  // The row of closing 9 is still in the shared state, and closing 5 has none. The table must show
  // its empty box and not the other closing's amounts.
  EXPECT_TRUE(dialog->table()->isEmptyBox());
  EXPECT_EQ(dialog->info()->observationText(), QStringLiteral("Sin observaciones registradas."));
  EXPECT_EQ(dialog->info()->statusText(), QStringLiteral("SOBRANTE"));
  EXPECT_EQ(dialog->info()->cashierText(), QStringLiteral("Sin turnos registrados"));
  // "ADD" is a deposit; a blank description shows no second line.
  EXPECT_EQ(dialog->movementTexts(), (QStringList{QStringLiteral("Ingreso · Efectivo"), QStringLiteral("₡300.00")}));
  // Painted rows over a model: nothing is built per movement.
  auto* movements = dialog->findChild<QListView*>(QStringLiteral("closingMovements"));
  ASSERT_NE(movements, nullptr);
  EXPECT_EQ(movements->model()->rowCount(), 1);
  EXPECT_TRUE(movements->viewport()->findChildren<QWidget*>().isEmpty());
  // The shifts are shown on the second tab. Closing 5 has none, so the wait ends when the text for
  // an empty list appears.
  dialog->selectTab(1);
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return dialog->shiftTexts().contains(QStringLiteral("No hay turnos asociados a este cierre."));
  }));
}

TEST_F(RegisterScreensTest, ATurnOfThemeWhileTheShiftsLoadLeavesThemPaintedInTheNewOne) {
  seedDay(false);
  show(QStringLiteral("/caja"));
  auto closing = runTask(ref().read(fiscalClosureProvider).getClosureById(7));
  ASSERT_TRUE(closing.has_value());
  detach(PreviousClosureDetailDialog::show(ref(), *closing), QStringLiteral("test"));
  auto* dialog = waitFor<PreviousClosureDetailDialog>();
  ASSERT_NE(dialog, nullptr);
  dialog->selectTab(1);  // the shifts start loading on the worker
  // The theme applied before is freed while the load waits.
  const AppThemeBundle themes = buildAppThemeBundle(std::nullopt, std::nullopt);
  // Applied straight after the tab is chosen, with no events pumped in between, so the shifts
  // cannot have been painted yet. Whatever the load builds afterwards must use the theme in force
  // then, not one remembered from before.
  applyAppTheme(themes.dark, DesignScale());
  // What is checked is that the shift texts arrive after the change; the colours themselves are
  // not compared.
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return !dialog->shiftTexts().isEmpty();
  }));
  // The theme is applied without naming a window, so it outlives this one. The test ends by
  // putting the light theme on.
  applyAppTheme(themes.light, DesignScale());
}

TEST_F(RegisterScreensTest, TheDetailsTabsStayWholeOnceTheShiftsAreChosen) {
  seedDay(false);
  // Two smaller windows, where a tab bar has less room than in the usual 1600 x 1000. Each round
  // builds its own window, because show() sets that size.
  for (const QSize window : {QSize(1366, 768), QSize(1024, 700)}) {
    root = std::make_unique<AppRootView>(ref(), QStringLiteral("/caja"));
    root->resize(window);
    root->show();
    pump();
    auto closing = runTask(ref().read(fiscalClosureProvider).getClosureById(7));
    ASSERT_TRUE(closing.has_value());
    detach(PreviousClosureDetailDialog::show(ref(), *closing), QStringLiteral("test"));
    auto* dialog = waitFor<PreviousClosureDetailDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->selectTab(1);
    pump();
    auto* bar = dialog->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    // A busy machine lays the tabs out over several turns of the event loop.
    waitUntil([&] {
      for (int i = 0; i < bar->count(); ++i)
        if (!bar->rect().contains(bar->tabRect(i))) return false;
      return true;
    });
    // The wait above does not fail the test by itself. This second pass does, and it names the
    // window width, the tab and its left edge for each tab that does not fit.
    for (int i = 0; i < bar->count(); ++i)
      EXPECT_TRUE(bar->rect().contains(bar->tabRect(i)))
          << window.width() << ": " << bar->tabText(i).toStdString() << " at " << bar->tabRect(i).left();
    // The old window must be gone before the next round. Assigning a new one directly would build
    // the second while the first, with its open dialog, still exists.
    root.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(RegisterScreensTest, TheRecentCardShowsTheThreeNewestAndOpensOne) {
  seedDay(false);
  const QDateTime now = clock_.localNow();
  // The id is also the number of days back, so dates run against ids here: closing 5 began five
  // days ago and closing 2 two days ago. The card is expected to show 7, 5 and 4, so "newest"
  // means the highest id and not the latest start.
  for (qint64 id : {2, 3, 4, 5})
    addClosing(id, now.addDays(-id), now.addDays(-id).addSecs(60), QStringLiteral("faltante"));
  signIn(1, QStringLiteral("admin"));
  show(QStringLiteral("/caja"));
  auto* card = waitFor<RecentClosureCard>();
  ASSERT_NE(card, nullptr);
  waitUntil([&] {
    pump(1);
    return card->rowTitles().size() == 3;
  });
  EXPECT_EQ(card->rowTitles(),
            (QStringList{QStringLiteral("Cierre #7"), QStringLiteral("Cierre #5"), QStringLiteral("Cierre #4")}));
  // Row 1 is closing 5, whose stored "faltante" is shown with a capital. Row 0 is the register
  // day's closing 7, which has no end yet and reads "Abierto".
  EXPECT_TRUE(card->rowTexts(1).contains(QStringLiteral("Estado cierre: Faltante")));
  EXPECT_TRUE(card->rowTexts(0).contains(QStringLiteral("Abierto")));
  // Opens the second row. The dialog's title must name closing 5, which ties the row index to the
  // closing shown there.
  card->openRow(1);
  auto* dialog = waitFor<PreviousClosureDetailDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(labelTexts(dialog).contains(QStringLiteral("Detalle Cierre #5")));
}

TEST_F(RegisterScreensTest, AccumulatedInvoicesEditDeleteAndEscape) {
  seedDay(false);
  show(QStringLiteral("/caja"));
  // Starts the dialog and keeps a handle to its task. The "done" flag turns true when the dialog
  // closes, which is how the two Escape presses are told apart at the end.
  const auto shown = testing_support::start(AccumulatedInvoiceDialog::show(ref(), 7));
  auto* dialog = waitFor<AccumulatedInvoiceDialog>();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return !dialog->listedDescriptions().isEmpty();
  }));
  EXPECT_EQ(dialog->listedDescriptions(), QStringList{QStringLiteral("Proveedor de harina")});

  // Refused amounts write nothing.
  for (const char* text : {"0", "0.00", ".", "", "1.250,75", "1,25"}) {
    dialog->amountField()->setText(QString::fromUtf8(text));
    driveTask(dialog->save());
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Escriba el monto de la factura.")) << text;
  }
  EXPECT_EQ(count(QStringLiteral("accumulated_invoices")), 1);

  // The Ref is passed as a parameter and not captured: parameters are copied into the coroutine,
  // while captures would live in the temporary lambda object.
  const auto invoices = runTask([](Ref r) -> QCoro::Task<std::vector<AccumulatedInvoice>> {
    // Polls until the provider has a value, giving up control for a moment on each pass so that
    // the load can finish.
    auto& holder = r.read(accumulatedInvoicesProvider(7));
    while (!holder.state().valueOrNull()) co_await TimeSource::current().sleep(1);
    co_return holder.state().value();
  }(ref()));
  ASSERT_EQ(invoices.size(), 1u);
  dialog->startEdit(invoices.front());
  EXPECT_TRUE(dialog->isEditing());
  // Editing fills the field with two decimals and no thousands comma, a form the amount reader
  // accepts when it is saved again.
  EXPECT_EQ(dialog->amountField()->text(), QStringLiteral("3200.00"));
  driveTask(dialog->remove(invoices.front(), true));
  EXPECT_FALSE(dialog->isEditing());  // deleting the edited invoice returns to add mode
  EXPECT_EQ(dialog->heading(), QStringLiteral("Nueva factura"));

  dialog->amountField()->setText(QStringLiteral("10"));
  // This invoice was deleted above, but the copy held by the test is enough to enter edit mode.
  // Nothing is saved from here on.
  dialog->startEdit(invoices.front());
  // The key goes directly to the dialog, so the test does not depend on which field has the focus.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(dialog, &escape);
  pump();
  EXPECT_FALSE(dialog->isEditing());  // the first Escape cancels the edit
  EXPECT_FALSE(shown->done);
  // With no edit left to cancel, the second Escape closes the dialog and its task ends.
  QApplication::sendEvent(dialog, &escape);
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return shown->done;
  }));
}
