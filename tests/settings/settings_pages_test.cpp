// The settings pages offscreen: what each control stores and shows, the
// refusals of the cash page, the billing page's section request and its
// payment-method dialog, and the notes after a stored or failed change.

#include "settings_pages_fixture.h"

#include "ui/design/app_theme_style.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/register/work_shift_providers.h"
#include "state/sale/payment_method_provider.h"
#include "state/settings/billing_settings_provider.h"
#include "state/register/closing_settings_provider.h"
#include "state/settings/general_settings_provider.h"
#include "ui/settings/appearance_settings_screen.h"
#include "ui/settings/billing_settings_screen.h"
#include "ui/settings/cash_settings_screen.h"
#include "ui/settings/general_settings_screen.h"
#include "ui/settings/inventory_settings_screen.h"
#include "ui/shell/dialogs.h"
#include "state/shell/format_currency.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace settings_test;

namespace {

// Operates the controls of each settings page as a user would and follows a change from the widget
// through its notifier to the database row, then back to what the page and the note show. A test
// prepares rows or settings first, opens a route with `show`, opens the card that holds the
// section and only then looks the section up. Stored changes are awaited with `waitFor`; `settle`
// is used before checking that something did not happen. Where a test needs the loading state, it
// reads the provider directly and skips `general()`, which waits for the record.
class SettingsPageTest : public SettingsPagesTest {
protected:
  GeneralSettingsNotifier& general() {
    GeneralSettingsNotifier& g = ref().read(generalSettingsProvider);
    EXPECT_TRUE(waitUntil([&] { return g.record() != nullptr; }));
    return g;
  }
  // Wraps the fatal assertion in a void function. A timeout leaves this function only, so the
  // calling test is marked failed but goes on with its next line.
  void waitFor(std::function<bool()> pred) { ASSERT_TRUE(waitUntil(std::move(pred))); }
  QStringList texts(const QWidget* w) const {
    QStringList out;
    // The search is recursive and does not look at visibility, so labels of nested and hidden
    // widgets are listed too.
    for (const QLabel* l : w->findChildren<QLabel*>()) out << l->text();
    return out;
  }
  // Looks below the root widget and gives null when no such dialog is open, which tests use to
  // prove that nothing was refused.
  QWidget* dialog(const QString& name) const { return find<QWidget>(name); }
};

}  // namespace

// ------------------------------------------------------------------ general

TEST_F(SettingsPageTest, GeneralStoresTrimmedTextsClearsEmptiedOnesAndTheCurrency) {
  GeneralSettingsNotifier& g = general();
  show(QStringLiteral("/ajustes/generales"));
  auto* page = find<GeneralSettingsScreen>();
  ASSERT_NE(page, nullptr);
  page->nameField()->setText(QStringLiteral("  La Espiga  "));
  // The blanks are cut from the stored value only.
  waitFor([&] { return g.record()->businessName == QStringLiteral("La Espiga"); });
  EXPECT_EQ(page->nameField()->text(), QStringLiteral("  La Espiga  "));  // the field keeps the blanks
  page->emailField()->setText(QStringLiteral("caja-sin-arroba"));
  // An address without "@" is stored as typed; the field does not validate.
  waitFor([&] { return g.record()->businessEmail == QStringLiteral("caja-sin-arroba"); });
  page->nameField()->clear();
  page->emailField()->clear();
  // From the page, an emptied field is stored as null. This differs from calling the notifier with
  // an empty text, which stays an empty text. Clearing both fields in a row also checks that
  // neither write undoes the other.
  waitFor([&] { return !g.record()->businessName && !g.record()->businessEmail; });
  EXPECT_TRUE(scalar(QStringLiteral("SELECT business_name FROM general_settings_table")).isNull());
  EXPECT_TRUE(scalar(QStringLiteral("SELECT business_email FROM general_settings_table")).isNull());
  // No 41st character.
  QTest::keyClicks(page->nameField(), QString(41, u'x'));
  // The field was cleared above, so the 41 key strokes start from nothing and the last one is
  // refused.
  EXPECT_EQ(page->nameField()->text().size(), 40);
  // The currency picker: 19 entries in order; "USD" gives "$" everywhere.
  EXPECT_EQ(page->currencyPicker()->count(), 19);
  EXPECT_EQ(page->currencyPicker()->itemData(0).toString(), QStringLiteral("CRC"));
  const int usd = page->currencyPicker()->findData(QStringLiteral("USD"));
  // `activated` is the signal Qt sends for a choice made by the user; setting the index from code
  // would not send it.
  emit page->currencyPicker()->activated(usd);
  waitFor([&] { return g.record()->currencyCode == QStringLiteral("USD"); });
  // The code "USD" set through the page reaches the formatter, which reads it through the same
  // `ref()`: 1234.5 gains the sign, the thousands comma and a second decimal.
  EXPECT_EQ(formatCurrency(ref(), 1234.5), QStringLiteral("$1,234.50"));
  EXPECT_EQ(page->currencyPicker()->code(), QStringLiteral("USD"));
}

