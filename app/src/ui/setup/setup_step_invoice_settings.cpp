/*
 * Shows the printing choices of the wizard and passes what the user does to a SetupPrinterForm,
 * which holds the state. Control runs in a loop: a widget calls the form, the form emits changed,
 * and refresh() writes the form's values back into the widgets. The installed printers come
 * another way, from systemPrintersProvider through refreshPrinters(), which keeps its list in
 * printersShown_ for refresh() to use. Scanning and saving are coroutines that run detached and
 * check after the wait that the page still exists.
 */
#include "ui/setup/setup_step_invoice_settings.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "ui/design/design_scale.h"
#include "base/state/async_notifiers.h"
#include "state/printing/printer_providers.h"
#include "ui/setup/setup_step_widgets.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/spinner.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

const QString SetupStepInvoiceSettings::kDevicesHeading = QStringLiteral("Dispositivos cercanos (Toca para vincular):");

namespace {

// Ties a drop-down label to its connection type. The type is a reference, so the table can be
// built before the form's strings are constructed: they are read when an entry is used.
struct ConnectionEntry {
  const char* label;
  const QString& type;
};

// The order must match sectionIndex() and the order in which the constructor adds pages to
// sections_, because one index serves the drop-down, the stack and shownSection(). Moving an entry
// here alone would put a label over another type's page.
const ConnectionEntry kConnections[] = {
    {"Bluetooth (Tiqueteras portátiles)", SetupPrinterForm::kBluetooth},
    {"Sistema (PC / Wi-Fi / USB)", SetupPrinterForm::kSystem},
    {"Sunmi (Impresora interna del hardware)", SetupPrinterForm::kSunmi},
};

// Maps a type to its place in kConnections and in the stack: kSystem gives 1, kSunmi gives 2.
// Anything else, an unknown type included, falls back to 0, the Bluetooth page.
int sectionIndex(const QString& type) {
  if (type == SetupPrinterForm::kSystem) return 1;
  if (type == SetupPrinterForm::kSunmi) return 2;
  return 0;
}

// An on/off switch: a rounded track with a round thumb.
class SetupSwitch : public QAbstractButton {
public:
  explicit SetupSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    const DesignScale& scale = DesignScale::of(this);  // the step's: it builds under it
    setFixedSize(scale.wi(46), scale.wi(26));
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const AppTheme& t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel of inset leaves room for the outer half of the 1.5 outline, which would otherwise
    // be cut at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(isChecked() ? Qt::NoPen : QPen(t.scheme.outline, 1.5));
    p.setBrush(isChecked() ? t.scheme.primary : t.scheme.surfaceContainerHighest);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    // The thumb is larger when on. For a 46 by 26 switch, r is 44 by 24 from (1, 1): on gives d =
    // 18 and x = 45 - 3 - 18 = 24, off gives d = 14 and x = 1 + 5 = 6.
    const qreal d = r.height() - (isChecked() ? 6 : 10);
    const qreal x = isChecked() ? r.right() - 3 - d : r.left() + 5;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? t.scheme.onPrimary : t.scheme.outline);
    p.drawEllipse(QRectF(x, r.center().y() - d / 2, d, d));
  }
};

// A drop-down with the theme's field look and its own arrow.
class DropDown : public QComboBox {
public:
  explicit DropDown(QWidget* parent) : QComboBox(parent) {
    setStyleSheet(
        QStringLiteral("QComboBox::drop-down { border: none; width: %1px; }").arg(DesignScale::of(this).wi(36)));
  }

protected:
  void paintEvent(QPaintEvent* event) override {
    QComboBox::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const DesignScale& scale = DesignScale::of(this);
    const qreal s = scale.w(5);
    const QPointF c(width() - scale.w(20), height() / 2.0);
    QPen pen(AppTheme::current().semantic.muted, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    // Three points make a downward chevron around c: with s = 5 they lie at (-5, -2.5), (0, 2.5)
    // and (5, -2.5) from it.
    const QPointF arrow[] = {c + QPointF(-s, -s / 2), c + QPointF(0, s / 2), c + QPointF(s, -s / 2)};
    p.drawPolyline(arrow, 3);
  }
};

// The stack takes the height of the section on screen, not of the tallest one.
void fitToCurrent(QStackedWidget* stack) {
  // QStackedWidget sizes itself to the largest of its pages, but a page with the Ignored policy
  // adds no height. So the pages off screen are ignored, and this must run again after a change of
  // the current index.
  for (int i = 0; i < stack->count(); ++i) {
    const bool current = i == stack->currentIndex();
    stack->widget(i)->setSizePolicy(QSizePolicy::Preferred, current ? QSizePolicy::Preferred : QSizePolicy::Ignored);
  }
  stack->updateGeometry();
}

QLabel* sectionLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setProperty("textRole", "titleSmall");
  return l;
}

