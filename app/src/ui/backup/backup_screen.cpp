/*
 * Builds the backup page from three cards (export, restore, automatic backups) and runs the two
 * manual jobs. The cards exist once and arrange() moves them between a side-by-side page and a
 * tabbed page as the width changes. The export and restore buttons call back into BackupScreen,
 * whose coroutines do the work through one BackupProvider and report by snack bar or dialog. The
 * automatic card works apart from that: it writes through its settings provider and redraws itself
 * from the provider's state. A restore runs in a fixed order of confirmation, file choice,
 * progress dialog and the final dialog that ends the program.
 */
#include "ui/backup/backup_screen.h"

#include "ui/shell/app_router.h"
#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "base/platform/file_selector.h"
#include "state/shell/app_database_provider.h"
#include "ui/shell/exit_sequence.h"
#include "ui/settings/settings_widgets.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/async_page.h"
#include "ui/widgets/clear_layout.h"
#include "ui/widgets/spinner.h"
#include "services/log/user_error_text.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The rule selects by object name, so the border and radius stay on the card and are not inherited
// by the labels and frames inside it. The name passed must be the card's objectName.
QString cardStyle(const QString& name) {
  const AppTheme& t = AppTheme::current();
  return QStringLiteral("#%1{background:%2;border:1px solid %3;border-radius:18px;}")
      .arg(name, t.semantic.surfaceRaised.name(), t.semantic.hairline.name(QColor::HexArgb));
}

QLabel* text(const QString& s, QWidget* parent, const QString& style = {}) {
  auto* l = new QLabel(s, parent);
  l->setWordWrap(true);
  if (!style.isEmpty()) l->setStyleSheet(style);
  return l;
}

// The card's head: an icon in a tinted square, the title and the subtitle.
QHBoxLayout* cardHead(AppIcon icon, const QColor& accent, const QString& title, const QString& subtitle,
                      QWidget* parent) {
  // The row is returned without a parent layout, so the caller has to add it to one. The texts
  // take the stretch, which pushes anything appended later to the right edge; the automatic card
  // puts its switch there.
  auto* row = new QHBoxLayout;
  row->setSpacing(14);
  auto* badge = new QLabel(parent);
  QColor tint = accent;
  tint.setAlphaF(0.12);
  badge->setFixedSize(52, 52);
  badge->setAlignment(Qt::AlignCenter);
  badge->setPixmap(appIconPixmap(icon, accent, 28));
  // HexArgb keeps the 12% alpha in the colour string; plain name() would drop it and paint a solid
  // square.
  badge->setStyleSheet(QStringLiteral("background:%1;border-radius:14px;").arg(tint.name(QColor::HexArgb)));
  row->addWidget(badge);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* t1 = text(title, parent, QStringLiteral("font-weight:bold;font-size:20px;"));
  texts->addWidget(t1);
  texts->addWidget(text(subtitle, parent, QStringLiteral("color:%1;").arg(AppTheme::current().semantic.muted.name())));
  row->addLayout(texts, 1);
  return row;
}

