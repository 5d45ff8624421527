#pragma once
// The top of the open register's dashboard:
//   DashboardHeader  the gate in front of selling: one main button whose
//                    meaning follows the register, shift and session state
//                    (headerStateFor), with the notification banners or bell
//   SummarySection   the day's sales and number of invoices of the open register

#include "base/state/provider_container.h"
#include "state/dashboard/dashboard_rules.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class AsyncPage;
class DashboardNotificationsRow;
class NotificationBell;
class QLabel;
class QPushButton;

class DashboardHeader : public QWidget {
  Q_OBJECT
public:
  static constexpr int kReloginPauseMs = 500;
  static constexpr int kSalesDelayMs = 300;
  static const char* const kOpenFailedLog;   // "❌ Error al abrir la caja"
  static const char* const kShiftFailedLog;  // "❌ Error al abrir el turno"

  explicit DashboardHeader(Ref ref, QWidget* parent = nullptr);

  const HeaderState& headerState() const { return state_; }
  QPushButton* mainButton() const { return button_; }
  DashboardNotificationsRow* bannerRow() const { return banners_; }
  NotificationBell* titleBell() const { return bell_; }
  QString lockMessageText() const;

  // The main button's actions (state 2, 3 and 4).
  QCoro::Task<void> handleOpenBox();
  QCoro::Task<void> confirmAndReloginForShift();
  QCoro::Task<void> showShiftConflictDialog();

private:
  HeaderInputs readInputs() const;
  void refresh();
  void onMainButton();

  Ref ref_;
  HeaderState state_;
  DashboardNotificationsRow* banners_;
  NotificationBell* bell_;
  QWidget* accent_;
  QLabel* title_;
  QLabel* warning_;
  QPushButton* button_;
  QWidget* lockBox_;
  QLabel* lockText_;
  std::vector<ProviderSubscription> subscriptions_;
};

class SummarySection : public QWidget {
  Q_OBJECT
public:
  explicit SummarySection(Ref ref, QWidget* parent = nullptr);

  // What is shown: "loading", "error" or "cards".
  QString mode() const { return mode_; }
  QString salesText() const;
  QString countText() const;
  QString errorText() const;

private:
  void refresh();
  QWidget* buildCard(const QColor& color, AppIcon icon, const QString& label, QLabel** value);

  Ref ref_;
  QString mode_;
  AsyncPage* stack_;
  QLabel* sales_;
  QLabel* count_;
  std::vector<ProviderSubscription> subscriptions_;
};
