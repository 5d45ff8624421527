#pragma once
// The payroll home ("/planilla"): the period card, then the option cards of
// the payroll screens, each opening its sub-route only for a user holding its
// key. Compact below 800 logical pixels of window height.

#include "base/icons/app_icon.h"
#include "base/state/provider_container.h"

#include <QFrame>
#include <QLabel>
#include <QWidget>

#include <vector>

class QGridLayout;
class QHBoxLayout;

class PeriodStatusCard;

struct PlanillaOption {
  QString title;
  QString subtitle;
  AppIcon icon;
  QString route;
  QString permissionKey;
};

const std::vector<PlanillaOption>& settingsOptions();
// The top bar of a payroll sub-page: a back arrow that pops the page, and its title.
QHBoxLayout* payrollTopBar(QWidget* page, const QString& title, int titlePx);
const std::vector<PlanillaOption>& financeOptions();

// AJUSTES: a section heading in capitals.
class SectionTitle : public QLabel {
  Q_OBJECT
public:
  explicit SectionTitle(const QString& text, QWidget* parent = nullptr);
};

class PlanillaOptionCard : public QFrame {
  Q_OBJECT
public:
  PlanillaOptionCard(Ref ref, PlanillaOption option, QWidget* parent = nullptr);
  bool isLocked() const { return locked_; }
  QString subtitleText() const;
  const PlanillaOption& option() const { return option_; }
  void setCompact(bool compact);
  void activate();  // what a tap does

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  void refresh();
  Ref ref_;
  PlanillaOption option_;
  QLabel* icon_;
  QLabel* title_;
  QLabel* subtitle_;
  QLabel* chevron_;
  bool locked_ = true;
  bool hovered_ = false;
  bool compact_ = false;
  ProviderSubscription auth_;
};

class OptionsGrid : public QWidget {
  Q_OBJECT
public:
  OptionsGrid(Ref ref, const std::vector<PlanillaOption>& options, QWidget* parent = nullptr);
  const std::vector<PlanillaOptionCard*>& cards() const { return cards_; }
  void setCompact(bool compact);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void relayout();
  QGridLayout* grid_;
  std::vector<PlanillaOptionCard*> cards_;
  int columns_ = 0;
  bool compact_ = false;
};

class EmployeesScreen : public QWidget {
  Q_OBJECT
public:
  explicit EmployeesScreen(Ref ref, QWidget* parent = nullptr);
  bool isCompact() const { return compact_; }
  PeriodStatusCard* periodCard() const { return card_; }
  std::vector<PlanillaOptionCard*> optionCards() const;

  static constexpr int kCompactBelowHeight = 800;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void applyCompact();
  Ref ref_;
  QLabel* title_;
  PeriodStatusCard* card_;
  OptionsGrid* settings_;
  OptionsGrid* finance_;
  bool compact_ = false;
};
