#pragma once
// What the cloud client tests share: a fake server with the identity service
// and the document store, the identity session and the store client pointed
// at it, a virtual clock and the local log in a temp folder.

#include <QCoro/QCoroTask>
#include <QFile>
#include <QNetworkAccessManager>
#include <exception>
#include <functional>
#include <optional>

#include "base/time/virtual_time_source.h"
#include "services/cloud/cloud_clients.h"
#include "services/cloud/firestore_rest_client.h"
#include "services/cloud/rest_auth_session.h"
#include "services/log/local_log_service.h"
#include "support/async_test.h"
#include "support/event_loop.h"
#include "support/fake_cloud/fake_cloud_server.h"
#include "support/fake_cloud/fake_document_store.h"
#include "support/fake_cloud/fake_identity_service.h"
#include "support/temp_dir.h"

namespace cloud_test {

// A task started now and watched while the test drives the clock.
using testing_support::Running;
using testing_support::start;

class CloudFixture {
public:
  CloudFixture() {
    TimeSource::setCurrent(&clock);
    LocalLogService::stop();
    testing_support::runTask(LocalLogService::init(dir.path(), QStringLiteral("1.0.0"), QStringLiteral("1")));
    identity = &server.addService<fake_cloud::FakeIdentityService>();
    store = &server.addService<fake_cloud::FakeDocumentStore>();
    server.start();
    configureSession();
    firestore.configure({server.baseUrl(), QStringLiteral("talloracloud"), &network, &clock, session});
  }
  ~CloudFixture() {
    session.reset();
    firestore.reset();
    server.stop();
    testing_support::drainEvents();
    LocalLogService::stop();
    TimeSource::setCurrent(nullptr);
  }

  void configureSession() {
    session.configure(
        {server.baseUrl(), server.baseUrl(), QStringLiteral("clave-web-123"), sessionFile(), &network, &clock});
  }
  QString sessionFile() const { return dir.filePath(QString::fromLatin1(RestAuthSession::kFileName)); }
  QString logText() const {
    QFile file(dir.filePath(LocalLogService::fileName()));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  // A signed-up identity, as after a first start.
  void signedUp() { testing_support::runTask(session.init()); }
  // The fixture's cloud clients, for a container to use.
  CloudClients clients() const { return CloudClients{session, firestore, functions}; }

  VirtualTimeSource clock;
  testing_support::TempDir dir;
  QNetworkAccessManager network;
  fake_cloud::FakeCloudServer server;
  fake_cloud::FakeIdentityService* identity = nullptr;
  fake_cloud::FakeDocumentStore* store = nullptr;
  RestAuthSession session;
  FirestoreRestClient firestore;  // the fake store's, under `session`
  CallableFunctions functions;    // none until a test points them at the server
};

}  // namespace cloud_test
