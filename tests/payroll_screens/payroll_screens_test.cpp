// The payroll home, the period card with its dialogs and the history screen,
// offscreen over a temp database, the virtual clock and the fake cloud.

#include "payroll_screens_fixture.h"

#include "ui/payroll/employees_screen.h"
#include "ui/payroll/payroll_history_screen.h"
#include "ui/payroll/period_status_card.h"
#include "support/event_loop.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

using namespace payroll_screens_test;

// The editor's key for employees does not open the employees card, whereas the two period keys are
// enough for the history. The screen is built again after each sign-in, so the locks belong to the
// user just signed in.
TEST_F(PayrollScreensTest, OptionCardsFollowTheKeys) {
  struct Case {
    const char* user;
    std::vector<bool> locked;  // Empleados, Control de gastos, Historial
  };
  for (const Case& c : {Case{"admin", {false, false, false}}, Case{"cajera", {true, true, true}},
                        Case{"editor", {true, true, true}}, Case{"encargada", {true, true, false}}}) {
    SCOPED_TRACE(c.user);
    signIn(QString::fromUtf8(c.user));
    EmployeesScreen screen(ref());
    rooted(screen);
    const auto cards = screen.optionCards();
    ASSERT_EQ(cards.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(cards[i]->isLocked(), c.locked[i]) << cards[i]->option().title.toStdString();
      if (c.locked[i]) {
        // A locked card gives up its own subtitle for the advice to ask the administrator.
        EXPECT_EQ(cards[i]->subtitleText(), QStringLiteral("Contacta al administrador."));
      }
    }
  }
  // A support session opens everything.
  signIn(QStringLiteral("cajera"));
  // The cashier has no key at all, so the open cards can only come from the support session.
  runTask(ref().read(authProvider).startSupportSession(60000));
  EmployeesScreen support(ref());
  rooted(support);
  for (PlanillaOptionCard* card : support.optionCards()) EXPECT_FALSE(card->isLocked());
}

TEST_F(PayrollScreensTest, ALockedCardOnlySaysSoAndTheLayoutTurnsCompactBelow800) {
  signIn(QStringLiteral("cajera"));
  EmployeesScreen screen(ref());
  rooted(screen);
  screen.optionCards()[0]->activate();
  // The second tap comes while the first message is still up. It must not queue another one, which
  // would keep repeating the refusal after the user has stopped tapping.
  screen.optionCards()[0]->activate();
  EXPECT_TRUE(snack().contains(QStringLiteral("Acceso denegado: No tienes permiso.")));
  EXPECT_EQ(snackDuration(), 2000);
  EXPECT_EQ(snacks_->waiting(), 0);  // one message at a time

  // The limit is on the height; the width stays at 1200. At 799 the layout is compact and at 800
  // it no longer is.
  for (const auto& [height, compact] : {std::pair{799, true}, std::pair{800, false}}) {
    screen.resize(1200, height);
    // Qt holds back the resize event of a hidden widget until it is shown, so the layout can only
    // be judged after this.
    screen.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(screen.isCompact(), compact) << height;
  }
}

TEST_F(PayrollScreensTest, OpeningWaitsForTheFirstReadAndNamesThePeriodByItsDay) {
  signIn(QStringLiteral("encargada"));
  PeriodStatusCard card(ref());
  rooted(card);
  // Nothing has run the event loop since the card was built. The button waits because, before the
  // read ends, it is not known whether a click should open or close a period.
  EXPECT_FALSE(card.actionButton()->isEnabled());  // the first read has not ended
  settle();
  EXPECT_TRUE(card.actionButton()->isEnabled());
  EXPECT_EQ(card.titleText(), QStringLiteral("Sin Periodo Activo"));

  OpenPeriodDialog dialog(ref());
  rooted(dialog);
  // Dates on the card and in the period's name carry no leading zeros, unlike the 07/01/2026 on
  // the printed voucher.
  EXPECT_EQ(dialog.dateText(), QStringLiteral("7/1/2026"));
  driveVoid(dialog.confirm());
  // The pause passes on the virtual clock, so the test does not wait for a real second.
  EXPECT_EQ(waited, 1000);
  const auto& period = ref().read(currentPeriodProvider).state();
  ASSERT_TRUE(period.has_value());
  EXPECT_EQ(period->name, QStringLiteral("Periodo del 7/1/2026"));
  // This is the card built before the dialog: it follows the provider and needs no rebuilding.
  EXPECT_EQ(card.titleText(), QStringLiteral("Periodo Activo"));
  EXPECT_EQ(card.lineText(), QStringLiteral("Desde: 7/1/2026"));
  EXPECT_TRUE(snack().contains(QStringLiteral("Periodo abierto correctamente")));
}

