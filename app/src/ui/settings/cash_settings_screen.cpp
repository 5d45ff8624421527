/*
 * Builds the cash register settings page from collapsible cards and keeps its switches in step
 * with the stored general and closing settings. Each section follows one loop: a toggle starts a
 * detached write through a notifier, store waits for it, and refresh copies the record back into
 * the controls, both when a provider reports a change and when a write fails. The shifts switch
 * takes a longer way, since its change may be refused with a dialog. The screen itself listens
 * only to the closing settings, which decide between spinner, error message and content and feed
 * the printer section. Coroutines guard themselves with QPointer, as a widget can be deleted while
 * a write is pending.
 */
#include "ui/settings/cash_settings_screen.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "base/state/async_notifiers.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/register/work_shift_providers.h"
#include "state/register/closing_settings_provider.h"
#include "state/settings/general_settings_provider.h"
#include "ui/printing/printing_design_section.h"
#include "ui/shell/dialogs.h"
#include "state/settings/settings_rules.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_icons.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace {}  // namespace

SubOptionCheckbox::SubOptionCheckbox(const QString& label, QWidget* parent) : QCheckBox(label, parent) {
  setCursor(Qt::PointingHandCursor);
  setStyleSheet(QStringLiteral("QCheckBox { padding: 2px 0; }"));
}

SettingsRefusalDialog::SettingsRefusalDialog(AppIcon icon, const QString& title, const QString& message,
                                             QWidget* parent)
    : QFrame(parent) {
  // The object name is what the style rule below selects. QLabel derives from QFrame, so a bare
  // QFrame rule would also paint the raised background and the 18px corners on the labels inside.
  setObjectName(QStringLiteral("settingsRefusal"));
  const AppTheme& t = AppTheme::current();
  setStyleSheet(QStringLiteral("QFrame#settingsRefusal { background: %1; border-radius: 18px; }")
                    .arg(t.semantic.surfaceRaised.name(QColor::HexArgb)));
  setMaximumWidth(380);
  setMinimumWidth(300);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(12);
  auto* badge = new QLabel(this);
  badge->setFixedSize(64, 64);
  badge->setAlignment(Qt::AlignCenter);
  // The badge is a circle because its radius is half its side: 32 of 64. The tint is the error
  // colour at 0.12 opacity, so it is written with HexArgb; plain name() gives #RRGGBB and would
  // drop the alpha, leaving a solid disc under an icon of the same colour.
  badge->setPixmap(appIconPixmap(icon, t.scheme.error, 32));
  badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 32px;")
                           .arg(withAlpha(t.scheme.error, 0.12).name(QColor::HexArgb)));
  column->addWidget(badge, 0, Qt::AlignHCenter);
  auto* titleLabel = new QLabel(title, this);
  titleLabel->setObjectName(QStringLiteral("refusalTitle"));
  titleLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: 700;").arg(t.scheme.error.name()));
  column->addWidget(titleLabel, 0, Qt::AlignHCenter);
  auto* text = new QLabel(message, this);
  text->setObjectName(QStringLiteral("refusalMessage"));
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text);
  auto* ok = new AppButton(QStringLiteral("Entendido"), AppButtonVariant::primary, this);
  ok->setObjectName(QStringLiteral("refusalOk"));
  ok->setStyleSheet(QStringLiteral("background: %1; color: %2;").arg(t.scheme.error.name(), t.scheme.onError.name()));
  // The button closes the dialog with the answer true. changeShifts waits for that answer but does
  // not look at it, so the dialog only informs.
  ok->setOnPressed([this] { closeDialog(this, true); });
  column->addWidget(ok);
}

// ---------------------------------------------------------------- general options

