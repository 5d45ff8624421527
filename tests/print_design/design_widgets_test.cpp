// The print design editor's widgets offscreen: the previews' texts, widths,
// switches and column proportions, the editor's layouts, accordion and field
// limits, and the entry from the billing and cash settings routes.

#include "support/async_test.h"
#include "support/event_loop.h"
#include "support/test_engine.h"

#include "ui/design/app_theme.h"
#include "base/state/provider_container.h"
#include "store/engine/app_database.h"
#include "data/schema/creation_sequence.h"
#include "state/shell/app_database_provider.h"
#include "state/printing/billing_preview_provider.h"
#include "state/register/closing_settings_provider.h"
#include "ui/printing/printing_design_section.h"
#include "ui/printing/closing_previews.h"
#include "ui/printing/invoice_previews.h"
#include "ui/shell/app_root_view.h"
#include "ui/shell/dialogs.h"
#include "ui/widgets/keyboard_floating_field.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

using testing_support::runTask;

// Searches the whole widget tree, and hidden labels are included. A text missing from the result
// therefore means that no label carries it, not merely that it is out of sight.
QStringList textsOf(const QWidget* w) {
  QStringList out;
  for (const QLabel* l : w->findChildren<QLabel*>()) out << l->text();
  return out;
}

// The widget must contain a frame named previewSheet, as the result is used directly. The tests
// read the width without ever showing the preview.
int sheetWidth(const QWidget* w) { return w->findChild<QFrame*>(QStringLiteral("previewSheet"))->width(); }

// The base for the closing tests: every switch listed is off, so whatever a preview still shows
// does not depend on them, and a test can turn on just the one it is about.
ClosingPreviewModel closingOff() {
  ClosingPreviewModel d;
  for (bool* f : {&d.showClosingNumber, &d.showUsers, &d.showOpenCloseTime, &d.showTotalSales, &d.showOpeningAmount,
                  &d.showAdditions, &d.showWithdrawals, &d.showTotalReported, &d.showDifference,
                  &d.showPaymentMethodsDetail, &d.showMovementsDetail, &d.showObservations})
    *f = false;
  return d;
}

TEST(ClosingPreviews, AllSwitchesOffShowOnlyHeaderSeparatorAndSignature) {
  const ClosingPreviewModel d = closingOff();
  TicketClosingPreviewWidget ticket(d, QStringLiteral("ticket_58"));
  const QStringList t = textsOf(&ticket);
  // The whole list is compared, so an extra label, a missing one or a different order fails. The
  // empty business name is replaced by the placeholder, and the separator is 45 hyphens.
  EXPECT_EQ(t, (QStringList{"NOMBRE DEL NEGOCIO", "REPORTE DE CIERRE", "Fecha: 30/10/2025", QString(45, u'-'),
                            "Firma Responsable"}));
  A4ClosingPreviewWidget a4(d);
  const QStringList a = textsOf(&a4);
  EXPECT_TRUE(a.contains("TU NEGOCIO S.A."));
  EXPECT_FALSE(a.contains("Reporte #00123"));
  EXPECT_FALSE(a.contains("RESUMEN GENERAL"));
  EXPECT_TRUE(a.contains("Firma Cajero"));
  EXPECT_TRUE(a.contains("Firma Supervisor"));
}

// One switch brings in the summary heading and its own row, but not the neighbouring rows. The
// ticket writes its label with a colon, the A4 sheet without.
TEST(ClosingPreviews, OnlyAdditionsAndWidths) {
  ClosingPreviewModel d = closingOff();
  d.showAdditions = true;
  d.businessName = QStringLiteral("La Espiga");
  TicketClosingPreviewWidget t80(d, QStringLiteral("ticket_80"));
  const QStringList t = textsOf(&t80);
  EXPECT_TRUE(t.contains("RESUMEN GENERAL"));
  EXPECT_TRUE(t.contains("Ingresos:"));
  EXPECT_FALSE(t.contains("Ventas:"));
  EXPECT_TRUE(t.contains("La Espiga"));
  EXPECT_EQ(sheetWidth(&t80), 480);
  TicketClosingPreviewWidget t58(d, QStringLiteral("ticket_58"));
  EXPECT_EQ(sheetWidth(&t58), 400);
  A4ClosingPreviewWidget a4(d);
  const QStringList a = textsOf(&a4);
  EXPECT_TRUE(a.contains("Ingresos"));
  EXPECT_FALSE(a.contains("Retiros"));
}

