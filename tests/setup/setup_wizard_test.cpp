// The setup wizard on screen: its frame, each page driven through its
// controls, the way back in after leaving it unfinished, and a whole first
// run from a fresh database to "/inicio".

#include "setup_fixture.h"

#include "ui/shell/app_router.h"
#include "base/config/install_config.h"
#include "ui/design/app_theme.h"
#include "ui/design/design_scale.h"
#include "state/setup/setup_forms.h"
#include "ui/access/login_dialog.h"
#include "ui/setup/setup_step_admin_password.h"
#include "ui/setup/setup_step_business.h"
#include "ui/setup/setup_step_finish.h"
#include "ui/setup/setup_step_invoice_settings.h"
#include "ui/setup/setup_step_widgets.h"
#include "ui/setup/setup_wizard_dialog.h"
#include "ui/shell/app_root_view.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snack_bar_host.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <engine/channels.h>

using namespace setup_test;

namespace {

// Null comes back in three cases: no navigator, a top route that is not a popup, or a popup with
// another kind of content. The tests rely on this, reading null as "not open yet" while they poll
// and as "closed" afterwards. A popup lying under another one is not found.
template <class W>
W* topPopupOf(Navigator* nav) {
  auto* popup = nav ? qobject_cast<PopupRoute*>(nav->topRoute()) : nullptr;
  return popup ? qobject_cast<W*>(popup->content()) : nullptr;
}

// The password goes into the JSON text as it is, so it must hold no quote or backslash. Leaving
// the function closes the file and flushes it, so the whole config is on disk when a page reads
// it. A failed open ends this helper but not the test that called it.
void writeInitialPassword(const QString& supportDir, const QString& password) {
  QFile file(InstallConfig::locate(supportDir));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QStringLiteral(R"({"initialAdminPassword": "%1"})").arg(password).toUtf8());
}

// Runs the wizard on a bare Navigator, without the shell around it. The helpers look the dialog
// and its page up anew on each call, because both can be gone after a click.
class WizardTest : public SetupTest {
protected:
  void SetUp() override {
    // openSetupWizard is given a Ref and no navigator, so this one is registered under the app's
    // own key before a test opens anything.
    root = std::make_unique<Navigator>(nullptr, &appNavigatorKey);
    root->resize(1440, 900);
    // A plain pointer into a host built on root: it must not be used once TearDown has reset root.
    snacks = new SnackBarHost(root.get());
    loadSettings();
  }
  void TearDown() override {
    // The widgets go first and the queue is drained after them, while the fixture's own members
    // are still alive for whatever work was left pending.
    root.reset();
    drain();
  }

  SetupWizardDialog* wizard() { return topPopupOf<SetupWizardDialog>(root.get()); }
  // Returns null when the wizard did not end up as the top popup, so a test can assert on the
  // result before using it.
  SetupWizardDialog* open() {
    openSetupWizard(ref());
    drain();
    return wizard();
  }
  template <class Step>
  Step* step() {
    // Null when the wizard is closed. A page is deleted once the wizard moves past it, so a
    // pointer from here is good until the next page change.
    SetupWizardDialog* w = wizard();
    return w ? w->step<Step>() : nullptr;
  }
  // Fills the business page and presses "Continuar".
  void passBusiness(const QString& name, const QString& email) {
    // Address and phone are left alone, so a test may fill them before calling this. The
    // assertions return from this helper alone; the caller carries on after a failure.
    auto* page = step<SetupStepBusiness>();
    ASSERT_NE(page, nullptr);
    page->nameField()->setText(name);
    page->emailField()->setText(email);
    page->continueButton()->click();
    // The click starts a save that finishes later, and the page changes after it. Reading the next
    // page right after the click would still find this one.
    ASSERT_TRUE(waitUntil([&] { return wizard()->currentPage() == 1; }));
  }
  // An empty text stands for "no bar on screen", which lets a test wait for a message by waiting
  // for a text that is not empty.
  QString snack() const { return snacks->currentBar() ? snacks->currentBar()->message : QString(); }

  std::unique_ptr<Navigator> root;
  SnackBarHost* snacks = nullptr;
};

}  // namespace

