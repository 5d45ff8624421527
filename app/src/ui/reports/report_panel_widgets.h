#pragma once
// The frame and the small filter controls that the stock, kardex, products and
// profit panels share. Stateless views: they show what their creator passes
// and report user actions through callbacks.

#include "base/icons/app_icon.h"
#include "state/reports/date_range_filter.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <optional>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// Header band, a scrolling body and, when given, a fixed action area.
class ReportPanelShell : public QFrame {
  Q_OBJECT
public:
  ReportPanelShell(QString title, QString subtitle, QWidget* body, QWidget* actions, QWidget* parent = nullptr);

  bool isCompact() const { return compact_; }
  QLabel* titleLabel() const { return title_; }
  QWidget* actionArea() const { return actions_; }

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  void applyCompact(bool compact);

  QLabel* title_;
  QWidget* actions_;
  QVBoxLayout* bodyMargins_;
  bool compact_ = false;
};

// "CORREO", "EXPORTAR", "IMPRIMIR": an absent callback disables its button.
// No busy state: a second press starts the action again.
class ReportActionButtons : public QWidget {
  Q_OBJECT
public:
  using Action = std::function<void()>;
  explicit ReportActionButtons(QWidget* parent = nullptr);

  void setActions(Action email, Action exportPdf, Action print);
  QPushButton* emailButton() const { return email_; }
  QPushButton* exportButton() const { return export_; }
  QPushButton* printButton() const { return print_; }

private:
  QPushButton* email_;
  QPushButton* export_;
  QPushButton* print_;
  Action onEmail_, onExport_, onPrint_;
};

class FilterSectionLabel : public QLabel {
  Q_OBJECT
public:
  explicit FilterSectionLabel(const QString& text, QWidget* parent = nullptr);
};

// A tappable box: calendar icon, the label in capitals over "dd/MM/yyyy"
// (or "--/--/----").
class CompactDateField : public QPushButton {
  Q_OBJECT
public:
  CompactDateField(const QString& label, QWidget* parent = nullptr);
  void setDate(std::optional<QDateTime> date);
  QString dateText() const { return date_->text(); }
  QString labelText() const { return label_->text(); }

private:
  QLabel* label_;
  QLabel* date_;
};

// "Desde" and "Hasta"; neither orders nor checks the two dates.
class CompactDateRangeRow : public QWidget {
  Q_OBJECT
public:
  using Pick = std::function<void(QDate)>;
  CompactDateRangeRow(Pick onFrom, Pick onTo, QWidget* parent = nullptr);

  void setDates(std::optional<QDateTime> from, std::optional<QDateTime> to);
  CompactDateField* fromField() const { return from_; }
  CompactDateField* toField() const { return to_; }

  // The date picker, 1 January 2020 to today, on `initial` (today when none);
  // none when cancelled.
  static QCoro::Task<std::optional<QDate>> pickDate(std::optional<QDateTime> initial);

private:
  QCoro::Task<void> pick(CompactDateField* field, bool start);

  CompactDateField* from_;
  CompactDateField* to_;
  std::optional<QDateTime> fromDate_, toDate_;
  Pick onFrom_, onTo_;
};

class SelectableChoiceCard : public QPushButton {
  Q_OBJECT
public:
  SelectableChoiceCard(const QString& label, AppIcon icon, QWidget* parent = nullptr);
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }

private:
  AppIcon icon_;
  bool selected_ = false;
};

class MiniStat : public QFrame {
  Q_OBJECT
public:
  MiniStat(const QString& label, const QString& value, QWidget* parent = nullptr);
  QString value() const { return value_->text(); }

private:
  QLabel* value_;
};

// Where a panel shows its report: a progress indicator while it loads,
// "Error: …" on failure, the content with data.
class ReportStateView : public QWidget {
  Q_OBJECT
public:
  explicit ReportStateView(QWidget* parent = nullptr);
  void showLoading();
  void showError(const QString& message);
  // Takes the content; the previous one is deleted (the same one shows again).
  void showContent(QWidget* content);
  QString errorText() const;
  QWidget* content() const { return content_; }

private:
  QStackedLayout* stack_;
  QWidget* loading_;
  QLabel* error_;
  QWidget* content_ = nullptr;
};

// "No hay …" texts and other muted lines of a panel.
QLabel* reportMutedText(const QString& text, QWidget* parent = nullptr);
