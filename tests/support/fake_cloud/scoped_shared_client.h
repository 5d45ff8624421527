#pragma once
// Points a set of callable functions (a container's or a fixture's) at a fake
// server for the life of a test, and takes the client away again afterwards.

#include "services/cloud/callable_function_client.h"
#include "support/fake_cloud/fake_cloud_server.h"

#include <QNetworkAccessManager>

namespace fake_cloud {

class ScopedSharedClient {
public:
  explicit ScopedSharedClient(const FakeCloudServer& server, CallableFunctions functions = {})
      : functions_(std::move(functions)) {
    functions_.set(std::make_shared<CallableFunctionClient>(server.functionsBaseUrl(),
                                                            CallableFunctionClient::IdTokenProvider{}, &network_));
  }
  ~ScopedSharedClient() { functions_.set(nullptr); }
  ScopedSharedClient(const ScopedSharedClient&) = delete;
  ScopedSharedClient& operator=(const ScopedSharedClient&) = delete;

  const CallableFunctions& functions() const { return functions_; }

private:
  QNetworkAccessManager network_;
  CallableFunctions functions_;
};

}  // namespace fake_cloud
