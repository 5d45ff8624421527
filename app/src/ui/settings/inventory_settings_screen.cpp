/*
 * Builds the stock settings section and the page whose expandable cards hold it and the printer
 * section. Each edit in the section starts an update on the general settings notifier and hands
 * the resulting task to store(), which shows a short note on success and refreshes on failure. In
 * the other direction the subscription calls refresh(), which copies the record into the widgets
 * and shows the further options only while inventory is enabled. The threshold field is the
 * exception: while it has the focus its text is left alone, and text not confirmed with Enter is
 * replaced once the focus leaves.
 */
#include "ui/settings/inventory_settings_screen.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "state/settings/general_settings_provider.h"
#include "state/settings/settings_rules.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/key_focus.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QVBoxLayout>

InventoryGeneralSection::InventoryGeneralSection(Ref ref, QWidget* parent) : QWidget(parent), ref_(std::move(ref)) {
  setObjectName(QStringLiteral("InventoryGeneralSection"));
  const AppTheme& t = AppTheme::current();
  const SettingsSectionFrame frame = settingsSectionFrame(this);
  // refresh() sets the visibility of these two independently: the bar follows the loading state,
  // the content follows the presence of a record. Both can be visible while a known record is
  // being reloaded.
  progress_ = frame.progress;
  content_ = frame.content;
  QVBoxLayout* column = frame.column;

  auto* inventoryRow = new SettingsSwitchRow(
      QStringLiteral("Habilitar inventario"),
      QStringLiteral("Activa el control de stock: descuento automático al vender, kardex de movimientos y reportes de "
                     "inventario."),
      content_);
  inventory_ = inventoryRow->toggle();
  inventory_->setObjectName(QStringLiteral("inventorySwitch"));
  column->addWidget(inventoryRow);

  // One container for the divider, the threshold and the sale block, so refresh() can show or hide
  // them together and tell from its hidden flag whether they were shown before.
  revealed_ = new QWidget(content_);
  revealed_->setObjectName(QStringLiteral("inventoryOptions"));
  auto* revealColumn = new QVBoxLayout(revealed_);
  revealColumn->setContentsMargins(0, 0, 0, 0);
  revealColumn->addWidget(settingsDivider(revealed_));
  auto* thresholdRow = new QHBoxLayout;
  auto* texts = new QVBoxLayout;
  auto* title = new QLabel(QStringLiteral("Avisar cuando quede menos de"), revealed_);
  title->setStyleSheet(QStringLiteral("font-weight: 600;"));
  auto* line = new QLabel(QStringLiteral("Muestra un aviso en el panel principal si algún producto llega a ese nivel o "
                                         "menos. Déjalo vacío para desactivar el aviso."),
                          revealed_);
  line->setProperty("tone", "muted");
  line->setWordWrap(true);
  texts->addWidget(title);
  texts->addWidget(line);
  thresholdRow->addLayout(texts, 1);
  threshold_ = new QLineEdit(revealed_);
  threshold_->setObjectName(QStringLiteral("lowStockThreshold"));
  threshold_->setFixedWidth(90);
  threshold_->setAlignment(Qt::AlignCenter);
  threshold_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  // Lets eventFilter() see the field lose the focus, without a subclass of QLineEdit.
  threshold_->installEventFilter(this);
  thresholdRow->addWidget(threshold_, 0, Qt::AlignVCenter);
  revealColumn->addLayout(thresholdRow);
  revealColumn->addWidget(settingsDivider(revealed_));
  auto* blockRow = new SettingsSwitchRow(
      QStringLiteral("Impedir ventas con stock cero"),
      QStringLiteral("Si está desactivado, el stock puede bajar a negativo. Si se activa, no se podrá seleccionar un "
                     "producto sin existencias."),
      revealed_);
  block_ = blockRow->toggle();
  block_->setObjectName(QStringLiteral("blockSaleSwitch"));
  blockTitle_ = blockRow->title();
  revealColumn->addWidget(blockRow);
  column->addWidget(revealed_);

  column->addWidget(settingsDivider(content_));
  auto* info = new QHBoxLayout;
  auto* infoIcon = new QLabel(content_);
  infoIcon->setPixmap(appIconPixmap(AppIcon::info, t.semantic.muted, 18));
  info->addWidget(infoIcon, 0, Qt::AlignTop);
  auto* infoText = new QLabel(QStringLiteral("Los reportes (botón \"Correo\" de cada reporte, incluyendo Ventas "
                                             "Personalizado) se envían al correo configurado en Ajustes Generales → "
                                             "Correo del negocio."),
                              content_);
  infoText->setWordWrap(true);
  infoText->setProperty("tone", "muted");
  info->addWidget(infoText, 1);
  column->addLayout(info);

  // The three handlers below keep this pointer instead of reading the provider each time, so the
  // notifier has to outlive the section.
  GeneralSettingsNotifier* general = &ref_.read(generalSettingsProvider);
  connect(inventory_, &QAbstractButton::toggled, this, [this, general](bool on) {
    detach(store(general->updateEnableInventory(on)), QStringLiteral("InventoryGeneralSection::inventory"));
  });
  connect(block_, &QAbstractButton::toggled, this, [this, general](bool on) {
    detach(store(general->updateBlockSaleWhenOutOfStock(on)), QStringLiteral("InventoryGeneralSection::block"));
  });
  // Stored only on Enter; leaving the field stores nothing.
  connect(threshold_, &QLineEdit::returnPressed, this, [this, general] {
    detach(store(general->updateLowStockAlertThreshold(parseLowStockThreshold(threshold_->text()))),
           QStringLiteral("InventoryGeneralSection::threshold"));
  });
  // Comes after the widgets are built because refresh() uses them all. The direct call shows the
  // state that already exists.
  sub_ = ref_.listen<GeneralSettingsNotifier>(generalSettingsProvider, [this](GeneralSettingsNotifier&) { refresh(); });
  refresh();
}