// Calls next() directly, which moves on without the checks behind "Continuar": the business page
// has a name but no e-mail here, and the wizard still advances.
TEST_F(WizardTest, TheFrameGoesForwardOnlyAndNothingButTheLastPageClosesIt) {
  SetupWizardDialog* w = open();
  ASSERT_NE(w, nullptr);
  root->show();
  drain();
  EXPECT_EQ(w->sizeHint(), QSize(900, 540));
  EXPECT_EQ(w->size(), QSize(900, 540));
  EXPECT_EQ(w->currentPage(), 0);
  EXPECT_NE(w->step<SetupStepBusiness>(), nullptr);
  // Typing starts in the first page's first field.
  QApplication::setActiveWindow(root.get());
  // Qt gives keyboard focus to widgets of the active window. Without these two waits focusWidget()
  // could be null or another widget when the keys are sent.
  ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == w->step<SetupStepBusiness>()->nameField(); }));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Sol"));
  EXPECT_EQ(w->step<SetupStepBusiness>()->nameField()->text(), QStringLiteral("Sol"));

  // Neither Escape nor a click on the veil closes it.
  QTest::keyClick(w->step<SetupStepBusiness>()->nameField(), Qt::Key_Escape);
  // The first Escape starts in the focused field and has to travel up from there; this one goes
  // straight to the route. The two take different ways to the same possible close.
  QTest::keyClick(root->topRoute(), Qt::Key_Escape);
  // The card is 900 x 540 in a 1440 x 900 window, so a point 5 pixels from the corner falls on the
  // veil and not on the card.
  QTest::mouseClick(root->topRoute(), Qt::LeftButton, {}, QPoint(5, 5));
  drain();
  // Comparing with the first pointer, and not just with null, also rules out a wizard that closed
  // and opened again.
  ASSERT_EQ(wizard(), w);

  const QStringList titles{QStringLiteral("Configura tu negocio"), QStringLiteral("Seguridad del admin"),
                           QStringLiteral("Ajustes de impresión"), QStringLiteral("¡Todo listo!")};
  for (int page = 0; page < SetupWizardDialog::kPageCount; ++page) {
    EXPECT_EQ(SetupWizardDialog::pageTitle(page), titles[page]);
  }
  // QPointer turns null when its widget is destroyed, which is what the check below reads; a plain
  // pointer could not tell.
  QPointer<QWidget> business = w->currentStep();
  w->next();
  EXPECT_NE(w->step<SetupStepAdminPassword>(), nullptr);
  // Deferred deletions wait for the event loop, and none runs between next() and the check, so
  // they are delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(business.isNull());  // the page left is disposed
  w->next();
  EXPECT_NE(w->step<SetupStepInvoiceSettings>(), nullptr);
  w->next();
  EXPECT_NE(w->step<SetupStepFinish>(), nullptr);
  // Pages run from 0 to 3, so a next() on the last one has nowhere to go and must leave the wizard
  // on page 3 instead of closing it.
  w->next();
  EXPECT_EQ(w->currentPage(), 3);

  step<SetupStepFinish>()->finishButton()->click();
  // Finishing is asynchronous. The database is read after the popup has gone, when the flag must
  // already be stored.
  ASSERT_TRUE(waitUntil([&] { return root->popupCount() == 0; }));
  EXPECT_EQ(scalar(QStringLiteral("SELECT is_first_setup_completed FROM general_settings_table")).toInteger(), 1);
}