// A tinted frame with a 6% fill and a 30% border of the accent. The shared object name does no
// harm, since each frame carries its own style sheet, and the selector keeps the border off the
// labels inside.
QFrame* box(const QColor& accent, QWidget* parent) {
  auto* f = new QFrame(parent);
  f->setObjectName(QStringLiteral("backupBox"));
  QColor fill = accent;
  fill.setAlphaF(0.06);
  QColor border = accent;
  border.setAlphaF(0.3);
  f->setStyleSheet(QStringLiteral("#backupBox{background:%1;border:1px solid %2;border-radius:12px;}")
                       .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
  return f;
}

const QString kExported = QStringLiteral("✅ Copia de seguridad guardada correctamente");
// This prefix and the next are followed directly by the exception's message, hence the trailing
// space.
const QString kExportFailed = QStringLiteral("❌ Error al exportar: ");
const QString kRestoreFailed = QStringLiteral("❌ Error crítico: ");

// "¿Estás seguro?": yes only through the underlined text button.
class SafetyConfirmationDialog : public QFrame {
public:
  // Closes with false or true from its two buttons. Escape gives no value at all, so the caller
  // must test for true rather than for "not false".
  explicit SafetyConfirmationDialog(QWidget* parent = nullptr) : QFrame(parent) {
    const AppTheme& t = AppTheme::current();
    setObjectName(QStringLiteral("SafetyConfirmationDialog"));
    setStyleSheet(
        QStringLiteral("#SafetyConfirmationDialog{background:%1;border-radius:18px;}").arg(t.scheme.surface.name()));
    setFixedWidth(400);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 18);
    column->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setPixmap(appIconPixmap(AppIcon::lock, t.scheme.error, 48));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* title = text(QStringLiteral("¿Estás seguro?"), this, QStringLiteral("font-weight:bold;font-size:20px;"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QFrame* bullets = box(t.scheme.error, this);
    auto* bulletColumn = new QVBoxLayout(bullets);
    // The texts hold accented letters as UTF-8 bytes, so they go through fromUtf8; a Latin-1
    // conversion would garble them.
    for (const char* b :
         {"Se eliminarán todos los productos, clientes y ventas actuales.",
          "Se reemplazará la información con la del archivo seleccionado.", "Esta acción NO se puede deshacer."})
      bulletColumn->addWidget(text(QStringLiteral("• ") + QString::fromUtf8(b), bullets));
    column->addWidget(bullets);
    auto* keep = new QPushButton(QStringLiteral("CANCELAR (MANTENER MIS DATOS)"), this);
    keep->setObjectName(QStringLiteral("safetyKeep"));
    keep->setMinimumHeight(48);
    keep->setCursor(Qt::PointingHandCursor);
    keep->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:10px;font-weight:bold;}")
            .arg(t.scheme.primary.name(), t.scheme.onPrimary.name()));
    // The large filled button is the one that keeps the data; the destructive choice below is a
    // flat text link.
    connect(keep, &QPushButton::clicked, this, [this] { closeDialog(this, false); });
    column->addWidget(keep);
    auto* proceed = new QPushButton(QStringLiteral("Entiendo los riesgos, Borrar y Restaurar"), this);
    proceed->setObjectName(QStringLiteral("safetyProceed"));
    proceed->setFlat(true);
    proceed->setCursor(Qt::PointingHandCursor);
    proceed->setStyleSheet(
        QStringLiteral("QPushButton{color:%1;text-decoration:underline;border:none;background:transparent;}")
            .arg(t.scheme.error.name()));
    connect(proceed, &QPushButton::clicked, this, [this] { closeDialog(this, true); });
    column->addWidget(proceed);
  }
};

// "Base de Datos Restaurada": only its button, which ends the program; the
// data under it is gone, so nothing else may close it.
class RestoredDialog : public QFrame, public PopGuardedPage {
public:
  // Refuses the router's back navigation as well; lockedDialog() covers the barrier and Escape.
  bool allowsPop() override { return false; }
  // The exit function is passed in and copied into the button's handler, so the dialog needs
  // neither the page nor its Ref once it is built.
  explicit RestoredDialog(std::function<void(int)> exitProgram, QWidget* parent = nullptr) : QFrame(parent) {
    const AppTheme& t = AppTheme::current();
    setObjectName(QStringLiteral("RestoredDialog"));
    setStyleSheet(QStringLiteral("#RestoredDialog{background:%1;border-radius:18px;}").arg(t.scheme.surface.name()));
    setFixedWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setPixmap(appIconPixmap(AppIcon::checkCircle, t.semantic.success, 72));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* title =
        text(QStringLiteral("Base de Datos Restaurada"), this, QStringLiteral("font-weight:bold;font-size:20px;"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* body =
        text(QStringLiteral("El sistema se cerrará ahora para aplicar los cambios de integridad.\n\nPor favor, "
                            "vuelve a abrir la aplicación manualmente."),
             this);
    body->setAlignment(Qt::AlignCenter);
    column->addWidget(body);
    auto* close = new QPushButton(QStringLiteral("CERRAR APLICACIÓN"), this);
    close->setObjectName(QStringLiteral("restoredClose"));
    close->setMinimumHeight(48);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(
        QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:10px;font-weight:bold;}")
            .arg(t.semantic.success.name()));
    // No automatic backup and no wait for cloud sends: the restored file is final.
    connect(close, &QPushButton::clicked, this, [exitProgram] { exitProgram(0); });
    column->addWidget(close);
  }
};

// Options for a popup that neither a click outside nor Escape can close. What ends it must come
// from code: closeDialog() for the progress dialog, the end of the program for the restored one.
PopupOptions lockedDialog(const QString& name) {
  PopupOptions o = dialogOptions();
  o.name = name;
  o.barrierDismissible = false;
  o.escapeDismissible = false;
  return o;
}

// Wraps the popup in a task without a result, so that callers can detach it and carry on while it
// is on screen. Whatever value the popup closes with is dropped.
QCoro::Task<void> showLocked(QWidget* content, QString name) {
  QCoro::Task<std::any> shown = showPopup(nullptr, content, lockedDialog(name));
  co_await std::move(shown);
}

}  // namespace

