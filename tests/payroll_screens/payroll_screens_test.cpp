// The payroll home, the period card with its dialogs and the history screen,
// offscreen over a temp database, the virtual clock and the fake cloud.

#include "payroll_screens_fixture.h"

#include "presentation/screens/payroll/employees_screen.h"
#include "presentation/screens/payroll/payroll_history_screen.h"
#include "presentation/screens/payroll/widgets/period_status_card.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>

namespace {

using namespace payroll_screens_test;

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
    const auto cards = screen.optionCards();
    ASSERT_EQ(cards.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(cards[i]->isLocked(), c.locked[i]) << cards[i]->option().title.toStdString();
      if (c.locked[i]) EXPECT_EQ(cards[i]->subtitleText(), QStringLiteral("Contacta al administrador."));
    }
  }
  // A support session opens everything.
  signIn(QStringLiteral("cajera"));
  runTask(ref().read(authProvider).startSupportSession(60000));
  EmployeesScreen support(ref());
  for (PlanillaOptionCard* card : support.optionCards()) EXPECT_FALSE(card->isLocked());
}

TEST_F(PayrollScreensTest, ALockedCardOnlySaysSoAndTheLayoutTurnsCompactBelow800) {
  signIn(QStringLiteral("cajera"));
  EmployeesScreen screen(ref());
  screen.optionCards()[0]->activate();
  screen.optionCards()[0]->activate();
  EXPECT_TRUE(snack().contains(QStringLiteral("Acceso denegado: No tienes permiso.")));
  EXPECT_EQ(snackDuration(), 2000);
  EXPECT_EQ(snacks_->waiting(), 0);  // one message at a time

  for (const auto& [height, compact] : {std::pair{799, true}, std::pair{800, false}}) {
    screen.resize(1200, height);
    screen.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(screen.isCompact(), compact) << height;
  }
}

TEST_F(PayrollScreensTest, OpeningWaitsForTheFirstReadAndNamesThePeriodByItsDay) {
  signIn(QStringLiteral("encargada"));
  PeriodStatusCard card(ref());
  EXPECT_FALSE(card.actionButton()->isEnabled());  // the first read has not ended
  settle();
  EXPECT_TRUE(card.actionButton()->isEnabled());
  EXPECT_EQ(card.titleText(), QStringLiteral("Sin Periodo Activo"));

  OpenPeriodDialog dialog(ref());
  EXPECT_EQ(dialog.dateText(), QStringLiteral("7/1/2026"));
  driveVoid(dialog.confirm());
  EXPECT_EQ(waited, 1000);
  const auto& period = ref().read(currentPeriodProvider).state();
  ASSERT_TRUE(period.has_value());
  EXPECT_EQ(period->name, QStringLiteral("Periodo del 7/1/2026"));
  EXPECT_EQ(card.titleText(), QStringLiteral("Periodo Activo"));
  EXPECT_EQ(card.lineText(), QStringLiteral("Desde: 7/1/2026"));
  EXPECT_TRUE(snack().contains(QStringLiteral("Periodo abierto correctamente")));
}

TEST_F(PayrollScreensTest, WithoutTheKeyTheCardOnlyDenies) {
  signIn(QStringLiteral("cajera"));
  PeriodStatusCard card(ref());
  settle();
  card.actionButton()->click();
  EXPECT_TRUE(snack().contains(QStringLiteral("Acceso denegado: No tienes permiso para abrir periodos.")));
  EXPECT_EQ(snackDuration(), 2000);
  openPeriod();
  card.actionButton()->click();
  EXPECT_TRUE(snack().contains(QStringLiteral("Acceso denegado: No tienes permiso para cerrar periodos.")));
}

