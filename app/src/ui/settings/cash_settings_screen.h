#pragma once
// "/ajustes/caja": how the register works (shifts, the closing lock, what
// sellers may see, the closing report by e-mail), two extra register
// functions, the register's printer and the closing-report print design.

#include "ui/printing/printer_sections.h"
#include "ui/settings/settings_widgets.h"

#include <QCheckBox>
#include <vector>

class QProgressBar;
class GeneralSettingsNotifier;

// The four hide options under the visibility switch: dense, box before label.
class SubOptionCheckbox : public QCheckBox {
public:
  SubOptionCheckbox(const QString& label, QWidget* parent = nullptr);
};

class CashGeneralSection : public QWidget {
  Q_OBJECT
public:
  explicit CashGeneralSection(Ref ref, QWidget* parent = nullptr);
  SettingsSwitch* shiftsSwitch() const { return shifts_; }
  SettingsSwitch* exitLockSwitch() const { return exitLock_; }
  SettingsSwitch* restrictSwitch() const { return restrict_; }
  SettingsSwitch* emailSwitch() const { return email_; }
  QList<SubOptionCheckbox*> hideOptions() const { return hides_; }
  QWidget* hideBlock() const { return hideBlock_; }

private:
  void refresh();
  QCoro::Task<void> changeShifts(bool on);
  QCoro::Task<void> store(QCoro::Task<void> write, bool note);

  Ref ref_;
  QProgressBar* progress_;
  QWidget* content_;
  SettingsSwitch* shifts_;
  SettingsSwitch* exitLock_;
  SettingsSwitch* restrict_;
  QFrame* restrictBlock_;
  QWidget* hideBlock_;
  QList<SubOptionCheckbox*> hides_;
  SettingsSwitch* email_;
  std::vector<ProviderSubscription> subs_;
};

class CashExtraFeaturesSection : public QWidget {
  Q_OBJECT
public:
  explicit CashExtraFeaturesSection(Ref ref, QWidget* parent = nullptr);
  SettingsSwitch* personalExpenseSwitch() const { return personal_; }
  SettingsSwitch* accumulatedSwitch() const { return accumulated_; }

private:
  void refresh();
  QCoro::Task<void> store(QCoro::Task<void> write);

  Ref ref_;
  QProgressBar* progress_;
  QWidget* content_;
  SettingsSwitch* personal_;
  SettingsSwitch* accumulated_;
  ProviderSubscription sub_;
};

class CashSettingsScreen : public SettingsPage {
  Q_OBJECT
public:
  explicit CashSettingsScreen(Ref ref, QWidget* parent = nullptr);
  SettingsAccordion* accordion() const { return accordion_; }

private:
  void refresh();

  SettingsAccordion* accordion_;
  QPointer<CashPrinterSection> printer_;
  ProviderSubscription sub_;
};

// The small refusal dialog of the shifts switch (at most 380 wide, "Entendido").
class SettingsRefusalDialog : public QFrame {
public:
  SettingsRefusalDialog(AppIcon icon, const QString& title, const QString& message, QWidget* parent = nullptr);
};
