#pragma once
// The one way the support chat talks to the support service: a callable per
// action, the start of a conversation, polled streams of a conversation and of
// its messages, this installation's conversations, and a persistent queue of
// "close" actions that could not be delivered. Static; UI thread only.
//
//   QString id = co_await SupportChatService::start(name, problem);   // SupportException
//   auto chat = SupportChatService::watchChat(id);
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

#include "services/cloud/firestore_rest_client.h"
#include "services/support/support_chat.h"

// A conversation document, polled: none when it does not exist; a document
// that cannot be read reaches `onError` (once per content).
class SupportChatStream {
public:
  explicit SupportChatStream(QString chatId);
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
QCoro::Task<nlohmann::ordered_json> callSupportFunction(QString function, nlohmann::ordered_json data, qint64 limitMs,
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

  // The new chat id; SupportException.
  static QCoro::Task<QString> start(QString name, QString problem);
  // Actions; each fails with SupportException.
  static QCoro::Task<void> send(QString chatId, QString text);
  static QCoro::Task<void> typing(QString chatId);
  static QCoro::Task<void> markRead(QString chatId);
  static QCoro::Task<void> close(QString chatId);
  static QCoro::Task<void> expire(QString chatId);
  static QCoro::Task<void> acceptRemote(QString chatId);
  static QCoro::Task<void> rejectRemote(QString chatId);
  static QCoro::Task<void> leaveContact(QString chatId, QString contact);
  static QCoro::Task<void> rate(QString chatId, int rating);

  // Polled every 3 s while listened to; one poller per stream.
  static std::shared_ptr<SupportChatStream> watchChat(QString chatId);
  // The newest 300 messages, oldest first, emitted on the first successful pass
  // and whenever a message with a new id arrives.
  static std::shared_ptr<SupportMessagesStream> watchMessages(QString chatId);

  // This installation's open conversation; none without an identity. Query
  // failures pass through unchanged.
  static QCoro::Task<std::optional<SupportChat>> findOpen();
  // This installation's newest 100 conversations, newest first.
  static QCoro::Task<std::vector<SupportChat>> myChats();

  // Sends "close" within 10 s; queues the id when that fails (false). The
  // queue's read-modify-writes take one process-wide lock, as the queue lies
  // in the installation's one preferences file that every container shares.
  static QCoro::Task<bool> closeOrQueue(QString chatId);
  // Resends each queued close; keeps those that failed for lack of connection.
  // Never fails.
  static QCoro::Task<void> retryPendingCloses();
  static QCoro::Task<QStringList> pendingCloses();

  // Steps.
  static QCoro::Task<void> setPendingCloses(QStringList ids);
  static QCoro::Task<nlohmann::ordered_json> callFunction(QString function, nlohmann::ordered_json data);
  static QCoro::Task<void> sendAction(QString chatId, QString action, nlohmann::ordered_json extra);
  static QString chatPath(const QString& chatId);
};
