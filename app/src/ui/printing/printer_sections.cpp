/*
 * Gives billing, cash and inventory printing one shared settings section, and leaves storage and
 * test prints to a policy for each. A choice starts the policy's write and passes it to store(),
 * which awaits it and then shows a note, or puts the stored values back after a failure. The
 * connection type shown is held in type_; printer, paper and switch come from the policy's
 * stored(). buildPanel() redraws the part below the type from these, the printer list and the
 * scan. The section may close while a coroutine waits, so coroutines hold a QPointer or their own
 * copies.
 */
#include "ui/printing/printer_sections.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "ui/design/app_theme.h"
#include "base/time/time_source.h"
#include "services/log/local_log_service.h"
#include "services/register/closing_printer_helper.h"
#include "services/printing/printer_test_pdf.h"
#include "state/reports/report_print_request.h"
#include "services/printing/print_hand_off.h"
#include "services/printing/printer_discovery.h"
#include "services/printing/sunmi_printer_service.h"
#include "state/printing/ble_printer_scan.h"
#include "state/printing/billing_preview_provider.h"
#include "state/settings/billing_settings_provider.h"
#include "state/register/closing_settings_provider.h"
#include "state/settings/general_settings_provider.h"
#include "state/printing/print_output_provider.h"
#include "ui/settings/settings_widgets.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/clear_layout.h"
#include "ui/widgets/spinner.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kNoSunmi = QStringLiteral("⚠️ No se detectó hardware Sunmi en este dispositivo.");
// store() compares its text with this one to pick showSavedNote() over an ordinary note, so
// callers that want the saved note must pass this very text.
const QString kSavedText = QString::fromUtf8(kSavedNote);

// Replaces the notes on the root of `from` by `text`.
void note(const QWidget* from, const QString& text, SnackBarRole role, int durationMs, int width) {
  SnackBarHost* host = SnackBarHost::of(from);
  if (!host) return;
  host->clear();
  host->show(SnackBar{text, role, durationMs, width});
}

// Errors show in red through the section. A print can outlast the section, so the timed callback
// holds a QPointer and does nothing once the section is gone.
PrintContext contextOf(QWidget* section, const Ref& ref) {
  PrintContext c = PrintContext::of(section, snackBarSink(section, SnackBarRole::red));
  c.output = ref.read(printOutputProvider);
  c.showTimedErrorMessage = [section = QPointer<QWidget>(section)](const QString& m, int ms) {
    if (section) showSnackBar(section, m, SnackBarRole::red, ms);
  };
  return c;
}

// --------------------------------------------------------------- policies

