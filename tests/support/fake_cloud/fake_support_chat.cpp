/*
 * Plays a support service by writing chats and their messages as documents into a shared store.
 * Client actions and the agent script meet in two helpers: update merges fields into a chat
 * document, and addMessage writes a message below the chat, then calls update for the chat's
 * last-message fields. A chat starts as waiting and becomes active, closed or missed; only expire
 * checks the current status before changing it. Support requests and contact updates stay in lists
 * here and don't touch the store.
 */
#include "support/fake_cloud/fake_support_chat.h"

#include "base/time/time_source.h"
#include "services/cloud/cloud_value.h"
#include "services/cloud/firestore_rest_client.h"
#include "support/fake_cloud/fake_document_store.h"
#include "support/fake_cloud/fake_identity_service.h"

using nlohmann::ordered_json;

namespace fake_cloud {

namespace {
// Gives an empty string both for an absent key and for a value that isn't a string, so malformed
// payloads take the same path as incomplete ones.
QString text(const ordered_json& data, const char* key) {
  auto found = data.find(key);
  return found != data.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}
// The offset is added to the current TimeSource time: nowStamp(180000) lies three minutes ahead.
CloudTimestamp nowStamp(qint64 offsetMs = 0) {
  return CloudTimestamp::fromDateTime(TimeSource::current().now().addMSecs(offsetMs));
}
}  // namespace

FakeSupportChat::FakeSupportChat(FakeDocumentStore& store, FakeIdentityService* identity)
    : store_(&store), identity_(identity) {}

// The handlers capture this, so the object has to outlive their use by the server.
void FakeSupportChat::attach(FakeCloudServer& server) {
  server.function(QStringLiteral("startSupportChat"),
                  [this](const ordered_json& data, const HttpRequest& request) { return start(data, request); });
  server.function(QStringLiteral("supportChatClient"),
                  [this](const ordered_json& data, const HttpRequest&) { return action(data); });
  server.function(QStringLiteral("redeemSupportAccessCode"),
                  [this](const ordered_json& data, const HttpRequest&) { return redeem(data); });
  server.function(QStringLiteral("requestSupport"),
                  [this](const ordered_json& data, const HttpRequest&) { return requestSupport(data); });
  server.function(QStringLiteral("getSupportRequestStatus"),
                  [this](const ordered_json& data, const HttpRequest&) { return requestStatus(data); });
  server.function(QStringLiteral("updateSupportContact"), [this](const ordered_json& data, const HttpRequest&) {
    contactUpdates_.push_back(data);
    return HttpResponse::callableResult(ordered_json{{"ok", true}});
  });
}

QString FakeSupportChat::chatPath(const QString& chatId) const { return QStringLiteral("support_chats/") + chatId; }

int FakeSupportChat::actionCount(const QString& action) const {
  int n = 0;
  for (const ordered_json& a : actions_) n += text(a, "action") == action ? 1 : 0;
  return n;
}

// encodeValue wraps a map as {"mapValue": {"fields": …}}, while the store takes the inner object
// alone.
void FakeSupportChat::putChat(const QString& chatId, const CloudMap& fields) {
  store_->put(chatPath(chatId), FirestoreRestClient::encodeValue(fields)["mapValue"]["fields"]);
}

// Reads, merges and writes back: given keys replace the stored ones and the others stay. A nested
// map is replaced whole, not merged. If the chat isn't stored, the merge starts from an empty
// object and the call creates a document with just these fields.
void FakeSupportChat::update(const QString& chatId, const CloudMap& fields) {
  ordered_json typed = store_->fields(chatPath(chatId)).value_or(ordered_json::object());
  const ordered_json changes = FirestoreRestClient::encodeValue(fields)["mapValue"]["fields"];
  for (auto it = changes.begin(); it != changes.end(); ++it) typed[it.key()] = it.value();
  store_->put(chatPath(chatId), typed);
}

ordered_json FakeSupportChat::chatField(const QString& chatId, const QString& key) const {
  const ordered_json typed = store_->field(chatPath(chatId), key);
  if (typed.is_null()) return nullptr;
  return FirestoreRestClient::decodeValue(typed).toJson();
}

QString FakeSupportChat::addMessage(const QString& chatId, const QString& by, const QString& type, const QString& body,
                                    std::optional<QString> name) {
  // Strictly increasing times keep the order of messages written in one instant.
  qint64 ms = TimeSource::current().nowMsSinceEpoch();
  // Three messages written at 1000 ms get 1000, 1001 and 1002. A clock that was set back continues
  // from the last time as well, and that last time is shared by all chats.
  if (ms <= lastMessageMs_) ms = lastMessageMs_ + 1;
  lastMessageMs_ = ms;
  // Padded to four digits, as in m0001, so ids sort as text in writing order up to m9999. The
  // counter runs across chats, so the ids within one chat can have gaps.
  const QString id = QStringLiteral("m%1").arg(++messages_, 4, 10, QLatin1Char('0'));
  CloudMap message{{"by", by},
                   {"type", type},
                   {"text", body},
                   {"at", CloudTimestamp::fromDateTime(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC))}};
  if (name) message.set(QStringLiteral("name"), *name);
  store_->put(chatPath(chatId) + QStringLiteral("/messages/") + id,
              FirestoreRestClient::encodeValue(message)["mapValue"]["fields"]);
  // Copies the newest message into the chat document, so a reader of the chat sees it without
  // listing messages. With an unknown chatId this creates the document.
  update(chatId, {{"lastMessage", body}, {"lastMessageBy", by}});
  return id;
}