TEST_F(SettingsPageTest, GeneralChangesBeforeTheLoadStoreNothing) {
  // Written before the provider is first read, so the load finds this name.
  exec(QStringLiteral("UPDATE general_settings_table SET business_name = 'Guardado'"));
  GeneralSettingsNotifier& g = ref().read(generalSettingsProvider);
  // Built directly and not through `show`, because `show` settles and the record could arrive
  // before the test touches the controls.
  GeneralSettingsScreen page(ref());
  ASSERT_TRUE(g.state().isLoading());
  page.nameField()->setText(QStringLiteral("Tecleado antes"));
  page.floatingSwitch()->click();
  waitFor([&] { return g.record() != nullptr; });
  // Gives a wrongly queued write time to land before the checks below.
  settle();
  EXPECT_EQ(g.record()->businessName, QStringLiteral("Guardado"));
  EXPECT_FALSE(g.record()->keyboardFloatingFieldsEnabled);
  EXPECT_EQ(page.nameField()->text(), QStringLiteral("Guardado"));  // replaced by the record
  EXPECT_FALSE(page.floatingSwitch()->isChecked());
  EXPECT_EQ(scalar(QStringLiteral("SELECT business_name FROM general_settings_table")).toText(),
            QStringLiteral("Guardado"));
}

TEST_F(SettingsPageTest, AFailedWriteShowsTheErrorNoteAndTheStoredValueAgain) {
  openLog();
  GeneralSettingsNotifier& g = general();
  show(QStringLiteral("/ajustes/generales"));
  auto* page = find<GeneralSettingsScreen>();
  // Done after the record has loaded, so the write started by the click is the one that fails.
  breakWrites(QStringLiteral("general_settings_table"));
  page->floatingSwitch()->click();
  // The wait is on the note, since a failed write leaves the record unchanged and gives nothing
  // else to wait for.
  waitFor([&] { return note().startsWith(QStringLiteral("No se pudo guardar el cambio: ")); });
  EXPECT_TRUE(note().contains(QStringLiteral("disco lleno")));
  // The click has already flipped the switch on screen, so the page has to set it back itself.
  EXPECT_FALSE(page->floatingSwitch()->isChecked());  // the stored value again
  EXPECT_FALSE(g.record()->keyboardFloatingFieldsEnabled);
  EXPECT_EQ(logText().count(QStringLiteral("⚠️ [Ajustes] No se pudo guardar la configuración")), 1);
}

// ------------------------------------------------------------------ appearance

TEST_F(SettingsPageTest, AppearanceMarksTheStoredModeAndStyleAndDrawsPreviewsForTheMode) {
  // Does not wait for the record: the first block needs the provider while it is still loading.
  GeneralSettingsNotifier& g = ref().read(generalSettingsProvider);
  // Returns a list so that no tile, one tile and several marked tiles can be told apart.
  auto selected = [](AppearanceTileGrid* grid) {
    QStringList out;
    for (AppearanceTile* t : grid->tiles())
      if (t->isSelected()) out << t->text();
    return out;
  };
  {
    // The inner scope destroys this page before the record is awaited.
    AppearanceSettingsScreen early(ref());  // no record yet: the defaults
    ASSERT_TRUE(g.state().isLoading());
    EXPECT_EQ(selected(early.modes()), QStringList{QStringLiteral("Claro")});
    EXPECT_EQ(selected(early.styles()), QStringList{QStringLiteral("Púrpura Clásico")});
  }
  waitFor([&] { return g.record() != nullptr; });
  show(QStringLiteral("/ajustes/interfaz"));
  auto* page = find<AppearanceSettingsScreen>();
  ASSERT_NE(page, nullptr);
  // Fixes the system appearance to dark, so that "Sistema" has a known result. The fixture's
  // destructor removes the setting again for later tests.
  SystemAppearance::setFixed(true);
  page->modes()->tiles()[2]->click();  // "Sistema"
  waitFor([&] { return g.record()->themeMode == QStringLiteral("system"); });
  settle();
  EXPECT_EQ(selected(page->modes()), QStringList{QStringLiteral("Sistema")});
  // Each tile must use the dark surface of its own style, not that of the style in use.
  for (AppearanceTile* t : page->styles()->tiles())
    EXPECT_EQ(t->preview().surface, QColor::fromRgb(AppThemeStyle::byId(t->code()).darkSurface))
        << qPrintable(t->code());
  // An unknown style id is accepted by the notifier; the page then marks no tile instead of
  // falling back to the default one.
  testing_support::runTask(g.updateThemeStyleId(QStringLiteral("no_existe")));
  settle();
  EXPECT_TRUE(selected(page->styles()).isEmpty());
  page->styles()->tiles()[1]->click();
  // Choosing a tile must still work from the unmarked state.
  waitFor([&] { return g.record()->themeStyleId == QStringLiteral("purpura_menta"); });
}

