// Customers: the writes' holders, the paged list's refresh, the customers
// page and the customer form offscreen.

#include "catalogue_fixture.h"

#include "base/async/detach.h"
#include "data/customers/customer_repository.h"
#include "store/sale/customers_table.h"
#include "state/customers/customer_providers.h"
#include "ui/customers/customer_modal.h"
#include "ui/customers/customer_screen.h"
#include "ui/catalog/catalogue_widgets.h"
#include "ui/shell/app_root_view.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/card_grid_view.h"
#include "ui/widgets/painted_item.h"
#include "ui/widgets/key_focus.h"
#include "support/event_loop.h"
#include "support/startup_window.h"
#include "support/test_engine.h"

#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QStringListModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using testing_support::runTask;
using testing_support::waitUntil;

namespace {

// Seeds customers in the fixture's database, drives the holders, the page and the form, and
// compares the outcome with the model, the labels and SQL counts. Tests that need the page call
// mount(), which signs in with a list of rights and opens a real window on the customers route;
// the holder tests use ref() alone. Customer 1 is already stored, so seeded ids start at 2 and row
// counts include it. Closed forms go through deferred deletion, so the waits deliver those events
// themselves. Two tests in the middle check drawn text and drawn buttons without the database.
CustomerModel customer(qint64 id, const QString& name, std::optional<QString> phone = std::nullopt) {
  CustomerModel c;
  c.id = id;
  c.name = name;
  c.identification = QStringLiteral("1-1234-0567");
  c.phone = std::move(phone);
  c.email = QStringLiteral("a@b.cr");
  c.customerType = QStringLiteral("Cédula Fisica");
  c.createdAt = QDateTime(QDate(2026, 1, 5), QTime(8, 0));
  return c;
}

// Helpers that go through screen() need mount() first; before that root is null and screen()
// returns null.
class CustomersTest : public CatalogueTest {
protected:
  // The body runs before the members and the base fixture are destroyed, so the window goes while
  // ref() still exists.
  ~CustomersTest() override {
    root.reset();
    // Objects released with deleteLater() wait for a DeferredDelete event, which ordinary event
    // processing at this level does not deliver, so it is sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testing_support::drainEvents();
  }
  // Writes straight through the repository, past the customer holders. The tests seed before they
  // read the list or open the page. The lambda takes its own copy of the customer.
  void add(const CustomerModel& c) {
    run([c](AppDatabase& d) { return CustomerRepository(d).addClient(c); });
  }
  // The sign-in comes before the window is built, so the page starts with these rights. The wait
  // for a first row ends even when a test seeded nothing, because customer 1 is there. ASSERT_TRUE
  // may be used here because the function returns void.
  void mount(QStringList keys) {
    signIn(std::move(keys));
    root = std::make_unique<AppRootView>(ref(), QStringLiteral("/clientes"));
    // A fixed size keeps the card layout, and with it the click positions, the same from run to
    // run.
    root->resize(1440, 900);
    root->show();
    ASSERT_TRUE(waitUntil([&] { return screen() && screen()->model()->rowCount() > 0; }));
  }
  // Looked up anew at each call, so the result is null rather than stale while the page is not
  // built.
  customers::CustomerScreen* screen() const { return root ? root->findChild<customers::CustomerScreen*>() : nullptr; }
  // Names in model order, so one comparison checks both the filter and the order.
  QStringList shownNames() const {
    QStringList names;
    for (int i = 0; i < screen()->model()->rowCount(); ++i) names << screen()->model()->customerAt(i).name;
    return names;
  }
  // The card buttons are painted, not widgets, so their place, tip and presence come from the
  // delegate. An empty rectangle means the card does not offer that button.
  ItemZone zone(int row, int id) const {
    return screen()->delegate()->zoneOf(screen()->grid(), screen()->model()->index(row), id);
  }
  // Item views receive their mouse events on the viewport, and the zone's rectangle is in the
  // viewport's coordinates.
  void click(const ItemZone& z) const {
    QTest::mouseClick(screen()->grid()->viewport(), Qt::LeftButton, {}, z.rect.center());
  }