TEST_F(PayrollScreensTest, WithoutTheKeyTheCardOnlyDenies) {
  signIn(QStringLiteral("cajera"));
  PeriodStatusCard card(ref());
  rooted(card);
  settle();
  card.actionButton()->click();
  EXPECT_TRUE(snack().contains(QStringLiteral("Acceso denegado: No tienes permiso para abrir periodos.")));
  EXPECT_EQ(snackDuration(), 2000);
  // Opens the period through the provider, past the card and its check of the keys, so that the
  // same user meets the refusal to close as well.
  openPeriod();
  card.actionButton()->click();
  EXPECT_TRUE(snack().contains(QStringLiteral("Acceso denegado: No tienes permiso para cerrar periodos.")));
}

TEST_F(PayrollScreensTest, ACancelledPasswordDropsOnlyThePrint) {
  signIn(QStringLiteral("encargada"));
  // The mail needs an address to go to, and the expected "correo enviado" depends on it.
  sql(QStringLiteral("UPDATE general_settings_table SET business_email = 'duena@sol.cr'"));
  // The id is kept because no period is current after closing, while the row still has to be
  // found.
  const qint64 pid = openPeriod();
  ClosePeriodDialog dialog(ref(), false);
  rooted(dialog);
  dialog.printBox()->setChecked(true);
  driveVoid(dialog.confirm());  // no navigator here: the password dialog answers "cancelled"
  EXPECT_FALSE(ref().read(currentPeriodProvider).state().has_value());
  EXPECT_TRUE(viewer->calls.empty());
  // The whole text is compared: a cancelled print is neither reported as done nor counted as a
  // problem, so no retry line follows.
  EXPECT_EQ(snack(), QStringLiteral("Periodo cerrado, correo enviado"));
  // The stored row is read as well, because the message alone would not show that the status was
  // saved.
  EXPECT_EQ(runTask(db().run([pid](AppDatabase& d) {
              return d.customSelect(QStringLiteral("SELECT email_status FROM payroll_periods WHERE id = ?"), {pid})
                  .front()
                  .at(0)
                  .toText();
            })),
            QStringLiteral("sent"));
}

// The card of a period as the delegate paints it, through the model.
QVariant cardData(PayrollHistoryScreen& screen, qint64 periodId, int role) {
  // The row is looked up on every call, so a check stays tied to its period even when the order
  // changes.
  PayrollPeriodsModel* model = screen.periods();
  return model->index(model->rowOf(periodId)).data(role);
}