CashGeneralSection::CashGeneralSection(Ref ref, QWidget* parent) : QWidget(parent), ref_(std::move(ref)) {
  // The order in this constructor matters: controls first, then their connections, then the
  // provider listeners, and refresh last. refresh uses every control without a null check, so it
  // must not run before all of them exist.
  setObjectName(QStringLiteral("CashGeneralSection"));
  const AppTheme& t = AppTheme::current();
  const SettingsSectionFrame frame = settingsSectionFrame(this);
  progress_ = frame.progress;
  content_ = frame.content;
  QVBoxLayout* column = frame.column;

  auto* shiftsRow =
      new SettingsSwitchRow(QStringLiteral("Habilitar trabajo por turnos"),
                            QStringLiteral("Permite realizar múltiples aperturas y cierres (turnos) en un "
                                           "mismo día."),
                            content_);
  // The row owns the layout and texts; only its toggle is kept, because the connections and
  // refresh work on the toggle alone.
  shifts_ = shiftsRow->toggle();
  shifts_->setObjectName(QStringLiteral("shiftsSwitch"));
  column->addWidget(shiftsRow);
  column->addWidget(settingsDivider(content_));
  auto* exitRow =
      new SettingsSwitchRow(QStringLiteral("Bloquear ventas durante el cierre"),
                            QStringLiteral("Impide salir de la pantalla de cierre hasta finalizarlo."), content_);
  exitLock_ = exitRow->toggle();
  exitLock_->setObjectName(QStringLiteral("exitLockSwitch"));
  column->addWidget(exitRow);
  column->addWidget(settingsDivider(content_));

  // The switch and its dependent options share one frame, so refresh can tint and outline them as
  // a group while the switch is on. The object name is needed by the style rule set there.
  restrictBlock_ = new QFrame(content_);
  restrictBlock_->setObjectName(QStringLiteral("restrictBlock"));
  auto* restrictColumn = new QVBoxLayout(restrictBlock_);
  restrictColumn->setContentsMargins(10, 6, 10, 6);
  auto* restrictRow = new SettingsSwitchRow(QStringLiteral("Restringir visibilidad a vendedores"),
                                            QStringLiteral("Activa para ocultar montos sensibles a usuarios no "
                                                           "administradores."),
                                            restrictBlock_);
  restrict_ = restrictRow->toggle();
  restrict_->setObjectName(QStringLiteral("restrictSwitch"));
  restrictColumn->addWidget(restrictRow);
  hideBlock_ = new QWidget(restrictBlock_);
  hideBlock_->setObjectName(QStringLiteral("hideOptions"));
  auto* hideColumn = new QVBoxLayout(hideBlock_);
  hideColumn->setContentsMargins(0, 0, 0, 0);
  hideColumn->addWidget(settingsDivider(hideBlock_));
  // The order of these labels is a contract: the same index picks the setter in setters below and
  // the flag in refresh. Index 1, for example, is the retiros/ingresos box, written by
  // updateHideCashInMovements and read from hideCashInMovements. A new option has to be added at
  // the same position in all three lists, and both loops count to 4.
  for (const char* label :
       {"No mostrar datos de caja actual", "No mostrar efectivo en retiros/ingresos",
        "No mostrar efectivo en cierre de caja", "No mostrar indicador de faltante/sobrante en cierres"}) {
    auto* box = new SubOptionCheckbox(QString::fromUtf8(label), hideBlock_);
    hides_.append(box);
    hideColumn->addWidget(box);
  }
  restrictColumn->addWidget(hideBlock_);
  column->addWidget(restrictBlock_);
  column->addWidget(settingsDivider(content_));

  auto* emailRow = new SettingsSwitchRow(QStringLiteral("Enviar reporte de cierre por correo"),
                                         QStringLiteral("Se envía al finalizar cada cierre de caja."), content_);
  email_ = emailRow->toggle();
  email_->setObjectName(QStringLiteral("closingEmailSwitch"));
  column->addWidget(emailRow);
  auto* emailNote = new QLabel(QStringLiteral("Para cambiar la dirección de correo, andá a Ajustes Generales → Correo "
                                              "del negocio."),
                               content_);
  emailNote->setWordWrap(true);
  emailNote->setProperty("tone", "muted");
  emailNote->setStyleSheet(QStringLiteral("font-style: italic;"));
  column->addWidget(emailNote);
  Q_UNUSED(t);

  // The lambdas below keep this plain pointer, so the notifier has to outlive the section. Passing
  // this as the context of each connect ends the connection when the section is destroyed.
  GeneralSettingsNotifier* general = &ref_.read(generalSettingsProvider);
  // This switch goes through changeShifts instead of straight to store, because the new value has
  // to be checked against the open register and shifts before anything is written.
  connect(shifts_, &QAbstractButton::toggled, this,
          [this](bool on) { detach(changeShifts(on), QStringLiteral("CashGeneralSection::shifts")); });
  connect(exitLock_, &QAbstractButton::toggled, this, [this, general](bool on) {
    detach(store(general->updateBlockClosingExit(on), true), QStringLiteral("CashGeneralSection::exitLock"));
  });
  // The value is stored as it stands, without inversion: switching on writes true to
  // showCurrentSaleData, and refresh shows the hide options exactly when that field is true.
  connect(restrict_, &QAbstractButton::toggled, this, [this, general](bool on) {
    detach(store(general->updateShowCurrentSaleData(on), true), QStringLiteral("CashGeneralSection::restrict"));
  });
  using Setter = QCoro::Task<void> (GeneralSettingsNotifier::*)(bool);
  // Member pointers let one loop connect the four boxes, as the update methods share the same
  // signature.
  const Setter setters[] = {&GeneralSettingsNotifier::updateHideCurrentBoxData,
                            &GeneralSettingsNotifier::updateHideCashInMovements,
                            &GeneralSettingsNotifier::updateHideCashInClosing,
                            &GeneralSettingsNotifier::updateHideClosingIndicator};
  for (int i = 0; i < 4; ++i) {
    const Setter setter = setters[i];
    // The setter is captured by value, since the setters array is gone once the constructor
    // returns. These boxes pass false for note, so a successful write shows no saved note, unlike
    // the switches above.
    connect(hides_[i], &QCheckBox::toggled, this, [this, general, setter](bool on) {
      detach(store((general->*setter)(on), false), QStringLiteral("CashGeneralSection::hide"));
    });
  }
  // This option lives in the closing settings, not in the general ones. change receives a function
  // that edits one field of the model, and on is captured by value so that the function does not
  // depend on this handler's stack.
  connect(email_, &QAbstractButton::toggled, this, [this](bool on) {
    detach(store(ref_.read(closingSettingsProvider).change([on](ClosingPreviewModel& m) {
             m.emailClosureReportEnabled = on;
           }),
                 true),
           QStringLiteral("CashGeneralSection::email"));
  });

  // The parameter is auto& because the four listeners hand over different notifier types. The
  // subscriptions are kept in subs_ for the life of the section. refresh draws from the general
  // and closing settings; the closure and shift providers supply the facts that changeShifts
  // checks.
  auto again = [this](auto&) { refresh(); };
  subs_.push_back(ref_.listen<GeneralSettingsNotifier>(generalSettingsProvider, again));
  subs_.push_back(ref_.listen<ClosingSettingsNotifier>(closingSettingsProvider, again));
  subs_.push_back(ref_.listen<FiscalClosureNotifier>(fiscalClosureProvider, again));
  subs_.push_back(ref_.listen<StreamNotifier<bool>>(anyActiveShiftProvider, again));
  refresh();
}