  // Declared before root, so it is destroyed after it.
  testing_support::TestEngine platform;
  std::unique_ptr<AppRootView> root;
};

TEST_F(CustomersTest, WritesThroughTheirHoldersAndCustomerOneStays) {
  // The phone is set here so that the update below has something to empty.
  add(customer(2, QStringLiteral("Ana"), QStringLiteral("8888")));
  // Leaving out the phone makes it null, while customer() fills in an e-mail each time, so that
  // one is reset separately.
  CustomerModel edited = customer(2, QStringLiteral("Ana María"));
  edited.email.reset();
  EXPECT_TRUE(runTask(awaitUpdateCustomer(ref(), edited)));
  // The whole row is replaced: the emptied phone and e-mail are gone.
  EXPECT_EQ(count(QStringLiteral("customers"),
                  QStringLiteral("id = 2 AND name = 'Ana María' AND phone IS NULL AND email IS NULL")),
            1);
  // No row has id 99: the update reports false instead of throwing.
  EXPECT_FALSE(runTask(awaitUpdateCustomer(ref(), customer(99, QStringLiteral("Nadie")))));
  // The result is the number of rows removed. Customer 1 is refused with 0, and the count after it
  // shows that the row is still there.
  EXPECT_EQ(runTask(awaitDeleteCustomer(ref(), 1)), 0);
  EXPECT_EQ(count(QStringLiteral("customers"), QStringLiteral("id = 1")), 1);
  EXPECT_EQ(runTask(awaitDeleteCustomer(ref(), 2)), 1);
  // The same write asked again runs again.
  add(customer(2, QStringLiteral("Ana")));
  EXPECT_EQ(runTask(awaitDeleteCustomer(ref(), 2)), 1);
}

TEST_F(CustomersTest, ARefreshDuringALoadPublishesLoadingThenAFreshFirstPage) {
  // Ids 2 to 60 add 59 customers, 60 with customer 1: one full page of 50 and a second of 10. The
  // names are padded to three digits, C002 to C060.
  for (int i = 2; i <= 60; ++i) add(customer(i, QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0'))));
  PaginatedCustomersNotifier& list = ref().read(paginatedCustomersProvider);
  // Nothing asks for the first page explicitly; reading the provider is enough, and the test waits
  // for its value.
  ASSERT_TRUE(waitUntil([&] { return list.state().hasValue(); }));
  EXPECT_EQ(list.state().valueOrNull()->size(), 50);
  // Started without waiting for it, so the second page is still under way when refresh() is
  // called. Running it to its end here would leave nothing to drop.
  detach(list.loadMore(), QStringLiteral("test"));
  EXPECT_TRUE(list.isLoadingPage());
  list.refresh();
  // Checked before any event runs: refresh() publishes the loading state within the call itself.
  EXPECT_TRUE(list.state().isLoading());
  // Both conditions are needed, since a value alone would not show that the older page request has
  // also ended.
  ASSERT_TRUE(waitUntil([&] { return list.state().hasValue() && !list.isLoadingPage(); }));
  // The page that was on its way is dropped: a first page, not 60 customers.
  EXPECT_EQ(list.state().valueOrNull()->size(), 50);
  // 50 of 60 are loaded, so 10 remain. A flag left over from the dropped second page would say
  // there are none.
  EXPECT_TRUE(list.hasMore());
}

TEST_F(CustomersTest, PageListsSearchesByNameAndGuardsCustomerOne) {
  add(customer(2, QStringLiteral("Ana Mora")));
  add(customer(3, QStringLiteral("Soda El Rincón")));
  // With the edit right alone, one page shows an allowed action next to two denied ones, delete
  // and add.
  mount({QStringLiteral("clientes.editar")});
  // The expected order follows the ids 1, 2, 3. Sorted by name, "Ana Mora" would come before
  // "Consumidor final".
  EXPECT_EQ(shownNames(), (QStringList{QStringLiteral("Consumidor final"), QStringLiteral("Ana Mora"),
                                       QStringLiteral("Soda El Rincón")}));
  using Delegate = customers::CustomerCardDelegate;
  // Customer 1 has no buttons; the others have both, beside each other and
  // clear of the person icon, whose row they never share.
  EXPECT_TRUE(zone(0, Delegate::kEdit).rect.isEmpty());
  EXPECT_TRUE(zone(0, Delegate::kDelete).rect.isEmpty());
  EXPECT_EQ(screen()->model()->index(0).data(CustomerListModel::TypeRole).toString(),
            QStringLiteral("Consumidor final"));
  EXPECT_EQ(zone(1, Delegate::kEdit).toolTip, QStringLiteral("Editar"));
  // A missing right leaves the button drawn and changes its tip, unlike customer 1, whose buttons
  // are absent.
  EXPECT_EQ(zone(1, Delegate::kDelete).toolTip, QStringLiteral("Sin permiso"));
  // The grid's cell is larger than or equal to the card drawn in it, so the card's own rectangle
  // is asked for. Card, icon and zones share the viewport's coordinates and can be compared
  // directly.
  const QRect card = screen()->grid()->cardRect(screen()->grid()->visualRect(screen()->model()->index(1)));
  const QRect icon = Delegate::iconRect(card);
  for (int id : {Delegate::kEdit, Delegate::kDelete}) {
    EXPECT_TRUE(card.contains(zone(1, id).rect)) << id;
    EXPECT_FALSE(zone(1, id).rect.intersects(icon)) << id;
  }
  // Two rectangles that merely touch do not intersect, so buttons side by side without a gap would
  // still pass.
  EXPECT_FALSE(zone(1, Delegate::kEdit).rect.intersects(zone(1, Delegate::kDelete).rect));
  // Nothing is built per card.
  EXPECT_TRUE(screen()->grid()->viewport()->findChildren<QWidget*>().isEmpty());

  // A click on a drawn button: denied without the right, the form with it.
  click(zone(2, Delegate::kDelete));
  // Read without waiting: the denied message is up when the click returns.
  EXPECT_EQ(root->snackBarHost()->currentBar()->message, QStringLiteral("Acceso denegado: No tienes permiso."));
  click(zone(2, Delegate::kEdit));
  ASSERT_TRUE(waitUntil([&] { return root->findChild<CustomerModalForm*>() != nullptr; }));
  // Row 2 holds customer 3, so the name in the form shows that the click reached the right card.
  EXPECT_EQ(root->findChild<CustomerModalForm*>()->nameField()->text(), QStringLiteral("Soda El Rincón"));
  root->findChild<catalogue::SidePanel*>()->closeButton()->click();
  // The closed form leaves the tree only once its deferred deletion is delivered, so each round of
  // the wait sends those events.
  ASSERT_TRUE(waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return root->findChild<CustomerModalForm*>() == nullptr;
  }));
  // The denied message further down has the same text. Clearing this one makes sure the later
  // check sees a new bar.
  root->snackBarHost()->clear();

  // "ANA" finds "Ana Mora" whatever the case. "1-1234" begins the identification of both seeded
  // customers and still finds nobody, so the name alone is searched. "rincón" is matched with its
  // accent.
  const struct {
    const char* search;
    QStringList names;
  } searches[] = {{"ANA", {QStringLiteral("Ana Mora")}},
                  {"1-1234", {}},
                  {"rincón", {QStringLiteral("Soda El Rincón")}}};
  for (const auto& s : searches) {
    screen()->searchField()->setText(QString::fromUtf8(s.search));
    // With no match the page puts a message in place of the list, so the label is checked instead
    // of the names.
    if (s.names.isEmpty()) {
      EXPECT_EQ(screen()->messageLabel()->text(), QStringLiteral("No se encontraron clientes")) << s.search;
    } else {
      EXPECT_EQ(shownNames(), s.names) << s.search;
    }
    // isVisibleTo() asks whether the button is shown within the page, whatever the state of the
    // window around it.
    EXPECT_TRUE(screen()->clearButton()->isVisibleTo(screen()));
  }
  screen()->clearButton()->click();
  EXPECT_EQ(screen()->model()->rowCount(), 3);

  // Without "clientes.agregar": only the denied message.
  screen()->newCustomerButton()->click();
  EXPECT_EQ(root->snackBarHost()->currentBar()->message, QStringLiteral("Acceso denegado: No tienes permiso."));
  // A form opened by a queued event would appear now, so the null check after this line is not
  // merely too early.
  testing_support::drainEvents();
  EXPECT_EQ(root->findChild<CustomerModalForm*>(), nullptr);
}

TEST(PaintedTextTest, NamesFitInTheirLinesAndACutOneEndsWithAnEllipsis) {
  const QFontMetrics metrics(QFont(QStringLiteral("Open Sans"), 10));
  // The width is measured from text, not given in pixels, so the cases hold for whatever font is
  // really loaded: "Soda El Rincón de" fills a line exactly.
  const int width = metrics.horizontalAdvance(QStringLiteral("Soda El Rincón de"));
  // With that width, "Soda El Rincón de la Esquina" breaks after "de" and fits in two lines. The
  // longer name needs more than the two allowed and is cut. The last case is a single word without
  // a space, which must still be split and cut rather than run over the edge.
  const struct {
    const char* text;
    int lines;
    bool cut;
  } cases[] = {{"Ana", 1, false},
               {"Soda El Rincón de la Esquina", 2, false},
               {"Soda El Rincón de la Esquina del Parque Central de Heredia", 2, true},
               {"Supercalifragilisticoespialidosoextraordinario", 2, true}};
  for (const auto& c : cases) {
    const QStringList lines = painted::elidedLines(metrics, QString::fromUtf8(c.text), width, 2);
    // Fatal on a mismatch, because last() below needs a list that is not empty.
    ASSERT_EQ(lines.size(), c.lines) << c.text;
    for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), width) << c.text;
    // U+2026 is the single ellipsis character, not three dots.
    EXPECT_EQ(lines.last().endsWith(QChar(0x2026)), c.cut) << c.text;
    if (!c.cut) {
      // The break takes the place of one space, so joining the lines with a space must give back
      // the whole text.
      EXPECT_EQ(lines.join(QLatin1Char(' ')), QString::fromUtf8(c.text));
    }
  }
  // A text given exactly its own width is drawn whole, in any weight and size.
  for (int size : {9, 10, 11, 13, 14}) {
    QFont font(QStringLiteral("Open Sans"), size);
    for (bool bold : {false, true}) {
      // Set before the metrics are made, since QFontMetrics keeps the font it was constructed
      // with.
      font.setBold(bold);
      const QFontMetrics m(font);
      for (const char* text : {"Tiempo Extra / Bono", "Adelanto de salario", "Factura #000123", "₡1,180,000.00"}) {
        const QString s = QString::fromUtf8(text);
        // The available width equals the text's advance, so the fit test has to accept equality.
        // One pixel lost to rounding would cut a text that fits.
        EXPECT_EQ(painted::elidedLines(m, s, m.horizontalAdvance(s), 1), QStringList{s}) << text << size << bold;
      }
    }
  }
}

