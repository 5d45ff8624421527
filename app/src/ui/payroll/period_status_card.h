#pragma once
// The card at the top of the payroll home: whether a period is active, and
// the one action that fits (open one, or close the active one) with its
// dialog. "Abrir Periodo" stays disabled until the period holder's first read.

#include "base/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QPointer>

class QLabel;
class QPushButton;

class PeriodStatusCard : public QFrame {
  Q_OBJECT
public:
  explicit PeriodStatusCard(Ref ref, QWidget* parent = nullptr);

  QPushButton* actionButton() const { return button_; }
  QString titleText() const;
  QString lineText() const;

  // "Acceso denegado: No tienes permiso para " + action + ".", 2 s.
  void showAccessDenied(const QString& action);

private:
  void refresh();
  void onAction();
  QCoro::Task<void> showModernOpenDialog();
  QCoro::Task<void> showModernCloseDialog(bool canPrint);

  Ref ref_;
  QLabel* icon_;
  QLabel* title_;
  QLabel* line_;
  QPushButton* button_;
  ProviderSubscription period_;
  ProviderSubscription auth_;
};

// The open dialog: the date of today, "Cancelar" and "Confirmar"; closes with
// true once the period is open.
class OpenPeriodDialog : public QFrame {
  Q_OBJECT
public:
  OpenPeriodDialog(Ref ref, QWidget* parent = nullptr);
  QString dateText() const { return dateText_; }
  QPushButton* confirmButton() const { return confirm_; }
  QPushButton* cancelButton() const { return cancel_; }
  bool isBusy() const { return busy_; }

  QCoro::Task<void> confirm();

private:
  void setBusy(bool busy);
  Ref ref_;
  QString dateText_;
  QPushButton* confirm_;
  QPushButton* cancel_;
  bool busy_ = false;
};

class QCheckBox;

// The close dialog: "Enviar al correo", "Imprimir", "Cancelar", "Confirmar".
class ClosePeriodDialog : public QFrame {
  Q_OBJECT
public:
  ClosePeriodDialog(Ref ref, bool canPrint, QWidget* parent = nullptr);
  QCheckBox* emailBox() const { return email_; }
  QCheckBox* printBox() const { return print_; }
  QPushButton* confirmButton() const { return confirm_; }
  bool isBusy() const { return busy_; }

  QCoro::Task<void> confirm();

private:
  void setBusy(bool busy);
  Ref ref_;
  bool canPrint_;
  QCheckBox* email_;
  QCheckBox* print_;
  QPushButton* confirm_;
  QPushButton* cancel_;
  bool busy_ = false;
};