// A row of the found devices: a printer icon, the name with the identifier
// under it, and an arrow.
QPushButton* deviceRow(const SetupBleDevice& device, QWidget* parent) {
  const AppTheme& t = AppTheme::current();
  const DesignScale& scale = DesignScale::of(parent);
  auto* row = new QPushButton(parent);
  row->setObjectName(QStringLiteral("setupDeviceRow"));
  row->setCursor(Qt::PointingHandCursor);
  row->setAccessibleName(device.name);
  // HexArgb writes #AARRGGBB, so translucent theme colours keep their alpha in the style sheet;
  // name() alone would drop it.
  row->setStyleSheet(
      QStringLiteral("#setupDeviceRow { background: transparent; border: none; border-bottom: 1px solid %1;"
                     " border-radius: 0; text-align: left; padding: 0; min-height: %2px; }"
                     " #setupDeviceRow:hover { background: %3; }")
          .arg(t.semantic.hairline.name(QColor::HexArgb))
          .arg(scale.hi(52))
          .arg(t.semantic.subtleFill.name(QColor::HexArgb)));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(scale.wi(8), scale.hi(6), scale.wi(8), scale.hi(6));
  line->setSpacing(scale.wi(12));
  auto* icon = new QLabel(row);
  icon->setPixmap(appIconPixmap(AppIcon::print, t.scheme.primary, 20, row->devicePixelRatioF()));
  line->addWidget(icon);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  auto* name = new QLabel(device.name, row);
  name->setStyleSheet(QStringLiteral("font-weight: 600;"));
  texts->addWidget(name);
  auto* id = new QLabel(device.id, row);
  id->setProperty("textRole", "bodySmall");
  id->setProperty("tone", "muted");
  texts->addWidget(id);
  line->addLayout(texts, 1);
  auto* arrow = new QLabel(row);
  arrow->setPixmap(appIconPixmap(AppIcon::chevronRight, t.semantic.muted, 18, row->devicePixelRatioF()));
  line->addWidget(arrow);
  // The labels lie over the button; letting the mouse pass through them makes the whole row one
  // target for hover and click.
  for (QLabel* l : {icon, name, id, arrow}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
  return row;
}

}  // namespace