// Copies the stored records into the controls and is also the way to undo a toggle that was
// refused or could not be saved. Without a general record the content is hidden and the controls
// are left untouched.
void CashGeneralSection::refresh() {
  const GeneralSettingsNotifier& s = ref_.read(generalSettingsProvider);
  progress_->setVisible(s.state().isLoading());
  const GeneralSettingsModel* m = s.record();
  content_->setVisible(m != nullptr);
  if (!m) return;
  shifts_->setOn(m->enableShifts);
  exitLock_->setOn(m->blockClosingExit);
  restrict_->setOn(m->showCurrentSaleData);
  const bool flags[] = {m->hideCurrentBoxData, m->hideCashInMovements, m->hideCashInClosing, m->hideClosingIndicator};
  for (int i = 0; i < 4; ++i) {
    // setChecked emits toggled when the value changes, which would send the value just read back
    // through store as a new write. The blocker silences the box for this one iteration.
    const QSignalBlocker block(hides_[i]);
    hides_[i]->setChecked(flags[i]);
  }
  // isHidden asks for the block's own state, whereas isVisible is also false while a parent is
  // hidden. The old state must be read before setVisible changes it, so that the fade runs only
  // when the block goes from hidden to shown and not on every refresh.
  const bool wasShown = !hideBlock_->isHidden();
  hideBlock_->setVisible(m->showCurrentSaleData);
  if (m->showCurrentSaleData && !wasShown) settingsFadeIn(hideBlock_, 300);
  const AppTheme& t = AppTheme::current();
  restrictBlock_->setStyleSheet(
      m->showCurrentSaleData
          ? QStringLiteral("QFrame#restrictBlock { background: %1; border: 1px solid %2; border-radius: 12px; }")
                .arg(withAlpha(t.scheme.primary, 0.06).name(QColor::HexArgb),
                     withAlpha(t.scheme.primary, 0.4).name(QColor::HexArgb))
          : QStringLiteral("QFrame#restrictBlock { border: none; }"));
  // The closing settings load separately from the general ones, so their record may still be null
  // here; the switch then shows off.
  const ClosingPreviewModel* closing = ref_.read(closingSettingsProvider).record();
  email_->setOn(closing && closing->emailClosureReportEnabled);
}

