/*
 * Wires the cloud mirror together through factories that read the providers they depend on. The
 * clients feed the session and, through `calls`, the send tracker; the sales mirror and the
 * register mirror then both take the session, the queues and the tracker from the same providers.
 * makeSyncManager sets the upload pass on top of the session and both mirrors.
 */
#include "state/cloud/cloud_sync_providers.h"

#include "services/cloud/sync_manager.h"

const Provider<CloudClients> cloudClientsProvider("cloudClientsProvider", [](Ref&) { return CloudClients(); });

const Provider<CloudSession> cloudSessionProvider("cloudSessionProvider", [](Ref& ref) {
  return CloudSession(ref.read(cloudClientsProvider));
});

const Provider<CloudSyncQueues> cloudSyncQueuesProvider("cloudSyncQueuesProvider",
                                                        [](Ref&) { return CloudSyncQueues(); });

const Provider<CloudSendTracker> cloudSendTrackerProvider("cloudSendTrackerProvider", [](Ref& ref) {
  return CloudSendTracker(ref.read(cloudClientsProvider).calls);
});

const Provider<CloudSyncService> cloudSyncServiceProvider("cloudSyncServiceProvider", [](Ref& ref) {
  return CloudSyncService(ref.read(cloudSessionProvider), ref.read(cloudSyncQueuesProvider),
                          ref.read(cloudSendTrackerProvider));
});

const Provider<CloudRegisterSync> cloudRegisterSyncProvider("cloudRegisterSyncProvider", [](Ref& ref) {
  return CloudRegisterSync(ref.read(cloudSessionProvider), ref.read(cloudSyncQueuesProvider),
                           ref.read(cloudSendTrackerProvider));
});

// Each call builds a new manager that the caller owns, while the session and mirrors under it come
// from the container.
std::unique_ptr<SyncManager> makeSyncManager(const Ref& ref, AppDatabase& db) {
  return std::make_unique<SyncManager>(db, ref.read(cloudSessionProvider), ref.read(cloudSyncServiceProvider),
                                       ref.read(cloudRegisterSyncProvider));
}