TEST_F(WizardTest, TheBusinessPageShowsItsLastFieldWithoutScrollingOnSmallWindows) {
  // Put back for the later tests even when an assertion ends this one early.
  struct DesignWindow {
    Ref ref;
    ~DesignWindow() { set(QSize(DesignScale::designWidth, DesignScale::designHeight)); }
    // The scale takes the window size before the theme is applied, because the theme is applied
    // with that scale. The other order would style the widgets for the previous window.
    void set(QSize size) {
      DesignScale& scale = ref.read(designScaleProvider);
      scale.setWindowSize(size);
      applyAppTheme(buildAppThemeBundle(std::nullopt, std::nullopt).light, scale);
    }
  } restore{ref()};
  for (const QSize window : {QSize(1366, 768), QSize(1024, 700)}) {
    // The card scales with the window; the themed fields and labels keep their height.
    restore.set(window);
    // Scale and theme are set before the wizard opens so that it is built for this window. The
    // navigator needs its own resize, as SetUp left it at 1440 x 900.
    root->resize(window);
    root->show();
    open();
    auto* page = step<SetupStepBusiness>();
    ASSERT_NE(page, nullptr);
    QScrollArea* area = nullptr;
    // Climbs from the field to the nearest scroll area around it and stops there, or ends with
    // null at the top of the widget tree.
    for (QWidget* w = page->emailField()->parentWidget(); w && !area; w = w->parentWidget())
      area = qobject_cast<QScrollArea*>(w);
    ASSERT_NE(area, nullptr);
    // Maps the field into viewport coordinates, so the scroll offset counts. It is worked out
    // again on each call because the layout may still be moving.
    const auto fieldRect = [&] {
      return QRect(page->emailField()->mapTo(area->viewport(), QPoint()), page->emailField()->size());
    };
    // A busy machine lays the page out over several turns of the event loop.
    waitUntil([&] { return area->viewport()->rect().contains(fieldRect()); });
    const QRect field = fieldRect();
    EXPECT_TRUE(area->viewport()->rect().contains(field))
        << window.height() << ": " << field.bottom() << " below " << area->viewport()->height();
    // The e-mail's refusal shows above the form and keeps the whole form in sight.
    page->nameField()->setText(QStringLiteral("Panadería Sol"));
    page->emailField()->setText(QStringLiteral("sol@pan"));
    page->continueButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->errorText() == SetupBusinessForm::kEmailInvalid; }));
    // The refusal takes room above the form and pushes the fields down, so the first field and the
    // last are both measured again.
    const auto shown = [&](QLineEdit* edit) {
      return area->viewport()->rect().contains(QRect(edit->mapTo(area->viewport(), QPoint()), edit->size()));
    };
    waitUntil([&] { return shown(page->nameField()) && shown(page->emailField()); });
    EXPECT_TRUE(shown(page->nameField())) << window.height() << ": the name scrolled out of sight";
    EXPECT_TRUE(shown(page->emailField())) << window.height();
    // Closes this wizard so that the next window size opens a new one from page 0.
    root->popAllPopups();
    drain();
  }
}

TEST_F(WizardTest, TheBusinessPageShowsEachRefusalThenSavesAndAdvances) {
  open();
  auto* page = step<SetupStepBusiness>();
  // Three blanks count as no name at all, so the refusal is the one for a missing name.
  page->nameField()->setText(QStringLiteral("   "));
  page->continueButton()->click();
  drain();
  EXPECT_EQ(page->errorText(), SetupBusinessForm::kNameMissing);
  page->nameField()->setText(QStringLiteral("Panadería Sol"));
  page->emailField()->setText(QStringLiteral("sol@pan"));
  page->continueButton()->click();
  drain();
  EXPECT_EQ(page->errorText(), SetupBusinessForm::kEmailInvalid);
  EXPECT_EQ(wizard()->currentPage(), 0);
  page->phoneField()->setText(QStringLiteral(" 2222-1111 "));
  page->emailField()->setText(QStringLiteral("sol@pan.cr"));
  page->continueButton()->click();
  ASSERT_TRUE(waitUntil([&] { return wizard()->currentPage() == 1; }));
  // One press writes to two tables, the phone to the billing settings and the e-mail to the
  // general ones. The phone typed as " 2222-1111 " is stored without its outer blanks.
  EXPECT_EQ(text(QStringLiteral("SELECT phone FROM billing_settings")), QStringLiteral("2222-1111"));
  EXPECT_EQ(text(QStringLiteral("SELECT business_email FROM general_settings_table")), QStringLiteral("sol@pan.cr"));
}