// Takes the wanted state, gathers whether a register closure or a shift is open, and lets
// decideShiftsSwitch choose. On store the value is written like any other switch; otherwise
// nothing is written, the switch is put back and a dialog gives the reason.
QCoro::Task<void> CashGeneralSection::changeShifts(bool on) {
  QPointer<CashGeneralSection> self(this);
  const bool registerOpen = ref_.read(fiscalClosureProvider).state().openClosure.has_value();
  const bool* shift = ref_.read(anyActiveShiftProvider).state().valueOrNull();
  const bool shiftOpen = shift && *shift;  // false until its first value arrives
  const ShiftsSwitchOutcome outcome = decideShiftsSwitch(on, registerOpen, shiftOpen);
  if (outcome == ShiftsSwitchOutcome::store) {
    QCoro::Task<void> stored = store(ref_.read(generalSettingsProvider).updateEnableShifts(on), true);
    co_await std::move(stored);
    co_return;
  }
  refresh();  // the switch shows the stored value again
  // Only two texts exist: refuseOpenRegister gets the register one, and whatever else is not store
  // gets the active shift one. A further outcome in the enum would therefore show "Turno Activo
  // Detectado" until it has its own case.
  const bool openRegister = outcome == ShiftsSwitchOutcome::refuseOpenRegister;
  auto* dialog = new SettingsRefusalDialog(
      openRegister ? AppIcon::store : AppIcon::badge,
      openRegister ? QStringLiteral("Caja Global Abierta") : QStringLiteral("Turno Activo Detectado"),
      openRegister ? QStringLiteral("No puedes activar los turnos mientras la caja principal esté abierta. Cierra la "
                                    "caja actual primero.")
                   : QStringLiteral("No puedes desactivar los turnos si hay uno abierto. Cierra el turno activo "
                                    "primero."));
  QCoro::Task<std::optional<bool>> shown = showDialog<bool>(ref_, dialog);
  co_await std::move(shown);
}

// Waits for a write that the caller has already created and handles its result for the switches
// and boxes of this section. note says whether success is announced; a failure calls refresh,
// which sets the controls back to what the records hold.
QCoro::Task<void> CashGeneralSection::store(QCoro::Task<void> write, bool note) {
  // Taken before the wait, because the section can be destroyed while the write is running. After
  // co_await members may be reached only once self has been checked.
  QPointer<CashGeneralSection> self(this);
  QCoro::Task<bool> saved = awaitSettingsWrite(this, std::move(write));
  const bool ok = co_await std::move(saved);
  if (!self) co_return;
  // The write may finish after the user has moved on, so the note appears only if the section is
  // still shown.
  if (ok && note && settingsShown(self)) showSavedNote(self, 1000);
  if (!ok) self->refresh();
}

