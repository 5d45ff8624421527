#pragma once
// "/ajustes/inventario": stock control, the low-stock warning level (stored
// only on Enter) and the sale block at zero stock, plus the printer card for
// the inventory reports.

#include "ui/printing/printer_sections.h"
#include "ui/settings/settings_widgets.h"

class QLabel;
class QLineEdit;
class QProgressBar;

class InventoryGeneralSection : public QWidget {
  Q_OBJECT
public:
  explicit InventoryGeneralSection(Ref ref, QWidget* parent = nullptr);
  SettingsSwitch* inventorySwitch() const { return inventory_; }
  SettingsSwitch* blockSwitch() const { return block_; }
  QLineEdit* thresholdField() const { return threshold_; }
  QWidget* revealed() const { return revealed_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void refresh();
  QCoro::Task<void> store(QCoro::Task<void> write);

  Ref ref_;
  QProgressBar* progress_;
  QWidget* content_;
  SettingsSwitch* inventory_;
  QWidget* revealed_;
  QLineEdit* threshold_;
  SettingsSwitch* block_;
  QLabel* blockTitle_;
  ProviderSubscription sub_;
};

class InventorySettingsScreen : public SettingsPage {
  Q_OBJECT
public:
  explicit InventorySettingsScreen(Ref ref, QWidget* parent = nullptr);
  SettingsAccordion* accordion() const { return accordion_; }

private:
  SettingsAccordion* accordion_;
};
