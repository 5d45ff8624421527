#pragma once
// The faces of the notification centre, for the dashboard to place:
//   DashboardNotificationsRow  the banners of the visible notifications whose
//                              banner was not closed this run, with the bell
//   NotificationBell           a bell with the number of visible notifications
//   showNotificationCenter     the panel sliding in along the right edge
// All follow visibleNotificationsProvider while they live.

#include "base/state/provider_container.h"
#include "state/notifications/notification_center_provider.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QList>
#include <QWidget>

class QVBoxLayout;

// Runs the notification's action with `context`, else pushes its route on
// top of the current page.
void runNotificationAction(const AppNotificationModel& notification, QWidget* context);

class NotificationBell : public QWidget {
  Q_OBJECT
public:
  explicit NotificationBell(Ref ref, QWidget* parent = nullptr);

  int count() const { return count_; }
  // "" without notifications, the count up to 9, then "9+".
  static QString badgeText(int count);

  QSize sizeHint() const override { return {52, 52}; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  Ref ref_;
  ProviderSubscription subscription_;
  int count_ = 0;
};

class DashboardNotificationsRow : public QWidget {
  Q_OBJECT
public:
  explicit DashboardNotificationsRow(Ref ref, QWidget* parent = nullptr);

  // Ids of the banners shown, top first.
  QStringList bannerIds() const;
  NotificationBell* bell() const { return bell_; }

private:
  void rebuild();

  Ref ref_;
  ProviderSubscription visibleSubscription_;
  ProviderSubscription closedSubscription_;
  QVBoxLayout* banners_;
  QList<QWidget*> bannerWidgets_;
  NotificationBell* bell_;
};

// The centre's panel: header, "Borrar todas", the cards or the empty state, "Cerrar".
class NotificationCenterPanel : public QFrame {
  Q_OBJECT
public:
  static constexpr int kWidth = 380;

  explicit NotificationCenterPanel(Ref ref, QWidget* parent = nullptr);

  QStringList cardIds() const;

private:
  void rebuild(const QList<AppNotificationModel>& visible);

  Ref ref_;
  ProviderSubscription subscription_;
  QWidget* clearAll_;
  QVBoxLayout* cards_;
  QWidget* cardsHost_;
  QList<QWidget*> cardWidgets_;
};

// Opens the centre on the root navigator; completes when it closes.
QCoro::Task<void> showNotificationCenter(Ref ref);