TEST_F(PayrollScreensTest, ACancelledPasswordDropsOnlyThePrint) {
  signIn(QStringLiteral("encargada"));
  sql(QStringLiteral("UPDATE general_settings_table SET business_email = 'duena@sol.cr'"));
  const qint64 pid = openPeriod();
  ClosePeriodDialog dialog(ref(), false);
  dialog.printBox()->setChecked(true);
  driveVoid(dialog.confirm());  // no navigator here: the password dialog answers "cancelled"
  EXPECT_FALSE(ref().read(currentPeriodProvider).state().has_value());
  EXPECT_TRUE(viewer->calls.empty());
  EXPECT_EQ(snack(), QStringLiteral("Periodo cerrado, correo enviado"));
  EXPECT_EQ(runTask(db().run([pid](AppDatabase& d) {
              return d.customSelect(QStringLiteral("SELECT email_status FROM payroll_periods WHERE id = ?"), {pid})
                  .front()
                  .at(0)
                  .toText();
            })),
            QStringLiteral("sent"));
}

TEST_F(PayrollScreensTest, HistoryCardsShowTheirStatusesAndFollowThem) {
  signIn(QStringLiteral("admin"));
  const qint64 first = openPeriod();
  closePeriod();
  const qint64 second = openPeriod();
  closePeriod();
  const qint64 third = openPeriod();
  closePeriod();
  sql(QStringLiteral("UPDATE payroll_periods SET email_status = 'failed', email_error = 'Sin conexión a internet.' "
                     "WHERE id = ?"),
      {first});
  sql(QStringLiteral("UPDATE payroll_periods SET report_json = NULL, name = '   ' WHERE id = ?"), {second});
  sql(QStringLiteral("UPDATE payroll_periods SET report_json = '{\"periodId\":1}' WHERE id = ?"), {third});
  sql(QStringLiteral("UPDATE general_settings_table SET business_email = 'duena@sol.cr'"));

  PayrollHistoryScreen screen(ref());
  settle();
  auto cards = screen.cards();
  ASSERT_EQ(cards.size(), 3u);
  auto cardOf = [&](qint64 id) {
    for (PayrollPeriodCard* c : screen.cards())
      if (c->periodId() == id) return c;
    return static_cast<PayrollPeriodCard*>(nullptr);
  };
  PayrollPeriodCard* failed = cardOf(first);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->titleText(), QStringLiteral("Periodo #%1 · Periodo del 7/1/2026").arg(first));
  EXPECT_EQ(failed->emailChipText(), QStringLiteral("Correo no enviado"));
  EXPECT_EQ(failed->emailChipTooltip(), QStringLiteral("Sin conexión a internet."));
  EXPECT_EQ(failed->emailButton()->text(), QStringLiteral("Reenviar correo"));
  EXPECT_FALSE(failed->showsSnapshotNote());
  EXPECT_EQ(cardOf(second)->titleText(), QStringLiteral("Periodo #%1").arg(second));
  EXPECT_EQ(cardOf(second)->emailButton()->text(), QStringLiteral("Enviar correo"));
  EXPECT_EQ(cardOf(second)->emailChipText(), QStringLiteral("Correo no solicitado"));
  EXPECT_TRUE(cardOf(second)->showsSnapshotNote());
  EXPECT_TRUE(cardOf(third)->showsSnapshotNote());

  clock_.advance(60000);
  driveVoid(failed->_resendEmail());
  settle();
  EXPECT_EQ(cardOf(first), failed);  // the same card, not a reloaded page
  EXPECT_EQ(failed->emailChipText(), QStringLiteral("Correo enviado · 07/01/2026 09:01"));
  EXPECT_TRUE(snack().contains(QStringLiteral("Correo enviado correctamente")));

  EXPECT_EQ(failed->printChipText(), QStringLiteral("Sin imprimir"));
  QDir(platform.tempDir()).removeRecursively();
  QFile blocker(platform.tempDir());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  driveVoid(failed->_reprint());
  settle();
  EXPECT_EQ(failed->printChipText(), QStringLiteral("Impresión fallida"));
  EXPECT_TRUE(snack().contains(QStringLiteral("No se pudo imprimir el reporte.")));
}

TEST_F(PayrollScreensTest, AnEmptyHistorySaysSo) {
  signIn(QStringLiteral("admin"));
  PayrollHistoryScreen screen(ref());
  settle();
  EXPECT_TRUE(screen.cards().empty());
  EXPECT_TRUE(screen.stateText().contains(QStringLiteral("Aún no hay planillas cerradas")));
}

}  // namespace
