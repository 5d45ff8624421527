/*
 * Puts the current identity's uid on the business document as ownerUid and derives closing
 * document paths. claimBusiness skips the write when the shared map already holds this uid for the
 * business; the other two methods write it on every call and leave the map alone. Each method
 * hands copies of what it needs to a free coroutine, so a running step does not depend on the
 * CloudSession object.
 */
#include "services/cloud/cloud_session.h"

#include "services/cloud/firestore_rest_client.h"
#include "services/cloud/rest_auth_session.h"
#include "services/log/local_log_service.h"

namespace {

QString businessPath(const QString& businessId) { return QStringLiteral("negocios/") + businessId; }

QCoro::Task<void> claim(FirestoreRestClient store, std::shared_ptr<std::map<QString, QString>> claimed,
                        QString businessId, QString uid) {
  auto found = claimed->find(businessId);
  // Another uid for the same business falls through, so a changed identity claims again.
  if (found != claimed->end() && found->second == uid) co_return;
  LocalLogService::log(QStringLiteral("☁️ [Internal] Reclamando negocio (") + businessId + QStringLiteral(")..."));
  auto write = store.set(businessPath(businessId), CloudMap{{"ownerUid", uid}}, true);
  // A failed write throws past the next line, so the claim is not remembered and the next call
  // tries again.
  co_await std::move(write);
  (*claimed)[businessId] = uid;
}

QCoro::Task<std::optional<QString>> closurePath(CloudClients clients, std::optional<QString> businessId,
                                                qint64 closureId) {
  const std::optional<QString> uid = clients.auth.uid();
  // Checked before the write, so nothing is sent for a blank id.
  if (!businessId || businessId->trimmed().isEmpty() || !uid) co_return std::nullopt;
  auto write = clients.store.set(businessPath(*businessId), CloudMap{{"ownerUid", *uid}}, true);
  co_await std::move(write);
  // Business abc and closing 12 give negocios/abc/ventas_por_cierre/cierre_12.
  co_return businessPath(*businessId) + QStringLiteral("/ventas_por_cierre/cierre_%1").arg(closureId);
}

QCoro::Task<void> pendingCount(CloudClients clients, QString businessId, int count) {
  const std::optional<QString> uid = clients.auth.uid();
  if (!uid) co_return;
  try {
    auto write = clients.store.set(
        businessPath(businessId),
        CloudMap{{"ownerUid", *uid},
                 {"envioPendiente", CloudMap{{"cantidad", count}, {"actualizado", RestValue::serverTimestamp}}}},
        true);
    co_await std::move(write);
  } catch (...) {
    // The counter is informative; the next pass writes it again.
  }
}

}  // namespace

CloudSession::CloudSession(CloudClients clients) : clients_(std::move(clients)), claimed_(std::make_shared<Claims>()) {}

QCoro::Task<void> CloudSession::claimBusiness(QString businessId, QString uid) const {
  return claim(clients_.store, claimed_, std::move(businessId), std::move(uid));
}

QCoro::Task<std::optional<QString>> CloudSession::lookUpClosurePath(std::optional<QString> businessId,
                                                                    qint64 closureId) const {
  return closurePath(clients_, std::move(businessId), closureId);
}

QCoro::Task<void> CloudSession::reportPendingCount(QString businessId, int count) const {
  return pendingCount(clients_, std::move(businessId), count);
}