SetupStepInvoiceSettings::SetupStepInvoiceSettings(Ref ref, std::function<void()> next, SetupPrinterForm::Save save,
                                                   QWidget* parent)
    : QWidget(parent), ref_(ref), next_(std::move(next)) {
  setObjectName(QStringLiteral("setupStepInvoiceSettings"));
  form_ = new SetupPrinterForm(ref_, std::move(save), this);
  const AppTheme& t = AppTheme::current();
  const DesignScale& scale = designScale();
  QVBoxLayout* column = setupPageColumn(this, scale);
  addSetupHeading(column, QStringLiteral("Configuración de impresión"),
                  QStringLiteral("Ajusta cómo se imprimirán tus facturas."), this, scale);
  error_ = new SetupNote(SetupNote::Kind::error, designScale(), this);
  column->addWidget(error_);
  column->addSpacing(scale.hi(12));

  // The form scrolls between the heading and "Continuar", which stays in view.
  QVBoxLayout* body = addSetupFormArea(column, this, scale);
  // The layout belongs to the scrolled widget, so its parentWidget() is the right parent for the
  // controls that scroll.
  QWidget* form = body->parentWidget();

  // Automatic printing.
  auto* autoRow = new QHBoxLayout;
  auto* autoTexts = new QVBoxLayout;
  autoTexts->setSpacing(scale.hi(2));
  auto* autoTitle = new QLabel(QStringLiteral("Imprimir automáticamente después de cada venta"), form);
  autoTitle->setStyleSheet(QStringLiteral("font-weight: 600;"));
  autoTitle->setWordWrap(true);
  autoTexts->addWidget(autoTitle);
  auto* autoLine = new QLabel(QStringLiteral("Puedes cambiar esto luego en configuración."), form);
  autoLine->setProperty("textRole", "bodySmall");
  autoLine->setProperty("tone", "muted");
  autoTexts->addWidget(autoLine);
  autoRow->addLayout(autoTexts, 1);
  autoPrint_ = new SetupSwitch(form);
  autoPrint_->setObjectName(QStringLiteral("setupAutoPrint"));
  autoPrint_->setAccessibleName(autoTitle->text());
  autoRow->addWidget(autoPrint_, 0, Qt::AlignVCenter);
  body->addLayout(autoRow);
  body->addSpacing(scale.hi(18));

  // Paper size.
  body->addWidget(sectionLabel(QStringLiteral("Tamaño de papel"), form));
  body->addSpacing(scale.hi(8));
  auto* paperRow = new QHBoxLayout;
  paperRow->setSpacing(scale.wi(10));
  // One checkable button per paper size, with no button group: refresh() sets the checked state of
  // each from the form. The label doubles as the key for choosePaper(), isPaperSelected() and
  // paperButton(), so changing a button's text breaks the match.
  for (const QString& label : SetupPrinterForm::kPaperSizes) {
    auto* choice = new QPushButton(label, form);
    choice->setCheckable(true);
    choice->setCursor(Qt::PointingHandCursor);
    choice->setObjectName(QStringLiteral("setupPaper"));
    choice->setStyleSheet(
        QStringLiteral("#setupPaper { min-height: %4px; max-height: %4px; }"
                       " #setupPaper:checked { background: %1; color: %2; border: 1.5px solid %3; }")
            .arg(t.scheme.primaryContainer.name(), t.scheme.onPrimaryContainer.name(), t.scheme.primary.name())
            .arg(scale.hi(42)));
    paperRow->addWidget(choice, 1);
    papers_.append(choice);
    connect(choice, &QPushButton::clicked, this, [this, label] { form_->choosePaper(label); });
  }
  body->addLayout(paperRow);
  body->addSpacing(scale.hi(18));

  // Connection type and its section.
  body->addWidget(sectionLabel(QStringLiteral("Tipo de Conexión"), form));
  body->addSpacing(scale.hi(8));
  connection_ = new DropDown(form);
  connection_->setObjectName(QStringLiteral("setupConnection"));
  for (const ConnectionEntry& e : kConnections) connection_->addItem(QString::fromUtf8(e.label), e.type);
  body->addWidget(connection_);
  body->addSpacing(scale.hi(14));
  sections_ = new QStackedWidget(form);
  sections_->addWidget(buildBluetoothSection());
  sections_->addWidget(buildSystemSection());
  sections_->addWidget(buildSunmiSection());
  body->addWidget(sections_);
  body->addStretch(1);

  continue_ = new SetupButton(QStringLiteral("Continuar"), this);
  continue_->setObjectName(QStringLiteral("setupPrintingContinue"));
  column->addWidget(continue_);

  // toggled fires for changes made in code too, so a value the form already has is not sent back
  // to it.
  connect(autoPrint_, &QAbstractButton::toggled, this, [this](bool on) {
    if (on != form_->autoPrint()) form_->setAutoPrint(on);
  });
  // activated fires for a user's choice, not for setCurrentIndex(), so refresh() cannot feed its
  // own selection back.
  connect(connection_, &QComboBox::activated, this,
          [this](int index) { form_->setConnectionType(connection_->itemData(index).toString()); });
  connect(continue_, &QPushButton::clicked, this,
          [this] { detach(handleNext(), QStringLiteral("SetupStepInvoiceSettings::handleNext")); });
  connect(form_, &SetupPrinterForm::changed, this, &SetupStepInvoiceSettings::refresh);
  printers_ = ref_.listen<FutureNotifier<QStringList>>(systemPrintersProvider,
                                                       [this](FutureNotifier<QStringList>&) { refreshPrinters(); });
  // Set directly, not through showSection(), so the first page appears without a fade. When
  // refresh() calls showSection() below, the index already matches and nothing happens.
  sections_->setCurrentIndex(sectionIndex(form_->connectionType()));
  fitToCurrent(sections_);
  // Runs before refresh(), which picks the selected printer from the list stored here.
  refreshPrinters();
  refresh();
}

