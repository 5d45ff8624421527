#pragma once
// The one way the support chat talks to the support service: a callable per
// action, the start of a conversation, polled streams of a conversation and of
// its messages, this installation's conversations, and a persistent queue of
// "close" actions that could not be delivered. One per app root, over its
// cloud clients (supportChatServiceProvider); copies share it. UI thread only.
//
//   const SupportChatService& chats = ref.read(supportChatServiceProvider);
//   QString id = co_await chats.start(name, problem);   // SupportException
//   auto chat = chats.watchChat(id);
//   chat->listen(this, [](const std::optional<SupportChat>& c) { … }, [](const QString& error) { … });

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

#include "services/cloud/cloud_clients.h"
#include "services/cloud/firestore_rest_client.h"
#include "services/support/support_chat.h"
#include "services/update/app_version_service.h"

class AsyncLock;

// A conversation document, polled: none when it does not exist; a document
// that cannot be read reaches `onError` (once per content).
class SupportChatStream {
public:
  SupportChatStream(const FirestoreRestClient& store, QString chatId);
  ~SupportChatStream();
  SupportChatStream(const SupportChatStream&) = delete;
  SupportChatStream& operator=(const SupportChatStream&) = delete;

  void listen(QObject* context, std::function<void(const std::optional<SupportChat>&)> onChat,
              std::function<void(const QString&)> onError = {});
  void cancel();
  bool isActive() const;

private:
  QString chatId_;
  std::shared_ptr<DocumentStream> documents_;
};

using SupportMessagesStream = PollStream<std::vector<SupportChatMessage>>;

// Calls a support function with "clientId" first and every failure turned into
// a SupportException: the service's text, the no-answer text after `limitMs`
// (on the app's clock; `timeoutText` in its place when given), else `otherFailure`.
QCoro::Task<nlohmann::ordered_json> callSupportFunction(CallableFunctions functions, QString function,
                                                        nlohmann::ordered_json data, qint64 limitMs,
                                                        QString otherFailure,
                                                        std::optional<QString> timeoutText = std::nullopt);

class SupportChatService {
public:
  static constexpr const char* kPendingCloseKey = "support_chat_pending_close";
  static constexpr qint64 kPollMs = 3000;
  static constexpr qint64 kCallLimitMs = 30000;
  static constexpr qint64 kCloseLimitMs = 10000;
  static constexpr int kMessageWindow = 300;
  static constexpr int kMyChatsLimit = 100;

  static const QString kNoAnswer;      // "El servidor no respondió. …"
  static const QString kNoConnection;  // "No se pudo completar. …"
  static const QString kNoRequestId;   // "No se pudo iniciar la conversación."

  // Over unconfigured clients every call and stream fails. `version`: where
  // the running version, sent with a new conversation, is kept.
  explicit SupportChatService(CloudClients cloud = {}, KeptAppVersion version = {});
  const CloudClients& cloud() const { return cloud_; }

  // The new chat id; SupportException.
  QCoro::Task<QString> start(QString name, QString problem) const;
  // Actions; each fails with SupportException.
  QCoro::Task<void> send(QString chatId, QString text) const;
  QCoro::Task<void> typing(QString chatId) const;
  QCoro::Task<void> markRead(QString chatId) const;
  QCoro::Task<void> close(QString chatId) const;
  QCoro::Task<void> expire(QString chatId) const;
  QCoro::Task<void> acceptRemote(QString chatId) const;
  QCoro::Task<void> rejectRemote(QString chatId) const;
  QCoro::Task<void> leaveContact(QString chatId, QString contact) const;
  QCoro::Task<void> rate(QString chatId, int rating) const;

  // Polled every 3 s while listened to; one poller per stream.
  std::shared_ptr<SupportChatStream> watchChat(QString chatId) const;
  // The newest 300 messages, oldest first, emitted on the first successful pass
  // and whenever a message with a new id arrives.
  std::shared_ptr<SupportMessagesStream> watchMessages(QString chatId) const;

  // This installation's open conversation; none without an identity. Query
  // failures pass through unchanged.
  QCoro::Task<std::optional<SupportChat>> findOpen() const;
  // This installation's newest 100 conversations, newest first.
  QCoro::Task<std::vector<SupportChat>> myChats() const;

  // Sends "close" within 10 s; queues the id when that fails (false). The
  // queue's read-modify-writes take this service's lock (copies share it).
  QCoro::Task<bool> closeOrQueue(QString chatId) const;
  // Resends each queued close; keeps those that failed for lack of connection.
  // Never fails.
  QCoro::Task<void> retryPendingCloses() const;
  static QCoro::Task<QStringList> pendingCloses();

  // Steps.
  static QCoro::Task<void> setPendingCloses(QStringList ids);
  QCoro::Task<nlohmann::ordered_json> callFunction(QString function, nlohmann::ordered_json data) const;
  QCoro::Task<void> sendAction(QString chatId, QString action, nlohmann::ordered_json extra) const;
  static QString chatPath(const QString& chatId);

private:
  CloudClients cloud_;
  KeptAppVersion version_;
  std::shared_ptr<AsyncLock> queueLock_;
};