TEST_F(PayrollScreensTest, HistoryCardsShowTheirStatusesAndFollowThem) {
  signIn(QStringLiteral("admin"));
  const qint64 first = openPeriod();
  closePeriod();
  // A minute between closes gives each period its own end time, 09:00, 09:01 and 09:02, so the
  // order newest first has just one answer.
  clock_.advance(60000);
  const qint64 second = openPeriod();
  closePeriod();
  clock_.advance(60000);
  const qint64 third = openPeriod();
  closePeriod();
  sql(QStringLiteral("UPDATE payroll_periods SET email_status = 'failed', email_error = 'Sin conexión a internet.' "
                     "WHERE id = ?"),
      {first});
  // The second period has no stored report and a name of blanks only. The third has a report that
  // is valid JSON but holds nothing except an id; both must end with the note.
  sql(QStringLiteral("UPDATE payroll_periods SET report_json = NULL, name = '   ' WHERE id = ?"), {second});
  sql(QStringLiteral("UPDATE payroll_periods SET report_json = '{\"periodId\":1}' WHERE id = ?"), {third});
  sql(QStringLiteral("UPDATE general_settings_table SET business_email = 'duena@sol.cr'"));

  PayrollHistoryScreen screen(ref());
  rooted(screen);
  settle();
  PayrollPeriodsModel* model = screen.periods();
  ASSERT_EQ(model->rowCount(), 3);
  // Newest close first.
  EXPECT_EQ(model->period(0).id, third);
  EXPECT_EQ(model->period(2).id, first);
  // The reports are checked apart from the loading of the rows, so the note of a card means
  // something only once this is true.
  ASSERT_TRUE(testing_support::waitUntil([&] { return model->snapshotsChecked(); }));
  using R = PayrollPeriodsModel;
  EXPECT_EQ(cardData(screen, first, R::TitleRole).toString(),
            QStringLiteral("Periodo #%1 · Periodo del 7/1/2026").arg(first));
  EXPECT_EQ(cardData(screen, first, R::EmailChipRole).toString(), QStringLiteral("Correo no enviado"));
  EXPECT_EQ(cardData(screen, first, R::EmailChipDetailRole).toString(), QStringLiteral("Sin conexión a internet."));
  // The button follows the status: after a failed mail it offers to send again, while a period
  // whose mail was never requested offers a first sending.
  EXPECT_EQ(cardData(screen, first, R::EmailButtonRole).toString(), QStringLiteral("Reenviar correo"));
  EXPECT_FALSE(cardData(screen, first, R::SnapshotNoteRole).toBool());
  // A name of blanks counts as no name, and the separator goes with it.
  EXPECT_EQ(cardData(screen, second, R::TitleRole).toString(), QStringLiteral("Periodo #%1").arg(second));
  EXPECT_EQ(cardData(screen, second, R::EmailButtonRole).toString(), QStringLiteral("Enviar correo"));
  EXPECT_EQ(cardData(screen, second, R::EmailChipRole).toString(), QStringLiteral("Correo no solicitado"));
  EXPECT_TRUE(cardData(screen, second, R::SnapshotNoteRole).toBool());
  EXPECT_TRUE(cardData(screen, third, R::SnapshotNoteRole).toBool());

  // The error shows over the drawn chip, as its tooltip.
  screen.resize(1200, 900);
  screen.show();
  // Zones are measured on the drawn list, so it has to be visible first.
  ASSERT_TRUE(testing_support::waitUntil([&] { return screen.list()->isVisible(); }));
  EXPECT_EQ(screen.delegate()
                ->zoneOf(screen.list(), model->index(model->rowOf(first)), PayrollPeriodDelegate::kEmailChip)
                .toolTip,
            QStringLiteral("Sin conexión a internet."));

  // A reset would throw away the view's scroll position and selection, so a change of status must
  // reach the card as a change of data.
  QSignalSpy resets(model, &QAbstractItemModel::modelReset);
  // The third advance of a minute since 09:00, which is where the 09:03 in the chip comes from.
  clock_.advance(60000);
  driveVoid(screen.resendEmail(first));
  settle();
  EXPECT_EQ(resets.count(), 0);  // the same card, not a reloaded page
  EXPECT_EQ(cardData(screen, first, R::EmailChipRole).toString(), QStringLiteral("Correo enviado · 07/01/2026 09:03"));
  // A successful sending also clears the old error, or the tooltip would go on explaining a
  // failure that is over.
  EXPECT_EQ(cardData(screen, first, R::EmailChipDetailRole).toString(), QString());
  EXPECT_TRUE(snack().contains(QStringLiteral("Correo enviado correctamente")));

  EXPECT_EQ(cardData(screen, first, R::PrintChipRole).toString(), QStringLiteral("Sin imprimir"));
  // Forces the print to fail: the temp directory is replaced by an ordinary file of the same name,
  // so no report can be written below that path.
  QDir(platform.tempDir()).removeRecursively();
  QFile blocker(platform.tempDir());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  driveVoid(screen.reprint(first));
  settle();
  EXPECT_EQ(cardData(screen, first, R::PrintChipRole).toString(), QStringLiteral("Impresión fallida"));
  EXPECT_TRUE(snack().contains(QStringLiteral("No se pudo imprimir el reporte.")));
  // The busy mark has to fall after a failure too, or the card's buttons would stay locked.
  EXPECT_FALSE(cardData(screen, first, R::ReprintingRole).toBool());

  // Whatever else of a shown period changes shows too, not only its statuses.
  sql(QStringLiteral("UPDATE payroll_periods SET report_json = NULL, name = 'Cierre de enero' WHERE id = ?"), {first});
  EXPECT_TRUE(testing_support::waitUntil([&] {
    return cardData(screen, first, R::TitleRole).toString() ==
           QStringLiteral("Periodo #%1 · Cierre de enero").arg(first);
  }));
  EXPECT_TRUE(cardData(screen, first, R::SnapshotNoteRole).toBool());
}