namespace {
// Rows 30 high with one drawn button: the first 40 pixels of each row.
class ButtonRowDelegate : public ClickableItemDelegate {
public:
  using ClickableItemDelegate::ClickableItemDelegate;
  // Three rows of 30 end at about y 90, which leaves room under them in a view 200 high.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, 30}; }
  // Built from the row's own rectangle, so the button moves with its row. The 1 is the zone's id.
  QList<ItemZone> zones(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {{1, QRect(option.rect.topLeft(), QSize(40, option.rect.height())), QString()}};
  }
};

}  // namespace

TEST(PaintedZonesTest, TheHandShowsOverAnsweringButtonsOnly) {
  QStringListModel model({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
  QListView view;
  view.resize(300, 200);
  view.setModel(&model);
  // setItemDelegate() does not take ownership; the view deletes the delegate because it is its
  // parent.
  auto* delegate = new ButtonRowDelegate(&view);
  view.setItemDelegate(delegate);
  // The second row's button is busy and does not answer.
  delegate->showHandOverZones(&view, [](const QModelIndex& index, int) { return index.row() != 1; });
  view.show();
  // The row positions read below need a view that has been shown and laid out.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // Sends a move with no button pressed straight to the viewport and returns the cursor it leaves.
  // The real pointer plays no part, and the event arrives without relying on mouse tracking.
  const auto pointerAt = [&](QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton, {}, {});
    QCoreApplication::sendEvent(view.viewport(), &move);
    return view.viewport()->cursor().shape();
  };
  // At a row's middle height, x 10 is on the 40 pixel button and x 100 is beside it.
  const int row1 = view.visualRect(model.index(1)).center().y();
  const int row0 = view.visualRect(model.index(0)).center().y();
  EXPECT_EQ(pointerAt({10, row0}), Qt::PointingHandCursor);
  EXPECT_EQ(pointerAt({100, row0}), Qt::ArrowCursor);  // the row, off its button
  // Back on the button first, so the next check sees the hand turn into the arrow instead of an
  // arrow that was already there.
  EXPECT_EQ(pointerAt({10, row0}), Qt::PointingHandCursor);
  EXPECT_EQ(pointerAt({10, row1}), Qt::ArrowCursor);  // a button that does not answer
  EXPECT_EQ(pointerAt({10, 150}), Qt::ArrowCursor);   // below the last row
  // The hand has to be showing before the leave event, or the final check would pass without any
  // reset.
  pointerAt({10, row0});
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(view.viewport(), &leave);
  EXPECT_EQ(view.viewport()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(CustomersTest, TheFormAddsWithAMillisecondIdAndRefusesABlankName) {
  mount({QStringLiteral("clientes.agregar")});
  screen()->newCustomerButton()->click();
  ASSERT_TRUE(waitUntil([&] { return root->findChild<CustomerModalForm*>() != nullptr; }));
  // Becomes null when the form is destroyed, which is how the end of the test notices the closing.
  QPointer<CustomerModalForm> form = root->findChild<CustomerModalForm*>();
  // Spaces alone count as no name.
  form->nameField()->setText(QStringLiteral("   "));
  runTask(form->saveCustomer());
  EXPECT_EQ(form->nameError()->text(), QStringLiteral("El nombre es obligatorio"));
  EXPECT_TRUE(form->nameError()->isVisibleTo(form));
  // Customer 1 is still the sole row, so the refused save wrote nothing.
  EXPECT_EQ(count(QStringLiteral("customers")), 1);

  // Typed as a cashier types: the filters drop what the fields refuse.
  QTest::keyClicks(form->identificationField(), QStringLiteral("1-2.345"));
  // The hyphen is dropped, which leaves 12.345, and the third decimal is refused: 12.34.
  EXPECT_EQ(form->identificationField()->text(), QStringLiteral("12.34"));
  form->nameField()->setText(QStringLiteral(" Beto "));
  // Unlike the name, which loses its outer spaces, the address is stored exactly as entered, even
  // when blank.
  form->addressField()->setText(QStringLiteral("  "));
  // Taken before the save as the lower bound for the new id, which comes from the clock. The two
  // may fall in the same millisecond, hence the greater-or-equal check.
  const qint64 before = QDateTime::currentMSecsSinceEpoch();
  runTask(form->saveCustomer());
  // Two rows are customer 1 and the new one, so this also waits for the open page to pick up the
  // write.
  ASSERT_TRUE(waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return form.isNull() && screen()->model()->rowCount() == 2;
  }));
  const CustomerModel beto = screen()->model()->customerAt(1);
  EXPECT_EQ(beto.name, QStringLiteral("Beto"));
  EXPECT_GE(beto.id, before);
  EXPECT_EQ(beto.address, QStringLiteral("  "));
  EXPECT_EQ(beto.identification, QStringLiteral("12.34"));
}


TEST_F(CustomersTest, EnterWalksTheFieldsAndOnlyTheLastOneOrF2Saves) {
  mount({QStringLiteral("clientes.agregar")});
  using Field = QLineEdit* (CustomerModalForm::*)() const;
  // The getters are kept as member pointers, so a row of the table can name a field before any
  // form exists. Both the main Return key and the keypad's Enter appear.
  const struct {
    const char* name;
    Field field;
    int key;
    Field next;  // null: the key saves
  } cases[] = {
      {"Nombre", &CustomerModalForm::nameField, Qt::Key_Return, &CustomerModalForm::identificationField},
      {"Identificación", &CustomerModalForm::identificationField, Qt::Key_Return, &CustomerModalForm::phoneField},
      {"Teléfono", &CustomerModalForm::phoneField, Qt::Key_Enter, &CustomerModalForm::emailField},
      {"Email", &CustomerModalForm::emailField, Qt::Key_Return, &CustomerModalForm::addressField},
      {"Dirección", &CustomerModalForm::addressField, Qt::Key_Return, nullptr},
      {"F2 in Nombre", &CustomerModalForm::nameField, Qt::Key_F2, nullptr},
  };
  for (const auto& c : cases) {
    // Counted anew for each case, because the saving cases add a row that stays for the next ones.
    const qint64 stored = count(QStringLiteral("customers"));
    screen()->newCustomerButton()->click();
    ASSERT_TRUE(waitUntil([&] { return root->findChild<CustomerModalForm*>() != nullptr; })) << c.name;
    QPointer<CustomerModalForm> form = root->findChild<CustomerModalForm*>();
    // With a valid name a mistaken save would go through and show in the count, instead of being
    // stopped by the blank name check.
    form->nameField()->setText(QStringLiteral("Ana"));
    // QPointer has no ->* operator, so the plain pointer is taken out first.
    QLineEdit* field = (form.data()->*c.field)();
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); })) << c.name;
    QTest::keyClick(field, Qt::Key(c.key));
    if (c.next) {
      EXPECT_TRUE(waitUntil([&] { return (form.data()->*c.next)()->hasFocus(); })) << c.name;
      // Gives a save or a closing that was queued by mistake the time to happen before the checks
      // that neither did.
      testing_support::drainEvents();
      EXPECT_FALSE(form.isNull()) << c.name;
      EXPECT_EQ(count(QStringLiteral("customers")), stored) << c.name;
      closeDialog(form.data());
    } else {
      EXPECT_TRUE(waitUntil([&] { return count(QStringLiteral("customers")) == stored + 1; })) << c.name;
    }
    // Each case waits for its form to be destroyed; otherwise the next findChild() could return
    // the old one.
    ASSERT_TRUE(waitUntil([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return form.isNull();
    })) << c.name;
  }
}