class BillingPolicy : public PrinterSectionPolicy {
public:
  // The policy keeps its own copy of the record and stored() answers from it, so a saved change
  // becomes visible only when setRecord() brings the new record.
  BillingPolicy(Ref ref, BillingSettingsModel record, BillingEdit edit)
      : ref_(std::move(ref)), record_(std::move(record)), edit_(std::move(edit)) {}
  void setRecord(BillingSettingsModel record) { record_ = std::move(record); }
  PrinterFamily family() const override { return PrinterFamily::billing; }
  std::optional<Stored> stored() const override {
    return Stored{record_.printerName, record_.printerMacAddress, record_.paperSize, record_.autoPrint};
  }
  // The record keeps plain texts, so a missing name or identifier is written as an empty one;
  // nullopt and "" end up the same here.
  QCoro::Task<void> storePrinter(std::optional<QString> name, std::optional<QString> id) override {
    return change([name, id](BillingSettingsModel& m) {
      m.printerName = name.value_or(QString());
      m.printerMacAddress = id.value_or(QString());
    });
  }
  QCoro::Task<void> storePaper(QString paper) override {
    return change([paper](BillingSettingsModel& m) { m.paperSize = paper; });
  }
  QCoro::Task<void> storeAutoPrint(bool on) override {
    return change([on](BillingSettingsModel& m) { m.autoPrint = on; });
  }
  QCoro::Task<void> testPrint(QString type, PrintContext context) override {
    // billingTest() is static and takes its arguments by value, so a test under way needs neither
    // this policy nor its section, which may be closed meanwhile.
    const QString printer = record_.printerName;
    QCoro::Task<void> t = billingTest(type, context, printer);
    return t;
  }

private:
  // After a save, the invoice design takes the printer fields without writing,
  // so receipts follow at once.
  QCoro::Task<void> change(std::function<void(BillingSettingsModel&)> apply) {
    // Copied into the coroutine before the first wait: the section may close during the save, and
    // its policy with it, so no member may be used after the co_await. The record is read from the
    // provider only after the save, so that the design takes over the new values; without a record
    // it is left alone.
    Ref ref = ref_;
    QCoro::Task<void> saving = edit_(std::move(apply));
    co_await std::move(saving);
    if (const BillingSettingsModel* held = ref.read(billingSettingsProvider).record())
      ref.read(billingPreviewProvider).adoptPrinter(held->autoPrint, held->paperSize, held->printerName);
  }
  static QCoro::Task<void> billingTest(QString type, PrintContext context, QString printer) {
    LocalLogService::log(QStringLiteral("🚀 Iniciando _testPrint con tipo: ") + type);
    if (type == kPrinterSunmi) {
      // Two outcomes are told apart: a plain false from initPrinter() is shown to the user, while
      // an exception from either Sunmi call is only logged.
      std::optional<QString> failure;
      try {
        QCoro::Task<bool> init = SunmiPrinterService::initPrinter();
        const bool connected = co_await std::move(init);
        LocalLogService::log(QStringLiteral("Sunmi isConnected: ") +
                             (connected ? QStringLiteral("true") : QStringLiteral("false")));
        if (connected) {
          QCoro::Task<void> ticket = SunmiPrinterService::printTestTicket();
          co_await std::move(ticket);
          LocalLogService::log(QStringLiteral("✅ Ticket prueba Sunmi enviado"));
        } else {
          LocalLogService::log(QStringLiteral("⚠️ initPrinter() devolvió false para Sunmi"));
          context.showError(kNoSunmi, 4000);
        }
      } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
      }
      if (failure) LocalLogService::log(QStringLiteral("❌ Error en _testPrint Sunmi: ") + *failure);
      // Ends the Sunmi case here; otherwise the PDF test below would be sent as well.
      co_return;
    }
    std::optional<QString> failure;
    try {
      // Types other than Sunmi, Bluetooth included, are tested this way: a PDF is made with the
      // current time and handed off under the stored printer name.
      QCoro::Task<PrintOutcome> handOff =
          handOffPdf(generatePrinterTestPdf(TimeSource::current().localNow()), context, QString(), printer, true);
      co_await std::move(handOff);
      LocalLogService::log(QStringLiteral("✅ Prueba PDF enviada correctamente"));
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
    }
    if (failure) LocalLogService::log(QStringLiteral("❌ Error enviando prueba PDF: ") + *failure);
  }

  Ref ref_;
  BillingSettingsModel record_;
  BillingEdit edit_;
};

class CashPolicy : public PrinterSectionPolicy {
public:
  // Holds a copy of the record like the billing policy, but its writes go straight to edit_ with
  // no step afterwards.
  CashPolicy(ClosingPreviewModel record, ClosingEdit edit) : record_(std::move(record)), edit_(std::move(edit)) {}
  void setRecord(ClosingPreviewModel record) { record_ = std::move(record); }
  PrinterFamily family() const override { return PrinterFamily::cash; }
  std::optional<Stored> stored() const override {
    return Stored{record_.printerName, record_.printerMacAddress, record_.paperSize, record_.autoPrint};
  }
  QCoro::Task<void> storePrinter(std::optional<QString> name, std::optional<QString> id) override {
    return edit_([name, id](ClosingPreviewModel& m) {
      m.printerName = name.value_or(QString());
      m.printerMacAddress = id.value_or(QString());
    });
  }
  QCoro::Task<void> storePaper(QString paper) override {
    return edit_([paper](ClosingPreviewModel& m) { m.paperSize = paper; });
  }
  QCoro::Task<void> storeAutoPrint(bool on) override {
    return edit_([on](ClosingPreviewModel& m) { m.autoPrint = on; });
  }
  // The record is passed as a copy, so the test prints with the settings of the moment it was
  // started, even if setRecord() runs while it waits.
  QCoro::Task<void> testPrint(QString type, PrintContext context) override { return cashTest(type, context, record_); }

private:
  static QCoro::Task<void> cashTest(QString type, PrintContext context, ClosingPreviewModel record) {
    if (type == kPrinterSunmi) {
      // Starts as true so that an exception from initPrinter() is logged and the print still goes
      // on; only a plain false stops it with the message.
      bool connected = true;
      try {
        QCoro::Task<bool> init = SunmiPrinterService::initPrinter();
        connected = co_await std::move(init);
      } catch (const std::exception& e) {
        Console::print(QStringLiteral("Error Sunmi: ") + QString::fromUtf8(e.what()));
      }
      if (!connected) {
        context.showError(kNoSunmi);
        co_return;
      }
    }
    // The wait for the Sunmi printer may have outlasted the section, and nothing should be printed
    // from a closed one.
    if (!context.mounted()) co_return;
    QCoro::Task<ClosingPrintResult> printing =
        ClosingPrinterHelper::printClosing(context, sampleClosingReport(), record);
    co_await std::move(printing);
  }

