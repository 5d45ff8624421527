#pragma once
// The business document under this installation's anonymous identity: its
// owner, written once per business and identity in a run, the register
// closing documents' paths and the pending-sales counter, over one app root's
// cloud clients (which the mirrors reach through it). Copies share what was
// claimed. UI thread only.

#include <QCoro/QCoroTask>
#include <QString>
#include <map>
#include <memory>
#include <optional>

#include "services/cloud/cloud_clients.h"

class CloudSession {
public:
  explicit CloudSession(CloudClients clients);

  const CloudClients& clients() const { return clients_; }

  // Writes the owner once per business and user per run.
  QCoro::Task<void> claimBusiness(QString businessId, QString uid) const;
  // The register closing document's path after writing the owner; none
  // without a business id or an identity.
  QCoro::Task<std::optional<QString>> lookUpClosurePath(std::optional<QString> businessId, qint64 closureId) const;
  // The business document's pending-sales counter. Never fails.
  QCoro::Task<void> reportPendingCount(QString businessId, int count) const;

private:
  using Claims = std::map<QString, QString>;  // business id → owner written in this run
  CloudClients clients_;
  std::shared_ptr<Claims> claimed_;
};