// The busy state belongs to a card and not to the screen. One period is sent by mail while the
// other is printed, and both the marks and the stored statuses must stay apart.
TEST_F(PayrollScreensTest, TwoCardsWorkAtOnceEachLockingOnlyItsOwnButtons) {
  signIn(QStringLiteral("admin"));
  const qint64 older = openPeriod();
  closePeriod();
  clock_.advance(60000);
  const qint64 newer = openPeriod();
  closePeriod();
  sql(QStringLiteral("UPDATE general_settings_table SET business_email = 'duena@sol.cr'"));
  // Here the screen is a plain child of root_, which shows it and deletes it in TearDown, so the
  // test does not delete it.
  auto* screen = new PayrollHistoryScreen(ref(), root_.get());
  screen->setGeometry(0, 0, 1200, 900);
  root_->show();
  PayrollPeriodsModel* model = screen->periods();
  QListView* list = screen->list();
  ASSERT_TRUE(testing_support::waitUntil([&] { return model->rowCount() == 2 && list->isVisible(); }));
  ASSERT_EQ(model->period(0).id, newer);
  // Clicks on the drawn buttons, as a cashier taps them.
  const auto tap = [&](int row, int zone) {
    // Kept outside the wait so that the click uses the very rectangle that passed the check.
    ItemZone z;
    // Before the list is laid out a zone may be empty or outside the viewport, and a click at its
    // centre would then hit nothing.
    ASSERT_TRUE(testing_support::waitUntil([&] {
      z = screen->delegate()->zoneOf(list, model->index(row), zone);
      return !z.rect.isEmpty() && list->viewport()->rect().contains(z.rect);
    }));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, z.rect.center());
  };
  const auto flag = [&](int row, int role) { return model->index(row).data(role).toBool(); };
  using R = PayrollPeriodsModel;
  tap(0, PayrollPeriodDelegate::kEmail);
  // Read right after the click: the mark is set at once, which is what stops a quick second tap.
  EXPECT_TRUE(flag(0, R::SendingRole));
  tap(0, PayrollPeriodDelegate::kReprint);  // its buttons are disabled meanwhile
  EXPECT_FALSE(flag(0, R::ReprintingRole));
  tap(1, PayrollPeriodDelegate::kReprint);  // the other card answers
  EXPECT_TRUE(flag(1, R::ReprintingRole));
  EXPECT_FALSE(flag(1, R::SendingRole));

  // Both end on their own; each wrote only its own period's status.
  ASSERT_TRUE(testing_support::waitUntil(
      [&] {
        // The clock jumps straight to the next timer. A negative answer means that none is
        // waiting; then only real time helps, as the mail travels over a real socket, and the wait
        // simply goes on.
        if (const qint64 next = clock_.msUntilNextTimer(); next >= 0) clock_.advance(next);
        return !(flag(0, R::SendingRole) || flag(1, R::ReprintingRole));
      },
      30000));
  settle();
  // Only the start is compared, because the time in the chip depends on how far the timers moved
  // the clock.
  EXPECT_TRUE(model->index(0).data(R::EmailChipRole).toString().startsWith(QStringLiteral("Correo enviado · ")));
  EXPECT_EQ(model->index(0).data(R::PrintChipRole).toString(), QStringLiteral("Sin imprimir"));
  EXPECT_TRUE(model->index(1).data(R::PrintChipRole).toString().startsWith(QStringLiteral("Impreso · ")));
  EXPECT_EQ(model->index(1).data(R::EmailChipRole).toString(), QStringLiteral("Correo no solicitado"));
  EXPECT_EQ(model->period(1).id, older);
}