TEST_F(SettingsPageTest, GeneralAndAppearanceShowTheLoadError) {
  // Dropped before the provider is first read, so the load itself fails.
  exec(QStringLiteral("DROP TABLE general_settings_table"));
  GeneralSettingsNotifier& g = ref().read(generalSettingsProvider);
  waitFor([&] { return g.state().hasError(); });
  for (const char* route : {"/ajustes/generales", "/ajustes/interfaz"}) {
    show(QString::fromLatin1(route));
    // Searched by the shared base class, which lets one loop check both routes.
    auto* page = find<SettingsPage>();
    ASSERT_NE(page, nullptr) << route;
    EXPECT_TRUE(page->message().startsWith(QStringLiteral("Error: "))) << route;
    EXPECT_FALSE(page->showsContent()) << route;
  }
}

// ------------------------------------------------------------------ billing

TEST_F(SettingsPageTest, BillingSectionRequestOpensAndScrollsOnce) {
  BillingSettingsNotifier& b = ref().read(billingSettingsProvider);
  waitFor([&] { return b.record() != nullptr; });
  // The window is only 520 high so that the content does not fit. With room for everything the
  // scroll bar would have no range and its value would stay at 0.
  show(QStringLiteral("/ajustes/facturacion?section=payment"), {1280, 520});
  auto* page = find<BillingSettingsScreen>();
  ASSERT_NE(page, nullptr);
  // "payment" stands for the third card, index 2.
  EXPECT_EQ(page->accordion()->openIndex(), 2);
  QScrollBar* bar = page->scrollArea()->verticalScrollBar();
  // Scrolling may come later than the opening of the card, so it is awaited.
  waitFor([&] { return bar->value() > 0; });
  // Closed by hand, it stays closed through later publishes.
  page->paymentCard()->tapHeader();
  EXPECT_EQ(page->accordion()->openIndex(), -1);
  // Publishes a new record while the route still carries the section request; the page must not
  // apply that request a second time.
  testing_support::runTask(b.change([](BillingSettingsModel& m) { m.autoPrint = true; }));
  settle();
  EXPECT_EQ(page->accordion()->openIndex(), -1);
  // One card at a time.
  page->accordion()->card(2)->tapHeader();
  // Opening the first card has to close the third.
  page->accordion()->card(0)->tapHeader();
  EXPECT_FALSE(page->accordion()->card(2)->isExpanded());
  EXPECT_TRUE(page->accordion()->card(0)->isExpanded());
  // Without the request every card starts closed.
  show(QStringLiteral("/ajustes/facturacion"));
  EXPECT_EQ(find<BillingSettingsScreen>()->accordion()->openIndex(), -1);
}