// ---------------------------------------------------------------- cards

BackupExportCard::BackupExportCard(BackupProvider* provider, std::function<void()> onExport, QWidget* parent)
    : QFrame(parent), provider_(provider) {
  const AppTheme& t = AppTheme::current();
  // The name must be set before cardStyle() reads it back, or the style rule would match nothing.
  setObjectName(QStringLiteral("BackupExportCard"));
  setStyleSheet(cardStyle(objectName()));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);
  column->addLayout(cardHead(AppIcon::backup, t.scheme.primary, QStringLiteral("Crear Respaldo"),
                             QStringLiteral("Guardar datos en PC"), this));
  QFrame* contents = box(t.scheme.primary, this);
  auto* list = new QVBoxLayout(contents);
  list->setContentsMargins(16, 12, 16, 12);
  list->addWidget(text(QStringLiteral("CONTENIDO DEL ARCHIVO:"), contents,
                       QStringLiteral("font-weight:bold;color:%1;").arg(t.semantic.muted.name())));
  for (const char* item :
       {"Ventas, facturas y pagos", "Productos e inventario", "Clientes y abonos de crédito", "Caja, cierres y turnos",
        "Usuarios, roles y permisos", "Planilla", "Configuraciones globales"}) {
    auto* row = new QHBoxLayout;
    auto* tick = new QLabel(contents);
    tick->setPixmap(appIconPixmap(AppIcon::check, t.semantic.success, 16));
    row->addWidget(tick);
    row->addWidget(text(QString::fromUtf8(item), contents), 1);
    list->addLayout(row);
  }
  list->addWidget(settingsDivider(contents));
  list->addWidget(text(QStringLiteral("Formato Seguro (.json)"), contents, QStringLiteral("font-weight:bold;")));
  column->addWidget(contents);
  column->addStretch(1);
  auto* row = new QHBoxLayout;
  spinner_ = new Spinner(18, 2, t.scheme.onPrimary, this);
  button_ = new QPushButton(QStringLiteral("EXPORTAR AHORA"), this);
  button_->setMinimumHeight(52);
  button_->setCursor(Qt::PointingHandCursor);
  button_->setStyleSheet(
      QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:12px;font-weight:bold;}"
                     "QPushButton:disabled{background:%3;}")
          .arg(t.scheme.primary.name(), t.scheme.onPrimary.name(), t.semantic.muted.name()));
  // The button paints its own centred label; this layout merely lays the spinner over its left
  // end, with the stretch holding it there.
  auto* inner = new QHBoxLayout(button_);
  inner->setContentsMargins(16, 0, 0, 0);
  inner->addWidget(spinner_);
  inner->addStretch();
  connect(button_, &QPushButton::clicked, this, [onExport] { onExport(); });
  row->addWidget(button_);
  column->addLayout(row);
  // The provider may be null, in which case the card stays in its idle state. Otherwise each
  // change signal redraws the button.
  if (provider_) connect(provider_, &BackupProvider::changed, this, [this] { sync(); });
  sync();
}

// Derives the button's whole look from the provider's busy flag, so no state is kept in the card.
// The button is disabled while a job runs, which stops a second click from starting another
// export.
void BackupExportCard::sync() {
  const bool busy = provider_ && provider_->busy();
  button_->setEnabled(!busy);
  button_->setText(busy ? QStringLiteral("GENERANDO ARCHIVO...") : QStringLiteral("EXPORTAR AHORA"));
  spinner_->setVisible(busy);
}