  ClosingPreviewModel record_;
  ClosingEdit edit_;
};

class InventoryPolicy : public PrinterSectionPolicy {
public:
  // Keeps no copy of the record. stored() asks the provider on each call, and gives nullopt as
  // long as that has no record.
  explicit InventoryPolicy(Ref ref) : ref_(std::move(ref)) {}
  PrinterFamily family() const override { return PrinterFamily::inventory; }
  std::optional<Stored> stored() const override {
    const GeneralSettingsModel* m = ref_.read(generalSettingsProvider).record();
    if (!m) return std::nullopt;
    // Inventory has no automatic printing, so the last field is fixed at false.
    return Stored{m->inventoryPrinterName, m->inventoryPrinterMacAddress, m->inventoryPaperSize, false};
  }
  QCoro::Task<void> storePrinter(std::optional<QString> name, std::optional<QString> id) override {
    return storeBoth(ref_, name, id);
  }
  QCoro::Task<void> storePaper(QString paper) override {
    return ref_.read(generalSettingsProvider).updateInventoryPaperSize(paper);
  }
  // The constructor makes no switch for inventory, so there is nothing to save; the finished task
  // only satisfies the interface.
  QCoro::Task<void> storeAutoPrint(bool) override { return nothing(); }
  QCoro::Task<void> testPrint(QString type, PrintContext context) override {
    return inventoryTest(ref_, type, context);
  }

private:
  static QCoro::Task<void> nothing() { co_return; }
  // Awaited in order: the name, then the identifier.
  static QCoro::Task<void> storeBoth(Ref ref, std::optional<QString> name, std::optional<QString> id) {
    // An exception from the first write leaves the coroutine at its co_await, so the identifier is
    // not written after a name that failed.
    QCoro::Task<void> first = ref.read(generalSettingsProvider).updateInventoryPrinterName(name);
    co_await std::move(first);
    QCoro::Task<void> second = ref.read(generalSettingsProvider).updateInventoryPrinterMacAddress(id);
    co_await std::move(second);
  }
  static QCoro::Task<void> inventoryTest(Ref ref, QString type, PrintContext context) {
    if (type == kPrinterSunmi) {
      // Not caught here, unlike in the other two tests: an exception passes through
      // PrinterSection::testPrint() to the detach() that started it.
      QCoro::Task<bool> init = SunmiPrinterService::initPrinter();
      const bool connected = co_await std::move(init);
      if (!connected) {
        context.showError(kNoSunmi);
        co_return;
      }
    }
    if (!context.mounted()) co_return;
    // The headings, rows and titles are samples; `ref` is handed to reportPrintRequest() with them
    // and is this coroutine's own copy, valid after the wait above.
    const SampleTableReport sample = sampleInventoryReport();
    const ReportPrintRequest request =
        reportPrintRequest(ref, sample.headings, sample.rows, sample.title, sample.subtitle);
    QCoro::Task<void> printing = ReportPrinterHelper::printReport(context, request);
    co_await std::move(printing);
  }

  Ref ref_;
};

}  // namespace

// ------------------------------------------------------------------ section

