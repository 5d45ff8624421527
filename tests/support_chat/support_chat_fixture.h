#pragma once
// The support chat against the fake cloud: the identity and document store,
// the support service with its agent script, the shared callable client under
// the identity's token, a virtual clock, the test platform (preferences, URL
// launcher) and the local log in a temp folder.

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>
#include <memory>

#include "cloud/cloud_test_support.h"
#include "base/session/installation_id.h"
#include "base/state/provider_container.h"
#include "base/time/virtual_time_source.h"
#include "services/cloud/callable_function_client.h"
#include "services/cloud/firestore_rest_client.h"
#include "services/cloud/rest_auth_session.h"
#include "services/log/local_log_service.h"
#include "services/support/support_chat_service.h"
#include "state/cloud/cloud_sync_providers.h"
#include "state/support/support_chat_provider.h"
#include "support/async_test.h"
#include "support/event_loop.h"
#include "support/fake_cloud/fake_cloud_server.h"
#include "support/fake_cloud/fake_document_store.h"
#include "support/fake_cloud/fake_identity_service.h"
#include "support/fake_cloud/fake_support_chat.h"
#include "support/temp_dir.h"
#include "support/test_engine.h"

namespace support_chat_test {

using testing_support::runTask;

using cloud_test::Running;
// A task started now and watched while the test drives the clock.
template <class T>
std::shared_ptr<Running<T>> startTask(QCoro::Task<T> task) {
  return cloud_test::start<T>(std::move(task));
}
inline std::shared_ptr<Running<bool>> startTask(QCoro::Task<void> task) { return cloud_test::start(std::move(task)); }

// The message of the SupportException a task fails with; empty when none.
template <class T>
QString supportFailure(QCoro::Task<T> task) {
  try {
    runTask(std::move(task));
  } catch (const SupportException& error) {
    return error.message();
  } catch (const std::exception& error) {
    return QStringLiteral("otro fallo: ") + QString::fromUtf8(error.what());
  }
  return {};
}

class SupportChatFixture : public ::testing::Test {
protected:
  SupportChatFixture() {
    TimeSource::setCurrent(&clock);
    LocalLogService::stop();
    runTask(LocalLogService::init(dir.path(), QStringLiteral("1.0.0"), QStringLiteral("1")));
    identity = &server.addService<fake_cloud::FakeIdentityService>();
    store = &server.addService<fake_cloud::FakeDocumentStore>();
    support = &server.addService<fake_cloud::FakeSupportChat>(*store, identity);
    server.setTimeSource(&clock);
    store->setTimeSource(&clock);
    server.start();
    session.configure({server.baseUrl(), server.baseUrl(), QStringLiteral("clave-web-123"),
                       dir.filePath(QString::fromLatin1(RestAuthSession::kFileName)), &network, &clock});
    firestore.configure({server.baseUrl(), QStringLiteral("talloracloud"), &network, &clock, session});
    // The container's chat service is the one the tests call.
    overrides.push_back(cloudClientsProvider.overrideWith([cloud = chatService.cloud()](Ref&) { return cloud; }));
    overrides.push_back(supportChatServiceProvider.overrideWith([service = chatService](Ref&) { return service; }));
    functions.set(std::make_shared<CallableFunctionClient>(
        server.functionsBaseUrl(), [auth = session] { return auth.getIdToken(); }, &network));
    InstallationId::set(QStringLiteral("inst-1"));
  }
  ~SupportChatFixture() override {
    container.reset();
    functions.set(nullptr);
    InstallationId::clear();
    session.reset();
    firestore.reset();
    server.stop();
    testing_support::drainEvents();
    LocalLogService::stop();
    TimeSource::setCurrent(nullptr);
  }

  // The installation's anonymous identity, as after a first start.
  void signedUp() { runTask(session.init()); }
  QString uid() const { return session.uid().value_or(QString()); }

  Ref ref() {
    if (!container) container = std::make_unique<ProviderContainer>(overrides);
    return container->ref();
  }
  SupportChatController& controller() { return ref().read(supportChatProvider); }

  QString logText() const {
    QFile file(dir.filePath(LocalLogService::fileName()));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  QStringList queue() { return runTask(SupportChatService::pendingCloses()); }
  void setQueue(QStringList ids) { runTask(SupportChatService::setPendingCloses(std::move(ids))); }

  // Moves the virtual clock in steps, letting replies arrive between them.
  void advance(qint64 ms, qint64 step = 250) {
    while (ms > 0) {
      const qint64 s = std::min(ms, step);
      clock.advance(s);
      ms -= s;
      settle();
    }
  }
  // Lets the loopback requests in flight finish (real time, briefly): returns
  // as soon as none is left, so an idle step costs no real time.
  void settle(int realMs = 60) {
    testing_support::drainEvents();
    testing_support::waitUntil([this] { return requestsInFlight() == 0; }, realMs);
    testing_support::drainEvents();
  }
  int requestsInFlight() const {
    int open = 0;
    for (const QNetworkReply* reply : network.findChildren<QNetworkReply*>()) open += reply->isFinished() ? 0 : 1;
    return open;
  }
  template <class P>
  bool waitFor(P pred, int realMs = 5000) {
    return testing_support::waitUntil(std::move(pred), realMs);
  }

  // "/supportChatClient" as the faults name it.
  static QString actionsPath() { return QStringLiteral("/supportChatClient"); }

  VirtualTimeSource clock;
  testing_support::TempDir dir;
  testing_support::TestEngine platform;
  QNetworkAccessManager network;
  fake_cloud::FakeCloudServer server;
  RestAuthSession session;
  FirestoreRestClient firestore;  // the fake store's, under `session`
  CallableFunctions functions;    // the support service's, under `session`
  SupportChatService chatService{CloudClients{session, firestore, functions}};
  fake_cloud::FakeIdentityService* identity = nullptr;
  fake_cloud::FakeDocumentStore* store = nullptr;
  fake_cloud::FakeSupportChat* support = nullptr;
  std::vector<ProviderOverride> overrides;  // given to the container when ref() makes it
  std::unique_ptr<ProviderContainer> container;
};

}  // namespace support_chat_test