// The filter runs before the field handles its own FocusOut, so the refresh is queued to run after
// that. Passing this as the context drops the queued call if the section is destroyed first. With
// 5 stored and 8 typed, leaving by Tab brings back 5. The event is still passed on, so the field
// finishes its normal focus handling.
bool InventoryGeneralSection::eventFilter(QObject* watched, QEvent* event) {
  // Once the field loses the focus, it shows the stored level again.
  if (watched == threshold_ && event->type() == QEvent::FocusOut)
    QMetaObject::invokeMethod(
        this, [this] { refresh(); }, Qt::QueuedConnection);
  return QWidget::eventFilter(watched, event);
}

void InventoryGeneralSection::refresh() {
  const GeneralSettingsNotifier& s = ref_.read(generalSettingsProvider);
  progress_->setVisible(s.state().isLoading());
  const GeneralSettingsModel* m = s.record();
  // Without a record the content is hidden and the controls keep their last values.
  content_->setVisible(m != nullptr);
  if (!m) return;
  // A focused field keeps what is being typed.
  const QString stored = m->lowStockAlertThreshold ? QString::number(*m->lowStockAlertThreshold) : QString();
  // The comparison avoids a needless setText(), which would reset the cursor, the selection and
  // the undo history. No write follows from it, since only returnPressed is connected. An unset
  // level shows as an empty field.
  if (!holdsKeyFocus(threshold_) && threshold_->text() != stored) threshold_->setText(stored);
  inventory_->setOn(m->enableInventory);
  block_->setOn(m->blockSaleWhenOutOfStock);
  // The title takes the error colour while sales are blocked. Both branches repeat the weight
  // because setStyleSheet() replaces the whole sheet.
  blockTitle_->setStyleSheet(
      m->blockSaleWhenOutOfStock
          ? QStringLiteral("font-weight: 600; color: %1;").arg(AppTheme::current().scheme.error.name())
          : QStringLiteral("font-weight: 600;"));
  // Read before setVisible() changes it. isHidden() looks at this widget's own flag; isVisible()
  // would also be false whenever a parent is hidden, and the effect would then run again for
  // options that had been on all along.
  const bool wasShown = !revealed_->isHidden();
  revealed_->setVisible(m->enableInventory);
  if (m->enableInventory && !wasShown) settingsFadeIn(revealed_, 250);
}

// The common end of all three edits. The task is moved along because it cannot be copied, and the
// guarded pointer covers a section destroyed during the write. On failure refresh() returns the
// switches to the record, but a threshold field that still has the focus after Enter keeps the
// typed text.
QCoro::Task<void> InventoryGeneralSection::store(QCoro::Task<void> write) {
  QPointer<InventoryGeneralSection> self(this);
  QCoro::Task<bool> saved = awaitSettingsWrite(this, std::move(write));
  const bool ok = co_await std::move(saved);
  if (!self) co_return;
  if (!ok)
    self->refresh();
  else if (settingsShown(self))
    showSavedNote(self, 1000);
}

InventorySettingsScreen::InventorySettingsScreen(Ref ref, QWidget* parent)
    : SettingsPage(std::move(ref), QStringLiteral("Configuración de Inventario"), parent) {
  setObjectName(QStringLiteral("InventorySettingsScreen"));
  column()->addWidget(settingsHeading(QStringLiteral("Ajustes disponibles"), this));
  accordion_ = new SettingsAccordion(this);
  // The card factories capture this copy and not the page, so they do not depend on the page's
  // members when a card calls them.
  Ref r = ref_;
  auto* general = new ExpandableSettingsCard(
      AppIcon::inventory, QStringLiteral("Opciones generales"),
      QStringLiteral("Control de stock, aviso de stock bajo y correo de reportes"),
      [r]() -> QWidget* { return new InventoryGeneralSection(r); }, this);
  auto* printing = new ExpandableSettingsCard(
      AppIcon::print, QStringLiteral("Impresión"),
      QStringLiteral("Impresora y tamaño de papel para reportes de inventario"),
      [r]() -> QWidget* { return new InventoryPrinterSection(r); }, this);
  // The order of this list is the order on the page. A new card belongs in it to be both
  // registered with the accordion and placed in the column.
  for (ExpandableSettingsCard* card : {general, printing}) {
    accordion_->add(card);
    column()->addWidget(card);
  }
  column()->addStretch(1);
}

#include "moc_inventory_settings_screen.cpp"
