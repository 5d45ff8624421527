/*
 * Derives the notifications to show from the low-stock count and hides those whose id the user
 * dismissed. The raw list is rebuilt from the count, the dismissed set lives in a notifier backed
 * by the preferences, and the visible list is the first minus the second. The stored ids must be
 * read before any are written, so dismissals made during the read are merged and saved afterwards.
 */
#include "state/notifications/notification_center_provider.h"

#include "base/async/detach.h"
#include "base/platform/platform.h"
#include "services/settings/safe_shared_preferences.h"
#include "state/inventory/low_stock_alert_count_provider.h"

#include <QStringList>

// The id is the same for every count, so once dismissed the notification stays hidden even when
// the number of products changes.
AppNotificationModel lowStockNotification(int count) {
  AppNotificationModel n;
  n.id = QStringLiteral("low_stock");
  n.title = QStringLiteral("Stock bajo");
  n.message = count == 1 ? QStringLiteral("Hay 1 producto con stock bajo.")
                         : QStringLiteral("Hay %1 productos con stock bajo.").arg(count);
  n.icon = AppIcon::warning;
  n.color = QColor(0xFF, 0x8F, 0x00);  // amber 800
  n.route = QStringLiteral("/reports?report=inventario");
  n.actionLabel = QStringLiteral("Ver inventario");
  return n;
}

QString NotificationCenterNotifier::preferenceKey() { return QStringLiteral("dismissed_notification_ids"); }

NotificationCenterNotifier::NotificationCenterNotifier(engine::BinaryMessenger* messenger)
    : Notifier<QSet<QString>>({}), messenger_(messenger ? messenger : Platform::messenger()) {
  // A constructor cannot wait, so the read runs detached. It holds a QPointer and can tell when
  // the notifier was destroyed before the store answered.
  detach(load(QPointer<NotificationCenterNotifier>(this), messenger_),
         QStringLiteral("NotificationCenterNotifier (lectura)"));
}

void NotificationCenterNotifier::dismiss(const QString& id) { dismissAll({id}); }

// Adds to a copy of the set and publishes it before any storing, so watchers react at once. An id
// already dismissed changes nothing in the set.
void NotificationCenterNotifier::dismissAll(const QStringList& ids) {
  QSet<QString> next = state();
  for (const QString& id : ids) next.insert(id);
  setState(std::move(next));
  if (!loaded_) {
    // Writing now would replace the stored ids not read yet; the read saves.
    saveAfterLoad_ = true;
    return;
  }
  detach(save(QPointer<NotificationCenterNotifier>(this), messenger_),
         QStringLiteral("NotificationCenterNotifier (guardado)"));
}

QCoro::Task<void> NotificationCenterNotifier::load(QPointer<NotificationCenterNotifier> self,
                                                   engine::BinaryMessenger* messenger) {
  QStringList stored;
  try {
    const SharedPreferencesInstance prefs = co_await SafeSharedPreferences::getInstance(messenger);
    stored = prefs.values.value(preferenceKey()).toStringList();
  } catch (...) {
    // After a failed read nothing more will be merged, so saving is opened up and a waiting
    // dismissal is written now. That save runs detached because co_await is not allowed in a catch
    // block.
    if (self) {
      self->loaded_ = true;
      if (self->saveAfterLoad_) {
        self->saveAfterLoad_ = false;
        detach(save(self, messenger), QStringLiteral("NotificationCenterNotifier (guardado)"));
      }
    }
    throw;
  }
  if (!self) co_return;
  // Ids dismissed while the read ran are kept along with the stored ones.
  QSet<QString> next(stored.begin(), stored.end());
  next.unite(self->state());
  // Set before publishing, so that a dismissal made in answer to the new state saves directly
  // instead of waiting for a read that is over.
  self->loaded_ = true;
  self->setState(std::move(next));
  if (self->saveAfterLoad_) {
    self->saveAfterLoad_ = false;
    co_await save(self, messenger);
  }
}

// Writes the whole set, not a difference, so the stored list is replaced by what is in memory.
QCoro::Task<void> NotificationCenterNotifier::save(QPointer<NotificationCenterNotifier> self,
                                                   engine::BinaryMessenger* messenger) {
  const SharedPreferencesInstance prefs = co_await SafeSharedPreferences::getInstance(messenger);
  if (!self) co_return;
  // The set as it is now: a later dismissal made while the store opened is included.
  const QSet<QString>& current = self->state();
  QStringList ids(current.begin(), current.end());
  // A QSet has no fixed order; sorting makes equal sets give equal stored lists.
  ids.sort();
  co_await prefs.store.setStringList(preferenceKey(), ids);
}

const AutoDisposeProvider<QList<AppNotificationModel>> rawNotificationsProvider(
    "rawNotificationsProvider", [](Ref& ref) {
      QList<AppNotificationModel> list;
      const AsyncValue<std::optional<int>>& count = ref.watch(lowStockAlertCountProvider).state();
      // Two layers are unwrapped: the pointer is null while no value has arrived, and the optional
      // inside is empty when no count applies. A count of 0 gives no notification either.
      if (const std::optional<int>* c = count.valueOrNull(); c && c->has_value() && **c > 0) {
        list.append(lowStockNotification(**c));
      }
      return list;
    });

const Provider<NotificationCenterNotifier> notificationCenterDismissedProvider(
    "notificationCenterDismissedProvider", [](Ref&) { return std::make_unique<NotificationCenterNotifier>(); });

const AutoDisposeProvider<QList<AppNotificationModel>> visibleNotificationsProvider(
    "visibleNotificationsProvider", [](Ref& ref) {
      const QList<AppNotificationModel>& raw = ref.watch(rawNotificationsProvider);
      // Watching both sources rebuilds the list when the count changes and when an id is
      // dismissed.
      const QSet<QString>& dismissed = ref.watch(notificationCenterDismissedProvider).state();
      QList<AppNotificationModel> visible;
      for (const AppNotificationModel& n : raw) {
        if (!dismissed.contains(n.id)) visible.append(n);
      }
      return visible;
    });

// Held apart from the stored dismissals: an id put here does not touch the visible list above.
const Provider<StateController<QSet<QString>>> bannerDismissedIdsProvider("bannerDismissedIdsProvider", [](Ref&) {
  return std::make_unique<StateController<QSet<QString>>>();
});
