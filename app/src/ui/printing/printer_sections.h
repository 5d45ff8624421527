#pragma once
// The printer cards of the billing, cash and inventory pages: one section with
// a policy per family. Each offers the connection type (only "sunmi" stores
// anything), the system printers, the Bluetooth scan and link, the paper and,
// for billing and cash, automatic printing, plus a test print. Notes that
// confirm a stored change show only after the save succeeded; a failed save
// shows the error note and the section shows the stored values again.

#include "base/state/provider_container.h"
#include "domain/settings/billing_settings_model.h"
#include "domain/register/closing_preview_model.h"
#include "services/printing/print_context.h"
#include "state/printing/printer_section_rules.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class BlePrinterScan;

// What a section hands its change to: applied to the record held when the
// write's turn comes, stored, then published.
using BillingEdit = std::function<QCoro::Task<void>(std::function<void(BillingSettingsModel&)>)>;
using ClosingEdit = std::function<QCoro::Task<void>(std::function<void(ClosingPreviewModel&)>)>;

// One family's record, writes, texts and test print.
class PrinterSectionPolicy {
public:
  struct Stored {
    std::optional<QString> name;
    std::optional<QString> identifier;
    QString paper;
    bool autoPrint = false;
  };
  virtual ~PrinterSectionPolicy() = default;
  virtual PrinterFamily family() const = 0;
  // None while there is no record (the inventory's general settings loading or failed).
  virtual std::optional<Stored> stored() const = 0;
  // Each throws SettingsSaveError when the save failed. None clears.
  virtual QCoro::Task<void> storePrinter(std::optional<QString> name, std::optional<QString> identifier) = 0;
  virtual QCoro::Task<void> storePaper(QString paper) = 0;
  virtual QCoro::Task<void> storeAutoPrint(bool on) = 0;
  virtual QCoro::Task<void> testPrint(QString type, PrintContext context) = 0;
};

class PrinterSection : public QWidget {
  Q_OBJECT
public:
  PrinterSection(Ref ref, std::unique_ptr<PrinterSectionPolicy> policy, QWidget* parent = nullptr);
  ~PrinterSection() override;

  const QString& connectionType() const { return type_; }
  PrinterSectionPolicy& policy() const { return *policy_; }
  QComboBox* typePicker() const { return typePicker_; }
  QComboBox* systemPicker() const { return systemPicker_; }
  QPushButton* scanButton() const { return scanButton_; }
  QPushButton* testButton() const { return testButton_; }
  QList<QRadioButton*> paperButtons() const { return papers_; }
  const QList<FoundPrinter>& found() const;
  bool isScanning() const;
  bool printersLoaded() const { return printersLoaded_; }
  const QStringList& printers() const { return printers_; }
  // Redraws from the stored record.
  void refresh();

  // The user's actions.
  void chooseType(const QString& type);
  void chooseSystemEntry(int index);  // 0: "Ninguna" / "Sin configurar"
  void choosePaper(const QString& value);
  void setAutoPrint(bool on);
  void link(const FoundPrinter& device);
  void unlink();
  QCoro::Task<void> startScan();
  QCoro::Task<void> testPrint();

private:
  void buildPanel();
  QCoro::Task<void> loadPrinters();
  QCoro::Task<void> store(QCoro::Task<void> write, QString note, int durationMs, bool successColour);

  Ref ref_;
  std::unique_ptr<PrinterSectionPolicy> policy_;
  QString type_;
  bool typeDerived_ = false;
  QStringList printers_;
  bool printersLoaded_ = false;
  BlePrinterScan* scan_;  // ends its results subscription with the section

  QProgressBar* progress_ = nullptr;
  QWidget* content_ = nullptr;
  QComboBox* typePicker_ = nullptr;
  QWidget* panel_ = nullptr;
  QVBoxLayout* panelLayout_ = nullptr;
  QComboBox* systemPicker_ = nullptr;
  QPushButton* scanButton_ = nullptr;
  QPushButton* testButton_ = nullptr;
  QList<QRadioButton*> papers_;
  class SettingsSwitch* autoPrint_ = nullptr;
};

class BillingPrinterSection : public PrinterSection {
public:
  BillingPrinterSection(Ref ref, BillingSettingsModel record, BillingEdit edit, QWidget* parent = nullptr);
  void setRecord(BillingSettingsModel record);
};

class CashPrinterSection : public PrinterSection {
public:
  CashPrinterSection(Ref ref, ClosingPreviewModel record, ClosingEdit edit, QWidget* parent = nullptr);
  void setRecord(ClosingPreviewModel record);
};

class InventoryPrinterSection : public PrinterSection {
public:
  explicit InventoryPrinterSection(Ref ref, QWidget* parent = nullptr);

private:
  ProviderSubscription sub_;
};
