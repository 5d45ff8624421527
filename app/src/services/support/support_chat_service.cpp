/*
 * Sends support chat actions to callable functions, polls chats and messages from the document
 * store, and keeps a persisted list of closes that did not get through. Actions pass through
 * sendAction, callFunction and callSupportFunction, which adds the client id, limits the wait and
 * turns failures into text for the user. Reads go straight to the store and keep their own errors.
 * closeOrQueue stores an id when its close fails and retryPendingCloses resends it later, both
 * changing the list under one shared lock. The coroutines take copies of what they use, so a
 * suspended call does not need the service object to stay alive.
 */
#include "services/support/support_chat_service.h"

#include <algorithm>
#include <coroutine>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>

#include "base/async/async_lock.h"
#include "base/async/within.h"
#include "base/session/installation_id.h"
#include "services/cloud/callable_function_client.h"
#include "services/cloud/http_transport.h"
#include "services/cloud/rest_auth_session.h"
#include "services/cloud/service_calls.h"
#include "services/log/local_log_service.h"
#include "services/settings/safe_shared_preferences.h"
#include "services/update/app_version_service.h"

using nlohmann::ordered_json;

// This text and kNoConnection both contain "conexión", the word keepQueued looks for. Rewording
// either one changes which failed closes stay queued.
const QString SupportChatService::kNoAnswer =
    QStringLiteral("El servidor no respondió. Por favor, revise su conexión a internet.");
const QString SupportChatService::kNoConnection =
    QStringLiteral("No se pudo completar. Por favor, revise su conexión a internet.");
const QString SupportChatService::kNoRequestId = QStringLiteral("No se pudo iniciar la conversación.");