TEST_F(WizardTest, ThePasswordPageShowsTheInitialPasswordRefusesBlanksAndSkipKeepsTheHash) {
  // The config has to be on disk before the page appears, since the page loads the initial
  // password from it.
  writeInitialPassword(platform.supportDir(), kAdminPassword);
  open()->next();
  auto* page = step<SetupStepAdminPassword>();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitUntil([&] { return page->initialPassword() == kAdminPassword; }));

  // Both fields start hidden; each eye shows only its own field.
  EXPECT_EQ(page->newPasswordField()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(page->confirmationField()->echoMode(), QLineEdit::Password);
  // The field's first action is its eye. Triggering it switches that field to plain text, while
  // the confirmation must stay masked.
  page->newPasswordField()->actions().first()->trigger();
  EXPECT_EQ(page->newPasswordField()->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(page->confirmationField()->echoMode(), QLineEdit::Password);

  // Taken before both refused saves and the skip, so the comparison at the end covers all three.
  const QString before = adminHash();
  // Both fields hold the same eight characters, so neither a mismatch nor the length explains the
  // refusal: the outer blanks do.
  page->newPasswordField()->setText(QStringLiteral(" 654321 "));
  page->confirmationField()->setText(QStringLiteral(" 654321 "));
  page->saveButton()->click();
  drain();
  EXPECT_EQ(page->errorText(), SetupPasswordForm::kBlankBorders);
  // Five matching characters without blanks pass the border check and fail on length.
  page->newPasswordField()->setText(QStringLiteral("65432"));
  page->confirmationField()->setText(QStringLiteral("65432"));
  page->saveButton()->click();
  drain();
  EXPECT_EQ(page->errorText(), SetupPasswordForm::kTooShort);
  EXPECT_EQ(wizard()->currentPage(), 1);

  // Skipping saves nothing, so the page changes within the click and no wait is needed.
  page->skipButton()->click();
  EXPECT_EQ(wizard()->currentPage(), 2);
  EXPECT_EQ(adminHash(), before);
}

TEST_F(WizardTest, AFailedPasswordWriteKeepsThePageAndTheTypedTexts) {
  open()->next();
  // The trigger makes the database abort an update of a user row. The form's own checks still
  // pass, so the failure comes from the write itself.
  run([](AppDatabase& d) {
    d.customStatement(
        QStringLiteral("CREATE TRIGGER no_password BEFORE UPDATE ON users BEGIN SELECT RAISE(ABORT, 'no'); END"));
  });
  auto* page = step<SetupStepAdminPassword>();
  // A blank inside the password is allowed, which is why the error below is the failed save and
  // not the one about borders.
  page->newPasswordField()->setText(QStringLiteral("pan dulce"));
  page->confirmationField()->setText(QStringLiteral("pan dulce"));
  // Called directly to keep the task in hand: it runs up to its first suspension and returns, so
  // the busy state can be checked before runTask lets the write fail.
  QCoro::Task<void> saving = page->handleSave();
  EXPECT_TRUE(page->isSaving());
  EXPECT_FALSE(page->skipButton()->isEnabled());
  EXPECT_FALSE(page->saveButton()->isEnabled());
  testing_support::runTask(std::move(saving));
  EXPECT_EQ(page->errorText(), SetupPasswordForm::kSaveFailed);
  EXPECT_FALSE(page->isSaving());
  EXPECT_TRUE(page->skipButton()->isEnabled());
  EXPECT_EQ(page->newPasswordField()->text(), QStringLiteral("pan dulce"));
  EXPECT_EQ(wizard()->currentPage(), 1);
}

// Traces how the section follows from what is stored: the name "Sunmi" picks Sunmi, a name with an
// address picks Bluetooth, a name among the installed printers picks the system section, and an
// empty name falls back to Bluetooth.
TEST_F(WizardTest, ThePrintingPageOpensOnTheSectionOfTheStoredPrinter) {
  platform.setPrinters({QStringLiteral("HP LaserJet"), QStringLiteral("Epson L3250")});
  struct Case {
    const char* name;
    std::optional<QString> address;
    const QString& section;
    const char* status;
  } cases[] = {
      {"Sunmi", std::nullopt, SetupPrinterForm::kSunmi, "Ninguna impresora vinculada"},
      {"TM-P20", QStringLiteral("AA:BB"), SetupPrinterForm::kBluetooth, "Vinculada: TM-P20\nMAC: AA:BB"},
      {"HP LaserJet", std::nullopt, SetupPrinterForm::kSystem, "Ninguna impresora vinculada"},
      {"", std::nullopt, SetupPrinterForm::kBluetooth, "Ninguna impresora vinculada"},
  };
  for (const Case& c : cases) {
    // Stored before the page is built, because the page chooses its section when it opens. Each
    // case therefore gets a page of its own, standing outside the wizard with an empty callback.
    storeBillingPrinter(QString::fromUtf8(c.name), c.address);
    SetupStepInvoiceSettings page(ref(), [] {});
    // Three entries are "Ninguna" plus the two installed printers. Reaching that count shows that
    // the list has loaded and the selection can be read.
    ASSERT_TRUE(waitUntil([&] { return page.systemBox()->count() == 3; }));
    EXPECT_EQ(page.shownSection(), c.section) << c.name;
    EXPECT_EQ(page.connectionBox()->currentData().toString(), c.section) << c.name;
    EXPECT_EQ(page.linkStatusText(), QString::fromUtf8(c.status)) << c.name;
    EXPECT_EQ(page.systemBox()->currentText(),
              c.section == SetupPrinterForm::kSystem ? QStringLiteral("HP LaserJet") : QStringLiteral("Ninguna"));
  }
  // The last case left an empty printer name stored. The paper buttons exclude each other:
  // choosing A4 has to release 80mm.
  SetupStepInvoiceSettings page(ref(), [] {});
  EXPECT_EQ(page.sunmiText(),
            QStringLiteral("Al utilizar una máquina Sunmi, el sistema imprimirá directamente usando el "
                           "motor interno nativo. No se requiere vinculación."));
  EXPECT_TRUE(page.paperButton(QStringLiteral("80mm"))->isChecked());
  page.paperButton(QStringLiteral("A4"))->click();
  EXPECT_TRUE(page.paperButton(QStringLiteral("A4"))->isChecked());
  EXPECT_FALSE(page.paperButton(QStringLiteral("80mm"))->isChecked());
}

TEST_F(WizardTest, ThePrintingPageWarnsWithoutPrintersOrBluetoothAndLinksATappedDevice) {
  // No printers are given to the platform here, so the system section must end in its warning with
  // the selection box hidden.
  storeBillingPrinter(QString(), std::nullopt);
  open()->next();
  wizard()->next();
  auto* page = step<SetupStepInvoiceSettings>();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitUntil([&] { return !page->systemWarningText().isEmpty(); }));
  EXPECT_EQ(page->systemWarningText(), QStringLiteral("No se encontraron impresoras instaladas."));
  // root is not shown in this test, so isVisible() would be false for any widget. isHidden() tells
  // that the page hid the box itself.
  EXPECT_TRUE(page->systemBox()->isHidden());

  page->scanButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !snack().isEmpty(); }));
  EXPECT_EQ(snack(), QStringLiteral("Este dispositivo no soporta Bluetooth"));
  EXPECT_EQ(snacks->currentBar()->role, SnackBarRole::error);
  EXPECT_TRUE(page->scanButton()->isEnabled());
  // Clears the refusal so that the next text read from snack() can only belong to a later message.
  snacks->clear();

  platform.setBleSupported(true);
  page->scanButton()->click();
  ASSERT_TRUE(waitUntil([&] { return page->form().isScanning(); }));
  EXPECT_FALSE(page->scanButton()->isEnabled());
  EXPECT_EQ(page->scanButton()->text(), QStringLiteral("Buscando..."));
  EXPECT_FALSE(page->devicesHeadingShown());
  // Three devices answer but the one without a name gets no row, so two rows remain and index 1 is
  // MTP-II at AA:03, not the second device sent.
  platform.emitScanResults({bleDevice(QStringLiteral("AA:01"), QStringLiteral("TM-P20")),
                            bleDevice(QStringLiteral("AA:02"), QString()),
                            bleDevice(QStringLiteral("AA:03"), QStringLiteral("MTP-II"))});
  ASSERT_TRUE(waitUntil([&] { return page->deviceRows().size() == 2; }));
  EXPECT_TRUE(page->devicesHeadingShown());
  page->deviceRows().at(1)->click();
  EXPECT_EQ(snack(), QStringLiteral("✅ Impresora MTP-II seleccionada"));
  EXPECT_EQ(snacks->currentBar()->role, SnackBarRole::success);
  EXPECT_EQ(page->linkStatusText(), QStringLiteral("Vinculada: MTP-II\nMAC: AA:03"));
  // Moves the virtual clock by the full length of a scan, after which the button must be free and
  // carry its first text again.
  advance(SetupPrinterForm::kScanMs);
  EXPECT_TRUE(page->scanButton()->isEnabled());
  EXPECT_EQ(page->scanButton()->text(), QStringLiteral("Buscar tiqueteras Bluetooth"));

  page->continueButton()->click();
  ASSERT_TRUE(waitUntil([&] { return wizard()->currentPage() == 3; }));
  // The tap showed the link on the page; the stored name and address are read after "Continuar",
  // which saves them.
  EXPECT_EQ(billing().printerName, QStringLiteral("MTP-II"));
  EXPECT_EQ(billing().printerMacAddress, QStringLiteral("AA:03"));
}

