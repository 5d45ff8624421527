#pragma once
// "/ajustes/generales": the business name and e-mail (stored on every
// keystroke, trimmed, an emptied field clears), the currency of the whole
// application and the floating-fields switch.

#include "ui/settings/settings_widgets.h"

#include <QComboBox>

class QLineEdit;
class QLabel;
class GeneralSettingsNotifier;

// The 19 currencies in their table's order: the symbol in a fixed column, the
// name and the code in brackets.
class CurrencyPicker : public QComboBox {
  Q_OBJECT
public:
  explicit CurrencyPicker(QWidget* parent = nullptr);
  // Selects the entry of `code` without reporting a change.
  void setCode(const QString& code);
  QString code() const;

signals:
  void codeChosen(const QString& code);
};

class GeneralSettingsScreen : public SettingsPage {
  Q_OBJECT
public:
  explicit GeneralSettingsScreen(Ref ref, QWidget* parent = nullptr);
  QLineEdit* nameField() const { return name_; }
  QLineEdit* emailField() const { return email_; }
  CurrencyPicker* currencyPicker() const { return currency_; }
  SettingsSwitch* floatingSwitch() const { return floating_; }

private:
  void refresh();
  QCoro::Task<void> saveName(QString typed);
  QCoro::Task<void> saveEmail(QString typed);
  QCoro::Task<void> saveCurrency(QString code);
  QCoro::Task<void> saveFloating(bool on);
  GeneralSettingsNotifier& settings() const;

  QLineEdit* name_;
  QLabel* counter_;
  QLineEdit* email_;
  CurrencyPicker* currency_;
  SettingsSwitch* floating_;
  bool filled_ = false;
  ProviderSubscription sub_;
};