BackupRestoreCard::BackupRestoreCard(std::function<void()> onRestore, QWidget* parent) : QFrame(parent) {
  const AppTheme& t = AppTheme::current();
  setObjectName(QStringLiteral("BackupRestoreCard"));
  setStyleSheet(cardStyle(objectName()));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(16);
  column->addLayout(cardHead(AppIcon::history, t.scheme.error, QStringLiteral("Restaurar Datos"),
                             QStringLiteral("Importar desde archivo"), this));
  QFrame* danger = box(t.scheme.error, this);
  auto* list = new QVBoxLayout(danger);
  list->setContentsMargins(16, 12, 16, 12);
  list->addWidget(text(QStringLiteral("ZONA DE PELIGRO:"), danger,
                       QStringLiteral("font-weight:bold;color:%1;").arg(t.scheme.error.name())));
  // The bullet icons use the error colour at 60%, so the full-strength icon on the restart line
  // below stands out.
  QColor faded = t.scheme.error;
  faded.setAlphaF(0.6);
  for (const char* item : {"Esta acción borrará TODOS los datos actuales.", "No se puede deshacer una vez iniciado.",
                           "Se reemplazará con la copia seleccionada."}) {
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(danger);
    icon->setPixmap(appIconPixmap(AppIcon::warning, faded, 16));
    row->addWidget(icon);
    row->addWidget(text(QString::fromUtf8(item), danger), 1);
    list->addLayout(row);
  }
  list->addWidget(settingsDivider(danger));
  auto* last = new QHBoxLayout;
  auto* icon = new QLabel(danger);
  icon->setPixmap(appIconPixmap(AppIcon::error, t.scheme.error, 16));
  last->addWidget(icon);
  last->addWidget(text(QStringLiteral("Requiere reinicio obligatorio."), danger,
                       QStringLiteral("font-weight:bold;color:%1;").arg(t.scheme.error.name())),
                  1);
  list->addLayout(last);
  column->addWidget(danger);
  column->addStretch(1);
  button_ = new QPushButton(QStringLiteral("SELECCIONAR ARCHIVO"), this);
  button_->setMinimumHeight(52);
  button_->setCursor(Qt::PointingHandCursor);
  button_->setStyleSheet(
      QStringLiteral("QPushButton{color:%1;border:2px solid %1;border-radius:12px;background:transparent;"
                     "font-weight:bold;}")
          .arg(t.scheme.error.name()));
  // The card does no restoring itself: the click goes to BackupScreen::handleRestore, which asks
  // for confirmation before the file.
  connect(button_, &QPushButton::clicked, this, [onRestore] { onRestore(); });
  column->addWidget(button_);
}