TEST_F(WizardTest, LeavingOnThePrintingPageAndSigningInAgainReopensThePageZeroWithTheSavedData) {
  backend.add(signin_test::user(1, QStringLiteral("admin")), kAdminPassword);
  open();
  auto* business = step<SetupStepBusiness>();
  business->addressField()->setText(QStringLiteral("Barrio Escalante"));
  passBusiness(QStringLiteral("Panadería Sol"), QStringLiteral("sol@pan.cr"));
  // Typed and then skipped: this text must not turn up again when the wizard is reopened.
  step<SetupStepAdminPassword>()->newPasswordField()->setText(QStringLiteral("no guardada"));
  step<SetupStepAdminPassword>()->skipButton()->click();
  ASSERT_EQ(wizard()->currentPage(), 2);
  // The application closes here: the wizard goes without finishing.
  root->popAllPopups();
  drain();
  EXPECT_EQ(scalar(QStringLiteral("SELECT is_first_setup_completed FROM general_settings_table")).toInteger(), 0);

  // The next sign-in opens it again, 200 ms after the sign-in dialog closed.
  auto* login = new LoginDialog(ref());
  // The task is kept because it yields the dialog's answer once the dialog closes. The sign-in
  // runs first, and its success closes the dialog with true.
  QCoro::Task<std::optional<bool>> shown = showDialog<bool>(ref(), login, loginDialogOptions(LoginBackdrop::dimmed));
  login->usernameField()->setText(QStringLiteral("admin"));
  login->passwordField()->setText(kAdminPassword);
  runVirtual(login->submit());
  EXPECT_EQ(runVirtual(std::move(shown)), true);
  EXPECT_EQ(wizard(), nullptr);
  // The delay runs on the virtual clock, so the wizard appears after exactly this step and not
  // while the dialog is closing.
  advance(LoginDialog::kSetupWizardDelayMs);
  ASSERT_NE(wizard(), nullptr);
  EXPECT_EQ(wizard()->currentPage(), 0);
  root->show();
  auto* again = step<SetupStepBusiness>();
  // The saved settings reach the fields asynchronously. Once the name is there the others are
  // compared too; the phone was left blank the first time and stays so.
  ASSERT_TRUE(waitUntil([&] { return !again->nameField()->text().isEmpty(); }));
  EXPECT_EQ(again->nameField()->text(), QStringLiteral("Panadería Sol"));
  EXPECT_EQ(again->addressField()->text(), QStringLiteral("Barrio Escalante"));
  EXPECT_EQ(again->phoneField()->text(), QString());
  EXPECT_EQ(again->emailField()->text(), QStringLiteral("sol@pan.cr"));
  passBusiness(again->nameField()->text(), again->emailField()->text());
  EXPECT_TRUE(step<SetupStepAdminPassword>()->newPasswordField()->text().isEmpty());
}