// An empty name and footer are replaced by sample texts, and the two formats have their own: the
// A4 sheet shows "TU NEGOCIO S.A.", the ticket "TU NEGOCIO" and the thanks in capitals.
TEST(InvoicePreviews, PlaceholdersWidthsAndAlignment) {
  BillingPreviewModel d;
  d.footerMessage.clear();
  d.alignment = QStringLiteral("justify");
  A4PreviewWidget a4(d);
  TicketPreviewWidget t80(d, QStringLiteral("ticket_80"));
  TicketPreviewWidget t58(d, QStringLiteral("ticket_58"));
  EXPECT_TRUE(textsOf(&a4).contains("TU NEGOCIO S.A."));
  EXPECT_TRUE(textsOf(&a4).contains("¡Gracias por su compra!"));
  EXPECT_TRUE(textsOf(&a4).contains("Descuento"));
  EXPECT_TRUE(textsOf(&a4).contains("-0.50"));
  EXPECT_TRUE(textsOf(&t80).contains("TU NEGOCIO"));
  EXPECT_TRUE(textsOf(&t80).contains("¡GRACIAS POR SU COMPRA!"));
  EXPECT_TRUE(textsOf(&t80).contains("Descuento: -1.20"));
  // 0x2500 is the horizontal box-drawing character, so the invoice ticket's separator is a drawn
  // line of 34, unlike the hyphens on the closing ticket.
  EXPECT_TRUE(textsOf(&t80).contains(QString(34, QChar(0x2500))));
  EXPECT_EQ(sheetWidth(&t80), 480);
  EXPECT_EQ(sheetWidth(&t58), 400);
  // Reads as "if this is the business name, it is centred"; the other labels pass untested. The
  // check above that the name is present keeps the loop from passing without having looked at it.
  for (const QLabel* l : t80.findChildren<QLabel*>())
    EXPECT_TRUE(l->text() != u"TU NEGOCIO" || (l->alignment() & Qt::AlignHCenter));
  d.alignment = QStringLiteral("right");
  TicketPreviewWidget right(d, QStringLiteral("ticket_80"));
  for (const QLabel* l : right.findChildren<QLabel*>())
    EXPECT_TRUE(l->text() != u"TU NEGOCIO" || (l->alignment() & Qt::AlignRight));
}

TEST(InvoicePreviews, HiddenColumnsKeepTheirProportions) {
  BillingPreviewModel d;
  d.showQuantity = false;
  d.showUnitPrice = false;
  d.showSubtotal = d.showIva = d.showDiscount = false;
  A4PreviewWidget a4(d);
  TicketPreviewWidget ticket(d, QStringLiteral("ticket_58"));
  // Reads the stretch of the first two columns of the grid named previewTable. The cast is
  // unchecked, so that widget's layout has to remain a QGridLayout.
  auto stretches = [](const QWidget* w) {
    auto* grid = static_cast<QGridLayout*>(w->findChild<QWidget*>(QStringLiteral("previewTable"))->layout());
    return std::make_pair(grid->columnStretch(0), grid->columnStretch(1));
  };
  // The stretches are twice the proportions: 4 and 2 become 8 and 4, and on the ticket 4 and 3
  // become 8 and 6. What counts is that hiding two columns leaves this ratio alone.
  EXPECT_EQ(stretches(&a4), std::make_pair(8, 4));      // 4 : 2
  EXPECT_EQ(stretches(&ticket), std::make_pair(8, 6));  // 4 : 3
  EXPECT_FALSE(textsOf(&a4).contains("Subtotal"));
  EXPECT_TRUE(textsOf(&a4).contains("TOTAL A PAGAR"));
  // The ticket puts label and amount into one label, whereas the A4 sheet keeps "TOTAL A PAGAR"
  // apart from its figure.
  EXPECT_TRUE(textsOf(&ticket).contains("TOTAL: 17.41"));
  EXPECT_FALSE(textsOf(&ticket).contains("Producto"));  // no headings unless switched on
}