AutoBackupSettingsCard::AutoBackupSettingsCard(Ref ref, QWidget* parent) : QFrame(parent), ref_(ref) {
  const AppTheme& t = AppTheme::current();
  setObjectName(QStringLiteral("AutoBackupSettingsCard"));
  setStyleSheet(cardStyle(objectName()));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 20, 24, 20);
  // AsyncPage switches between the spinner, an error message and content_; refresh() picks which
  // one is shown.
  states_ = new AsyncPage(28, 3, this);
  states_->messageLabel()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  states_->messageLabel()->setStyleSheet(QStringLiteral("color:%1;").arg(t.scheme.error.name()));
  content_ = new QWidget(states_);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* head = cardHead(AppIcon::schedule, t.scheme.primary, QStringLiteral("Respaldos automáticos"),
                        QStringLiteral("Crea una copia sola, sin que tengas que acordarte."), content_);
  master_ = new SettingsSwitch(content_);
  // Names just the field that changes. The switch has already moved on the click; the refresh at
  // the end of write() sets it back to the stored value if the write failed.
  connect(master_, &SettingsSwitch::clicked, this, [this](bool on) { write({.enabled = on}); });
  head->addWidget(master_);
  column->addLayout(head);

  // Everything below the head sits in this one widget, so refresh() can hide it in one call when
  // automatic backups are off.
  details_ = new QWidget(content_);
  auto* d = new QVBoxLayout(details_);
  d->setContentsMargins(0, 4, 0, 0);
  d->setSpacing(10);
  d->addWidget(text(QStringLiteral("Carpeta de destino"), details_, QStringLiteral("font-weight:bold;")));
  d->addWidget(
      text(QStringLiteral("Recomendado: elige una unidad distinta a donde está instalado el programa (ej. un USB o "
                          "disco externo). Si el equipo falla, un respaldo guardado en el mismo disco también se "
                          "pierde."),
           details_, QStringLiteral("color:%1;font-size:12px;").arg(t.semantic.muted.name())));
  auto* folderRow = new QHBoxLayout;
  folder_ = new QLabel(details_);
  folder_->setObjectName(QStringLiteral("autoBackupFolder"));
  folder_->setMinimumWidth(120);
  // With the Ignored policy the length of the path does not count towards the width; otherwise a
  // long folder would stretch the card. refresh() shortens the text to fit.
  folder_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  folder_->setStyleSheet(QStringLiteral("#autoBackupFolder{border:1px solid %1;border-radius:8px;padding:8px;}")
                             .arg(t.semantic.hairline.name(QColor::HexArgb)));
  folderRow->addWidget(folder_, 1);
  choose_ = new QPushButton(QStringLiteral("Elegir"), details_);
  choose_->setMinimumHeight(38);
  choose_->setCursor(Qt::PointingHandCursor);
  connect(choose_, &QPushButton::clicked, this,
          [this] { detach(chooseFolder(), QStringLiteral("AutoBackupSettingsCard::choose")); });
  folderRow->addWidget(choose_);
  d->addLayout(folderRow);
  d->addWidget(text(QStringLiteral("¿Cuándo respaldar?"), details_, QStringLiteral("font-weight:bold;")));
  onClosure_ = new QRadioButton(QStringLiteral("Al confirmar un cierre de caja"), details_);
  onExit_ = new QRadioButton(QStringLiteral("Al salir del programa"), details_);
  // One selection between the two, and none when both are off.
  onClosure_->setAutoExclusive(false);
  // With auto-exclusivity on, Qt refuses to untick the button that is ticked, so refresh() could
  // not show both as off.
  onExit_->setAutoExclusive(false);
  // Both flags are written together so that choosing one turns the other off. A click on the
  // button already ticked unticks it on screen, but the same values are written again and the
  // refresh afterwards ticks it back.
  connect(onClosure_, &QRadioButton::clicked, this, [this] { write({.onClosure = true, .onExit = false}); });
  connect(onExit_, &QRadioButton::clicked, this, [this] { write({.onClosure = false, .onExit = true}); });
  d->addWidget(onClosure_);
  d->addWidget(onExit_);
  d->addWidget(
      text(QStringLiteral("Solo aplica al usar el botón \"Salir del programa\" dentro de la app — no al cerrar la "
                          "ventana con la X."),
           details_, QStringLiteral("color:%1;font-size:12px;margin-left:26px;").arg(t.semantic.muted.name())));
  d->addWidget(
      text(QStringLiteral("Cada respaldo automático incluye todo el sistema (ventas, productos, clientes, usuarios, "
                          "planilla, caja y ajustes)."),
           details_, QStringLiteral("color:%1;").arg(t.semantic.muted.name())));
  lastRun_ = text(QString(), details_, QStringLiteral("color:%1;font-size:12px;").arg(t.semantic.muted.name()));
  d->addWidget(lastRun_);
  column->addWidget(details_);
  states_->setContent(content_);
  outer->addWidget(states_);
  // The subscription is kept in a member so that it lasts as long as the card; changes to the
  // settings made elsewhere then reach the card too.
  settings_ = ref_.listen<AutoBackupSettingsNotifier>(autoBackupSettingsProvider,
                                                      [this](AutoBackupSettingsNotifier&) { refresh(); });
  // Fills the card from the provider's present state without waiting for a first change.
  refresh();
}

QLabel* AutoBackupSettingsCard::errorLabel() const { return states_->messageLabel(); }

// Redraws the whole card from the provider's state. Loading and error are handled first and return
// early, because value() is read without a check after them.
void AutoBackupSettingsCard::refresh() {
  const AppTheme& t = AppTheme::current();
  const AsyncValue<AutoBackupSettingsTableData>& value = ref_.read(autoBackupSettingsProvider).state();
  if (value.isLoading()) {
    states_->showLoading();
    return;
  }
  if (const AsyncError* e = value.errorOrNull()) {
    states_->showMessage(QStringLiteral("Error: ") + userErrorText(*e));
    return;
  }
  const AutoBackupSettingsTableData& s = value.value();
  // The flags are stored as integers, so they are compared with 1 rather than used as booleans.
  master_->setOn(s.enabled == 1);
  details_->setVisible(s.enabled == 1);
  // A folder never set and an empty one are treated alike and show the same note.
  const QString folder = s.folderPath.value_or(QString());
  if (folder.isEmpty()) {
    folder_->setText(QStringLiteral("Ninguna carpeta elegida"));
    folder_->setStyleSheet(folder_->styleSheet() +
                           QStringLiteral("#autoBackupFolder{color:%1;}").arg(t.semantic.muted.name()));
  } else {
    // Cut in the middle so that the drive and the last folder stay readable; the tooltip has the
    // full path. The 20 px cover the label's padding and border (2 x 8 + 2 x 1 = 18). A label 400
    // px wide gives 380 for the text; one of 100 px, as before the first layout, gives 120 instead
    // of 80.
    folder_->setText(folder_->fontMetrics().elidedText(folder, Qt::ElideMiddle, std::max(120, folder_->width() - 20)));
    folder_->setToolTip(folder);
  }
  onClosure_->setChecked(s.onClosure == 1);
  // If both flags are stored as on, the cash closure wins, so two radio buttons are never ticked
  // at once.
  onExit_->setChecked(s.onExit == 1 && s.onClosure != 1);
  lastRun_->setVisible(s.lastRunAt.has_value());
  if (s.lastRunAt)
    lastRun_->setText(QStringLiteral("Último respaldo automático: ") + autoBackupLastRunText(*s.lastRunAt));
  states_->showContent();
}

