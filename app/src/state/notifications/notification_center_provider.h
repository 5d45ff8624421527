#pragma once
// The notification centre: business conditions turned into in-app
// notifications, and the ids the user deleted, kept across runs under the
// preference "dismissed_notification_ids". The dashboard shows them (banner
// row, bell, centre panel: ui/notifications/).
//
//   const auto& visible = ref.watch(visibleNotificationsProvider);   // QList<AppNotificationModel>
//   ref.read(notificationCenterDismissedProvider).dismiss(QStringLiteral("low_stock"));
//   ref.read(bannerDismissedIdsProvider).update([](QSet<QString> s) { s.insert(id); return s; });

#include "base/state/notifier.h"
#include "base/state/provider_container.h"
#include "base/icons/app_icon.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class QWidget;
namespace engine {
class BinaryMessenger;
}

struct AppNotificationModel {
  QString id;  // stable per kind; the key of dismissal
  QString title;
  QString message;
  AppIcon icon = AppIcon::info;
  QColor color;
  std::optional<QString> route;  // location with its query
  std::optional<QString> actionLabel;
  // Runs instead of opening `route`, given the caller's widget.
  std::function<void(QWidget* context)> onAction;

  bool hasAction() const { return bool(onAction) || route.has_value(); }
};

// The low-stock notification for `count` products (count > 0).
AppNotificationModel lowStockNotification(int count);

// The dismissed set. Starts empty and reads the stored list right after
// creation; each dismissal publishes the new set at once and stores it
// without waiting. Failures of the store reach the unhandled-error sink.
class NotificationCenterNotifier : public Notifier<QSet<QString>> {
public:
  static QString preferenceKey();  // "dismissed_notification_ids"

  explicit NotificationCenterNotifier(engine::BinaryMessenger* messenger = nullptr);

  void dismiss(const QString& id);
  void dismissAll(const QStringList& ids);

  // True once the stored list was read (or its read failed).
  bool isLoaded() const { return loaded_; }

private:
  static QCoro::Task<void> load(QPointer<NotificationCenterNotifier> self, engine::BinaryMessenger* messenger);
  static QCoro::Task<void> save(QPointer<NotificationCenterNotifier> self, engine::BinaryMessenger* messenger);

  engine::BinaryMessenger* messenger_;
  bool loaded_ = false;
  bool saveAfterLoad_ = false;
};

extern const AutoDisposeProvider<QList<AppNotificationModel>> rawNotificationsProvider;
extern const Provider<NotificationCenterNotifier> notificationCenterDismissedProvider;
extern const AutoDisposeProvider<QList<AppNotificationModel>> visibleNotificationsProvider;
extern const Provider<StateController<QSet<QString>>> bannerDismissedIdsProvider;
