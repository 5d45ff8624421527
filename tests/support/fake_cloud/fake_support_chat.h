#pragma once
// The support service over the fake document store: the callables
// "startSupportChat", "supportChatClient" (every action with its effect on the
// chat document) and "redeemSupportAccessCode", and an agent script that plays
// the technician's console (take, write, type, request a remote connection,
// close, let the wait run out). Times come from TimeSource::current().
//
//   auto& support = server.addService<fake_cloud::FakeSupportChat>(*store, identity);
//   support.take(id, "Ana");
//   support.agentWrite(id, "Hola, ¿en qué le ayudo?");

#include <QString>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "support/fake_cloud/fake_cloud_server.h"

class CloudMap;

namespace fake_cloud {

class FakeDocumentStore;
class FakeIdentityService;

class FakeSupportChat : public FakeCloudServer::Service {
public:
  // Without an identity service every chat gets the `deviceUid` "sin-identidad".
  explicit FakeSupportChat(FakeDocumentStore& store, FakeIdentityService* identity = nullptr);
  void attach(FakeCloudServer& server) override;

  // How long a new chat waits for an agent.
  int waitSeconds = 180;
  int nextNumber = 1;
  // "startSupportChat" answers without "requestId".
  bool omitRequestId = false;
  // Stores the problem as the first "client" message (as the service may).
  bool problemAsFirstMessage = true;
  // Codes the access-code function accepts, with the result it answers
  // (e.g. {"minutes": 60}); any other code is refused.
  std::map<QString, nlohmann::ordered_json> accessCodes;
  static constexpr const char* kCodeRefused = "El código no es válido o ya venció.";

  // Remote assistance: "requestSupport" answers {"requestId": "req-N",
  // "number": nextRequestNumber} (none of them when omitted); each
  // "getSupportRequestStatus" takes the head of `statuses` (the last one stays),
  // {"status": "pending"} when empty; "updateSupportContact" records the contact.
  int nextRequestNumber = 1;
  bool omitRemoteRequestId = false;
  bool omitRequestNumber = false;
  std::vector<nlohmann::ordered_json> statuses;
  const std::vector<nlohmann::ordered_json>& remoteRequests() const { return remoteRequests_; }
  const std::vector<nlohmann::ordered_json>& contactUpdates() const { return contactUpdates_; }
  int statusCalls() const { return statusCalls_; }

  // Every "supportChatClient" payload, in arrival order.
  const std::vector<nlohmann::ordered_json>& actions() const { return actions_; }
  int actionCount(const QString& action) const;
  // Every "startSupportChat" payload.
  const std::vector<nlohmann::ordered_json>& starts() const { return starts_; }
  QString lastChatId() const { return lastChatId_; }

  // Agent script.
  void take(const QString& chatId, const QString& agentName);
  void agentWrite(const QString& chatId, const QString& text, std::optional<QString> name = std::nullopt);
  void agentTyping(const QString& chatId);
  void requestRemote(const QString& chatId,
                     const QString& text = QStringLiteral("El técnico solicita conectarse a este equipo."));
  void agentClose(const QString& chatId);
  void expire(const QString& chatId);

  // A chat document and messages put directly (fields as plain values).
  void putChat(const QString& chatId, const CloudMap& fields);
  QString addMessage(const QString& chatId, const QString& by, const QString& type, const QString& text,
                     std::optional<QString> name = std::nullopt);
  // The chat's field as a plain JSON value (null when absent).
  nlohmann::ordered_json chatField(const QString& chatId, const QString& key) const;

private:
  HttpResponse start(const nlohmann::ordered_json& data, const HttpRequest& request);
  HttpResponse action(const nlohmann::ordered_json& data);
  HttpResponse redeem(const nlohmann::ordered_json& data);
  HttpResponse requestSupport(const nlohmann::ordered_json& data);
  HttpResponse requestStatus(const nlohmann::ordered_json& data);
  void update(const QString& chatId, const CloudMap& fields);
  QString chatPath(const QString& chatId) const;

  FakeDocumentStore* store_;
  FakeIdentityService* identity_;
  std::vector<nlohmann::ordered_json> actions_;
  std::vector<nlohmann::ordered_json> starts_;
  QString lastChatId_;
  std::vector<nlohmann::ordered_json> remoteRequests_;
  std::vector<nlohmann::ordered_json> contactUpdates_;
  int statusCalls_ = 0;
  int chats_ = 0;
  int messages_ = 0;
  qint64 lastMessageMs_ = 0;
};

}  // namespace fake_cloud