void AutoBackupSettingsCard::write(AutoBackupSettingsUpdate values) {
  // A failed write keeps the stored values on the card and says why.
  QCoro::Task<void> update = ref_.read(autoBackupSettingsProvider).update(values);
  QPointer<AutoBackupSettingsCard> self(this);
  // A coroutine that needs the card after a wait takes it as a parameter, not as a capture:
  // parameters are copied into the coroutine's frame, while captures stay in this lambda object,
  // which is gone when write() returns.
  auto settle = [](QPointer<AutoBackupSettingsCard> card, QCoro::Task<void> write) -> QCoro::Task<void> {
    QCoro::Task<bool> awaited = awaitSettingsWrite(card.data(), std::move(write));
    co_await std::move(awaited);
    // Runs whatever the write's result, because the click has already changed the control on
    // screen and only the stored settings say what it should show.
    if (card) card->refresh();
  };
  detach(settle(self, std::move(update)), QStringLiteral("AutoBackupSettingsCard::write"));
}

QCoro::Task<void> AutoBackupSettingsCard::chooseFolder() {
  QPointer<AutoBackupSettingsCard> self(this);
  // Starts in the folder chosen before, if any.
  FileDialogOptions options;
  // While the settings are loading or in error there is no value, and the dialog opens without a
  // starting folder.
  if (const AutoBackupSettingsTableData* s = ref_.read(autoBackupSettingsProvider).state().valueOrNull())
    options.initialDirectory = s->folderPath.value_or(QString());
  FileSelector selector;
  QCoro::Task<std::optional<QString>> asking = selector.getDirectoryPath(options);
  const std::optional<QString> folder = co_await std::move(asking);
  // Nothing is written when the user cancelled, or when the card was destroyed while the system
  // dialog was open.
  if (!self || !folder) co_return;
  write({.folderPath = *folder});
}

// ---------------------------------------------------------------- progress

RestoreProgressDialog::RestoreProgressDialog(QWidget* parent) : QWidget(parent) {
  const AppTheme& t = AppTheme::current();
  setObjectName(QStringLiteral("RestoreProgressDialog"));
  // A plain QWidget subclass does not paint a style sheet background without this attribute; the
  // dialogs based on QFrame do not need it.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(
      QStringLiteral("#RestoreProgressDialog{background:%1;border-radius:18px;}").arg(t.scheme.surface.name()));
  setFixedWidth(380);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(28, 28, 28, 24);
  column->setSpacing(14);
  column->addWidget(new Spinner(40, 4, t.scheme.primary, this), 0, Qt::AlignCenter);
  message_ = text(QStringLiteral("Iniciando motor..."), this, QStringLiteral("font-weight:bold;font-size:16px;"));
  message_->setAlignment(Qt::AlignCenter);
  column->addWidget(message_);
  bar_ = new QProgressBar(this);
  // The bar counts in thousandths, so it moves more finely than the whole percents in the label.
  bar_->setRange(0, 1000);
  bar_->setValue(0);
  bar_->setTextVisible(false);
  bar_->setFixedHeight(8);
  column->addWidget(bar_);
  percent_ = text(QStringLiteral("0%"), this);
  percent_->setAlignment(Qt::AlignCenter);
  column->addWidget(percent_);
  auto* hint = text(QStringLiteral("No cierre la aplicación..."), this,
                    QStringLiteral("font-style:italic;color:%1;").arg(t.semantic.muted.name()));
  hint->setAlignment(Qt::AlignCenter);
  column->addWidget(hint);
  // The steps only pace the display; they do not follow the real restore.
  const auto& steps = BackupProvider::restoreSteps();
  // The start time of the next step, in ms from now: the sum of the durations before it. Steps of
  // 500, 800 and 600 ms would start at 0, 500 and 1300.
  qint64 at = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    const QString message = steps[i].message;
    // Counts the step that is starting as done. With six steps, the second gives 2/6: the bar
    // stands at 333 and the label reads 33%. The last step reaches 100% as it starts, not when it
    // ends.
    const double fraction = double(i + 1) / double(steps.size());
    // The message and fraction are captured by value because the timers fire long after the loop
    // has ended. The dialog is the timers' context, and their handles are kept in timers_.
    timers_.append(TimeSource::current().singleShot(at, this, [this, message, fraction] {
      message_->setText(message);
      bar_->setValue(int(fraction * 1000));
      percent_->setText(QString::number(int(fraction * 100)) + QStringLiteral("%"));
    }));
    at += steps[i].durationMs;
  }
}