namespace {

// A whole first run: the app's own database (created now, its administrator
// password generated into the installation's config) and the real sign-in.
class FirstRunTest : public SetupTest {
protected:
  // With no overrides the providers keep their own implementations, unlike the tests above that
  // add users to a backend. The container must be in place before the first use of ref().
  void SetUp() override { container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{}); }
};

}  // namespace

TEST_F(FirstRunTest, AFreshDatabaseSignsInAsAdminWalksTheFourPagesAndLandsOnInicio) {
  AppRootView view(ref(), QStringLiteral("/inicio"));
  view.resize(1440, 900);
  view.show();
  Navigator* nav = view.navigator();
  // The database is created and its password hashed on a worker: the virtual
  // clock moves only while the dialog is not there yet, however long that takes.
  constexpr int kBusyMachineMs = 60000;
  LoginDialog* login = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        login = topPopupOf<LoginDialog>(nav);
        if (!login) advance(50);
        return login != nullptr;
      },
      kBusyMachineMs));
  // The generated password is filled in for "admin".
  ASSERT_TRUE(waitUntil([&] { return !login->passwordField()->text().isEmpty(); }, kBusyMachineMs));
  // Copied now, because the sign-in closes the dialog. The same value is later compared with the
  // config file and with what the password page shows.
  const QString initial = login->passwordField()->text();
  EXPECT_EQ(InstallConfig::load(platform.supportDir()).initialAdminPassword, initial);
  EXPECT_EQ(login->usernameField()->text(), QStringLiteral("admin"));
  runVirtual(login->submit(), kBusyMachineMs);
  SetupWizardDialog* w = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] {
        w = topPopupOf<SetupWizardDialog>(nav);
        // The wizard opens after a delay on the virtual clock, so waiting in real time alone would
        // never bring it up. Each turn without it moves that clock 50 ms.
        if (!w) advance(50);
        return w != nullptr;
      },
      kBusyMachineMs));

  auto* business = w->step<SetupStepBusiness>();
  business->nameField()->setText(QStringLiteral("Panadería Sol"));
  business->emailField()->setText(QStringLiteral("sol@pan.cr"));
  // The button stays disabled while the settings it saves into still load (a
  // busy machine): a click before then is not taken, as on screen.
  ASSERT_TRUE(waitUntil([&] { return business->continueButton()->isEnabled(); }, kBusyMachineMs));
  // Mouse and key events go through the widgets as a user's would, so a disabled button ignores
  // them. Hence the waits for isEnabled() before such clicks.
  QTest::mouseClick(business->continueButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return w->currentPage() == 1; }, kBusyMachineMs));
  auto* password = w->step<SetupStepAdminPassword>();
  ASSERT_TRUE(waitUntil([&] { return password->initialPassword() == initial; }, kBusyMachineMs));
  QTest::keyClicks(password->newPasswordField(), QStringLiteral("sol-2024"));
  QTest::keyClicks(password->confirmationField(), QStringLiteral("sol-2024"));
  QTest::mouseClick(password->saveButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return w->currentPage() == 2; }, kBusyMachineMs));
  // Nothing read the billing settings before this page: "Continuar" waits for them.
  auto* printing = w->step<SetupStepInvoiceSettings>();
  ASSERT_TRUE(waitUntil([&] { return printing->continueButton()->isEnabled(); }, kBusyMachineMs));
  QTest::mouseClick(printing->continueButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return w->currentPage() == 3; }, kBusyMachineMs));
  QTest::mouseClick(w->step<SetupStepFinish>()->finishButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return nav->popupCount() == 0; }, kBusyMachineMs));

  EXPECT_EQ(view.router()->currentLocation(), QStringLiteral("/inicio"));
  EXPECT_EQ(ref().read(authProvider).state().currentUser->username, QStringLiteral("admin"));
  EXPECT_EQ(scalar(QStringLiteral("SELECT is_first_setup_completed FROM general_settings_table")).toInteger(), 1);
  // The password typed on the second page must match the stored hash, which shows that it replaced
  // the generated one.
  EXPECT_TRUE(PasswordHasher::verify(QStringLiteral("sol-2024"), adminHash()));
  EXPECT_EQ(text(QStringLiteral("SELECT business_name FROM billing_settings")), QStringLiteral("Panadería Sol"));
}