class DesignSectionTest : public ::testing::Test {
protected:
  // Replaces the app's database with one in a temporary directory, then waits until both designs
  // are loaded. The sections built by the tests thus start from a loaded record and not from a
  // loading state.
  void SetUp() override {
    const QString path = dir_.path();
    container_ = std::make_unique<ProviderContainer>(
        std::vector<ProviderOverride>{appDatabaseProvider.overrideWith([path](Ref&) {
          // The path is captured by value, so the factory does not depend on a local of SetUp
          // whenever the container calls it.
          return std::make_unique<AppDatabase>(path, schemaMigrationStrategy(QStringLiteral("482913")));
        })});
    runTask(untilLoaded(&container_->read(billingPreviewProvider)));
    runTask(untilLoaded(&container_->read(closingSettingsProvider)));
  }
  // Awaits an empty database job and pumps the event loop before the container goes, which gives
  // stores started by the test a turn while the database and the providers still exist.
  void TearDown() override {
    runTask(container_->read(appDatabaseProvider).run([](AppDatabase&) { return 0; }));
    testing_support::pumpEvents();
    container_.reset();
  }
  // Members are destroyed in reverse order: the container first, then the directory holding its
  // database files, and the platform last. Keep this order when adding members.
  testing_support::TestEngine platform;
  QTemporaryDir dir_;
  std::unique_ptr<ProviderContainer> container_;
};

// The app's style sheet gives every widget its body size and text colour; the
// section's title and the previews keep their own.
TEST_F(DesignSectionTest, TitleAndPreviewsKeepTheirSizesAndColoursUnderTheAppTheme) {
  applyAppTheme(AppTheme::current(), DesignScale());
  struct Unthemed {
    // The style sheet belongs to the whole application. Clearing it in a destructor also covers
    // the early return of a failed ASSERT, so later tests do not run themed.
    ~Unthemed() { qApp->setStyleSheet(QString()); }
  } unthemed;
  const QColor purple(0x51, 0x2D, 0xA8), red(0xD3, 0x2F, 0x2F), dark(0x21, 0x21, 0x21);
  PrintingDesignSection section(container_->ref(), QStringLiteral("billing"));
  A4PreviewWidget a4(BillingPreviewModel{});
  TicketPreviewWidget ticket(BillingPreviewModel{}, QStringLiteral("ticket_58"));
  A4ClosingPreviewWidget closingA4(ClosingPreviewModel{});
  TicketClosingPreviewWidget closingTicket(ClosingPreviewModel{}, QStringLiteral("ticket_58"));
  struct Case {
    QWidget* in;
    const char* text;
    double points;  // the document's logical pixels × 0.75
    QColor color;
    int weight;
  };
  // An invalid QColor() means the colour is not checked for that row. The sizes are in points: a
  // 22 pixel title is listed as 22 × 0.75 = 16.5, a 28 pixel name as 21.
  const Case cases[] = {
      {&section, "Diseño de factura", 16.5, QColor(), QFont::ExtraBold},
      {&a4, "TU NEGOCIO S.A.", 21, dark, QFont::Black},
      {&a4, "FACTURA DE VENTA", 16.5, purple, QFont::ExtraBold},
      {&a4, "-0.50", 10.5, red, QFont::Medium},
      {&a4, "17.41", 13.5, purple, QFont::ExtraBold},
      {&ticket, "Descuento: -1.20", 10.5, red, QFont::Medium},
      {&closingA4, "CIERRE DE CAJA", 13.5, purple, QFont::Bold},
      {&closingTicket, "REPORTE DE CIERRE", 11.25, purple, QFont::Bold},
  };
  for (const Case& c : cases) {
    QLabel* found = nullptr;
    for (QLabel* l : c.in->findChildren<QLabel*>())
      if (l->text() == QString::fromUtf8(c.text)) found = l;
    ASSERT_NE(found, nullptr) << c.text;
    // Style sheet fonts and colours are applied when a widget is polished, normally at its first
    // show. These widgets are never shown, so without this call the label could still report its
    // values from before the theme.
    found->ensurePolished();
    const QFont f = found->font();
    // A font set in pixels reports a point size of -1, so its pixel size is converted with the
    // same factor as the table.
    const double points = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 0.75;
    EXPECT_NEAR(points, c.points, 0.01) << c.text;
    EXPECT_EQ(f.weight(), c.weight) << c.text;
    if (c.color.isValid()) {
      EXPECT_EQ(found->palette().color(QPalette::WindowText), c.color) << c.text;
    }
  }
}

