#pragma once
// The support chat window's state for the whole run: hidden, open or
// minimised, what it shows, the followed conversation and its latest copy.
// While a conversation is followed the controller polls it, plays the alert
// sound when agent messages arrive unread, marks them read while the window is
// open, shows the agent's typing for 6 s and ends a wait whose time is over.
//
//   detach(ref.read(supportChatProvider).open(), "SupportChatController::open");
//   ref.listen(supportChatProvider, [](SupportChatController& c) { show(c.state().mode); });

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/state/async_value.h"
#include "base/state/notifier.h"
#include "base/state/provider.h"
#include "base/time/time_source.h"
#include "services/support/support_chat_service.h"

enum class ChatWindowMode { hidden, open, minimized };
enum class ChatView { current, history, transcript };

struct SupportChatUiState {
  ChatWindowMode mode = ChatWindowMode::hidden;
  ChatView view = ChatView::current;
  std::optional<QString> chatId;
  std::optional<SupportChat> chat;
  std::optional<QString> transcriptId;
  bool loading = false;
  bool agentTyping = false;
  bool askEnd = false;

  struct Changes {
    std::optional<ChatWindowMode> mode = std::nullopt;
    std::optional<ChatView> view = std::nullopt;
    std::optional<QString> chatId = std::nullopt;
    std::optional<SupportChat> chat = std::nullopt;
    std::optional<QString> transcriptId = std::nullopt;
    std::optional<bool> loading = std::nullopt;
    std::optional<bool> agentTyping = std::nullopt;
    bool askEnd = false;  // never carried over: only a state made with it holds it
    bool clearChat = false;
  };
  // Unset fields keep their value; `clearChat` drops chatId, chat and agentTyping.
  SupportChatUiState copyWith(const Changes& c) const;
};

// The system alert sound, behind a port: start-up gives the application's
// beep, tests count; silent when nobody gave one (empty `play`).
struct AlertSound {
  std::function<void()> play;
};

extern const Provider<AlertSound> alertSoundProvider;

class SupportChatController : public Notifier<SupportChatUiState> {
  Q_OBJECT
public:
  static constexpr qint64 kTypingShownMs = 6000;
  static constexpr qint64 kTypingNoticeMs = 3000;
  static constexpr qint64 kExpireGraceMs = 2000;

  SupportChatController(AlertSound sound, SupportChatService chats);
  ~SupportChatController() override;

  QCoro::Task<void> open();
  void close();
  void minimize();
  void backToCurrent();
  void showHistory();
  void showTranscript(QString chatId);
  void startNew();
  void requestEnd();
  QCoro::Task<void> endConversation();
  void notifyTyping();
  void attach(QString chatId);
  void dispose();
  // Shows `state` without following anything (renders of the window).
  void preview(SupportChatUiState state);

signals:
  // The keyboard focus should leave the chat's fields (close, minimise).
  void focusReleaseRequested();

private:
  void onChat(const std::optional<SupportChat>& next);
  QCoro::Task<void> markReadIfNeeded();
  void cancelFollowing();
  void change(const SupportChatUiState::Changes& c) { setState(state().copyWith(c)); }

  AlertSound sound_;
  SupportChatService chats_;
  std::shared_ptr<SupportChatStream> subscription_;
  TimerHandle expiryTimer_;
  TimerHandle typingTimer_;
  std::optional<qint64> lastTypingNoticeMs_;
  bool markingRead_ = false;
  bool firstOpenDone_ = false;
};

// The latest value of a conversation document, polled while someone listens.
class SupportChatDocNotifier : public Notifier<AsyncValue<std::optional<SupportChat>>> {
  Q_OBJECT
public:
  SupportChatDocNotifier(const SupportChatService& chats, QString chatId);
  ~SupportChatDocNotifier() override;

private:
  std::shared_ptr<SupportChatStream> stream_;
};

// The latest list of a conversation's messages, polled while someone listens.
class SupportChatMessagesNotifier : public Notifier<AsyncValue<std::vector<SupportChatMessage>>> {
  Q_OBJECT
public:
  SupportChatMessagesNotifier(const SupportChatService& chats, QString chatId);
  // A fixed list, polled from nowhere (renders of the window).
  explicit SupportChatMessagesNotifier(std::vector<SupportChatMessage> fixed);
  ~SupportChatMessagesNotifier() override;

private:
  std::shared_ptr<SupportMessagesStream> stream_;
};

// This container's support chat service, over its cloud clients.
extern const Provider<SupportChatService> supportChatServiceProvider;
extern const Provider<SupportChatController> supportChatProvider;
extern const AutoDisposeProviderFamily<SupportChatDocNotifier, QString> supportChatDocProvider;
extern const AutoDisposeProviderFamily<SupportChatMessagesNotifier, QString> supportChatMessagesProvider;