QString RestoreProgressDialog::message() const { return message_->text(); }
QString RestoreProgressDialog::percentage() const { return percent_->text(); }

// ---------------------------------------------------------------- page

BackupScreen::BackupScreen(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("BackupScreen"));
  const AppTheme& t = AppTheme::current();
  // One provider serves both manual jobs, so the export card sees its busy state; as a child of
  // the page it is destroyed with it.
  provider_ = new BackupProvider(ref_.read(appDatabaseProvider), this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 16, 24, 16);
  column->setSpacing(12);
  auto* header = new QHBoxLayout;
  auto* back = settingsBackButton(this);
  header->addWidget(back);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(0);
  auto* title = new QLabel(QStringLiteral("Gestión de Base de Datos"), this);
  title->setProperty("textRole", "headlineSmall");
  titles->addWidget(title);
  subtitle_ = text(QStringLiteral("Protege y transfiere la información de tu negocio."), this,
                   QStringLiteral("color:%1;").arg(t.semantic.muted.name()));
  titles->addWidget(subtitle_);
  header->addLayout(titles, 1);
  column->addLayout(header);

  // The cards are made here as children of the page but put in no layout yet; arrange() gives them
  // their place.
  export_ = new BackupExportCard(
      provider_, [this] { detach(handleExport(), QStringLiteral("BackupScreen::export")); }, this);
  restore_ = new BackupRestoreCard([this] { detach(handleRestore(), QStringLiteral("BackupScreen::restore")); }, this);
  auto_ = new AutoBackupSettingsCard(ref_, this);

  // Index 0 is the side-by-side page and index 1 the tabs, in the order they are added below;
  // arrange() switches by these numbers.
  body_ = new QStackedWidget(this);
  auto* wideScroll = new QScrollArea(body_);
  wideScroll->setWidgetResizable(true);
  wideScroll->setFrameShape(QFrame::NoFrame);
  wide_ = new QWidget;
  wideColumn_ = new QVBoxLayout(wide_);
  wideColumn_->setContentsMargins(0, 0, 0, 0);
  wideColumn_->setSpacing(20);
  wideRow_ = new QHBoxLayout;
  wideRow_->setSpacing(20);
  wideColumn_->addLayout(wideRow_);
  wideScroll->setWidget(wide_);
  tabs_ = new QTabWidget(body_);
  // The tab order must match the cards array in arrange(), which puts card i into tab i. Each tab
  // holds a scroll area whose widget has a vertical box layout, and arrange() casts to exactly
  // these types.
  for (const char* name : {"RESPALDAR", "RESTAURAR", "AUTO"}) {
    auto* page = new QScrollArea(tabs_);
    page->setWidgetResizable(true);
    page->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget;
    auto* holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 12, 0, 0);
    page->setWidget(holder);
    tabs_->addTab(page, QString::fromLatin1(name));
  }
  body_->addWidget(wideScroll);
  body_->addWidget(tabs_);
  column->addWidget(body_, 1);
  // Must come last, since it uses the cards, both pages and the subtitle.
  arrange();
}

void BackupScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

