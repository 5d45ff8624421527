#pragma once
// The cloud mirror's collaborators, one per concern, built once per
// container over the ones they use (the two mirrors share the session, the
// queues and the count of sends in flight). Tests override any of them.
//
//   const CloudRegisterSync& cloud = ref.read(cloudRegisterSyncProvider);
//   detach(cloud.syncClosureOpened(businessId, closureId, amount), "CloudSyncService::syncClosureOpened");

#include "base/state/provider.h"
#include "base/state/provider_container.h"
#include "services/cloud/cloud_clients.h"
#include "services/cloud/cloud_register_sync.h"
#include "services/cloud/cloud_send_tracker.h"
#include "services/cloud/cloud_session.h"
#include "services/cloud/cloud_sync_queues.h"
#include "services/cloud/cloud_sync_service.h"

#include <memory>

class AppDatabase;
class SyncManager;

// This container's cloud clients: unconfigured unless the start-up (or a test)
// puts configured ones in place.
extern const Provider<CloudClients> cloudClientsProvider;
extern const Provider<CloudSession> cloudSessionProvider;
extern const Provider<CloudSyncQueues> cloudSyncQueuesProvider;
extern const Provider<CloudSendTracker> cloudSendTrackerProvider;
// Sales and voids.
extern const Provider<CloudSyncService> cloudSyncServiceProvider;
// Openings, cash movements, personal-expense marks and closing reports.
extern const Provider<CloudRegisterSync> cloudRegisterSyncProvider;

// The upload pass over `db`, sending through this container's mirrors.
std::unique_ptr<SyncManager> makeSyncManager(const Ref& ref, AppDatabase& db);