// Walks through the accordion's rules: opening panel 3 closes panel 0, and toggling the open panel
// closes it, so having none open is a valid state and also the initial one.
TEST_F(DesignSectionTest, TabsBelow1100AndAccordion) {
  PrintingDesignSection section(container_->ref(), QStringLiteral("billing"));
  // The layout is chosen from the width passed in, so both sides of the 1100 limit can be tried
  // without resizing a window.
  section.setLayoutWidth(1099);
  ASSERT_TRUE(section.showsTabs());
  auto* tabs = section.findChild<QTabWidget*>();
  EXPECT_EQ(tabs->tabText(0), "Editar Opciones");
  EXPECT_EQ(tabs->tabText(1), "Vista Previa");
  section.setLayoutWidth(1100);
  EXPECT_FALSE(section.showsTabs());
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(section.panel(i)->isExpanded());
  section.togglePanelAt(0);
  EXPECT_TRUE(section.panel(0)->isExpanded());
  section.togglePanelAt(3);
  EXPECT_FALSE(section.panel(0)->isExpanded());
  EXPECT_TRUE(section.panel(3)->isExpanded());
  section.togglePanelAt(3);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(section.panel(i)->isExpanded());
  // Nothing has changed the stored design in this test, so this is the paper key of the default
  // one.
  EXPECT_EQ(section.preview()->property("paperKey").toString(), "ticket_80");
}

TEST_F(DesignSectionTest, FieldLimitsAndTheStoredName) {
  PrintingDesignSection section(container_->ref(), QStringLiteral("billing"));
  section.setLayoutWidth(1280);
  section.togglePanelAt(0);
  auto* name = section.findChild<QLineEdit*>(QStringLiteral("businessName"));
  auto* phone = section.findChild<QLineEdit*>(QStringLiteral("phone"));
  auto* address = section.findChild<QLineEdit*>(QStringLiteral("address"));
  ASSERT_TRUE(name && phone && address);
  // Each field gets one character more than it may hold, in a single insert. The expected result
  // is the text cut to its limit, 70 of 71 for the name, and not a refusal of the whole insert.
  name->insert(QString(71, u'n'));
  phone->insert(QString(21, u'1'));
  address->insert(QString(76, u'a'));
  EXPECT_EQ(name->text().size(), 70);
  EXPECT_EQ(phone->text().size(), 20);
  EXPECT_EQ(address->text().size(), 75);
  // The design is stored, then read back, each on its own turn of the worker.
  EXPECT_TRUE(testing_support::waitUntil([&] {
    // The record is fetched again on each poll: it can be null, and a pointer kept from before a
    // store need not show the new design.
    const BillingPreviewModel* stored = container_->read(billingPreviewProvider).record();
    return stored && stored->businessName == QString(70, u'n');
  }));
  EXPECT_TRUE(textsOf(section.preview()).contains(QString(70, u'n')));

  section.togglePanelAt(3);
  auto* footer = section.findChild<QPlainTextEdit*>(QStringLiteral("footer"));
  ASSERT_NE(footer, nullptr);
  // Replaces the whole text in one call rather than typing it, so the limit must also hold for
  // text set at once: 81 characters become 80.
  footer->setPlainText(QString(81, u'f'));
  EXPECT_EQ(footer->toPlainText().size(), 80);

  section.togglePanelAt(2);
  auto* iva = section.findChild<QCheckBox*>(QStringLiteral("ivaRow"));
  ASSERT_NE(iva, nullptr);
  // With this design the tax row's box can be neither ticked nor changed; both states are checked,
  // since a disabled box could still be ticked.
  EXPECT_FALSE(iva->isEnabled());
  EXPECT_FALSE(iva->isChecked());
}