// Chooses between the two layouts and moves the cards when the choice changes. Adding a widget to
// a layout takes it out of its former one and gives it a new parent, so the same three cards serve
// both.
void BackupScreen::arrange() {
  const QWidget* window = this->window();
  // Goes by the width of the window, not of the page, and is updated on each call, even when the
  // layout stays as it is.
  subtitle_->setVisible((window ? window->width() : width()) >= kFullHeaderWidth);
  // Before the page is shown its body has not been laid out, so its width says little. The page's
  // own width is used then, with 48 px added to the limit for the two side margins of 24.
  const bool wide = body_->width() >= kSideBySideWidth || (!isVisible() && width() >= kSideBySideWidth + 48);
  // Resizing calls this often; without the early return the cards would be moved on each event.
  // arranged_ lets the first call through whatever sideBySide_ holds.
  if (arranged_ && wide == sideBySide_) return;
  arranged_ = true;
  sideBySide_ = wide;
  if (wide) {
    // Equal fixed heights line up the two cards and their bottom buttons, as the stretch inside
    // each card takes up the difference.
    export_->setFixedHeight(620);
    restore_->setFixedHeight(620);
    wideRow_->addWidget(export_, 1);
    wideRow_->addWidget(restore_, 1);
    wideColumn_->addWidget(auto_);
    wideColumn_->addStretch(1);
    body_->setCurrentIndex(0);
  } else {
    // setFixedHeight() set both the minimum and the maximum, so both have to be reset for the card
    // to find its own height in a tab.
    export_->setMinimumHeight(0);
    export_->setMaximumHeight(QWIDGETSIZE_MAX);
    restore_->setMinimumHeight(0);
    restore_->setMaximumHeight(QWIDGETSIZE_MAX);
    QFrame* cards[] = {export_, restore_, auto_};
    for (int i = 0; i < 3; ++i) {
      auto* page = static_cast<QScrollArea*>(tabs_->widget(i));
      auto* holderColumn = static_cast<QVBoxLayout*>(page->widget()->layout());
      // Drops what an earlier pass left in the holder, such as its stretch, but keeps the widgets,
      // because the cards are used again.
      clearLayout(holderColumn, ClearedWidgets::keep);
      holderColumn->addWidget(cards[i]);
      holderColumn->addStretch(1);
    }
    body_->setCurrentIndex(1);
  }
}

// Failures are noted in a local and reported after the catch, so one visibility check covers both
// results.
QCoro::Task<void> BackupScreen::handleExport() {
  QPointer<BackupScreen> self(this);
  std::optional<QString> failure;
  bool saved = false;
  try {
    QCoro::Task<bool> creating = provider_->createBackup();
    saved = co_await std::move(creating);
  } catch (...) {
    failure = AsyncError::current().message;
  }
  // The user may have left the page during the export; then no message is shown, for success or
  // failure.
  if (!self || !self->isVisible()) co_return;
  // A result of false without an exception shows nothing.
  if (failure)
    showSnackBar(this, kExportFailed + *failure, SnackBarRole::error, 4000);
  else if (saved)
    showSnackBar(this, kExported, SnackBarRole::success, 4000);
}

QCoro::Task<void> BackupScreen::handleRestore() {
  QPointer<BackupScreen> self(this);
  Ref ref = ref_;
  PopupOptions safety = dialogOptions();
  safety.name = QStringLiteral("restaurar");
  safety.barrierDismissible = false;  // Escape still counts as "no"
  QCoro::Task<std::optional<bool>> asking = showDialog<bool>(ref, new SafetyConfirmationDialog, safety);
  const std::optional<bool> answer = co_await std::move(asking);
  // An empty answer also differs from true, so Escape stops here just like the cancel button.
  if (answer != true || !self) co_return;
  QCoro::Task<std::optional<QString>> picking = provider_->pickFileForRestore();
  const std::optional<QString> path = co_await std::move(picking);
  // The file is chosen after the confirmation; cancelling the choice ends the restore before
  // anything has been touched.
  if (!path || !self) co_return;

  QPointer<RestoreProgressDialog> progress = new RestoreProgressDialog;
  // Detached, not awaited: the dialog stays open until it is closed below, so waiting for it here
  // would keep the restore from starting.
  detach(showLocked(progress, QStringLiteral("restaurando")), QStringLiteral("BackupScreen::progress"));
  std::optional<QString> failure;
  try {
    // The restore's task goes through a wrapper that also takes the time source, and an exception
    // from it lands in the catch below.
    QCoro::Task<void> restoring = restoreShownForAtLeast(TimeSource::current(), provider_->performRestore(*path));
    co_await std::move(restoring);
  } catch (...) {
    failure = AsyncError::current().message;
  }
  if (!self) co_return;
  // The progress dialog is locked for the user, so it has to be closed here, on success and
  // failure alike, before the result is shown.
  if (progress) closeDialog(progress.data());
  if (failure) {
    // Stays for 10 seconds, against 4 for the export messages. The program keeps running after a
    // failure, and the closing dialog is not shown.
    showSnackBar(this, kRestoreFailed + *failure, SnackBarRole::error, 10000);
    co_return;
  }
  // The exit function is read from its provider now and handed to the dialog, which offers no way
  // on but ending the program.
  detach(showLocked(new RestoredDialog(ref_.read(exitPortProvider).exit), QStringLiteral("restaurado")),
         QStringLiteral("BackupScreen::restored"));
}

#include "moc_backup_screen.cpp"