PrinterSection::PrinterSection(Ref ref, std::unique_ptr<PrinterSectionPolicy> policy, QWidget* parent)
    : QWidget(parent), ref_(std::move(ref)), policy_(std::move(policy)), scan_(new BlePrinterScan(this)) {
  // The scan button's text and the list of found devices are drawn from the scan's state, so each
  // change rebuilds the panel.
  connect(scan_, &BlePrinterScan::changed, this, [this] { buildPanel(); });
  const PrinterFamily family = policy_->family();
  const bool inventory = family == PrinterFamily::inventory;
  const SettingsSectionFrame frame = settingsSectionFrame(this);
  progress_ = frame.progress;
  progress_->hide();
  content_ = frame.content;
  QVBoxLayout* column = frame.column;
  column->setSpacing(10);

  // Inventory gets no switch at all, which is why refresh() tests autoPrint_ before using it.
  if (!inventory) {
    auto* row = new SettingsSwitchRow(family == PrinterFamily::billing
                                          ? QStringLiteral("Impresión automática")
                                          : QStringLiteral("Imprimir automáticamente al cerrar caja"),
                                      family == PrinterFamily::billing
                                          ? QStringLiteral("Imprimir factura al finalizar venta sin preguntar.")
                                          : QStringLiteral("Activa esta opción para imprimir el reporte de cierre sin "
                                                           "confirmación."),
                                      content_);
    autoPrint_ = row->toggle();
    autoPrint_->setObjectName(QStringLiteral("autoPrintSwitch"));
    connect(autoPrint_, &QAbstractButton::toggled, this, [this](bool on) { setAutoPrint(on); });
    column->addWidget(row);
  }
  column->addWidget(settingsHeading(QStringLiteral("Tipo de Conexión"), content_));
  if (family == PrinterFamily::cash) {
    auto* line =
        new QLabel(QStringLiteral("Esta impresora también se usa para imprimir los reportes de planilla."), content_);
    line->setProperty("tone", "muted");
    line->setStyleSheet(QStringLiteral("font-style: italic;"));
    column->addWidget(line);
  } else if (inventory) {
    auto* line = new QLabel(QStringLiteral("Impresora usada al exportar/imprimir reportes de inventario."), content_);
    line->setProperty("tone", "muted");
    column->addWidget(line);
  }
  typePicker_ = new QComboBox(content_);
  typePicker_->setObjectName(QStringLiteral("connectionType"));
  typePicker_->addItem(QStringLiteral("Bluetooth (Tiqueteras portátiles)"), kPrinterBluetooth);
  typePicker_->addItem(QStringLiteral("Impresora de Sistema (PC / Wi-Fi / USB)"), kPrinterSystem);
  typePicker_->addItem(QStringLiteral("Sunmi (Impresora interna del hardware)"), kPrinterSunmi);
  typePicker_->setMinimumHeight(40);
  // `activated` comes only from a choice by the user. refresh() can therefore set the index
  // without chooseType() running and storing something.
  connect(typePicker_, &QComboBox::activated, this, [this](int i) { chooseType(typePicker_->itemData(i).toString()); });
  column->addWidget(typePicker_);
  // The panel itself stays for the life of the section; buildPanel() only exchanges what is in its
  // layout.
  panel_ = new QWidget(content_);
  panelLayout_ = new QVBoxLayout(panel_);
  panelLayout_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(panel_);

  // The button is made once here but placed by family: for inventory above the paper sizes and
  // centred, for billing and cash below them.
  testButton_ = new QPushButton(family == PrinterFamily::cash ? QStringLiteral("Realizar prueba de impresión")
                                                              : QStringLiteral("Probar impresión"),
                                content_);
  testButton_->setObjectName(QStringLiteral("testPrint"));
  testButton_->setIcon(appIcon(AppIcon::print, AppTheme::current().scheme.primary, 20));
  testButton_->setMinimumHeight(44);
  connect(testButton_, &QPushButton::clicked, this,
          [this] { detach(testPrint(), QStringLiteral("PrinterSection::testPrint")); });
  if (inventory) column->addWidget(testButton_, 0, Qt::AlignHCenter);

  column->addWidget(settingsHeading(QStringLiteral("Tamaño del papel"), content_));
  auto* papers = new QFrame(content_);
  papers->setObjectName(QStringLiteral("paperChoices"));
  papers->setStyleSheet(QStringLiteral("QFrame#paperChoices { border: 1px solid %1; border-radius: 12px; }")
                            .arg(AppTheme::current().semantic.hairline.name(QColor::HexArgb)));
  auto* paperColumn = new QVBoxLayout(papers);
  auto* group = new QButtonGroup(this);
  for (const PaperChoice& choice : paperChoices(family)) {
    auto* radio = new QRadioButton(choice.label, papers);
    // refresh() finds the radio button to check by comparing this property with the stored paper,
    // so it has to hold the stored value and not the label.
    radio->setProperty("paper", choice.value);
    radio->setStyleSheet(QStringLiteral("border: none;"));
    group->addButton(radio);
    papers_.append(radio);
    paperColumn->addWidget(radio);
    // `clicked` is not sent by setChecked(), so showing a stored paper does not write it again.
    connect(radio, &QRadioButton::clicked, this, [this, value = choice.value] { choosePaper(value); });
  }
  column->addWidget(papers);
  if (!inventory) column->addWidget(testButton_);

  // refresh() below selects type_ in the picker, so it must be set first. Inventory's record may
  // still be loading; it starts as a system printer, and refresh() works out the real type when
  // the first record is there.
  if (!inventory) {
    // Billing and cash know their record now.
    if (const auto s = policy_->stored()) type_ = initialPrinterType(family, s->name, s->identifier);
    typeDerived_ = true;
  } else {
    type_ = kPrinterSystem;
  }
  // A QCoro task runs at once up to its first wait and could reach buildPanel(), so it starts only
  // now that the panel and type_ exist.
  detach(loadPrinters(), QStringLiteral("PrinterSection::loadPrinters"));
  refresh();
}