// As a cashier uses the form in the real program: the window after the
// start-up's calls, keys and clicks sent to the window. A name typed at once
// lands in "Nombre"; a field reached by a click or by Tab takes its text, and
// its Enter moves on without saving, except in the last field; what is stored
// is read back.
TEST_F(CustomersTest, EnterInEachFieldOfTheShownWindowMovesOnAndOnlyTheLastSaves) {
  mount({QStringLiteral("clientes.agregar")});
  testing_support::replayStartupWindowCalls(root.get());
  using Field = QLineEdit* (CustomerModalForm::*)() const;
  // "a Ruiz" continues the "An" typed when the form opens, so the first case stores "Ana Ruiz". In
  // the other cases the name stays "An".
  const struct {
    const char* name;
    Field field;
    const char* typed;
    Field next;  // null: Enter saves
  } fields[] = {
      {"Nombre", &CustomerModalForm::nameField, "a Ruiz", &CustomerModalForm::identificationField},
      {"Identificación", &CustomerModalForm::identificationField, "12345", &CustomerModalForm::phoneField},
      {"Teléfono", &CustomerModalForm::phoneField, "88887777", &CustomerModalForm::emailField},
      {"Email", &CustomerModalForm::emailField, "ana@x.cr", &CustomerModalForm::addressField},
      {"Dirección", &CustomerModalForm::addressField, "Centro", nullptr},
  };
  QWidget* window = root.get();
  // Five fields reached in two ways make ten forms, each opened, saved and closed on its own.
  for (const bool byClick : {true, false}) {
    for (const auto& f : fields) {
      const std::string label = std::string(f.name) + (byClick ? " by a click" : " by Tab");
      const qint64 stored = count(QStringLiteral("customers"));
      screen()->newCustomerButton()->click();
      // The form itself must hold the keyboard before anything is typed, since the keys go to the
      // window and not to a chosen field.
      ASSERT_TRUE(waitUntil([&] {
        auto* open = root->findChild<CustomerModalForm*>();
        return open && holdsKeyFocus(open);
      })) << label;
      QPointer<CustomerModalForm> form = root->findChild<CustomerModalForm*>();
      testing_support::typeInto(window, QStringLiteral("An"));
      EXPECT_EQ(form->nameField()->text(), QStringLiteral("An")) << label;
      QLineEdit* field = (form.data()->*f.field)();
      if (byClick) {
        // Sent to the native window, so Qt finds the widget under the point as it would for a real
        // click. The field's centre is therefore mapped to window coordinates.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, field->mapTo(window, field->rect().center()));
      } else {
        // The limit of 8 keeps the loop from running for ever if Tab does not reach the field; the
        // assertion after it then fails.
        for (int i = 0; i < 8 && !holdsKeyFocus(field); ++i) testing_support::typeInto(window, Qt::Key_Tab);
      }
      ASSERT_TRUE(holdsKeyFocus(field)) << label;
      testing_support::typeInto(window, QString::fromLatin1(f.typed));
      testing_support::typeInto(window, Qt::Key_Return);
      if (f.next) {
        testing_support::drainEvents();
        EXPECT_TRUE(holdsKeyFocus((form.data()->*f.next)())) << label;
        ASSERT_FALSE(form.isNull()) << label;
        EXPECT_EQ(count(QStringLiteral("customers")), stored) << label;
        // Enter only moved on here, so F2 does the saving and this case too leaves a stored row to
        // read back.
        testing_support::typeInto(window, Qt::Key_F2);
      }
      ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("customers")) == stored + 1; })) << label;
      const QString name =
          f.field == &CustomerModalForm::nameField ? QStringLiteral("An") + f.typed : QStringLiteral("An");
      // Ids come from the clock, so the highest one is the customer just saved. Customer 1 keeps
      // the list from being empty, which makes it valid to dereference the maximum.
      const Customer saved = run([](AppDatabase& d) {
        const std::vector<Customer> all = CustomerRepository(d).getAllClients();
        return *std::max_element(all.begin(), all.end(), [](auto& a, auto& b) { return a.id < b.id; });
      });
      EXPECT_EQ(saved.name, name) << label;
      // The expected value of an optional column: the typed text for the field under test and null
      // for the others, so an untouched field must not be stored as an empty text.
      const auto typedIn = [&](Field which) {
        return f.field == which ? std::optional<QString>(QString::fromLatin1(f.typed)) : std::nullopt;
      };
      EXPECT_EQ(saved.identification, typedIn(&CustomerModalForm::identificationField)) << label;
      EXPECT_EQ(saved.phone, typedIn(&CustomerModalForm::phoneField)) << label;
      EXPECT_EQ(saved.email, typedIn(&CustomerModalForm::emailField)) << label;
      EXPECT_EQ(saved.address, typedIn(&CustomerModalForm::addressField)) << label;
      ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return form.isNull();
      })) << label;
    }
  }
  // Enter on the panel itself, before a field was entered, tries to save.
  screen()->newCustomerButton()->click();
  ASSERT_TRUE(waitUntil([&] {
    auto* open = root->findChild<CustomerModalForm*>();
    return open && holdsKeyFocus(open);
  }));
  testing_support::typeInto(window, Qt::Key_Return);
  auto* form = root->findChild<CustomerModalForm*>();
  // The name is still empty, so the attempt to save shows up as its error message.
  EXPECT_TRUE(waitUntil([&] { return form->nameError()->isVisibleTo(form); }));
  EXPECT_EQ(form->nameError()->text(), QStringLiteral("El nombre es obligatorio"));
}

}  // namespace
