#pragma once
// The cloud clients of one app root: the anonymous identity every request
// carries, the document store its requests go to and the project's callable
// functions. The provider container
// holds one (cloudClientsProvider); the start-up configures it from the
// installation's values and the cloud mirrors receive it through their
// CloudSession. Copies share the clients.

#include "services/cloud/callable_function_client.h"
#include "services/cloud/firestore_rest_client.h"
#include "services/cloud/rest_auth_session.h"

struct CloudClients {
  RestAuthSession auth;
  FirestoreRestClient store;
  CallableFunctions functions;
  ServiceCalls calls{};  // where the services that use these clients note their calls
};