HttpResponse FakeSupportChat::start(const ordered_json& data, const HttpRequest& request) {
  // Recorded before the omitRequestId exit, which stores no chat and uses up neither a chat id nor
  // a number.
  starts_.push_back(data);
  if (omitRequestId) return HttpResponse::callableResult(ordered_json{{"ok", true}});
  const QString id = QStringLiteral("chat-%1").arg(++chats_);
  lastChatId_ = id;
  QString uid = identity_ ? identity_->uidOfRequest(request) : QString();
  // A request without a known id token ends up with the same uid as a setup without an identity
  // service.
  if (uid.isEmpty()) uid = QStringLiteral("sin-identidad");
  // The chat is written before its first message because addMessage merges lastMessage into the
  // stored document. waitSeconds is widened to qint64 before the multiplication, so a long wait
  // can't overflow int; 180 gives an offset of 180000 ms.
  putChat(id, {{"number", nextNumber++},
               {"clientName", text(data, "name")},
               {"problem", text(data, "problem")},
               {"status", "waiting"},
               {"unreadClient", 0},
               {"createdAt", nowStamp()},
               {"expiresAt", nowStamp(qint64(waitSeconds) * 1000)},
               {"deviceUid", uid}});
  if (problemAsFirstMessage) addMessage(id, QStringLiteral("client"), QStringLiteral("text"), text(data, "problem"));
  return HttpResponse::callableResult(ordered_json{{"requestId", id.toStdString()}});
}

HttpResponse FakeSupportChat::action(const ordered_json& data) {
  // Recorded before validation, so actions() and actionCount() include refused actions.
  actions_.push_back(data);
  const QString id = text(data, "requestId");
  const QString what = text(data, "action");
  // Tested before the action name, so an unknown action on an unknown chat answers not-found. It
  // also keeps update from creating a document for a stray id.
  if (id.isEmpty() || !store_->contains(chatPath(id))) {
    return HttpResponse::callableError(QStringLiteral("not-found"), QStringLiteral("La conversación no existe."));
  }
  if (what == QLatin1String("send")) {
    const QString body = text(data, "text");
    // Trimming serves this test alone; an accepted message is stored with its surrounding spaces.
    if (body.trimmed().isEmpty()) {
      return HttpResponse::callableError(QStringLiteral("invalid-argument"), QStringLiteral("El mensaje está vacío."));
    }
    addMessage(id, QStringLiteral("client"), QStringLiteral("text"), body);
  } else if (what == QLatin1String("read")) {
    update(id, {{"unreadClient", 0}});
  } else if (what == QLatin1String("close")) {
    update(id, {{"status", "closed"}, {"closedAt", nowStamp()}});
    addMessage(id, QStringLiteral("system"), QStringLiteral("closed"),
               QStringLiteral("La conversación ha finalizado."));
  } else if (what == QLatin1String("expire")) {
    // The answer is ok even when the chat is no longer waiting and expire changes nothing.
    expire(id);
  } else if (what == QLatin1String("remote_accept")) {
    update(id, {{"remote", "accepted"}});
    addMessage(id, QStringLiteral("system"), QStringLiteral("remote_accepted"),
               QStringLiteral("El cliente aceptó la conexión remota."));
  } else if (what == QLatin1String("remote_reject")) {
    update(id, {{"remote", "rejected"}});
    addMessage(id, QStringLiteral("system"), QStringLiteral("remote_rejected"),
               QStringLiteral("El cliente rechazó la conexión remota."));
  } else if (what == QLatin1String("contact")) {
    update(id, {{"contactLeft", true}});
    addMessage(id, QStringLiteral("system"), QStringLiteral("contact"),
               QStringLiteral("El cliente dejó sus datos de contacto."));
  } else if (what == QLatin1String("rate")) {
    // A missing rating is stored as 0.
    update(id, {{"rating", qint64(data.value("rating", 0))}});
  } else if (what != QLatin1String("typing")) {
    // "typing" matches no branch and goes straight to the ok answer, leaving the chat as it is;
    // other unmatched names land here.
    return HttpResponse::callableError(QStringLiteral("invalid-argument"), QStringLiteral("Acción desconocida."));
  }
  return HttpResponse::callableResult(ordered_json{{"ok", true}});
}