namespace {

QString chatsCollection() { return QStringLiteral("support_chats"); }

// A value that is not a string reads as empty text, which startChat handles like a missing id.
QString chatJsonText(const ordered_json& value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Whether a close that failed with `message` should stay queued.
bool keepQueued(const QString& message) { return message.toLower().contains(QStringLiteral("conexión")); }

// "close" within the queue's 10 s limit; a timeout is a SupportException with the no-answer text.
QCoro::Task<void> closeWithin(SupportChatService chats, QString chatId) {
  // close has its own 30 s limit inside callFunction, so with a silent server this shorter one
  // runs out first.
  QCoro::Task<bool> sending = withinVoid(chats.close(chatId), SupportChatService::kCloseLimitMs, TimeSource::current());
  const bool done = co_await std::move(sending);
  if (!done) throw SupportException(SupportChatService::kNoAnswer);
}

// State carried from one poll of a message stream to the next. The map holds messages by id, so a
// document read twice is stored once, and newest is the point the next query starts from. The
// changed flag tells the stream's filter whether the last pass is worth emitting.
struct MessagesPass {
  QString collection;
  std::map<QString, SupportChatMessage> seen;
  std::optional<CloudTimestamp> newest;
  bool firstEmission = true;
  bool changed = false;
};

QCoro::Task<std::vector<SupportChatMessage>> pollMessages(FirestoreRestClient store,
                                                          std::shared_ptr<MessagesPass> pass) {
  std::vector<RestDoc> docs;
  // Newest first with a limit yields the latest 300 messages, and the reversal puts them back in
  // time order. While no message with a timestamp has been read, newest stays unset and each poll
  // repeats this query, as in a conversation that is still empty.
  if (!pass->newest) {
    auto query = store.query(pass->collection, {}, QStringLiteral("at"), true, SupportChatService::kMessageWindow);
    docs = co_await std::move(query);
    std::reverse(docs.begin(), docs.end());
  } else {
    // The bound includes the newest time already read, because another message with the same
    // timestamp may turn up later and a strict comparison would skip it. The price is reading the
    // last message again on each poll, which the map absorbs by id.
    auto query = store.query(pass->collection,
                             {RestFilter{QStringLiteral("at"), QStringLiteral("GREATER_THAN_OR_EQUAL"), *pass->newest}},
                             QStringLiteral("at"), false, std::nullopt);
    docs = co_await std::move(query);
  }
  // True until one pass gets through, so a conversation without messages still emits one empty
  // list.
  bool changed = pass->firstEmission;
  for (const RestDoc& doc : docs) {
    // Tested before the document is stored, since afterwards each id would look known. A changed
    // document with a known id replaces its entry but does not cause an emission by itself; it
    // shows up with the next new message.
    if (!pass->seen.count(doc.id)) changed = true;
    pass->seen[doc.id] = SupportChatMessage::fromData(doc.id, doc.fields);
    const CloudValue* at = doc.fields.find(QStringLiteral("at"));
    // Only a cloud timestamp moves the query's starting point. A message with another kind of
    // time, or none, is still kept and listed.
    if (at && at->isTimestamp()) {
      const CloudTimestamp t = std::get<CloudTimestamp>(at->storage());
      if (!pass->newest || t > *pass->newest) pass->newest = t;
    }
  }
  std::vector<SupportChatMessage> list;
  if (changed) {
    list.reserve(pass->seen.size());
    for (const auto& entry : pass->seen) list.push_back(entry.second);
    std::stable_sort(list.begin(), list.end(), [](const SupportChatMessage& a, const SupportChatMessage& b) {
      // Messages without a time come first, and two of them count as equal. Ties keep the map's id
      // order because the sort is stable, so the list does not shuffle between polls.
      if (!a.at || !b.at) return !a.at && b.at;
      return *a.at < *b.at;
    });
    // Trims from the front, where the oldest are: with 305 messages the first 5 go. Only the
    // emitted list is cut, while the map keeps growing as long as the stream lives.
    if (list.size() > std::size_t(SupportChatService::kMessageWindow)) {
      list.erase(list.begin(), list.end() - SupportChatService::kMessageWindow);
    }
    pass->firstEmission = false;
  }
  // An unchanged pass returns an empty list, so this flag, not the list, says whether there is
  // something to show.
  pass->changed = changed;
  co_return list;
}

}  // namespace

// ---- chat stream ----------------------------------------------------------------

SupportChatStream::SupportChatStream(const FirestoreRestClient& store, QString chatId)
    : chatId_(std::move(chatId)),
      documents_(
          store.watch(SupportChatService::chatPath(chatId_), std::chrono::milliseconds(SupportChatService::kPollMs))) {}

// Destroying the stream ends its polling, so whoever calls watchChat must hold the returned
// pointer for as long as updates are wanted.
SupportChatStream::~SupportChatStream() { cancel(); }

void SupportChatStream::listen(QObject* context, std::function<void(const std::optional<SupportChat>&)> onChat,
                               std::function<void(const QString&)> onError) {
  // The callback captures copies of the id and the handlers rather than this, so it stays valid
  // even if a handler drops the stream object.
  const QString id = chatId_;
  documents_->listen(context, [id, onChat, onError](const std::optional<CloudMap>& fields) {
    if (!fields) {
      onChat(std::nullopt);
      return;
    }
    std::optional<SupportChat> chat;
    try {
      chat = SupportChat::fromData(id, *fields);
    } catch (const std::exception& error) {
      if (onError) onError(QString::fromUtf8(error.what()));
      return;
    }
    // Called outside the try block, so an exception thrown by the handler itself is not reported
    // as an unreadable document.
    onChat(chat);
  });
}

void SupportChatStream::cancel() { documents_->cancel(); }
bool SupportChatStream::isActive() const { return documents_->isActive(); }

// ---- calls ----------------------------------------------------------------------

SupportChatService::SupportChatService(CloudClients cloud, KeptAppVersion version)
    : cloud_(std::move(cloud)), version_(std::move(version)), queueLock_(std::make_shared<AsyncLock>()) {}

QString SupportChatService::chatPath(const QString& chatId) { return chatsCollection() + QLatin1Char('/') + chatId; }

QCoro::Task<ordered_json> callSupportFunction(CallableFunctions functions, QString function, ordered_json data,
                                              qint64 limitMs, QString otherFailure,
                                              std::optional<QString> timeoutText) {
  const QString noAnswer = timeoutText.value_or(SupportChatService::kNoAnswer);
  ordered_json payload = ordered_json::object();
  const std::optional<QString> clientId = InstallationId::current();
  // Without an installation id the key is still sent, as an explicit null.
  payload["clientId"] = clientId ? ordered_json(clientId->toStdString()) : ordered_json(nullptr);
  if (data.is_object()) {
    // Copied after the client id, so a "clientId" in data would replace the value above while
    // keeping its first position.
    for (auto it = data.begin(); it != data.end(); ++it) payload[it.key()] = it.value();
  }
  // Held in the coroutine until the call ends, so the client outlives every suspension below.
  std::shared_ptr<const CallableFunctionClient> client = functions.client();
  try {
    QCoro::Task<ordered_json> call = client->call(function, std::move(payload), std::chrono::milliseconds(limitMs));
    // The client's own limit runs on the wall clock; this one on the app's clock.
    QCoro::Task<std::optional<ordered_json>> capped = within(std::move(call), limitMs, TimeSource::current());
    std::optional<ordered_json> result = co_await std::move(capped);
    if (!result) throw SupportException(noAnswer);
    co_return std::move(*result);
  } catch (const SupportException&) {
    // The timeout above is thrown inside this try block. Without this handler the last one would
    // catch it and swap the no-answer text for otherFailure.
    throw;
  } catch (const CallableFunctionException& error) {
    // The service's own sentence is passed on, which lets keepQueued tell a refusal from a lost
    // connection.
    throw SupportException(error.message());
  } catch (const HttpTimeoutError&) {
    throw SupportException(noAnswer);
  } catch (...) {
    // Whatever is left, such as a failed connection or an answer that cannot be parsed, gets the
    // caller's general text.
    throw SupportException(otherFailure);
  }
}

QCoro::Task<ordered_json> SupportChatService::callFunction(QString function, ordered_json data) const {
  return callSupportFunction(cloud_.functions, std::move(function), std::move(data), kCallLimitMs, kNoConnection);
}

namespace {
// Drops the answer but lets a failure through. Taking the task by value keeps the running call
// alive inside this coroutine.
QCoro::Task<void> withoutResult(QCoro::Task<ordered_json> call) { co_await std::move(call); }
}  // namespace

// Builds the common part of an action and adds the extra keys last. For example, send with " hola
// " goes out as clientId, requestId, action "send" and text "hola". A key in extra that repeats
// one of the first two would replace it.
QCoro::Task<void> SupportChatService::sendAction(QString chatId, QString action, ordered_json extra) const {
  ordered_json data = ordered_json::object();
  data["requestId"] = chatId.toStdString();
  data["action"] = action.toStdString();
  if (extra.is_object()) {
    for (auto it = extra.begin(); it != extra.end(); ++it) data[it.key()] = it.value();
  }
  return withoutResult(callFunction(QStringLiteral("supportChatClient"), std::move(data)));
}

namespace {
// Reads the running version before calling, since the service receives it together with the name
// and problem. The parameters are values because they must survive both waits.
QCoro::Task<QString> startChat(SupportChatService chats, KeptAppVersion kept, QString name, QString problem) {
  QCoro::Task<AppVersionInfo> reading = AppVersionService::current(kept);
  const AppVersionInfo version = co_await std::move(reading);
  ordered_json data = ordered_json::object();
  data["name"] = name.trimmed().toStdString();
  data["problem"] = problem.trimmed().toStdString();
  data["platform"] =
      version.platform.isEmpty() ? std::string(AppVersionService::kPlatform) : version.platform.toStdString();
  data["appVersion"] = version.appVersion.toStdString();
  QCoro::Task<ordered_json> call = chats.callFunction(QStringLiteral("startSupportChat"), std::move(data));
  const ordered_json result = co_await std::move(call);
  // On an answer that is not an object, find also returns end(). A wrong shape, a missing key, a
  // non-text id and an empty id therefore all end in the same exception below.
  auto found = result.find("requestId");
  const QString id = found != result.end() ? chatJsonText(*found) : QString();
  if (id.isEmpty()) throw SupportException(SupportChatService::kNoRequestId);
  LocalLogService::log(QStringLiteral("💬 [Chat soporte] Conversación iniciada (") + id + QLatin1Char(')'));
  co_return id;
}
}  // namespace

QCoro::Task<QString> SupportChatService::start(QString name, QString problem) const {
  return startChat(*this, version_, std::move(name), std::move(problem));
}

QCoro::Task<void> SupportChatService::send(QString chatId, QString text) const {
  // The double braces matter: a list of key and value pairs becomes a JSON object, not an array.
  return sendAction(std::move(chatId), QStringLiteral("send"), ordered_json{{"text", text.trimmed().toStdString()}});
}
QCoro::Task<void> SupportChatService::typing(QString chatId) const {
  return sendAction(std::move(chatId), QStringLiteral("typing"), ordered_json::object());
}
QCoro::Task<void> SupportChatService::markRead(QString chatId) const {
  return sendAction(std::move(chatId), QStringLiteral("read"), ordered_json::object());
}
// One attempt whose failure reaches the caller; closeOrQueue is the variant that remembers an
// undelivered close.
QCoro::Task<void> SupportChatService::close(QString chatId) const {
  return sendAction(std::move(chatId), QStringLiteral("close"), ordered_json::object());
}
QCoro::Task<void> SupportChatService::expire(QString chatId) const {
  return sendAction(std::move(chatId), QStringLiteral("expire"), ordered_json::object());
}
QCoro::Task<void> SupportChatService::acceptRemote(QString chatId) const {
  return sendAction(std::move(chatId), QStringLiteral("remote_accept"), ordered_json::object());
}
QCoro::Task<void> SupportChatService::rejectRemote(QString chatId) const {
  return sendAction(std::move(chatId), QStringLiteral("remote_reject"), ordered_json::object());
}
QCoro::Task<void> SupportChatService::leaveContact(QString chatId, QString contact) const {
  return sendAction(std::move(chatId), QStringLiteral("contact"), ordered_json{{"contact", contact.toStdString()}});
}
QCoro::Task<void> SupportChatService::rate(QString chatId, int rating) const {
  return sendAction(std::move(chatId), QStringLiteral("rate"), ordered_json{{"rating", rating}, {"comment", ""}});
}

// ---- streams and queries ----------------------------------------------------------

std::shared_ptr<SupportChatStream> SupportChatService::watchChat(QString chatId) const {
  return std::make_shared<SupportChatStream>(cloud_.store, std::move(chatId));
}

std::shared_ptr<SupportMessagesStream> SupportChatService::watchMessages(QString chatId) const {
  // Created per call and shared by the two lambdas below, so two streams on the same chat each
  // keep their own position and messages.
  auto pass = std::make_shared<MessagesPass>();
  pass->collection = chatPath(chatId) + QStringLiteral("/messages");
  return std::make_shared<SupportMessagesStream>([store = cloud_.store, pass]() { return pollMessages(store, pass); },
                                                 std::chrono::milliseconds(kPollMs), cloud_.store.timeSource(),
                                                 [pass](const std::vector<SupportChatMessage>&) {
                                                   // Reading the flag also clears it, so one change is
                                                   // reported once.
                                                   return std::exchange(pass->changed, false);
                                                 });
}

namespace {

QCoro::Task<std::optional<SupportChat>> findOpenChat(FirestoreRestClient store) {
  const std::optional<QString> uid = store.auth().uid();
  if (!uid) co_return std::nullopt;
  // The status filter mirrors SupportChat::isOpen. No order is requested, so if several chats are
  // open the one returned is not necessarily the newest.
  auto query = store.query(chatsCollection(),
                           {RestFilter{QStringLiteral("deviceUid"), QStringLiteral("EQUAL"), *uid},
                            RestFilter{QStringLiteral("status"), QStringLiteral("IN"), CloudList{"waiting", "active"}}},
                           std::nullopt, false, 1);
  const std::vector<RestDoc> docs = co_await std::move(query);
  if (docs.empty()) co_return std::nullopt;
  co_return SupportChat::fromData(docs.front().id, docs.front().fields);
}

QCoro::Task<std::vector<SupportChat>> chatsOf(FirestoreRestClient store) {
  const std::optional<QString> uid = store.auth().uid();
  if (!uid) co_return std::vector<SupportChat>{};
  // Ordered by the store too, so the 100 that come back are the newest ones.
  auto query = store.query(chatsCollection(), {RestFilter{QStringLiteral("deviceUid"), QStringLiteral("EQUAL"), *uid}},
                           QStringLiteral("createdAt"), true, SupportChatService::kMyChatsLimit);
  const std::vector<RestDoc> docs = co_await std::move(query);
  std::vector<SupportChat> chats;
  chats.reserve(docs.size());
  // One document with a text or number field of the wrong kind makes the whole list fail, since
  // nothing here catches the exception.
  for (const RestDoc& doc : docs) chats.push_back(SupportChat::fromData(doc.id, doc.fields));
  // Chats without a creation time go last, the opposite of undated messages: none, 10:00 and 12:00
  // come out as 12:00, 10:00, none.
  std::stable_sort(chats.begin(), chats.end(), [](const SupportChat& a, const SupportChat& b) {
    if (!a.createdAt || !b.createdAt) return a.createdAt.has_value() && !b.createdAt;
    return *a.createdAt > *b.createdAt;
  });
  co_return chats;
}

}  // namespace

QCoro::Task<std::optional<SupportChat>> SupportChatService::findOpen() const { return findOpenChat(cloud_.store); }

QCoro::Task<std::vector<SupportChat>> SupportChatService::myChats() const { return chatsOf(cloud_.store); }

// ---- pending closes ------------------------------------------------------------------

QCoro::Task<QStringList> SupportChatService::pendingCloses() {
  try {
    QCoro::Task<SharedPreferencesInstance> opening = SafeSharedPreferences::getInstance();
    const SharedPreferencesInstance prefs = co_await std::move(opening);
    co_return prefs.values.value(QString::fromLatin1(kPendingCloseKey)).toStringList();
  } catch (...) {
    // A failed read looks like an empty queue, so callers need no error handling of their own.
    co_return QStringList{};
  }
}

// Replaces the whole stored list. Callers must therefore read it and write it back within one hold
// of the queue lock.
QCoro::Task<void> SupportChatService::setPendingCloses(QStringList ids) {
  try {
    QCoro::Task<SharedPreferencesInstance> opening = SafeSharedPreferences::getInstance();
    const SharedPreferencesInstance prefs = co_await std::move(opening);
    QCoro::Task<void> writing = prefs.store.setStringList(QString::fromLatin1(kPendingCloseKey), ids);
    co_await std::move(writing);
  } catch (...) {
    // A lost write only means a close may be sent again or not at all; the
    // service closes waiting chats on its own.
  }
}

namespace {

// Every read-modify-write of the pending-close queue runs under `queueLock`, so
// a retry and a new queued id cannot overwrite each other.
QCoro::Task<bool> closeOrQueueOn(SupportChatService chats, std::shared_ptr<AsyncLock> queueLock, QString chatId) {
  // The network call runs without the lock, so a slow close does not block others using the queue.
  // Every failure falls through to queuing, even a refusal, which a later retry sorts out.
  try {
    QCoro::Task<void> closing = closeWithin(chats, chatId);
    co_await std::move(closing);
    co_return true;
  } catch (...) {
  }
  {
    co_await queueLock->acquire();
    AsyncLock::Guard guard(*queueLock);
    QCoro::Task<QStringList> reading = SupportChatService::pendingCloses();
    QStringList ids = co_await std::move(reading);
    // Keeps an id from being queued twice when the same chat is closed again while offline.
    if (!ids.contains(chatId)) {
      ids.append(chatId);
      QCoro::Task<void> writing = SupportChatService::setPendingCloses(ids);
      co_await std::move(writing);
    }
  }
  LocalLogService::log(QStringLiteral("💬 [Chat soporte] Cierre pendiente de enviar (") + chatId + QLatin1Char(')'));
  co_return false;
}

// Works in three steps: copy the queue under the lock, send without it, then lock again and remove
// what was settled. Holding the lock throughout would make a new close wait up to 10 s for each
// queued id.
QCoro::Task<void> retryPendingClosesOn(SupportChatService chats, std::shared_ptr<AsyncLock> queueLock) {
  QStringList queued;
  {
    co_await queueLock->acquire();
    AsyncLock::Guard guard(*queueLock);
    QCoro::Task<QStringList> reading = SupportChatService::pendingCloses();
    queued = co_await std::move(reading);
  }
  if (queued.isEmpty()) co_return;
  QStringList settled;  // delivered, or refused by the service
  for (const QString& id : queued) {
    try {
      QCoro::Task<void> closing = closeWithin(chats, id);
      co_await std::move(closing);
      settled.append(id);
    } catch (const SupportException& error) {
      // The decision rests on the message text alone. A timeout carries kNoAnswer, which contains
      // "conexión", so its id stays; a service text without that word settles the id, and it is
      // not sent again.
      if (!keepQueued(error.message())) settled.append(id);
    } catch (...) {
    }
  }
  co_await queueLock->acquire();
  AsyncLock::Guard guard(*queueLock);
  // Read again because ids may have been queued during the sending. If A and B were copied, A was
  // delivered, B timed out and C arrived meanwhile, removing A from A, B, C leaves B and C;
  // writing back the first copy would lose C.
  QCoro::Task<QStringList> reading = SupportChatService::pendingCloses();
  QStringList fresh = co_await std::move(reading);
  for (const QString& id : settled) fresh.removeAll(id);
  QCoro::Task<void> writing = SupportChatService::setPendingCloses(fresh);
  co_await std::move(writing);
}

}  // namespace

QCoro::Task<bool> SupportChatService::closeOrQueue(QString chatId) const {
  return closeOrQueueOn(*this, queueLock_, std::move(chatId));
}

QCoro::Task<void> SupportChatService::retryPendingCloses() const {
  cloud_.calls.note(QStringLiteral("SupportChatService::retryPendingCloses"));
  return retryPendingClosesOn(*this, queueLock_);
}