// Text in the closing report's footer field stays out of the design: editing it must not make the
// preview notifier emit changed, and the field starts out empty.
TEST_F(DesignSectionTest, ClosingObservationsAreNeverStored) {
  PrintingDesignSection section(container_->ref(), QStringLiteral("closing"));
  // 1000 is below the 1100 limit, so this test runs in the tabbed layout, where the footer field
  // must be found as well.
  section.setLayoutWidth(1000);
  section.togglePanelAt(3);
  auto* footer = section.findChild<QPlainTextEdit*>(QStringLiteral("footer"));
  ASSERT_NE(footer, nullptr);
  EXPECT_TRUE(footer->toPlainText().isEmpty());
  int changes = 0;
  QObject::connect(&section.editor().previewNotifier(), &NotifierBase::changed, [&] { ++changes; });
  footer->setPlainText(QStringLiteral("Todo en orden"));
  EXPECT_EQ(changes, 0);
}

// Each route gets its own root view. The same card and dialog names are used on both pages, so the
// subtitle and the dialog's title tell which editor was opened.
TEST_F(DesignSectionTest, TheSettingsPagesOpenTheEditorInADialog) {
  struct Case {
    const char* route;
    const char* subtitle;
    const char* title;
  };
  for (const Case& c :
       {Case{"/ajustes/facturacion", "Edita vista A4 / Ticket", "Diseño de factura"},
        Case{"/ajustes/caja", "Edita el formato visual de los reportes", "Diseño de reporte de caja"}}) {
    AppRootView root(container_->ref(), QString::fromUtf8(c.route));
    root.resize(1280, 900);
    root.show();
    testing_support::pumpEvents(50);
    QWidget* card = root.findChild<QWidget*>(QStringLiteral("printDesignCard"));
    ASSERT_NE(card, nullptr) << c.route;
    EXPECT_TRUE(textsOf(card).contains("Diseño de impresión"));
    EXPECT_TRUE(textsOf(card).contains(QString::fromUtf8(c.subtitle)));
    const QPointF at(10, 10);
    // The release is sent without a press before it, so the card has to open on the release alone.
    // The position is given both within the card and on the screen, as the event needs both.
    QMouseEvent release(QEvent::MouseButtonRelease, at, card->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // sendEvent delivers before it returns and does not take ownership, which is why the event can
    // live on the stack. The dialog itself is looked for after the events have been pumped.
    QCoreApplication::sendEvent(card, &release);
    testing_support::pumpEvents(50);
    QWidget* dialog = root.findChild<QWidget*>(QStringLiteral("printDesignDialog"));
    ASSERT_NE(dialog, nullptr) << c.route;
    // The window is 1280 by 900, larger than both bounds, so it is the dialog's own maximum that
    // is tested and not the size of the window.
    EXPECT_LE(dialog->width(), 1000);
    EXPECT_LE(dialog->height(), 850);
    EXPECT_TRUE(textsOf(dialog).contains(QString::fromUtf8(c.title)));
    // Closed while its root view still exists, and the events are pumped once more before that
    // view is destroyed at the end of the round.
    EXPECT_TRUE(closeDialog(dialog));
    testing_support::pumpEvents(20);
  }
}

TEST_F(DesignSectionTest, TextFieldsFloatAboveTheKeyboardAndEditTheSameText) {
  // The switch is static and outlives this test, so it is set back to an empty function once the
  // loop is done.
  KeyboardFloatingField::setFeatureSwitch([](const Ref&) { return true; });
  PrintingDesignSection section(container_->ref(), QStringLiteral("billing"));
  section.resize(1100, 800);
  section.setLayoutWidth(1280);
  section.show();
  // setFocus gives a widget the keyboard focus only in an active window, and the floating panel
  // depends on that focus.
  QApplication::setActiveWindow(&section);
  struct Case {
    int panel;
    const char* field;
    int limit;
  };
  for (const Case& c : {Case{0, "businessName", 70}, Case{0, "address", 75}, Case{3, "footer", 80}}) {
    SCOPED_TRACE(c.field);
    // The name and the address share panel 0. Toggling it again for the second case would close
    // it, hence the check; moving on to the footer opens panel 3 and closes panel 0.
    if (!section.panel(c.panel)->isExpanded()) section.togglePanelAt(c.panel);
    QWidget* main = section.findChild<QWidget*>(QString::fromLatin1(c.field));
    ASSERT_NE(main, nullptr);
    // The field named in the design sits directly inside its floating wrapper, so the wrapper is
    // reached through the parent.
    auto* floating = qobject_cast<KeyboardFloatingField*>(main->parentWidget());
    ASSERT_NE(floating, nullptr);
    main->setFocus();
    // A bottom inset of 300 stands for an open keyboard. It is set after the focus, and the panel
    // is checked once the events have run.
    KeyboardInsets::instance().setBottom(300);
    testing_support::pumpEvents(5);
    ASSERT_TRUE(floating->isPanelShown());
    QWidget* copy = floating->floatingControl();
    ASSERT_NE(copy, nullptr);
    // Typed in the copy: the panel's field, the limit and the stored design follow.
    QTest::keyClicks(copy, QStringLiteral("ab"));
    // "ab" plus limit + 1 characters is three too many: 73 for the name, which has to be cut to
    // 70. Line edits and plain text edits have different insert calls, so the type is asked first.
    if (auto* e = qobject_cast<QLineEdit*>(copy))
      e->insert(QString(c.limit + 1, u'x'));
    else
      static_cast<QPlainTextEdit*>(copy)->insertPlainText(QString(c.limit + 1, u'x'));
    auto textOf = [](QWidget* w) {
      if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
      return static_cast<QPlainTextEdit*>(w)->toPlainText();
    };
    // The size is checked on the panel's field, although the typing went into the copy. Comparing
    // both texts afterwards shows that the copy was cut at the same place.
    EXPECT_EQ(textOf(main).size(), c.limit);
    EXPECT_EQ(textOf(copy), textOf(main));
    // Both the inset and the on-screen flag are cleared, so that the panel hides and the next
    // field starts without a keyboard.
    KeyboardInsets::instance().setBottom(0);
    KeyboardInsets::instance().setOnScreenKeyboard(false);
    testing_support::pumpEvents(5);
    EXPECT_FALSE(floating->isPanelShown());
  }
  KeyboardFloatingField::setFeatureSwitch({});
  // The two fields are edited in separate rounds, so a design with the new name but the old footer
  // can be stored in between. Waiting for both sizes skips that one.
  ASSERT_TRUE(testing_support::waitUntil([&] {
    const BillingPreviewModel* s = container_->read(billingPreviewProvider).record();
    return s && s->businessName.size() == 70 && s->footerMessage.size() == 80;
  }));
  const BillingPreviewModel* stored = container_->read(billingPreviewProvider).record();
  // Finding "ab" directly before the first x shows that the keystrokes were kept and the surplus
  // was cut from the end.
  EXPECT_TRUE(stored->businessName.contains(QStringLiteral("abxxx"))) << qPrintable(stored->businessName);
  EXPECT_EQ(stored->businessName.size(), 70);
  EXPECT_EQ(stored->footerMessage.size(), 80);
  EXPECT_TRUE(stored->footerMessage.contains(QStringLiteral("abxxx"))) << qPrintable(stored->footerMessage);
}

TEST_F(DesignSectionTest, PanelsCarryTheirIconsAndChevrons) {
  PrintingDesignSection section(container_->ref(), QStringLiteral("billing"));
  section.setLayoutWidth(1280);
  for (int i = 0; i < 4; ++i) {
    auto* icon = section.panel(i)->findChild<QLabel*>(QStringLiteral("panelIcon"));
    ASSERT_NE(icon, nullptr) << i;
    EXPECT_FALSE(icon->pixmap().isNull()) << i;
  }
  auto* chevron = section.panel(0)->findChild<QLabel*>(QStringLiteral("chevron"));
  ASSERT_NE(chevron, nullptr);
  // The image is taken before the toggle, because the same label changes its pixmap when the panel
  // opens.
  const QImage closed = chevron->pixmap().toImage();
  section.togglePanelAt(0);
  EXPECT_TRUE(chevron->property("open").toBool());
  EXPECT_NE(chevron->pixmap().toImage(), closed);  // it points the other way
  auto* buttons = section.findChild<QWidget*>(QStringLiteral("alignmentButtons"));
  ASSERT_NE(buttons, nullptr);
  const auto aligns = buttons->findChildren<QToolButton*>();
  // One button for each alignment, with an icon and no text, so an icon that fails to load would
  // leave a blank button.
  ASSERT_EQ(aligns.size(), 3);
  for (QToolButton* b : aligns) {
    EXPECT_FALSE(b->icon().isNull()) << qPrintable(b->objectName());
    EXPECT_TRUE(b->text().isEmpty()) << qPrintable(b->objectName());
  }
}

}  // namespace
