#pragma once
// "/planilla/historial": the closed payroll periods, newest first, each with
// its total, the outcome of its print and its e-mail, and the actions to
// print the report again or send it again. Statuses follow the table live.

#include "core/state/provider_container.h"
#include "infrastructure/database/tables/employees/payroll_periods_table.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QLabel>
#include <QWidget>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

// An icon and a label in a colour on a tint of it; the detail as a tooltip.
class StatusChip : public QLabel {
  Q_OBJECT
public:
  StatusChip(const QString& icon, const QString& label, const QColor& color, const QString& detail = {},
             QWidget* parent = nullptr);
  QString label() const { return label_; }

private:
  QString label_;
};

class PayrollPeriodCard : public QFrame {
  Q_OBJECT
public:
  PayrollPeriodCard(Ref ref, PayrollPeriod period, QWidget* parent = nullptr);

  QString titleText() const;
  QString emailChipText() const;
  QString emailChipTooltip() const;
  QString printChipText() const;
  bool showsSnapshotNote() const;
  QPushButton* reprintButton() const { return reprint_; }
  QPushButton* emailButton() const { return email_; }
  qint64 periodId() const { return period_.id; }
  // The same period with new print or e-mail statuses.
  void setPeriod(PayrollPeriod period);

  QCoro::Task<void> _reprint();
  QCoro::Task<void> _resendEmail();

  // "Cerrado antes del historial: …" when the snapshot is absent or unreadable.
  static bool needsSnapshotNote(const PayrollPeriod& period);

private:
  void setRunning();
  void applyStatus();
  static void _showResult(const QString& text, bool isError);

  Ref ref_;
  PayrollPeriod period_;
  QLabel* title_;
  QHBoxLayout* chips_;
  StatusChip* emailChip_ = nullptr;
  StatusChip* printChip_ = nullptr;
  QLabel* note_ = nullptr;
  QPushButton* reprint_;
  QPushButton* email_;
  bool reprinting_ = false;
  bool sending_ = false;
};

class PayrollHistoryScreen : public QWidget {
  Q_OBJECT
public:
  explicit PayrollHistoryScreen(Ref ref, QWidget* parent = nullptr);
  std::vector<PayrollPeriodCard*> cards() const;
  QString stateText() const;  // the centred text of the loading, error or empty state

private:
  void rebuild();
  Ref ref_;
  QVBoxLayout* list_;
  QLabel* state_;
  ProviderSubscription periods_;
};