PrinterSection::~PrinterSection() = default;

// Puts the controls back to the stored values. It runs at construction, when a new record arrives
// and after a failed write, so it must not store anything itself.
void PrinterSection::refresh() {
  const std::optional<PrinterSectionPolicy::Stored> s = policy_->stored();
  if (policy_->family() == PrinterFamily::inventory) {
    const auto& state = ref_.read(generalSettingsProvider).state();
    // Only inventory can be without a record: the progress bar follows the provider's loading, and
    // the controls stay hidden until there are values for them.
    progress_->setVisible(state.isLoading());
    content_->setVisible(s.has_value());
    if (!s) return;
    // Worked out once only. A user who has picked Bluetooth but not yet linked a printer has
    // stored nothing, and a later refresh for a new paper size would otherwise throw the picker
    // back to the old type.
    if (!typeDerived_) {
      type_ = initialPrinterType(PrinterFamily::inventory, s->name, s->identifier);
      typeDerived_ = true;
    }
  }
  if (!s) return;
  // A type that is not in the list gives −1, which leaves the picker without a selection.
  typePicker_->setCurrentIndex(typePicker_->findData(type_));
  if (autoPrint_) autoPrint_->setOn(s->autoPrint);
  for (QRadioButton* r : papers_) {
    // Keeps a `toggled` signal from reaching listeners while the stored choice is put back.
    const QSignalBlocker block(r);
    r->setChecked(r->property("paper").toString() == s->paper);
  }
  buildPanel();
}

