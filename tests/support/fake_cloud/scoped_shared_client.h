#pragma once
// Points the process's callable-function client at a fake server for the
// life of a test, and takes it away again afterwards.

#include "services/cloud/callable_function_client.h"
#include "support/fake_cloud/fake_cloud_server.h"

#include <QNetworkAccessManager>

namespace fake_cloud {

class ScopedSharedClient {
public:
  explicit ScopedSharedClient(const FakeCloudServer& server) {
    CallableFunctionClient::setShared(std::make_shared<CallableFunctionClient>(
        server.functionsBaseUrl(), CallableFunctionClient::IdTokenProvider{}, &network_));
  }
  ~ScopedSharedClient() { CallableFunctionClient::setShared(nullptr); }
  ScopedSharedClient(const ScopedSharedClient&) = delete;
  ScopedSharedClient& operator=(const ScopedSharedClient&) = delete;

private:
  QNetworkAccessManager network_;
};

}  // namespace fake_cloud
