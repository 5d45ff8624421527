#pragma once
// "/inicio": the dashboard page, and the place where the sign-in dialog is
// raised whenever nobody is signed in (150 ms after the page's first frame,
// and 300 ms after a support session ended).

#include "base/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class SupportFab;
class SupportSessionBanner;

class HomeScreen : public QWidget {
  Q_OBJECT
public:
  static constexpr int kSignInDelayMs = 150;
  static constexpr int kSupportEndDelayMs = 300;

  explicit HomeScreen(Ref ref, QWidget* parent = nullptr);

  bool signInCheckDone() const { return checked_; }

protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  QCoro::Task<void> signInCheck();
  QCoro::Task<void> afterSupportSession();

  Ref ref_;
  bool checked_ = false;
  bool hadSupportSession_ = false;
  ProviderSubscription auth_;
  SupportFab* supportFab_ = nullptr;
  SupportSessionBanner* supportBanner_ = nullptr;
};

class DashboardHeader;
class SummarySection;
class VentasTable;

// The dashboard body: the header (the gate in front of selling), the day's
// summary, a 10-point gap, the sales table filling the rest, a 10-point gap.
class MainContent : public QWidget {
  Q_OBJECT
public:
  explicit MainContent(Ref ref, QWidget* parent = nullptr);

  DashboardHeader* header() const { return header_; }
  SummarySection* summary() const { return summary_; }
  VentasTable* table() const { return table_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  DashboardHeader* header_;
  SummarySection* summary_;
  VentasTable* table_;
};