// Redraws everything that depends on the connection type. It clears the panel first, so it can be
// called at any moment and any number of times, and it does nothing more while there is no stored
// record.
void PrinterSection::buildPanel() {
  clearLayout(panelLayout_);
  // Both pointed into the panel just cleared, and not every case below makes them again.
  systemPicker_ = nullptr;
  scanButton_ = nullptr;
  const std::optional<PrinterSectionPolicy::Stored> s = policy_->stored();
  if (!s) return;
  const AppTheme& t = AppTheme::current();
  const PrinterFamily family = policy_->family();
  const bool inventory = family == PrinterFamily::inventory;
  // The two tests split the types so that at most one is true, and they differ in where an unknown
  // type goes: inventory treats it as a system printer, billing and cash as Bluetooth. For Sunmi
  // both are false and the panel stays empty.
  const bool system = inventory ? (type_ != kPrinterSunmi && type_ != kPrinterBluetooth) : type_ == kPrinterSystem;
  const bool bluetooth = inventory ? type_ == kPrinterBluetooth : (type_ != kPrinterSunmi && type_ != kPrinterSystem);
  if (system) {
    // loadPrinters() calls this method again when the list arrives or, for billing and cash, when
    // the time is up.
    if (!printersLoaded_) {
      panelLayout_->addWidget(new Spinner(24, 3, t.scheme.primary, panel_), 0, Qt::AlignHCenter);
      return;
    }
    // Inventory skips this box: with no printers it still gets the picker, holding just "Sin
    // configurar", so that a stored printer can be taken back.
    if (printers_.isEmpty() && !inventory) {
      auto* box = new QLabel(family == PrinterFamily::billing
                                 ? QStringLiteral("No se encontraron impresoras disponibles en el sistema operativo.")
                                 : QStringLiteral("No se encontraron impresoras disponibles en el sistema."),
                             panel_);
      box->setObjectName(QStringLiteral("noPrinters"));
      box->setWordWrap(true);
      box->setStyleSheet(
          QStringLiteral("background: %1; color: %2; border: 1px solid %2; border-radius: 10px; padding: 10px;")
              .arg(withAlpha(t.semantic.warning, 0.10).name(QColor::HexArgb), t.semantic.warning.name()));
      panelLayout_->addWidget(box);
      return;
    }
    systemPicker_ = new QComboBox(panel_);
    systemPicker_->setObjectName(QStringLiteral("systemPrinter"));
    systemPicker_->addItem(inventory ? QStringLiteral("Sin configurar") : QStringLiteral("Ninguna"));
    for (const QString& name : printers_) systemPicker_->addItem(name);
    const QString stored = s->name.value_or(QString());
    // Entry 0 means no printer, so a printer's entry is its list index plus one: with A and B in
    // the list, a stored B has index 1 and is entry 2. A stored name missing from the list shows
    // entry 0, but stays stored, because setCurrentIndex() does not send `activated`.
    const int at = stored.isEmpty() ? -1 : int(printers_.indexOf(stored));
    systemPicker_->setCurrentIndex(at < 0 ? 0 : at + 1);
    if (family == PrinterFamily::cash)
      systemPicker_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    connect(systemPicker_, &QComboBox::activated, this, [this](int i) { chooseSystemEntry(i); });
    panelLayout_->addWidget(systemPicker_);
  } else if (bluetooth) {
    panelLayout_->addWidget(settingsHeading(family == PrinterFamily::cash
                                                ? QStringLiteral("Búsqueda y Vinculación Bluetooth")
                                                : QStringLiteral("Búsqueda y Vinculación"),
                                            panel_));
    auto* status = new QFrame(panel_);
    status->setObjectName(QStringLiteral("bluetoothStatus"));
    auto* statusRow = new QHBoxLayout(status);
    auto* icon = new QLabel(status);
    icon->setPixmap(appIconPixmap(AppIcon::bluetooth, t.scheme.primary, 22));
    statusRow->addWidget(icon);
    // The identifier decides, not the name: choosing a system or Sunmi printer stores a name
    // without an identifier, and that must not show up as a Bluetooth link.
    const bool linked = s->identifier && !s->identifier->isEmpty();
    auto* text = new QLabel(linked ? QStringLiteral("Vinculada: ") + s->name.value_or(QString()) +
                                         QStringLiteral("\nMAC: ") + *s->identifier
                                   : QStringLiteral("Ninguna impresora vinculada"),
                            status);
    text->setObjectName(QStringLiteral("bluetoothStatusText"));
    statusRow->addWidget(text, 1);
    if (linked) {
      auto* remove = new QToolButton(status);
      remove->setObjectName(QStringLiteral("unlinkPrinter"));
      remove->setToolTip(QStringLiteral("Desvincular"));
      remove->setIcon(appIcon(AppIcon::close, t.scheme.error, 20));
      remove->setAutoRaise(true);
      connect(remove, &QToolButton::clicked, this, [this] { unlink(); });
      statusRow->addWidget(remove);
    }
    panelLayout_->addWidget(status);
    scanButton_ = new QPushButton(
        scan_->isScanning() ? QStringLiteral("Buscando...") : QStringLiteral("Buscar tiqueteras Bluetooth"), panel_);
    scanButton_->setObjectName(QStringLiteral("scanPrinters"));
    scanButton_->setIcon(appIcon(AppIcon::bluetoothSearching, t.scheme.primary, 20));
    // No second scan can be started from here while one runs; the scan's next change draws the
    // button anew.
    scanButton_->setEnabled(!scan_->isScanning());
    scanButton_->setMinimumHeight(40);
    connect(scanButton_, &QPushButton::clicked, this,
            [this] { detach(startScan(), QStringLiteral("PrinterSection::startScan")); });
    panelLayout_->addWidget(scanButton_);
    if (!scan_->found().isEmpty()) {
      panelLayout_->addWidget(new QLabel(QStringLiteral("Dispositivos cercanos (Toca para vincular):"), panel_));
      for (const FoundPrinter& device : scan_->found()) {
        auto* row = new QPushButton(panel_);
        row->setObjectName(QStringLiteral("foundPrinter"));
        row->setProperty("deviceId", device.id);
        row->setText((device.name.isEmpty() ? QStringLiteral("Desconocido") : device.name) + QLatin1Char('\n') +
                     device.id);
        row->setIcon(appIcon(AppIcon::print, t.semantic.muted, 20));
        row->setFlat(true);
        row->setStyleSheet(QStringLiteral("text-align: left; padding: 6px;"));
        // The device is captured by value, since the list it comes from belongs to the scan and
        // may change while the row is on screen.
        connect(row, &QPushButton::clicked, this, [this, device] { link(device); });
        panelLayout_->addWidget(row);
      }
    }
  }
  settingsFadeIn(panel_, 300);
}