TEST_F(SettingsPageTest, BillingQuantitySwitchChangesOnlyItsFieldAfterTheSave) {
  BillingSettingsNotifier& b = ref().read(billingSettingsProvider);
  waitFor([&] { return b.record() != nullptr; });
  // Gives two other fields values that a careless save would lose, so the row checks at the end
  // can notice it.
  testing_support::runTask(b.change([](BillingSettingsModel& m) {
    m.printerName = QStringLiteral("Epson");
    m.enableCreditSales = true;
  }));
  show(QStringLiteral("/ajustes/facturacion"));
  auto* page = find<BillingSettingsScreen>();
  page->accordion()->toggle(0);
  auto* section = page->findChild<BillingGeneralSection*>();
  ASSERT_NE(section, nullptr);
  // The click only inverts the switch, so the wait for false below depends on it starting checked.
  ASSERT_TRUE(section->quantitySwitch()->isChecked());
  section->quantitySwitch()->click();
  waitFor([&] { return !b.record()->showQuantityDialog; });
  settle();
  EXPECT_EQ(note(), QStringLiteral("✓ Cambios guardados automáticamente"));
  EXPECT_EQ(scalar(QStringLiteral("SELECT show_quantity_dialog FROM billing_settings")).toInteger(), 0);
  // Read from the row, because a save that wrote only defaults beside the changed field would show
  // there.
  EXPECT_EQ(scalar(QStringLiteral("SELECT printer_name FROM billing_settings")).toText(), QStringLiteral("Epson"));
  EXPECT_EQ(scalar(QStringLiteral("SELECT enable_credit_sales FROM billing_settings")).toInteger(), 1);
}

TEST_F(SettingsPageTest, PaymentMethodDialogTrimsCreatesActiveAndKeepsInactiveOnEdit) {
  PaymentMethodNotifier& methods = ref().read(paymentMethodProvider);
  // Two methods exist from the start. The ones created below therefore sit at index 2 and 3, and
  // the total becomes 4.
  waitFor([&] { return !methods.state().isLoading && methods.state().methods.size() == 2; });
  BillingSettingsNotifier& b = ref().read(billingSettingsProvider);
  waitFor([&] { return b.record() != nullptr; });
  show(QStringLiteral("/ajustes/facturacion"));
  auto* page = find<BillingSettingsScreen>();
  page->accordion()->toggle(2);
  auto* section = page->findChild<BillingPaymentMethodsSection*>();
  ASSERT_NE(section, nullptr);

  auto create = [&](const QString& name, bool change, bool byEnter = false) {
    // `nullopt` opens the dialog for a new method; passing a method opens it for editing.
    section->openEditor(std::nullopt);
    settle();
    auto* d = dynamic_cast<PaymentMethodDialog*>(dialog(QStringLiteral("paymentMethodDialog")));
    EXPECT_NE(d, nullptr);
    if (!d) return;
    EXPECT_TRUE(texts(d).contains(QStringLiteral("Nuevo Método")));
    d->nameField()->setText(name);
    // The switch starts off, so one click makes a method that gives change.
    if (change) d->changeSwitch()->click();
    // Confirms either with the Return key in the name field or through `save`, so both ways are
    // covered.
    if (byEnter)
      QTest::keyClick(d->nameField(), Qt::Key_Return);
    else
      d->save();
    settle();
  };
  // Blanks only: nothing happens and the dialog stays.
  create(QStringLiteral("   "), false);
  auto* open = dynamic_cast<PaymentMethodDialog*>(dialog(QStringLiteral("paymentMethodDialog")));
  ASSERT_NE(open, nullptr);
  // The dialog left open by the blank name is closed by hand; otherwise the next lookup by object
  // name could find it instead of the new one.
  EXPECT_TRUE(closeDialog(open));
  settle();
  create(QStringLiteral("  Sinpe  "), true);
  create(QStringLiteral("Sinpe"), false, true);  // the same name twice is allowed; Enter confirms
  waitFor([&] { return methods.state().methods.size() == 4 && !methods.state().isLoading; });
  // A copy, because the list is updated again further down while this value is still needed.
  const PaymentMethodModel sinpe = methods.state().methods[2];
  EXPECT_EQ(sinpe.name, QStringLiteral("Sinpe"));
  EXPECT_TRUE(sinpe.isActive);
  EXPECT_TRUE(sinpe.acceptsChange);
  EXPECT_FALSE(methods.state().methods[3].acceptsChange);
  settle();
  // "(Vuelto)" only on the methods that give change: Efectivo and the first Sinpe.
  int vuelto = 0;
  // Hidden rows are skipped, and a row counts once when it holds the change label. Of the four
  // methods, two give change.
  for (QWidget* row : section->findChildren<QWidget*>(QStringLiteral("paymentMethodRow")))
    if (!row->isHidden()) vuelto += row->findChild<QLabel*>(QStringLiteral("methodChange")) ? 1 : 0;
  EXPECT_EQ(vuelto, 2);

  // An edit keeps an inactive method inactive.
  testing_support::runTask(methods.updateMethod(sinpe.copyWith(std::nullopt, false)));
  // Reads the method again after the update. The `sinpe` copy still says active, so opening the
  // dialog with it would not test an inactive method.
  section->openEditor(methods.state().methods[2]);
  settle();
  auto* edit = dynamic_cast<PaymentMethodDialog*>(dialog(QStringLiteral("paymentMethodDialog")));
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(texts(edit).contains(QStringLiteral("Editar Método")));
  EXPECT_TRUE(edit->changeSwitch()->isChecked());
  edit->nameField()->setText(QStringLiteral("SINPE Móvil"));
  edit->save();
  // The method is still found at index 2, so a rename keeps its place in the list.
  waitFor([&] { return methods.state().methods[2].name == QStringLiteral("SINPE Móvil"); });
  EXPECT_FALSE(methods.state().methods[2].isActive);
}