TEST_F(PayrollScreensTest, YearsOfWeeklyPeriodsAreOnePaintedList) {
  // The recursive query counts n from 1 to 260. 37 shares no factor with 260, so (n * 37) % 260
  // meets each week from 0 to 259 once, but not in order: n = 1 gives week 37 and n = 8 gives week
  // 36. A week is 604800 seconds, and each period ends one second before the next begins. Every
  // row not divisible by ten has no report.
  signIn(QStringLiteral("admin"));
  // Five years of weeks closed in one go, out of order; every tenth report damaged.
  sql(QStringLiteral("WITH RECURSIVE w(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM w WHERE n < 260) "
                     "INSERT INTO payroll_periods (name, start_date, end_date, status, total_amount, report_json) "
                     "SELECT 'Semana ' || n, 1600000000 + ((n * 37) % 260) * 604800, "
                     "1600000000 + ((n * 37) % 260) * 604800 + 604799, 1, n * 1000, "
                     "CASE WHEN n % 10 = 0 THEN '{\"roto\":' ELSE NULL END FROM w"));
  PayrollHistoryScreen screen(ref());
  rooted(screen);
  screen.resize(1200, 900);
  screen.show();
  PayrollPeriodsModel* model = screen.periods();
  ASSERT_TRUE(testing_support::waitUntil([&] { return model->rowCount() == 260 && model->snapshotsChecked(); }));
  // The comparison is strict, which works because no two periods share an end date.
  for (int row = 1; row < model->rowCount(); ++row)
    ASSERT_GT(*model->period(row - 1).endDate, *model->period(row).endDate) << row;
  // The cards are painted by the delegate. A widget for each row would show up here as a child and
  // make a long history slow to open.
  EXPECT_TRUE(screen.list()->viewport()->findChildren<QWidget*>().isEmpty());
  // Readable or absent, every report here leads to the note.
  for (int row = 0; row < model->rowCount(); ++row)
    ASSERT_TRUE(model->index(row).data(PayrollPeriodsModel::SnapshotNoteRole).toBool()) << row;
}

TEST_F(PayrollScreensTest, AnEmptyHistorySaysSo) {
  signIn(QStringLiteral("admin"));
  PayrollHistoryScreen screen(ref());
  rooted(screen);
  EXPECT_EQ(screen.stateText(), QStringLiteral("Cargando…"));  // the first read has not ended
  // The screen is never shown, so isVisible() would be false in any case. isVisibleTo() tells
  // whether the list itself is hidden inside the screen.
  EXPECT_FALSE(screen.list()->isVisibleTo(&screen));
  settle();
  EXPECT_EQ(screen.periods()->rowCount(), 0);
  // With no rows the list stays hidden after loading too, and the text takes its place.
  EXPECT_FALSE(screen.list()->isVisibleTo(&screen));
  EXPECT_TRUE(screen.stateText().contains(QStringLiteral("Aún no hay planillas cerradas")));
}

}  // namespace