// The answer and the time limit race, and printersLoaded_ decides: whichever comes first sets it,
// and the other then does nothing. Inventory has no limit, so its spinner stays until the list
// arrives.
QCoro::Task<void> PrinterSection::loadPrinters() {
  QPointer<PrinterSection> self(this);
  const PrinterFamily family = policy_->family();
  if (family != PrinterFamily::inventory) {
    // Billing and cash give the list 10 s; then it stays empty.
    TimeSource::current().singleShot(10'000, this, [self, family] {
      // With a list that came after 3 s, the timer still fires at 10 s and stops here.
      if (!self || self->printersLoaded_) return;
      const QString text =
          QStringLiteral("❌ Error cargando impresoras sistema: ") + QStringLiteral("tiempo agotado (10 s)");
      if (family == PrinterFamily::billing)
        LocalLogService::log(text);
      else
        Console::print(text);
      self->printersLoaded_ = true;
      self->buildPanel();
    });
  }
  QCoro::Task<QStringList> listing = getAvailablePrinters();
  const QStringList names = co_await std::move(listing);
  // A late list is dropped rather than shown, so the panel does not change under the user after
  // the box about missing printers has appeared.
  if (!self || self->printersLoaded_) co_return;  // closed, or given up on
  self->printers_ = names;
  self->printersLoaded_ = true;
  self->buildPanel();
}

// `write` is already running when it gets here, because QCoro tasks start when they are called;
// this only waits for its result and reports it. An empty text asks for silence on success.
QCoro::Task<void> PrinterSection::store(QCoro::Task<void> write, QString text, int durationMs, bool successColour) {
  QPointer<PrinterSection> self(this);
  QCoro::Task<bool> saved = awaitSettingsWrite(this, std::move(write));
  const bool ok = co_await std::move(saved);
  // Members may be used from here on only because the section is known to exist.
  if (!self) co_return;
  if (!ok) {
    // The user's choice is still on the controls though it was not saved.
    self->refresh();  // the stored values again
    co_return;
  }
  // Billing uses this when a Sunmi or system printer is chosen, and billing and inventory when a
  // printer is unlinked.
  if (text.isEmpty()) co_return;
  if (text == kSavedText)
    showSavedNote(this, durationMs);
  else
    note(this, text, successColour ? SnackBarRole::success : SnackBarRole::neutral, durationMs,
         policy_->family() == PrinterFamily::cash ? 350 : 0);
}

// The new type shows at once. For Bluetooth and system printers it is not saved: the next step,
// choosing or linking a printer, does the first write, so leaving before that keeps the old
// printer.
void PrinterSection::chooseType(const QString& type) {
  type_ = type;
  buildPanel();
  if (type != kPrinterSunmi) return;  // only the Sunmi type stores anything
  const PrinterFamily family = policy_->family();
  const QString text = family == PrinterFamily::cash        ? QStringLiteral("Impresora Sunmi seleccionada")
                       : family == PrinterFamily::inventory ? kSavedText
                                                            : QString();
  // Sunmi needs no further choice, so its fixed name is stored as the printer, without an
  // identifier.
  detach(store(policy_->storePrinter(kSunmiPrinterName, std::nullopt), text,
               family == PrinterFamily::inventory ? 1000 : 2000, true),
         QStringLiteral("PrinterSection::sunmi"));
}

// Turns the picker's entry back into a name, the reverse of the index step in buildPanel(): entry
// 2 is printers_[1]. Entry 0, or one beyond the list, means no printer, which inventory stores as
// nullopt and the other two as an empty text.
void PrinterSection::chooseSystemEntry(int index) {
  const PrinterFamily family = policy_->family();
  std::optional<QString> name;
  if (index > 0 && index <= printers_.size())
    name = printers_[index - 1];
  else if (family != PrinterFamily::inventory)
    name = QString();  // "Ninguna": the empty text
  const QString text = family == PrinterFamily::cash        ? QStringLiteral("Impresora de sistema seleccionada")
                       : family == PrinterFamily::inventory ? kSavedText
                                                            : QString();
  // The identifier is passed as nullopt, which billing and cash write as an empty text, so the
  // address of an earlier Bluetooth printer does not stay beside the new name.
  detach(store(policy_->storePrinter(name, std::nullopt), text, family == PrinterFamily::inventory ? 1000 : 2000, true),
         QStringLiteral("PrinterSection::system"));
}

void PrinterSection::choosePaper(const QString& value) {
  // Inventory's saved note is shown for one second, that of the other families for two.
  const int ms = policy_->family() == PrinterFamily::inventory ? 1000 : 2000;
  detach(store(policy_->storePaper(value), kSavedText, ms, true), QStringLiteral("PrinterSection::paper"));
}

// Reached for billing and cash alone, the families that have the switch.
void PrinterSection::setAutoPrint(bool on) {
  detach(store(policy_->storeAutoPrint(on), kSavedText, 2000, true), QStringLiteral("PrinterSection::autoPrint"));
}