// ---------------------------------------------------------------- extra functions

CashExtraFeaturesSection::CashExtraFeaturesSection(Ref ref, QWidget* parent) : QWidget(parent), ref_(std::move(ref)) {
  setObjectName(QStringLiteral("CashExtraFeaturesSection"));
  const AppTheme& t = AppTheme::current();
  const SettingsSectionFrame frame = settingsSectionFrame(this);
  progress_ = frame.progress;
  content_ = frame.content;
  QVBoxLayout* column = frame.column;
  // Builds one line with a round icon badge beside a switch row and returns the row's toggle. It
  // captures by reference, which is fine as it is called only inside this constructor.
  auto row = [&](AppIcon icon, const QString& title, const QString& text) {
    auto* line = new QHBoxLayout;
    auto* badge = new QLabel(content_);
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(appIconPixmap(icon, t.scheme.primary, 22));
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;")
                             .arg(withAlpha(t.scheme.primary, 0.12).name(QColor::HexArgb)));
    line->addWidget(badge, 0, Qt::AlignTop);
    auto* r = new SettingsSwitchRow(title, text, content_);
    line->addWidget(r, 1);
    column->addLayout(line);
    return r->toggle();
  };
  personal_ =
      row(AppIcon::person, QStringLiteral("Gasto personal en retiros"),
          QStringLiteral("Muestra la opción \"¿Es un gasto personal?\" al retirar dinero. El retiro se resta de la "
                         "caja igual, pero en el resumen mensual se cuenta como gasto personal y no como factura."));
  personal_->setObjectName(QStringLiteral("personalExpenseSwitch"));
  column->addWidget(settingsDivider(content_));
  accumulated_ =
      row(AppIcon::receiptLong, QStringLiteral("Facturas acumuladas"),
          QStringLiteral("Muestra el botón \"Factura acumulada\" al cerrar caja y al cerrar turno, para "
                         "registrar facturas pagadas con dinero de días anteriores. No se restan de la caja: "
                         "solo aparecen en el resumen mensual."));
  accumulated_->setObjectName(QStringLiteral("accumulatedSwitch"));
  GeneralSettingsNotifier* general = &ref_.read(generalSettingsProvider);
  connect(personal_, &QAbstractButton::toggled, this, [this, general](bool on) {
    detach(store(general->updatePersonalExpenseEnabled(on)), QStringLiteral("CashExtraFeaturesSection::personal"));
  });
  connect(accumulated_, &QAbstractButton::toggled, this, [this, general](bool on) {
    detach(store(general->updateAccumulatedInvoiceEnabled(on)),
           QStringLiteral("CashExtraFeaturesSection::accumulated"));
  });
  // Both switches come from the general settings, so one subscription is enough. The refresh after
  // it fills in the current state, without waiting for the next change.
  sub_ = ref_.listen<GeneralSettingsNotifier>(generalSettingsProvider, [this](GeneralSettingsNotifier&) { refresh(); });
  refresh();
}

// Progress and content are exact opposites here, both decided by whether a record exists.
// CashGeneralSection instead ties its progress bar to the loading state.
void CashExtraFeaturesSection::refresh() {
  const GeneralSettingsModel* m = ref_.read(generalSettingsProvider).record();
  progress_->setVisible(!m);
  content_->setVisible(m != nullptr);
  if (!m) return;
  personal_->setOn(m->personalExpenseEnabled);
  accumulated_->setOn(m->accumulatedInvoiceEnabled);
}

