/*
 * Builds the billing settings page: three expandable cards in an accordion, whose bodies come from
 * factory lambdas, and a link to the print design dialog. A section gets a copy of the settings
 * record and an edit action; its switches send a change through that action to the provider, whose
 * notification runs refresh(), which hands the new record back to the sections that exist. Payment
 * methods take a separate path through their own provider, which makes the list rebuild itself.
 * The page can also be asked to open the payment card and scroll to it, which waits until the
 * record has loaded and the page is visible.
 */
#include "ui/settings/billing_settings_screen.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "state/sale/payment_method_provider.h"
#include "state/settings/billing_settings_provider.h"
#include "ui/printing/printing_design_section.h"
#include "ui/shell/dialogs.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/clear_layout.h"
#include "ui/widgets/spinner.h"
#include "services/log/user_error_text.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Pale badge colours, cycled by the row's position.
const QColor kBadgeColours[] = {QColor(0xFFE8E2FF), QColor(0xFFDDF3EC), QColor(0xFFFDE7DC),
                                QColor(0xFFDCEBFB), QColor(0xFFFBE1EC), QColor(0xFFEEF1DC)};

}  // namespace

// ---------------------------------------------------------------- general options

BillingGeneralSection::BillingGeneralSection(BillingSettingsModel record, BillingEdit edit, QWidget* parent)
    : QWidget(parent), record_(std::move(record)), edit_(std::move(edit)) {
  setObjectName(QStringLiteral("BillingGeneralSection"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* row = new SettingsSwitchRow(QStringLiteral("Diálogo de cantidad"),
                                    QStringLiteral("Mostrar selector de cantidad al tocar un producto."), this);
  switch_ = row->toggle();
  switch_->setObjectName(QStringLiteral("quantityDialogSwitch"));
  column->addWidget(row);
  // The switch gets its stored value before toggled is connected, so this first fill cannot start
  // a write.
  setRecord(record_);
  connect(switch_, &QAbstractButton::toggled, this,
          [this](bool on) { detach(store(on), QStringLiteral("BillingGeneralSection::store")); });
}

// The copy kept here is what store() falls back to when a write fails.
void BillingGeneralSection::setRecord(const BillingSettingsModel& record) {
  record_ = record;
  switch_->setOn(record.showQuantityDialog);
}

QCoro::Task<void> BillingGeneralSection::store(bool on) {
  // The section can be destroyed while the write is awaited, so members are reached through this
  // pointer afterwards.
  QPointer<BillingGeneralSection> self(this);
  // The edit touches a single field and leaves the rest of the record as the provider holds it.
  QCoro::Task<bool> saved =
      awaitSettingsWrite(this, edit_([on](BillingSettingsModel& m) { m.showQuantityDialog = on; }));
  const bool ok = co_await std::move(saved);
  if (!self) co_return;
  // On failure the switch returns to record_, read after the wait, so a record that arrived in the
  // meantime counts. On success the note appears only if the settings are still shown.
  if (!ok)
    self->switch_->setOn(self->record_.showQuantityDialog);
  else if (settingsShown(self))
    showSavedNote(self, 1000);
}

// ---------------------------------------------------------------- payment methods

BillingPaymentMethodsSection::BillingPaymentMethodsSection(Ref ref, BillingSettingsModel record, BillingEdit edit,
                                                           QWidget* parent)
    : QWidget(parent), ref_(std::move(ref)), record_(std::move(record)), edit_(std::move(edit)) {
  setObjectName(QStringLiteral("BillingPaymentMethodsSection"));
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  auto* intro = new QLabel(QStringLiteral("Configura los métodos de pago disponibles en la venta."), this);
  intro->setProperty("tone", "muted");
  intro->setWordWrap(true);
  column->addWidget(intro);

  creditBox_ = new QFrame(this);
  creditBox_->setObjectName(QStringLiteral("creditBox"));
  auto* creditRow = new QHBoxLayout(creditBox_);
  creditRow->setContentsMargins(14, 12, 14, 12);
  creditRow->setSpacing(12);
  auto* handshake = new QLabel(creditBox_);
  handshake->setPixmap(appIconPixmap(AppIcon::people, t.scheme.primary, 24));
  handshake->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
  creditRow->addWidget(handshake);
  auto* texts = new QVBoxLayout;
  auto* title = new QLabel(QStringLiteral("Habilitar Ventas a Crédito"), creditBox_);
  title->setStyleSheet(QStringLiteral("font-weight: 700; border: none; background: transparent;"));
  auto* line = new QLabel(QStringLiteral("Permite cobrar facturas dejando el saldo pendiente en Cuentas por Cobrar."),
                          creditBox_);
  line->setProperty("tone", "muted");
  line->setWordWrap(true);
  line->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
  texts->addWidget(title);
  texts->addWidget(line);
  creditRow->addLayout(texts, 1);
  credit_ = new SettingsSwitch(creditBox_);
  credit_->setObjectName(QStringLiteral("creditSalesSwitch"));
  creditRow->addWidget(credit_);
  column->addWidget(creditBox_);
  column->addWidget(settingsDivider(this));

  list_ = new QWidget(this);
  list_->setObjectName(QStringLiteral("paymentMethodList"));
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(12);
  column->addWidget(list_);

  auto* add = new AppButton(QStringLiteral("Agregar Nuevo Método"), AppButtonVariant::secondary,
                            appIcon(AppIcon::add, t.scheme.primary, 20), this);
  add->setObjectName(QStringLiteral("addPaymentMethod"));
  // An empty optional asks for a new method; the pencil in a row passes the existing one instead.
  add->setOnPressed([this] { openEditor(std::nullopt); });
  column->addWidget(add);

  // Done before the switch is connected, so that showing the stored value does not count as a tap.
  setRecord(record_);
  connect(credit_, &QAbstractButton::toggled, this,
          [this](bool on) { detach(storeCredit(on), QStringLiteral("BillingPaymentMethodsSection::storeCredit")); });
  methodsSub_ =
      ref_.listen<PaymentMethodNotifier>(paymentMethodProvider, [this](PaymentMethodNotifier&) { refreshList(); });
  refreshList();
}

// Sets the box's colours together with the switch, so the two agree after a load and after a
// failed write.
void BillingPaymentMethodsSection::setRecord(const BillingSettingsModel& record) {
  record_ = record;
  credit_->setOn(record.enableCreditSales);
  const AppTheme& t = AppTheme::current();
  const bool on = record.enableCreditSales;
  // The selector names the box because QLabel is also a QFrame, and a plain QFrame rule would draw
  // the border around the labels inside. HexArgb keeps the alpha: name() without it would turn the
  // 8 % tint into the solid colour.
  creditBox_->setStyleSheet(
      QStringLiteral("QFrame#creditBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
          .arg(on ? withAlpha(t.scheme.primary, 0.08).name(QColor::HexArgb) : QStringLiteral("transparent"),
               on ? t.scheme.primary.name() : t.semantic.hairline.name(QColor::HexArgb)));
}

// Works like the quantity switch, but a failure goes through setRecord() so the box is restyled
// too. After a success the box is not recoloured here; that happens when the screen passes on the
// new record.
QCoro::Task<void> BillingPaymentMethodsSection::storeCredit(bool on) {
  QPointer<BillingPaymentMethodsSection> self(this);
  QCoro::Task<bool> saved =
      awaitSettingsWrite(this, edit_([on](BillingSettingsModel& m) { m.enableCreditSales = on; }));
  const bool ok = co_await std::move(saved);
  if (self && !ok) self->setRecord(self->record_);  // the stored value again
}

// Empties the list and fills it again from the provider's state. Loading, error and no methods are
// tested in that order, and each returns early, so the rows are built only when there is something
// to show.
void BillingPaymentMethodsSection::refreshList() {
  clearLayout(listLayout_);
  const AppTheme& t = AppTheme::current();
  const PaymentMethodState& state = ref_.read(paymentMethodProvider).state();
  // Tested first, so a state that is loading shows the spinner even if it also carries an error or
  // methods.
  if (state.isLoading) {
    listLayout_->addWidget(new Spinner(32, 3, t.scheme.primary, list_), 0, Qt::AlignHCenter);
    return;
  }
  if (state.error) {
    auto* error = new QLabel(QStringLiteral("Error: ") + *state.error, list_);
    error->setObjectName(QStringLiteral("paymentMethodsError"));
    error->setProperty("tone", "error");
    error->setWordWrap(true);
    listLayout_->addWidget(error);
    return;
  }
  // Shows a hint with its own button to create a method, which opens the same editor as the button
  // below the list.
  if (state.methods.isEmpty()) {
    auto* empty = new QWidget(list_);
    empty->setObjectName(QStringLiteral("paymentMethodsEmpty"));
    auto* c = new QVBoxLayout(empty);
    auto* icon = new QLabel(empty);
    icon->setPixmap(appIconPixmap(AppIcon::creditCard, t.semantic.muted, 40));
    c->addWidget(icon, 0, Qt::AlignHCenter);
    auto* text = new QLabel(QStringLiteral("No hay métodos configurados"), empty);
    text->setProperty("tone", "muted");
    c->addWidget(text, 0, Qt::AlignHCenter);
    auto* first = new QPushButton(QStringLiteral("Crear el primero"), empty);
    first->setObjectName(QStringLiteral("createFirstMethod"));
    first->setFlat(true);
    first->setCursor(Qt::PointingHandCursor);
    connect(first, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    c->addWidget(first, 0, Qt::AlignHCenter);
    listLayout_->addWidget(empty);
    return;
  }
  // Counts rows for the badge colour, so a method's colour follows its place in the list and can
  // change when the list does.
  int position = 0;
  for (const PaymentMethodModel& method : state.methods) {
    auto* row = new QWidget(list_);
    row->setObjectName(QStringLiteral("paymentMethodRow"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto* badge = new QLabel(method.name, row);
    badge->setObjectName(QStringLiteral("methodName"));
    // The remainder must match the number of entries in kBadgeColours. Row 0 takes the first
    // colour, row 5 the sixth and row 6 the first again. The text colour is fixed because the
    // badges are pale in dark themes too.
    badge->setStyleSheet(
        QStringLiteral("background: %1; color: #222; border-radius: 8px; padding: 6px 12px; font-weight: 600;")
            .arg(kBadgeColours[position % 6].name()));
    h->addWidget(badge);
    if (method.acceptsChange) {
      auto* change = new QLabel(QStringLiteral("(Vuelto)"), row);
      change->setObjectName(QStringLiteral("methodChange"));
      change->setProperty("tone", "muted");
      change->setStyleSheet(QStringLiteral("font-size: 11px;"));
      h->addWidget(change);
    }
    h->addStretch(1);
    auto* pencil = new QToolButton(row);
    pencil->setObjectName(QStringLiteral("editMethod"));
    pencil->setIcon(appIcon(AppIcon::edit, t.semantic.muted, 20));
    pencil->setAutoRaise(true);
    pencil->setCursor(Qt::PointingHandCursor);
    // Captures a copy of the method, because the loop's reference may no longer be valid when the
    // click comes.
    connect(pencil, &QToolButton::clicked, this, [this, method] { openEditor(method); });
    h->addWidget(pencil);
    auto* active = new SettingsSwitch(row);
    active->setObjectName(QStringLiteral("methodActive"));
    // Set before the connection below; otherwise rebuilding the list could send an update for a
    // row nobody touched.
    active->setOn(method.isActive);
    connect(active, &QAbstractButton::toggled, this, [this, method](bool on) {
      // Not awaited: a failed update reaches the log, the list stays as loaded.
      detach(ref_.read(paymentMethodProvider).updateMethod(method.copyWith(std::nullopt, on)),
             QStringLiteral("PaymentMethodNotifier::updateMethod"));
    });
    h->addWidget(active);
    listLayout_->addWidget(row);
    ++position;
  }
}

// Lets plain click handlers start the coroutine without waiting for it.
void BillingPaymentMethodsSection::openEditor(std::optional<PaymentMethodModel> method) {
  detach(edit(std::move(method)), QStringLiteral("BillingPaymentMethodsSection::edit"));
}

// Shows the dialog, waits for its answer and then updates the given method or adds a new one. The
// method is taken by value, so it lives in the coroutine frame and is still valid after the wait.
QCoro::Task<void> BillingPaymentMethodsSection::edit(std::optional<PaymentMethodModel> method) {
  QPointer<BillingPaymentMethodsSection> self(this);
  // A copy of the ref, so the answer can still be stored if the section is destroyed while the
  // dialog is open.
  Ref ref = ref_;
  QCoro::Task<std::optional<PaymentMethodEdit>> asking =
      showDialog<PaymentMethodEdit>(ref, new PaymentMethodDialog(method));
  const std::optional<PaymentMethodEdit> answer = co_await std::move(asking);
  // Cancel closes the dialog without a value, which arrives here as an empty answer and ends
  // without a write.
  if (!answer) co_return;
  PaymentMethodNotifier& methods = ref.read(paymentMethodProvider);
  // The dialog has closed; the write is not awaited (a failure reaches the log).
  if (method) {
    // The middle argument is the active flag, which the dialog does not offer; it is changed by
    // the switch in the row.
    detach(methods.updateMethod(method->copyWith(answer->name, std::nullopt, answer->acceptsChange)),
           QStringLiteral("PaymentMethodNotifier::updateMethod"));
  } else {
    PaymentMethodModel fresh;
    fresh.id = 0;
    fresh.name = answer->name;
    // The dialog has no switch for this, so a new method starts out active.
    fresh.isActive = true;
    fresh.acceptsChange = answer->acceptsChange;
    detach(methods.addMethod(fresh), QStringLiteral("PaymentMethodNotifier::addMethod"));
  }
}

// Serves for creating and editing: with a method the fields start from its values, without one the
// name is empty and change is off. Icon, title and the label of the confirm button follow the same
// test.
PaymentMethodDialog::PaymentMethodDialog(const std::optional<PaymentMethodModel>& method, QWidget* parent)
    : QFrame(parent) {
  setObjectName(QStringLiteral("paymentMethodDialog"));
  const AppTheme& t = AppTheme::current();
  setStyleSheet(QStringLiteral("QFrame#paymentMethodDialog { background: %1; border-radius: 16px; }")
                    .arg(t.semantic.surfaceRaised.name(QColor::HexArgb)));
  setFixedWidth(400);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 22, 24, 22);
  column->setSpacing(14);
  auto* icon = new QLabel(this);
  icon->setPixmap(appIconPixmap(method ? AppIcon::edit : AppIcon::creditCard, t.scheme.primary, 32));
  column->addWidget(icon, 0, Qt::AlignHCenter);
  auto* title = new QLabel(method ? QStringLiteral("Editar Método") : QStringLiteral("Nuevo Método"), this);
  title->setObjectName(QStringLiteral("methodDialogTitle"));
  title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
  column->addWidget(title, 0, Qt::AlignHCenter);
  auto* label = new QLabel(QStringLiteral("Nombre del método"), this);
  label->setStyleSheet(QStringLiteral("font-weight: 600;"));
  column->addWidget(label);
  name_ = new QLineEdit(method ? method->name : QString(), this);
  name_->setObjectName(QStringLiteral("methodNameField"));
  name_->setPlaceholderText(QStringLiteral("Ej: Sinpe, Dólares..."));
  name_->setMinimumHeight(44);
  column->addWidget(name_);
  auto* changeBox = new QFrame(this);
  changeBox->setObjectName(QStringLiteral("changeBox"));
  // Limited to the box by its name, so the labels inside, which are frames as well, get no border
  // of their own.
  changeBox->setStyleSheet(QStringLiteral("QFrame#changeBox { border: 1px solid %1; border-radius: 12px; }")
                               .arg(t.semantic.hairline.name(QColor::HexArgb)));
  auto* changeRow = new QHBoxLayout(changeBox);
  changeRow->setContentsMargins(14, 10, 14, 10);
  auto* changeTexts = new QVBoxLayout;
  auto* changeTitle = new QLabel(QStringLiteral("Permite dar vuelto"), changeBox);
  changeTitle->setStyleSheet(QStringLiteral("font-weight: 600; border: none;"));
  changeLine_ = new QLabel(changeBox);
  changeLine_->setProperty("tone", "muted");
  changeLine_->setStyleSheet(QStringLiteral("border: none;"));
  changeTexts->addWidget(changeTitle);
  changeTexts->addWidget(changeLine_);
  changeRow->addLayout(changeTexts, 1);
  change_ = new SettingsSwitch(changeBox);
  change_->setObjectName(QStringLiteral("acceptsChangeSwitch"));
  changeRow->addWidget(change_);
  column->addWidget(changeBox);
  // Shared by the first fill and the toggled signal, so the explanatory line matches the switch
  // from the start.
  auto showLine = [this](bool on) {
    changeLine_->setText(on ? QStringLiteral("La caja calculará el cambio a devolver.")
                            : QStringLiteral("Solo cobro exacto."));
  };
  change_->setOn(method && method->acceptsChange);
  // Called by hand because the signal is connected only on the next line, after the switch has its
  // value.
  showLine(change_->isChecked());
  connect(change_, &QAbstractButton::toggled, this, showLine);
  auto* buttons = new QHBoxLayout;
  auto* cancel = new AppButton(QStringLiteral("Cancelar"), AppButtonVariant::secondary, this);
  cancel->setObjectName(QStringLiteral("methodCancel"));
  cancel->setOnPressed([this] { closeDialog(this); });
  auto* save =
      new AppButton(method ? QStringLiteral("Guardar") : QStringLiteral("Crear"), AppButtonVariant::primary, this);
  save->setObjectName(QStringLiteral("methodSave"));
  // Needs this-> because the local button pointer of the same name hides the method.
  save->setOnPressed([this] { this->save(); });
  buttons->addWidget(cancel, 1);
  buttons->addWidget(save, 1);
  column->addLayout(buttons);
  // Enter in the name confirms, as the primary button does.
  connect(name_, &QLineEdit::returnPressed, this, [this] { this->save(); });
  // Waits for the next turn of the event loop, since the dialog is not on screen yet while it is
  // being constructed. With the field as context, the call is dropped if the field is destroyed
  // first.
  QTimer::singleShot(0, name_, [f = name_] { f->setFocus(); });
}

// Reached from the confirm button and from Enter. The name is trimmed, so " Tarjeta " is passed on
// as "Tarjeta".
void PaymentMethodDialog::save() {
  const QString name = name_->text().trimmed();
  // A blank name leaves the dialog open and sends nothing.
  if (name.isEmpty()) return;
  // The value given here is what edit() receives as its answer.
  closeDialog(this, PaymentMethodEdit{name, change_->isChecked()});
}

// ---------------------------------------------------------------- screen

BillingSettingsScreen::BillingSettingsScreen(Ref ref, std::optional<QString> section, QWidget* parent)
    : SettingsPage(std::move(ref), QStringLiteral("Configuración de Facturación"), parent),
      section_(std::move(section)) {
  setObjectName(QStringLiteral("BillingSettingsScreen"));
  column()->addWidget(settingsHeading(QStringLiteral("Ajustes disponibles"), this));
  accordion_ = new SettingsAccordion(this);
  auto* general = new ExpandableSettingsCard(
      AppIcon::settings, QStringLiteral("Opciones generales"),
      QStringLiteral("Controla el diálogo de cantidad al vender"),
      [this]() -> QWidget* {
        // The record is read when the factory runs, not when the page is built. Without a record
        // there is no body to show.
        const BillingSettingsModel* m = ref_.read(billingSettingsProvider).record();
        if (!m) return nullptr;
        // Remembered so that refresh() can pass later records to the section.
        general_ = new BillingGeneralSection(*m, editAction());
        return general_;
      },
      this);
  auto* printer = new ExpandableSettingsCard(
      AppIcon::print, QStringLiteral("Impresora predeterminada"),
      QStringLiteral("Impresión automática, conexión y tamaño de papel"),
      [this]() -> QWidget* {
        const BillingSettingsModel* m = ref_.read(billingSettingsProvider).record();
        if (!m) return nullptr;
        printer_ = new BillingPrinterSection(ref_, *m, editAction());
        return printer_;
      },
      this);
  auto* payments = new ExpandableSettingsCard(
      AppIcon::payments, QStringLiteral("Métodos de pago"),
      QStringLiteral("Activa o desactiva efectivo, tarjeta, transferencia..."),
      [this]() -> QWidget* {
        const BillingSettingsModel* m = ref_.read(billingSettingsProvider).record();
        if (!m) return nullptr;
        payments_ = new BillingPaymentMethodsSection(ref_, *m, editAction());
        return payments_;
      },
      this);
  // The order fixes the accordion's positions: general is 0, printer 1 and payments 2. refresh()
  // opens the payment card by that position, so a card inserted before it means changing the
  // number there.
  for (ExpandableSettingsCard* card : {general, printer, payments}) {
    accordion_->add(card);
    column()->addWidget(card);
  }
  // The handler captures this copy and not the page, so it does not depend on the page's lifetime.
  Ref designRef = ref_;
  column()->addWidget(new SettingsLinkCard(
      AppIcon::autoFix, QStringLiteral("Diseño de impresión"), QStringLiteral("Edita vista A4 / Ticket"),
      [designRef] { openPrintDesignDialog(designRef, QStringLiteral("billing")); }, this));
  column()->addStretch(1);

  // The requested section, once per page: opened when the cards first show,
  // scrolled into view after that frame.
  openPending_ = section_ == QStringLiteral("payment");
  requestHandled_ = true;
  // openPending_ has to be set before this point because refresh() reads it. A page created
  // without a section compares unequal to "payment" and opens nothing.
  sub_ = ref_.listen<BillingSettingsNotifier>(billingSettingsProvider, [this](BillingSettingsNotifier&) { refresh(); });
  refresh();
}

// Returns a function that holds its own copy of the ref, so a section can call it without knowing
// the screen. The provider is looked up at each call, and the task from change() goes back to the
// caller to be awaited.
BillingEdit BillingSettingsScreen::editAction() const {
  Ref ref = ref_;
  return [ref](std::function<void(BillingSettingsModel&)> apply) {
    return ref.read(billingSettingsProvider).change(std::move(apply));
  };
}

// Shows one of four views, tested in order: spinner, error, missing record, content. The first
// three return early and leave openPending_ untouched, so a requested section opens at the first
// refresh that has a record.
void BillingSettingsScreen::refresh() {
  const BillingSettingsNotifier& s = ref_.read(billingSettingsProvider);
  const AppTheme& t = AppTheme::current();
  if (s.state().isLoading()) {
    showSpinner();
    return;
  }
  if (const AsyncError* e = s.state().errorOrNull()) {
    showMessage(QStringLiteral("Error: ") + userErrorText(*e), t.scheme.error);
    return;
  }
  const BillingSettingsModel* m = s.record();
  if (!m) {
    showMessage(QStringLiteral("No se pudo cargar la configuración"), t.scheme.onSurface);
    return;
  }
  showContent();
  if (openPending_) {
    // Cleared at once, so later refreshes do not open the card again after the user has closed it.
    openPending_ = false;
    accordion_->open(2);
    // Opening and scrolling are tracked apart because the card can be opened while the page is
    // hidden, but scrolling needs a laid-out, visible page.
    scrollPending_ = true;
  }
  // These pointers are null until the card's factory has built its section. A section built later
  // reads the current record itself and so misses nothing.
  if (general_) general_->setRecord(*m);
  if (printer_) printer_->setRecord(*m);
  if (payments_) payments_->setRecord(*m);
  // Runs from the event loop, after the current changes to the cards. If the page is still hidden,
  // showEvent() queues the scroll instead.
  if (scrollPending_ && isVisible()) QTimer::singleShot(0, this, [this] { scrollToPayment(); });
}

// Covers the case where the record arrived before the page was shown. If both places queue a
// scroll, the flag lets just one of them run.
void BillingSettingsScreen::showEvent(QShowEvent* event) {
  SettingsPage::showEvent(event);
  if (scrollPending_ && showsContent()) QTimer::singleShot(0, this, [this] { scrollToPayment(); });
}

void BillingSettingsScreen::scrollToPayment() {
  // Checked again because the content may have been replaced by a spinner or message since the
  // call was queued. The flag then stays set, so a later refresh or show event can try again.
  if (!scrollPending_ || !showsContent()) return;
  scrollPending_ = false;
  // Applies pending layout work now, since the position and height read below would otherwise date
  // from before the card opened.
  if (QLayout* l = scrollArea()->widget()->layout()) l->activate();
  ExpandableSettingsCard* card = paymentCard();
  QScrollBar* bar = scrollArea()->verticalScrollBar();
  // Measured within the scrolled content, not the window, so it can be compared directly with the
  // scroll bar's value.
  const int top = card->mapTo(scrollArea()->widget(), QPoint(0, 0)).y();
  const int viewport = scrollArea()->viewport()->height();
  // Just far enough for the whole card, never past its top.
  int target = std::max(bar->value(), top + card->height() - viewport + 16);
  // With the bar at 0, the card's top at 300 and a viewport of 600, a card 500 high gives 300 +
  // 500 - 600 + 16 = 216. A card 900 high gives 616, which is cut to 300, so its top stays in
  // view. The clamp keeps the result within the bar's range.
  target = std::clamp(std::min(target, top), 0, bar->maximum());
  // Owned by the scroll bar it moves, so it cannot outlive it; when it finishes first, it deletes
  // itself.
  auto* anim = new QPropertyAnimation(bar, "value", bar);
  anim->setDuration(300);
  anim->setEasingCurve(QEasingCurve::InOutCubic);
  anim->setStartValue(bar->value());
  anim->setEndValue(target);
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

#include "moc_billing_settings_screen.cpp"
