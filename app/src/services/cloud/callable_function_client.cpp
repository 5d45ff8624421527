/*
 * Posts a JSON object to a named cloud function and turns the answer into either its result object
 * or an exception. CallableFunctionClient is a thin handle: call passes its shared state to
 * callFunction, which checks the input, asks for a token, sends the request and reads the answer,
 * in that order. Because a running call holds the state itself, the client may go away first.
 * CallableFunctions keeps the client in a slot that its copies share.
 */
#include "services/cloud/callable_function_client.h"

#include "base/config/not_configured_error.h"

#include <engine/outside_json.h>
#include <QNetworkAccessManager>
#include <QUrl>
#include <mutex>
#include <stdexcept>
#include <nlohmann/json.hpp>

#include "services/cloud/http_transport.h"

using nlohmann::ordered_json;

// what_ is declared after the two texts and so is built last, when toString can already read them.
CallableFunctionException::CallableFunctionException(QString status, QString message)
    : status_(std::move(status)), message_(std::move(message)), what_(toString().toStdString()) {}

// `network` points either at the caller's manager or at ownNetwork; callFunction uses it without
// caring which.
struct CallableFunctionClient::State {
  QString baseUrl;
  IdTokenProvider idToken;
  QNetworkAccessManager* network = nullptr;
  std::unique_ptr<QNetworkAccessManager> ownNetwork;
};

CallableFunctionClient::CallableFunctionClient(QString functionsBaseUrl, IdTokenProvider idToken,
                                               QNetworkAccessManager* network)
    : state_(std::make_shared<State>()) {
  while (functionsBaseUrl.endsWith(QLatin1Char('/'))) functionsBaseUrl.chop(1);
  // With the trailing slashes gone, callFunction can join base and name with exactly one; a base
  // of nothing but slashes ends up empty and counts as not configured.
  state_->baseUrl = std::move(functionsBaseUrl);
  state_->idToken = std::move(idToken);
  if (network) {
    state_->network = network;
  } else {
    state_->ownNetwork = std::make_unique<QNetworkAccessManager>();
    state_->network = state_->ownNetwork.get();
  }
}

CallableFunctionClient::~CallableFunctionClient() = default;

const QString& CallableFunctionClient::functionsBaseUrl() const { return state_->baseUrl; }

namespace {

QString jsonText(const ordered_json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

QCoro::Task<ordered_json> callFunction(std::shared_ptr<CallableFunctionClient::State> state, QString name,
                                       ordered_json data, std::chrono::milliseconds timeout) {
  if (data.is_null()) data = ordered_json::object();
  if (!data.is_object()) throw std::invalid_argument("Los datos de una función en la nube deben ser un objeto");
  if (state->baseUrl.isEmpty()) {
    throw NotConfiguredError(
        QStringLiteral("Este equipo no tiene configurados los servicios en la nube (correo y reportes)."));
  }
  // Encode before anything goes out, so data that cannot be sent fails here.
  ordered_json envelope = ordered_json::object();
  envelope["data"] = std::move(data);
  // dump throws on text that is not valid UTF-8, so this happens before a token is asked for.
  const std::string body = envelope.dump();

  std::optional<QString> token;
  if (state->idToken) token = co_await state->idToken();

  HttpRequestData request;
  request.method = "POST";
  request.url = QUrl(state->baseUrl + QLatin1Char('/') + name);
  request.headers.emplaceBack("Content-Type", "application/json");
  // Without an identity the request goes out with no Authorization header.
  if (token && !token->isEmpty()) request.headers.emplaceBack("Authorization", "Bearer " + token->toUtf8());
  request.body = QByteArray::fromStdString(body);
  request.maxAnswerBytes = CallableFunctionClient::kMaxAnswerBytes;

  const HttpResponseData response = co_await sendHttpRequest(state->network, std::move(request), timeout);
  const QString statusText = QString::number(response.status);

  // A successful answer that does not say it is JSON (no Content-Type included) is not read as JSON.
  const bool refused = response.status >= 200 && response.status < 300 && !response.declaresJson();
  ordered_json answer = refused ? ordered_json(ordered_json::value_t::discarded)
                                : outside_json::parseOrDiscarded(outside_json::view(response.body));
  // A 200 with an HTML page ends here as unknown, and so does a 502 whose body is not JSON.
  if (answer.is_discarded() || !answer.is_object()) {
    throw CallableFunctionException(QStringLiteral("unknown"), QStringLiteral("Respuesta inválida del servidor (") +
                                                                   statusText + QStringLiteral(")."));
  }

  // Other statuses, the remaining 2xx ones included, are read as errors below.
  if (response.status == 200) {
    auto found = answer.find("result");
    if (found == answer.end() || found->is_null()) co_return ordered_json::object();
    if (!found->is_object()) throw std::runtime_error("Respuesta inválida del servidor: \"result\" no es un objeto");
    co_return std::move(*found);
  }

  // These defaults fill in whatever the error object lacks: a 500 with only the status INTERNAL
  // throws INTERNAL with the message "Error del servidor (500).".
  QString status = QStringLiteral("unknown");
  QString message = QStringLiteral("Error del servidor (") + statusText + QStringLiteral(").");
  auto error = answer.find("error");
  if (error != answer.end() && error->is_object()) {
    auto s = error->find("status");
    if (s != error->end() && s->is_string()) status = jsonText(*s);
    auto m = error->find("message");
    if (m != error->end() && m->is_string()) message = jsonText(*m);
  }
  throw CallableFunctionException(status, message);
}

}  // namespace

QCoro::Task<ordered_json> CallableFunctionClient::call(QString name, ordered_json data,
                                                       std::chrono::milliseconds timeout) const {
  return callFunction(state_, std::move(name), std::move(data), timeout);
}

CallableFunctions::CallableFunctions() : slot_(std::make_shared<std::shared_ptr<const CallableFunctionClient>>()) {}

// Writes through the shared slot, so copies made earlier see the new client too.
void CallableFunctions::set(std::shared_ptr<const CallableFunctionClient> client) { *slot_ = std::move(client); }

// Until set has stored a client, the one answered here has an empty base, so its calls throw
// NotConfiguredError.
std::shared_ptr<const CallableFunctionClient> CallableFunctions::client() const {
  if (*slot_) return *slot_;
  // Not kept: its network manager would outlive whoever asked.
  return std::make_shared<const CallableFunctionClient>(QString());
}