// Works like store in CashGeneralSection, but has no note parameter: each successful write is
// announced if the section is still shown, and a failed one restores the switches.
QCoro::Task<void> CashExtraFeaturesSection::store(QCoro::Task<void> write) {
  QPointer<CashExtraFeaturesSection> self(this);
  QCoro::Task<bool> saved = awaitSettingsWrite(this, std::move(write));
  const bool ok = co_await std::move(saved);
  if (!self) co_return;
  if (!ok)
    self->refresh();
  else if (settingsShown(self))
    showSavedNote(self, 2000, false, 0);
}

// ---------------------------------------------------------------- screen

CashSettingsScreen::CashSettingsScreen(Ref ref, QWidget* parent)
    : SettingsPage(std::move(ref), QStringLiteral("Configuración de Caja"), parent) {
  setObjectName(QStringLiteral("CashSettingsScreen"));
  column()->addWidget(settingsHeading(QStringLiteral("Ajustes disponibles"), this));
  accordion_ = new SettingsAccordion(this);
  // The card builders capture this copy of the reference instead of the screen, so building those
  // sections needs nothing from the screen object.
  Ref ref2 = ref_;
  auto* general = new ExpandableSettingsCard(
      AppIcon::settings, QStringLiteral("Opciones generales"),
      QStringLiteral("Controla la apertura, cierres y comportamiento"),
      [ref2]() -> QWidget* { return new CashGeneralSection(ref2); }, this);
  auto* extra = new ExpandableSettingsCard(
      AppIcon::autoFix, QStringLiteral("Funciones adicionales"),
      QStringLiteral("Gasto personal y facturas acumuladas para el resumen mensual"),
      [ref2]() -> QWidget* { return new CashExtraFeaturesSection(ref2); }, this);
  auto* printing = new ExpandableSettingsCard(
      AppIcon::print, QStringLiteral("Configuración de impresión"),
      QStringLiteral("Selecciona la impresora para reportes de caja"),
      [this]() -> QWidget* {
        // The printer section needs a record to start from, so the builder returns null while none
        // is loaded. The section is remembered in printer_ because, unlike the other two, it gets
        // its later records from this screen's refresh.
        const ClosingPreviewModel* m = ref_.read(closingSettingsProvider).record();
        if (!m) return nullptr;
        Ref r = ref_;
        // The edit callback captures its own Ref rather than this, and looks the notifier up on
        // each call. The section's edits thus take the same change path as the e-mail switch.
        printer_ = new CashPrinterSection(ref_, *m, [r](std::function<void(ClosingPreviewModel&)> apply) {
          return r.read(closingSettingsProvider).change(std::move(apply));
        });
        return printer_;
      },
      this);
  // A card has to be registered twice: with the accordion, which manages it as part of the group,
  // and with the page column, which places it. The link card below opens a dialog and is added to
  // the column only.
  for (ExpandableSettingsCard* card : {general, extra, printing}) {
    accordion_->add(card);
    column()->addWidget(card);
  }
  column()->addWidget(new SettingsLinkCard(
      AppIcon::autoFix, QStringLiteral("Diseño de impresión"),
      QStringLiteral("Edita el formato visual de los reportes"),
      [ref2] { openPrintDesignDialog(ref2, QStringLiteral("closing")); }, this));
  column()->addStretch(1);
  sub_ = ref_.listen<ClosingSettingsNotifier>(closingSettingsProvider, [this](ClosingSettingsNotifier&) { refresh(); });
  refresh();
}

// Chooses what the page shows, in a fixed order: loading wins over an error, and an error over the
// content. The two early returns also keep the printer section from being updated in those states.
void CashSettingsScreen::refresh() {
  const ClosingSettingsNotifier& s = ref_.read(closingSettingsProvider);
  if (s.state().isLoading()) {
    showSpinner();
    return;
  }
  if (const AsyncError* e = s.state().errorOrNull()) {
    showMessage(QStringLiteral("Error al cargar configuración:\n") + e->message, AppTheme::current().scheme.error);
    return;
  }
  showContent();
  // printer_ is null until its builder has run, and as a QPointer it becomes null again if the
  // section is deleted, so both it and the record are checked.
  if (printer_ && s.record()) printer_->setRecord(*s.record());
}

#include "moc_cash_settings_screen.cpp"
