#pragma once
// "custom": the period and the figures of the custom sales report. The panel
// shows no figures; they are computed at each print or e-mail.

#include "base/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QPushButton>
#include <QWidget>
#include <functional>

class CompactDateRangeRow;
class SelectableChoiceCard;
class QLabel;

class SalesReportFiltersPanel : public QWidget {
  Q_OBJECT
public:
  SalesReportFiltersPanel(Ref ref, QString reportId = QStringLiteral("custom"), QWidget* parent = nullptr);

  // What the print and e-mail buttons run; each gets the panel and finishes
  // when its work is done (the buttons stay disabled meanwhile).
  using Action = std::function<QCoro::Task<void>(SalesReportFiltersPanel*)>;
  static void setPrintAction(Action action);
  static void setEmailAction(Action action);

  Ref ref() const { return ref_; }
  CompactDateRangeRow* dateRange() const { return range_; }
  QPushButton* emailButton() const { return email_; }
  QPushButton* printButton() const { return print_; }
  // Shown once the closing settings are loaded.
  QWidget* content() const { return content_; }
  // In the order "Ventas Totales", "Total Facturas", "Métodos Pago", "Sobrantes", "Faltantes".
  const QList<SelectableChoiceCard*>& cards() const { return cards_; }

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  void refresh();
  QCoro::Task<void> run(bool print);

  Ref ref_;
  QLabel* title_;
  CompactDateRangeRow* range_;
  QList<SelectableChoiceCard*> cards_;
  QPushButton* email_;
  QPushButton* print_;
  bool printing_ = false;
  bool emailing_ = false;
  QWidget* content_;
  QLabel* settingsError_;
  ProviderSubscription filters_, settings_;
};
