#pragma once
// The register's history ("/caja/cierres-anteriores"): closed closings of the
// last seven days, or the held filter's result, as cards that open their
// detail; the filter panel beside them. The applied filter outlives the page.

#include "core/state/provider_container.h"
#include "domain/models/fiscal_closure_model.h"

#include <QDate>
#include <QFrame>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class FiscalClosureHeader;

class PreviousClosureFilter : public QFrame {
  Q_OBJECT
public:
  explicit PreviousClosureFilter(Ref ref, QWidget* parent = nullptr);

  QLineEdit* numberField() const { return number_; }
  QComboBox* statusBox() const { return status_; }
  QPushButton* applyButton() const { return apply_; }
  QPushButton* clearButton() const { return clear_; }
  std::optional<QDate> start() const { return start_; }
  std::optional<QDate> end() const { return end_; }
  void setStart(std::optional<QDate> day);
  void setEnd(std::optional<QDate> day);
  QString startText() const;
  QString endText() const;

  QCoro::Task<void> applyFilters();
  void clearFilters();
  // The calendar popup for the start or the end date.
  QCoro::Task<void> selectDate(bool isStart);

private:
  void refresh();
  void readHeld();

  Ref ref_;
  std::optional<QDate> start_;
  std::optional<QDate> end_;
  QLineEdit* number_;
  QPushButton* startBox_;
  QPushButton* endBox_;
  QComboBox* status_;
  QPushButton* apply_;
  QPushButton* clear_;
  ProviderSubscription subscription_;
};

class PreviousClosureCard : public QFrame {
  Q_OBJECT
public:
  PreviousClosureCard(Ref ref, FiscalClosureModel closure, int index, QWidget* parent = nullptr);
  const FiscalClosureModel& closure() const { return closure_; }
  QStringList texts() const;
  QString tooltip() const;
  void open();

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  Ref ref_;
  FiscalClosureModel closure_;
  QString tooltip_;
};

class FiscalClosurePreviousScreen : public QWidget {
  Q_OBJECT
public:
  explicit FiscalClosurePreviousScreen(Ref ref, QWidget* parent = nullptr);

  QString subtitle() const;
  QString emptyText() const;  // empty while cards (or the spinner) are shown
  QList<PreviousClosureCard*> cards() const;
  PreviousClosureFilter* filter() const { return filter_; }
  bool deniedShown() const { return denied_ != nullptr; }
  // The closing ids whose detail rows were last asked for.
  std::vector<qint64> loadedDetailIds() const { return loadedIds_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void rebuild();
  QCoro::Task<void> preload(std::vector<qint64> ids);

  Ref ref_;
  QWidget* denied_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QLabel* subtitleIcon_ = nullptr;
  QLabel* empty_ = nullptr;
  QWidget* spinner_ = nullptr;
  QWidget* scroll_ = nullptr;
  QVBoxLayout* cardsColumn_ = nullptr;
  PreviousClosureFilter* filter_ = nullptr;
  QList<PreviousClosureCard*> cards_;
  std::vector<qint64> loadedIds_;
  bool busy_ = false;
  std::vector<ProviderSubscription> subscriptions_;
};