// Stores name and identifier in one call, since the panel counts a printer as linked by its
// identifier and shows both.
void PrinterSection::link(const FoundPrinter& device) {
  const PrinterFamily family = policy_->family();
  const QString text = family == PrinterFamily::cash ? QStringLiteral("Impresora vinculada: ") + device.name
                                                     : QStringLiteral("✅ Impresora vinculada: ") + device.name;
  detach(store(policy_->storePrinter(device.name, device.id), text, family == PrinterFamily::cash ? 2000 : 4000, true),
         QStringLiteral("PrinterSection::link"));
}

void PrinterSection::unlink() {
  const PrinterFamily family = policy_->family();
  const bool inventory = family == PrinterFamily::inventory;
  // "No printer" has the same two forms as in chooseSystemEntry(): nullopt for inventory, empty
  // text otherwise. The name is removed along with the identifier, so nothing of the old printer
  // is left to print to.
  const std::optional<QString> none = inventory ? std::nullopt : std::optional<QString>(QString());
  detach(store(policy_->storePrinter(none, none),
               family == PrinterFamily::cash ? QStringLiteral("Impresora desvinculada") : QString(), 2000, true),
         QStringLiteral("PrinterSection::unlink"));
}

const QList<FoundPrinter>& PrinterSection::found() const { return scan_->found(); }
bool PrinterSection::isScanning() const { return scan_->isScanning(); }

QCoro::Task<void> PrinterSection::startScan() {
  QPointer<PrinterSection> self(this);
  const PrinterFamily family = policy_->family();
  // The error callback captures the family alone and no pointer to the section, so it can still be
  // called after the section has closed.
  QCoro::Task<bool> scanning = scan_->start([family](QString error) {
    switch (family) {
      case PrinterFamily::billing:
        LocalLogService::log(QStringLiteral("Error escaneando BT: ") + error);
        break;
      case PrinterFamily::inventory:
        LocalLogService::log(QStringLiteral("Error escaneando BT (inventario): ") + error);
        break;
      case PrinterFamily::cash:
        Console::print(QStringLiteral("Error escaneando BT: ") + error);
        break;
    }
  });
  const bool supported = co_await std::move(scanning);
  // A false result brings up the message that Bluetooth is not supported; errors during a scan go
  // to the log or console through the callback instead.
  if (self && !supported)
    showSnackBar(this, QStringLiteral("Este dispositivo no soporta Bluetooth"), SnackBarRole::error);
}

QCoro::Task<void> PrinterSection::testPrint() {
  // The type is the one on screen at the click, even if no printer of that type has been stored.
  // Nothing of the section is used after the wait, so it may close during the print.
  QCoro::Task<void> printing = policy_->testPrint(type_, contextOf(this, ref_));
  co_await std::move(printing);
}

// ------------------------------------------------------------------ families

BillingPrinterSection::BillingPrinterSection(Ref ref, BillingSettingsModel record, BillingEdit edit, QWidget* parent)
    : PrinterSection(ref, std::make_unique<BillingPolicy>(ref, std::move(record), std::move(edit)), parent) {
  setObjectName(QStringLiteral("BillingPrinterSection"));
}

void BillingPrinterSection::setRecord(BillingSettingsModel record) {
  // The cast holds because this class's constructor is what passes in a BillingPolicy. The record
  // must be replaced before refresh(), which reads it through stored(); type_ is not worked out
  // again, so the user's picked type stays.
  static_cast<BillingPolicy&>(policy()).setRecord(std::move(record));
  refresh();
}

CashPrinterSection::CashPrinterSection(Ref ref, ClosingPreviewModel record, ClosingEdit edit, QWidget* parent)
    : PrinterSection(ref, std::make_unique<CashPolicy>(std::move(record), std::move(edit)), parent) {
  setObjectName(QStringLiteral("CashPrinterSection"));
}

void CashPrinterSection::setRecord(ClosingPreviewModel record) {
  // As for billing: the policy was made as a CashPolicy above, and it must have the new record
  // before the controls are refreshed.
  static_cast<CashPolicy&>(policy()).setRecord(std::move(record));
  refresh();
}

InventoryPrinterSection::InventoryPrinterSection(Ref ref, QWidget* parent)
    : PrinterSection(ref, std::make_unique<InventoryPolicy>(ref), parent) {
  setObjectName(QStringLiteral("InventoryPrinterSection"));
  // The base constructor has already refreshed once, possibly without a record. Each notice from
  // the provider refreshes again, which is how the controls appear after loading and follow later
  // changes.
  sub_ = ref.listen<GeneralSettingsNotifier>(generalSettingsProvider, [this](GeneralSettingsNotifier&) { refresh(); });
}

#include "moc_printer_sections.cpp"