// Builds stack page 0: the link status, the scan button and an empty column that refreshDevices()
// fills with rows. It must run before the first refresh(), which uses the pointers set here, such
// as linkStatus_, scan_ and devicesHeading_.
QWidget* SetupStepInvoiceSettings::buildBluetoothSection() {
  const AppTheme& t = AppTheme::current();
  auto* section = new QWidget(this);
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(designScale().hi(10));
  auto* status = new QFrame(section);
  status->setObjectName(QStringLiteral("setupLinkStatus"));
  status->setStyleSheet(
      QStringLiteral("#setupLinkStatus { background: %1; border: 1px solid %2; border-radius: %3px; }")
          .arg(t.semantic.subtleFill.name(QColor::HexArgb), t.semantic.hairline.name(QColor::HexArgb))
          .arg(designScale().ri(10)));
  auto* statusRow = new QHBoxLayout(status);
  statusRow->setContentsMargins(designScale().wi(14), designScale().hi(10), designScale().wi(14), designScale().hi(10));
  statusRow->setSpacing(designScale().wi(10));
  auto* statusIcon = new QLabel(status);
  statusIcon->setPixmap(appIconPixmap(AppIcon::bluetooth, t.scheme.primary, 22, devicePixelRatioF()));
  statusRow->addWidget(statusIcon, 0, Qt::AlignVCenter);
  linkStatus_ = new QLabel(status);
  linkStatus_->setWordWrap(true);
  linkStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  statusRow->addWidget(linkStatus_, 1);
  column->addWidget(status);

  scan_ = new QPushButton(section);
  scan_->setObjectName(QStringLiteral("setupScan"));
  scan_->setProperty("variant", "secondary");
  scan_->setCursor(Qt::PointingHandCursor);
  scan_->setIconSize(QSize(20, 20));
  // A layout inside the button places the spinner at its left edge; refresh() takes the icon away
  // while the spinner shows.
  auto* scanLayer = new QHBoxLayout(scan_);
  scanLayer->setContentsMargins(designScale().wi(16), 0, 0, 0);
  scanSpinner_ = new Spinner(16, 2, t.scheme.primary, scan_);
  scanSpinner_->hide();
  scanLayer->addWidget(scanSpinner_, 0, Qt::AlignLeft | Qt::AlignVCenter);
  scanLayer->addStretch(1);
  column->addWidget(scan_);
  connect(scan_, &QPushButton::clicked, this,
          [this] { detach(startScan(), QStringLiteral("SetupStepInvoiceSettings::startScan")); });

  devicesHeading_ = new QLabel(kDevicesHeading, section);
  devicesHeading_->setProperty("textRole", "labelLarge");
  devicesHeading_->hide();
  column->addWidget(devicesHeading_);
  devicesColumn_ = new QVBoxLayout;
  devicesColumn_->setSpacing(0);
  column->addLayout(devicesColumn_);
  column->addStretch(1);
  return section;
}

// Builds stack page 1. Spinner, warning and drop-down share one column, and refreshPrinters()
// shows or hides each by the state of the provider.
QWidget* SetupStepInvoiceSettings::buildSystemSection() {
  auto* section = new QWidget(this);
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(designScale().hi(8));
  printersLoading_ = new Spinner(28, 3, AppTheme::current().scheme.primary, section);
  column->addWidget(printersLoading_, 0, Qt::AlignHCenter);
  systemWarning_ = new SetupNote(SetupNote::Kind::warning, designScale(), section);
  column->addWidget(systemWarning_);
  system_ = new DropDown(section);
  system_->setObjectName(QStringLiteral("setupSystemPrinter"));
  column->addWidget(system_);
  column->addStretch(1);
  // The form receives the row's text, so choosing row 0 passes kNoPrinter itself.
  connect(system_, &QComboBox::activated, this,
          [this](int index) { form_->chooseSystemPrinter(system_->itemText(index)); });
  return section;
}

// Builds stack page 2, whose text is fixed. A note starts hidden, and setText() is what reveals
// it.
QWidget* SetupStepInvoiceSettings::buildSunmiSection() {
  sunmi_ = new SetupNote(SetupNote::Kind::info, designScale(), this);
  sunmi_->setText(QStringLiteral(
                      "Al utilizar una máquina Sunmi, el sistema imprimirá directamente usando el motor interno "
                      "nativo. No se requiere vinculación."),
                  QStringLiteral("Hardware Sunmi detectado"));
  auto* section = new QWidget(this);
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  sunmi_->setParent(section);
  column->addWidget(sunmi_);
  column->addStretch(1);
  return section;
}