// ------------------------------------------------------------------ cash

TEST_F(SettingsPageTest, CashShiftsSwitchRefusesWhatTheRegisterForbids) {
  // One starting state with its outcome. A refusal text means that the click must change nothing;
  // null means that the opposite value is stored.
  struct Case {
    const char* what;
    bool shiftsOn, registerOpen, shiftOpen;
    const char* refusal;  // none: stored
  };
  // The second and third cases differ only in the open shift, which shows that an open register
  // alone does not stop shifts from being switched off. The first and last differ only in the
  // register, which is what blocks switching them on.
  const Case cases[] = {
      {"register open: no shifts on", false, true, false, "Caja Global Abierta"},
      {"shift open: no shifts off", true, true, true, "Turno Activo Detectado"},
      {"register open, no shift: off allowed", true, true, false, nullptr},
      {"register closed: on allowed", false, false, false, nullptr},
  };
  for (const Case& c : cases) {
    // The widgets go first because they use the container. The new `ref()` then makes providers
    // that load the rows prepared below instead of keeping the last case's values.
    root_.reset();
    container.reset();
    ref();
    // Shifts are deleted before the closures they point to, so no row is left without its closure
    // in between.
    exec(QStringLiteral("DELETE FROM work_shifts"));
    exec(QStringLiteral("DELETE FROM fiscal_closures"));
    exec(QStringLiteral("UPDATE general_settings_table SET enable_shifts = %1").arg(c.shiftsOn ? 1 : 0));
    if (c.registerOpen)
      exec(QStringLiteral("INSERT INTO fiscal_closures (id, start_date_time, status) VALUES (1, 0, 'open')"));
    if (c.shiftOpen)
      exec(QStringLiteral(
          "INSERT INTO work_shifts (fiscal_closure_id, user_id, start_time, status) VALUES (1, 1, 0, 'open')"));
    GeneralSettingsNotifier& g = general();
    FiscalClosureNotifier& register_ = ref().read(fiscalClosureProvider);
    // The page judges the click by this state, so it must agree with the prepared rows first.
    waitFor([&] { return register_.state().openClosure.has_value() == c.registerOpen; });
    show(QStringLiteral("/ajustes/caja"));
    auto* page = find<CashSettingsScreen>();
    ASSERT_NE(page, nullptr) << c.what;
    page->accordion()->toggle(0);
    auto* section = page->findChild<CashGeneralSection*>();
    ASSERT_NE(section, nullptr) << c.what;
    settle();
    // Until this value arrives, switching shifts off is allowed, so clicking sooner would make the
    // "shift open" case pass without a refusal.
    waitFor([&] { return ref().read(anyActiveShiftProvider).state().hasValue(); });
    section->shiftsSwitch()->click();
    settle();
    if (c.refusal) {
      QWidget* refusal = dialog(QStringLiteral("settingsRefusal"));
      ASSERT_NE(refusal, nullptr) << c.what;
      EXPECT_TRUE(texts(refusal).contains(QString::fromUtf8(c.refusal))) << c.what;
      EXPECT_LE(refusal->width(), 380) << c.what;
      // The refused click must leave the switch where it was, with the record unchanged as well.
      EXPECT_EQ(section->shiftsSwitch()->isChecked(), c.shiftsOn) << c.what;
      EXPECT_EQ(g.record()->enableShifts, c.shiftsOn) << c.what;
      // Closed before the next case replaces the root.
      EXPECT_TRUE(closeDialog(refusal));
    } else {
      // Waits for the opposite of the starting value: a case that began with shifts on must end
      // with 0 in the row.
      waitFor([&] { return g.record()->enableShifts != c.shiftsOn; });
      EXPECT_EQ(scalar(QStringLiteral("SELECT enable_shifts FROM general_settings_table")).toInteger(),
                c.shiftsOn ? 0 : 1)
          << c.what;
    }
    settle();
  }
}