HttpResponse FakeSupportChat::redeem(const ordered_json& data) {
  // A missing code is looked up as an empty string. An accepted code stays in the map, so it can
  // be redeemed again.
  auto found = accessCodes.find(text(data, "code"));
  if (found == accessCodes.end()) {
    return HttpResponse::callableError(QStringLiteral("permission-denied"), QString::fromUtf8(kCodeRefused));
  }
  return HttpResponse::callableResult(found->second);
}

HttpResponse FakeSupportChat::requestSupport(const ordered_json& data) {
  remoteRequests_.push_back(data);
  ordered_json answer = ordered_json::object();
  // The payload is already in the list, so the first request is req-1. The list grows even when
  // the id is omitted, whereas nextRequestNumber advances only when a number is sent.
  if (!omitRemoteRequestId) answer["requestId"] = QStringLiteral("req-%1").arg(remoteRequests_.size()).toStdString();
  if (!omitRequestNumber) answer["number"] = nextRequestNumber++;
  return HttpResponse::callableResult(answer);
}

HttpResponse FakeSupportChat::requestStatus(const ordered_json&) {
  ++statusCalls_;
  if (statuses.empty()) return HttpResponse::callableResult(ordered_json{{"status", "pending"}});
  // Copied because the erase below destroys the front element. With two statuses A and B,
  // successive calls answer A, B, B.
  const ordered_json next = statuses.front();
  if (statuses.size() > 1) statuses.erase(statuses.begin());
  return HttpResponse::callableResult(next);
}

void FakeSupportChat::take(const QString& chatId, const QString& agentName) {
  update(chatId, {{"status", "active"}, {"agentName", agentName}});
  addMessage(chatId, QStringLiteral("system"), QStringLiteral("accepted"),
             agentName + QStringLiteral(" se unió a la conversación."));
}

void FakeSupportChat::agentWrite(const QString& chatId, const QString& body, std::optional<QString> name) {
  addMessage(chatId, QStringLiteral("admin"), QStringLiteral("text"), body, name);
  // A chat without a numeric unreadClient counts as 0, so its first agent message makes it 1. The
  // client's "read" action sets it back to 0.
  const qint64 unread = chatField(chatId, QStringLiteral("unreadClient")).is_number()
                            ? chatField(chatId, QStringLiteral("unreadClient")).get<qint64>()
                            : 0;
  update(chatId, {{"unreadClient", unread + 1}});
}

void FakeSupportChat::agentTyping(const QString& chatId) { update(chatId, {{"agentTypingAt", nowStamp()}}); }

// The state stays "requested" until the client's remote_accept or remote_reject action overwrites
// it.
void FakeSupportChat::requestRemote(const QString& chatId, const QString& body) {
  update(chatId, {{"remote", "requested"}});
  addMessage(chatId, QStringLiteral("admin"), QStringLiteral("remote_request"), body);
}

// Sets the same fields as the client's "close" action; the system message has its own text.
void FakeSupportChat::agentClose(const QString& chatId) {
  update(chatId, {{"status", "closed"}, {"closedAt", nowStamp()}});
  addMessage(chatId, QStringLiteral("system"), QStringLiteral("closed"),
             QStringLiteral("El técnico finalizó la conversación."));
}

void FakeSupportChat::expire(const QString& chatId) {
  // A missing chat has a null status and returns here too, so no document is created. A second
  // call finds "missed" and adds no second message.
  if (chatField(chatId, QStringLiteral("status")) != "waiting") return;
  update(chatId, {{"status", "missed"}, {"closedAt", nowStamp()}});
  addMessage(chatId, QStringLiteral("system"), QStringLiteral("missed"),
             QStringLiteral("No hay técnicos disponibles en este momento."));
}

}  // namespace fake_cloud