// Finds the button by its exact label; an unknown label gives nullptr, so callers must check.
QPushButton* SetupStepInvoiceSettings::paperButton(const QString& label) const {
  for (QPushButton* b : papers_) {
    if (b->text() == label) return b;
  }
  return nullptr;
}

QString SetupStepInvoiceSettings::shownSection() const {
  return QString(kConnections[std::clamp(sections_->currentIndex(), 0, 2)].type);
}

QString SetupStepInvoiceSettings::linkStatusText() const { return linkStatus_->text(); }
// isHidden() tells whether the heading itself was hidden, so the answer holds while the Bluetooth
// page is off screen, where isVisible() would say false.
bool SetupStepInvoiceSettings::devicesHeadingShown() const { return !devicesHeading_->isHidden(); }
QString SetupStepInvoiceSettings::systemWarningText() const { return systemWarning_->text(); }
QString SetupStepInvoiceSettings::sunmiText() const { return sunmi_->text(); }
QString SetupStepInvoiceSettings::errorText() const { return error_->text(); }

// Brings the page of a type on screen with a fade of kFadeMs. refresh() calls it whenever the form
// changes, so the early return matters: without it, each such change would start the fade again.
void SetupStepInvoiceSettings::showSection(const QString& type) {
  const int index = sectionIndex(type);
  if (sections_->currentIndex() == index) return;
  sections_->setCurrentIndex(index);
  fitToCurrent(sections_);
  // The new section fades in.
  QWidget* shown = sections_->currentWidget();
  // The page takes ownership of the effect and deletes a former one; the finished handler passes
  // null, which deletes this one too.
  auto* fade = new QGraphicsOpacityEffect(shown);
  shown->setGraphicsEffect(fade);
  auto* animation = new QPropertyAnimation(fade, "opacity", shown);
  animation->setDuration(kFadeMs);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  QPointer<QWidget> target(shown);
  connect(animation, &QPropertyAnimation::finished, shown, [target] {
    if (target) target->setGraphicsEffect(nullptr);  // sharp text again
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Copies the form's state into the widgets. Nothing here may call back into the form: the two
// blockers silence the switch and the connection box, and clicked on the paper buttons fires for
// clicks, not for setChecked().
void SetupStepInvoiceSettings::refresh() {
  const SetupPrinterForm& f = *form_;
  error_->setText(f.error().value_or(QString()));
  if (autoPrint_->isChecked() != f.autoPrint()) {
    const QSignalBlocker quiet(autoPrint_);
    autoPrint_->setChecked(f.autoPrint());
    autoPrint_->update();
  }
  for (QPushButton* b : papers_) b->setChecked(f.isPaperSelected(b->text()));
  const int connectionIndex = sectionIndex(f.connectionType());
  if (connection_->currentIndex() != connectionIndex) {
    const QSignalBlocker quiet(connection_);
    connection_->setCurrentIndex(connectionIndex);
  }
  showSection(f.connectionType());

  const std::optional<QString>& address = f.linkedAddress();
  // A missing and an empty address both mean no link. With name P1 and address X1 the label reads
  // "Vinculada: P1" and, on a second line, "MAC: X1"; a missing name leaves the first line without
  // one.
  if (address && !address->isEmpty()) {
    linkStatus_->setText(QStringLiteral("Vinculada: ") + f.linkedName().value_or(QString()) +
                         QStringLiteral("\nMAC: ") + *address);
  } else {
    linkStatus_->setText(QStringLiteral("Ninguna impresora vinculada"));
  }
  const AppTheme& t = AppTheme::current();
  scan_->setEnabled(!f.isScanning());
  scan_->setText(f.isScanning() ? QStringLiteral("Buscando...") : QStringLiteral("Buscar tiqueteras Bluetooth"));
  scan_->setIcon(f.isScanning() ? QIcon() : appIcon(AppIcon::bluetoothSearching, t.scheme.primary, 20));
  scanSpinner_->setVisible(f.isScanning());
  refreshDevices();
  // An empty box has nothing to select. Otherwise findText() gives -1 for a name that is not
  // listed, and row 0, kNoPrinter, is taken: with rows kNoPrinter, A and B, a selection of B gives
  // 2 and an unlisted C gives 0.
  if (system_->count() > 0) {
    const int index = system_->findText(f.systemSelection(printersShown_));
    if (system_->currentIndex() != index) system_->setCurrentIndex(std::max(0, index));
  }
  // advancing_ covers the whole wait in handleNext(), isLoading() the form's own work; either one
  // locks the button.
  continue_->setBusy(advancing_ || f.isLoading());
}

// Rebuilds the rows when the found list differs from rowsShown_. refresh() comes here on each
// change of the form, and the comparison spares rows that are still right.
void SetupStepInvoiceSettings::refreshDevices() {
  const QList<SetupBleDevice>& found = form_->foundDevices();
  devicesHeading_->setVisible(!found.isEmpty());
  if (found == rowsShown_) return;
  // A click on a row may lead here through link() and changed, while that row is still handling
  // its own signal; deleteLater() waits until control is back in the event loop.
  for (QPushButton* row : rows_) row->deleteLater();
  rows_.clear();
  for (const SetupBleDevice& device : found) {
    QPushButton* row = deviceRow(device, devicesHeading_->parentWidget());
    devicesColumn_->addWidget(row);
    rows_.append(row);
    // The lambda keeps its own copy of device, since the loop variable refers into a list that a
    // later scan may change.
    connect(row, &QPushButton::clicked, this, [this, device] {
      form_->link(device);
      showSnackBar(this, QStringLiteral("✅ Impresora ") + device.name + QStringLiteral(" seleccionada"),
                   SnackBarRole::success);
    });
  }
  rowsShown_ = found;
}

// Shows the provider's state: a spinner while loading, one of two warnings on an error or an empty
// list, and the drop-down once there are names. With neither a value nor an error the warning
// stays blank.
void SetupStepInvoiceSettings::refreshPrinters() {
  const AsyncValue<QStringList>& printers = ref_.read(systemPrintersProvider).state();
  printersLoading_->setVisible(printers.isLoading());
  if (printers.hasError()) {
    systemWarning_->setText(QStringLiteral("No se pudieron cargar impresoras."));
  } else if (const QStringList* names = printers.valueOrNull(); names && names->isEmpty()) {
    systemWarning_->setText(QStringLiteral("No se encontraron impresoras instaladas."));
  } else {
    systemWarning_->setText(QString());
  }
  const QStringList* names = printers.valueOrNull();
  const QStringList list = names ? *names : QStringList();
  system_->setVisible(!list.isEmpty());
  // The same list in a filled box needs no work, and the selected row stays as it is. An empty
  // list goes on and leaves the box empty.
  if (list == printersShown_ && system_->count() > 0) return;
  printersShown_ = list;
  const QSignalBlocker quiet(system_);
  system_->clear();
  if (list.isEmpty()) return;
  system_->addItem(SetupPrinterForm::kNoPrinter);
  system_->addItems(list);
  system_->setCurrentIndex(std::max(0, system_->findText(form_->systemSelection(list))));
}

// Runs a scan through the form, whose isScanning() drives the button and the spinner by way of
// refresh(). A result of false brings up the kUnsupported message.
QCoro::Task<void> SetupStepInvoiceSettings::startScan() {
  if (form_->isScanning()) co_return;
  QPointer<SetupStepInvoiceSettings> self(this);
  QCoro::Task<bool> scanning = form_->startScan();
  const bool supported = co_await std::move(scanning);
  // The wait may outlive the page; self is null then, and no member may be used.
  if (!self) co_return;
  if (!supported) showSnackBar(this, SetupPrinterForm::kUnsupported, SnackBarRole::error);
}

// Saves the choices and moves on. The form's next() decides: true calls next_, false leaves the
// page open with whatever error refresh() finds in the form.
QCoro::Task<void> SetupStepInvoiceSettings::handleNext() {
  if (advancing_ || form_->isLoading()) co_return;
  QPointer<SetupStepInvoiceSettings> self(this);
  // Set before the first refresh(), which turns the button busy, and cleared before the second,
  // which frees it if the page stays.
  advancing_ = true;
  refresh();
  QCoro::Task<bool> saving = form_->next();
  const bool advance = co_await std::move(saving);
  if (!self) co_return;
  advancing_ = false;
  refresh();
  if (advance) next_();
}

#include "moc_setup_step_invoice_settings.cpp"