TEST_F(SettingsPageTest, CashShiftsOffIsAllowedBeforeTheOpenShiftValueArrives) {
  // Together with the two inserts this is the state that the table above expects to be refused;
  // only the timing of the click differs.
  exec(QStringLiteral("UPDATE general_settings_table SET enable_shifts = 1"));
  exec(QStringLiteral("INSERT INTO fiscal_closures (id, start_date_time, status) VALUES (1, 0, 'open')"));
  exec(QStringLiteral(
      "INSERT INTO work_shifts (fiscal_closure_id, user_id, start_time, status) VALUES (1, 1, 0, 'open')"));
  GeneralSettingsNotifier& g = general();
  show(QStringLiteral("/ajustes/caja"));
  auto* page = find<CashSettingsScreen>();
  // There is deliberately no settling between this and the click, as it could let the answer
  // arrive and turn the click into a refusal.
  page->accordion()->toggle(0);
  auto* section = page->findChild<CashGeneralSection*>();
  ASSERT_NE(section, nullptr);
  // At once, before the watch of open shifts has answered.
  section->shiftsSwitch()->click();
  waitFor([&] { return !g.record()->enableShifts; });
  EXPECT_EQ(dialog(QStringLiteral("settingsRefusal")), nullptr);
}

TEST_F(SettingsPageTest, CashHiddenOptionsKeepTheirValuesAndCheckboxesShowNoNote) {
  GeneralSettingsNotifier& g = general();
  // The hide options are shown only while the current sale data is, so it is switched on first.
  testing_support::runTask(g.updateShowCurrentSaleData(true));
  show(QStringLiteral("/ajustes/caja"));
  auto* page = find<CashSettingsScreen>();
  page->accordion()->toggle(0);
  auto* section = page->findChild<CashGeneralSection*>();
  ASSERT_NE(section, nullptr);
  settle();
  ASSERT_FALSE(section->hideBlock()->isHidden());
  // Empties the bar, so a note found later can only come from the clicks that follow.
  root_->snackBarHost()->clear();
  section->hideOptions()[1]->click();
  waitFor([&] { return g.record()->hideCashInMovements; });
  // A missing note proves something only after a late one has had time to appear.
  settle();
  EXPECT_EQ(note(), QString());  // checkboxes confirm nothing
  section->restrictSwitch()->click();
  // The switch works in reverse: restricting sets `showCurrentSaleData` to false.
  waitFor([&] { return !g.record()->showCurrentSaleData; });
  settle();
  EXPECT_TRUE(section->hideBlock()->isHidden());
  // Hiding the block must not reset the option, so the column still holds 1.
  EXPECT_EQ(scalar(QStringLiteral("SELECT hide_cash_in_movements FROM general_settings_table")).toInteger(), 1);
  section->restrictSwitch()->click();
  waitFor([&] { return g.record()->showCurrentSaleData; });
  settle();
  EXPECT_FALSE(section->hideBlock()->isHidden());
  // After the block returns, the option ticked earlier is still ticked and its neighbour is still
  // clear, so the values were not mixed up.
  EXPECT_TRUE(section->hideOptions()[1]->isChecked());
  EXPECT_FALSE(section->hideOptions()[0]->isChecked());
  // The e-mail switch goes through the closing settings.
  ClosingSettingsNotifier& closing = ref().read(closingSettingsProvider);
  section->emailSwitch()->click();
  waitFor([&] { return closing.record()->emailClosureReportEnabled; });
  EXPECT_EQ(scalar(QStringLiteral("SELECT email_closure_report_enabled FROM closing_settings_table")).toInteger(), 1);
}

TEST_F(SettingsPageTest, CashShowsNoNoteAfterThePageIsLeft) {
  GeneralSettingsNotifier& g = general();
  show(QStringLiteral("/ajustes/caja"));
  auto* page = find<CashSettingsScreen>();
  page->accordion()->toggle(1);
  auto* extra = page->findChild<CashExtraFeaturesSection*>();
  ASSERT_NE(extra, nullptr);
  // Cleared before the click, so the empty note at the end speaks for this change alone.
  root_->snackBarHost()->clear();
  extra->personalExpenseSwitch()->click();
  // After this the page may be gone, so `page` and `extra` are not used again.
  root_->router()->go(QStringLiteral("/ajustes"));  // before the write ends
  // Leaving the page must not cancel the write; only its confirmation is dropped.
  waitFor([&] { return g.record()->personalExpenseEnabled; });
  settle();
  EXPECT_EQ(note(), QString());
}

// ------------------------------------------------------------------ inventory

TEST_F(SettingsPageTest, InventoryThresholdIsStoredOnlyOnEnter) {
  GeneralSettingsNotifier& g = general();
  // The threshold belongs to the part that is shown only while inventory is on.
  testing_support::runTask(g.updateEnableInventory(true));
  show(QStringLiteral("/ajustes/inventario"));
  auto* page = find<InventorySettingsScreen>();
  page->accordion()->toggle(0);
  auto* section = page->findChild<InventoryGeneralSection*>();
  ASSERT_NE(section, nullptr);
  QLineEdit* field = section->thresholdField();
  struct Case {
    const char* typed;
    std::optional<int> stored;
  };
  // Numbers alternate with entries that clear the level, so each wait has a real change to see.
  // "5.5" is not cut to 5 but clears the level, as does "abc", while "0" is a level of its own and
  // not the same as none.
  const Case cases[] = {{"5", 5}, {"", std::nullopt}, {"7", 7}, {"5.5", std::nullopt}, {"0", 0}, {"abc", std::nullopt}};
  for (const Case& c : cases) {
    field->setText(QString::fromUtf8(c.typed));
    // Emitted directly, so the entry is confirmed without giving the field keyboard focus.
    emit field->returnPressed();
    waitFor([&] { return g.record()->lowStockAlertThreshold == c.stored; });
    const SqlValue v = scalar(QStringLiteral("SELECT low_stock_alert_threshold FROM general_settings_table"));
    // Null is checked apart from the number, because a stored 0 and no level at all must not be
    // confused.
    EXPECT_EQ(v.isNull(), !c.stored) << c.typed;
    if (c.stored) {
      EXPECT_EQ(v.toInteger(), *c.stored) << c.typed;
    }
  }
  // Typed without Enter: nothing stored, and the stored level comes back unfocused.
  testing_support::runTask(g.updateLowStockAlertThreshold(3));
  field->setText(QStringLiteral("9"));
  settle();
  // The 9 exists only in the field; the record keeps 3.
  EXPECT_EQ(g.record()->lowStockAlertThreshold, 3);
  // Stores the value already held. The save still publishes, and the section then refills the
  // unfocused field from the record, turning 9 back into 3.
  testing_support::runTask(g.updateEnableInventory(true));  // a rebuild of the section
  settle();
  EXPECT_EQ(field->text(), QStringLiteral("3"));
  // Switching inventory off hides the level and the sale block, their values stay.
  section->inventorySwitch()->click();
  waitFor([&] { return !g.record()->enableInventory; });
  settle();
  EXPECT_TRUE(section->revealed()->isHidden());
  // The level is only hidden, so it is there again when inventory is switched back on.
  EXPECT_EQ(g.record()->lowStockAlertThreshold, 3);
}

TEST_F(SettingsPageTest, InventoryFocusedFieldKeepsWhatIsTyped) {
  GeneralSettingsNotifier& g = general();
  testing_support::runTask(g.updateEnableInventory(true));
  show(QStringLiteral("/ajustes/inventario"));
  auto* page = find<InventorySettingsScreen>();
  page->accordion()->toggle(0);
  auto* section = page->findChild<InventoryGeneralSection*>();
  QLineEdit* field = section->thresholdField();
  // Qt gives a widget keyboard focus only inside the active window, so the root is activated
  // first.
  QApplication::setActiveWindow(root_.get());
  field->setFocus();
  settle();
  // Without focus the field would be refilled from the record, as the test above expects, and the
  // check below would fail for the wrong reason.
  if (!field->hasFocus()) GTEST_SKIP() << "no keyboard focus offscreen";
  field->setText(QStringLiteral("12"));
  testing_support::runTask(g.updateLowStockAlertThreshold(8));  // changed elsewhere
  settle();
  // The refresh with 8 must pass over a focused field; otherwise a change from elsewhere would
  // wipe out the 12 being typed.
  EXPECT_EQ(field->text(), QStringLiteral("12"));
}
