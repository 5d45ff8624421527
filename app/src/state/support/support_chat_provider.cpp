/*
 * Holds the support chat window's state and follows one conversation at a time. open() searches
 * once for a conversation to resume and hands it to attach(), whose stream feeds onChat(); from
 * there come the alert sound, the typing flag, the read mark and the expiry timer. Moving to
 * another conversation goes through cancelFollowing() first, so the old stream and expiry timer do
 * not act on the new one. The document and message notifiers run streams of their own, apart from
 * the controller's.
 */
#include "state/support/support_chat_provider.h"
#include "state/update/app_version_providers.h"

#include <QPointer>

#include "base/async/detach.h"
#include "base/state/provider_container.h"
#include "services/support/support_chat_service.h"
#include "state/cloud/cloud_sync_providers.h"

SupportChatUiState SupportChatUiState::copyWith(const Changes& c) const {
  SupportChatUiState s = *this;
  if (c.mode) s.mode = *c.mode;
  if (c.view) s.view = *c.view;
  // An empty optional means "keep", so these fields cannot be emptied this way; that is what
  // clearChat is for.
  if (c.chatId) s.chatId = c.chatId;
  if (c.chat) s.chat = c.chat;
  if (c.transcriptId) s.transcriptId = c.transcriptId;
  if (c.loading) s.loading = *c.loading;
  if (c.agentTyping) s.agentTyping = *c.agentTyping;
  // Copied without a test, so the next change of any kind turns it off again unless it asks for it
  // anew.
  s.askEnd = c.askEnd;
  // Comes last, so it wins over a chatId or chat given in the same change.
  if (c.clearChat) {
    s.chatId.reset();
    s.chat.reset();
    s.agentTyping = false;
  }
  return s;
}

const Provider<AlertSound> alertSoundProvider("alertSoundProvider", [](Ref&) { return AlertSound{}; });

SupportChatController::SupportChatController(AlertSound sound, SupportChatService chats)
    : Notifier(SupportChatUiState{}), sound_(std::move(sound)), chats_(std::move(chats)) {}

SupportChatController::~SupportChatController() { dispose(); }

// May run more than once, as the destructor calls it too; the subscription is reset after its
// cancel for that reason.
void SupportChatController::dispose() {
  if (subscription_) subscription_->cancel();
  subscription_.reset();
  expiryTimer_.cancel();
  typingTimer_.cancel();
}

void SupportChatController::cancelFollowing() {
  if (subscription_) subscription_->cancel();
  subscription_.reset();
  // The typing timer is left running: all it can do is turn agentTyping off.
  expiryTimer_.cancel();
}

namespace {
// Runs an action whose failure changes nothing (typing notices, "expire").
QCoro::Task<void> quietly(QCoro::Task<void> action) {
  // Swallows every exception, so the detached task ends normally whatever the service does.
  try {
    co_await std::move(action);
  } catch (...) {
  }
}

QCoro::Task<void> firstSearch(QPointer<SupportChatController> self, SupportChatService chats) {
  std::optional<SupportChat> found;
  QStringList queued;
  try {
    // Queued closes are retried before the search. A conversation still in the queue afterwards
    // was ended by the user but not delivered, so it is not attached even if the search finds it.
    QCoro::Task<void> retry = chats.retryPendingCloses();
    co_await std::move(retry);
    QCoro::Task<std::optional<SupportChat>> finding = chats.findOpen();
    found = co_await std::move(finding);
    QCoro::Task<QStringList> reading = SupportChatService::pendingCloses();
    queued = co_await std::move(reading);
  } catch (...) {
    // Also drops a conversation that was found when reading the queue failed, since it could not
    // be checked against the queue.
    found.reset();  // the window then shows the intro form
  }
  if (!self) co_return;
  if (found && !queued.contains(found->id)) self->attach(found->id);
}
}  // namespace

QCoro::Task<void> SupportChatController::open() {
  QPointer<SupportChatController> self(this);
  // Set before the search, so the window is open while it loads.
  change({.mode = ChatWindowMode::open});
  if (!state().chatId && !firstOpenDone_) {
    // Marked before the wait, so a second open() during the search does not start another one. A
    // failed search is not repeated by later calls either.
    firstOpenDone_ = true;
    change({.loading = true});
    QCoro::Task<void> search = firstSearch(self, chats_);
    co_await std::move(search);
    if (!self) co_return;
    change({.loading = false});
  }
  detach(markReadIfNeeded(), QStringLiteral("SupportChatController::markRead"));
}

void SupportChatController::attach(QString chatId) {
  // The old stream and expiry timer must stop before the new id is set, or a late copy of the
  // previous conversation could land in the new state.
  cancelFollowing();
  change({.view = ChatView::current, .chatId = chatId});
  subscription_ = chats_.watchChat(chatId);
  QPointer<SupportChatController> self(this);
  subscription_->listen(this, [self](const std::optional<SupportChat>& chat) {
    if (self) self->onChat(chat);
  });
}

void SupportChatController::onChat(const std::optional<SupportChat>& next) {
  // An empty copy is ignored, and the last known one stays on show.
  if (!next) return;
  const std::optional<SupportChat> previous = state().chat;
  const qint64 previousUnread = previous ? previous->unreadClient : 0;
  SupportChatUiState::Changes c;
  c.chat = next;
  // Sounds only when the count grows: 2 to 3 plays, 3 to 0 does not. Without a previous copy it
  // counts from 0, so a first copy with unread messages plays too. The test of play matters
  // because calling an empty std::function throws.
  if (next->unreadClient > previousUnread && sound_.play) sound_.play();

  const bool agentWrote =
      next->lastMessageBy == QStringLiteral("admin") && (!previous || previous->lastMessage != next->lastMessage);
  // A new agent message ends the typing notice at once instead of letting its time run out.
  if (agentWrote) {
    typingTimer_.cancel();
    c.agentTyping = false;
  } else if (next->agentTypingAt && previous && previous->agentTypingAt != next->agentTypingAt) {
    typingTimer_.cancel();
    c.agentTyping = true;
    QPointer<SupportChatController> self(this);
    typingTimer_ = TimeSource::current().singleShot(kTypingShownMs, this, [self] {
      if (self) self->change({.agentTyping = false});
    });
  }
  change(c);
  detach(markReadIfNeeded(), QStringLiteral("SupportChatController::markRead"));

  // Set afresh from each copy, so a conversation that is no longer waiting loses its timer and a
  // changed expiry time takes effect.
  expiryTimer_.cancel();
  if (next->status == QLatin1String("waiting") && next->expiresAt) {
    TimeSource& clock = TimeSource::current();
    // With expiry at 10 000 ms, now at 7 000 and 2 000 of grace, the timer runs 5 000 ms. A time
    // already past gives a negative value, which is raised to 0 below.
    const qint64 due = next->expiresAt->toMSecsSinceEpoch() + kExpireGraceMs - clock.nowMsSinceEpoch();
    const QString id = next->id;
    expiryTimer_ = clock.singleShot(std::max<qint64>(0, due), this, [chats = chats_, id] {
      detach(quietly(chats.expire(id)), QStringLiteral("SupportChatService::expire"));
    });
  }
}

QCoro::Task<void> SupportChatController::markReadIfNeeded() {
  const SupportChatUiState& s = state();
  // Called for each copy and each open(), so markingRead_ keeps a second request from starting
  // while one is under way. `s` refers to the live state and is not used after the wait.
  if (!s.chat || s.chat->unreadClient == 0 || s.mode != ChatWindowMode::open || markingRead_) co_return;
  markingRead_ = true;
  QPointer<SupportChatController> self(this);
  try {
    QCoro::Task<void> marking = chats_.markRead(s.chat->id);
    co_await std::move(marking);
  } catch (...) {
  }
  if (self) self->markingRead_ = false;
}

void SupportChatController::close() {
  emit focusReleaseRequested();
  // An open conversation is only minimised and stays followed; without one the window hides.
  const bool open = state().chat && state().chat->isOpen();
  change({.mode = open ? ChatWindowMode::minimized : ChatWindowMode::hidden, .view = ChatView::current});
}

void SupportChatController::minimize() {
  emit focusReleaseRequested();
  // Having an id is enough here, so a conversation whose first copy has not arrived, or which is
  // closed, is minimised as well.
  if (state().chatId) {
    change({.mode = ChatWindowMode::minimized});
  } else {
    change({.mode = ChatWindowMode::hidden, .view = ChatView::current});
  }
}

void SupportChatController::preview(SupportChatUiState next) {
  cancelFollowing();
  setState(std::move(next));
}

void SupportChatController::backToCurrent() { change({.view = ChatView::current}); }
void SupportChatController::showHistory() { change({.view = ChatView::history}); }
void SupportChatController::showTranscript(QString chatId) {
  change({.view = ChatView::transcript, .transcriptId = chatId});
}

void SupportChatController::startNew() {
  cancelFollowing();
  change({.view = ChatView::current, .clearChat = true});
}

// Opens the window too, so that the question can be seen when the chat was minimised.
void SupportChatController::requestEnd() { change({.mode = ChatWindowMode::open, .askEnd = true}); }

QCoro::Task<void> SupportChatController::endConversation() {
  // Copies, because the state may be replaced while the close is under way.
  const std::optional<QString> id = state().chatId;
  const std::optional<SupportChat> chat = state().chat;
  if (!id) co_return;
  QPointer<SupportChatController> self(this);
  QCoro::Task<bool> closing = chats_.closeOrQueue(*id);
  const bool delivered = co_await std::move(closing);
  // If another conversation took its place during the wait, that one must not be marked closed or
  // dropped.
  if (!self || self->state().chatId != id) co_return;
  // Undelivered, or with no copy to mark as closed, the conversation is let go and the default
  // state hides the window.
  if (!delivered || !chat) {
    self->cancelFollowing();
    self->setState(SupportChatUiState{});
    co_return;
  }
  // Shows the end at once, without waiting for the next copy from the stream.
  self->change({.chat = chat->withStatus(QStringLiteral("closed"))});
}

void SupportChatController::notifyTyping() {
  const SupportChatUiState& s = state();
  if (!s.chatId || !s.chat || !s.chat->isOpen()) return;
  const qint64 now = TimeSource::current().monotonicMs();
  // After a notice at 0 ms, one at 1 000 is skipped and one at 3 000 goes out. The time is noted
  // before sending, so a failed notice also counts.
  if (lastTypingNoticeMs_ && now - *lastTypingNoticeMs_ < kTypingNoticeMs) return;
  lastTypingNoticeMs_ = now;
  detach(quietly(chats_.typing(*s.chatId)), QStringLiteral("SupportChatService::typing"));
}

// ---- document and message holders ----------------------------------------------

SupportChatDocNotifier::SupportChatDocNotifier(const SupportChatService& chats, QString chatId)
    : Notifier(AsyncValue<std::optional<SupportChat>>::loading()), stream_(chats.watchChat(chatId)) {
  QPointer<SupportChatDocNotifier> self(this);
  stream_->listen(
      this,
      [self](const std::optional<SupportChat>& chat) {
        // An empty document is passed on as data, not as an error, unlike in onChat().
        if (self) self->setState(AsyncValue<std::optional<SupportChat>>::data(chat));
      },
      [self](const QString& error) {
        if (self) self->setState(AsyncValue<std::optional<SupportChat>>::error(AsyncError::fromMessage(error)));
      });
}
SupportChatDocNotifier::~SupportChatDocNotifier() { stream_->cancel(); }

SupportChatMessagesNotifier::SupportChatMessagesNotifier(const SupportChatService& chats, QString chatId)
    : Notifier(AsyncValue<std::vector<SupportChatMessage>>::loading()), stream_(chats.watchMessages(chatId)) {
  QPointer<SupportChatMessagesNotifier> self(this);
  // No error handler is given, so a failed poll does not turn this state into an error.
  stream_->listen(this, [self](const std::vector<SupportChatMessage>& list) {
    if (self) self->setState(AsyncValue<std::vector<SupportChatMessage>>::data(list));
  });
}
SupportChatMessagesNotifier::SupportChatMessagesNotifier(std::vector<SupportChatMessage> fixed)
    : Notifier(AsyncValue<std::vector<SupportChatMessage>>::data(std::move(fixed))) {}

SupportChatMessagesNotifier::~SupportChatMessagesNotifier() {
  // The fixed list has no stream, so the pointer can be null here.
  if (stream_) stream_->cancel();
}

const Provider<SupportChatService> supportChatServiceProvider("supportChatServiceProvider", [](Ref& ref) {
  return SupportChatService(ref.read(cloudClientsProvider), ref.read(keptAppVersionProvider));
});
const Provider<SupportChatController> supportChatProvider("supportChatProvider", [](Ref& ref) {
  return std::make_unique<SupportChatController>(ref.read(alertSoundProvider), ref.read(supportChatServiceProvider));
});
const AutoDisposeProviderFamily<SupportChatDocNotifier, QString> supportChatDocProvider(
    "supportChatDocProvider", [](Ref& ref, const QString& id) {
      return std::make_unique<SupportChatDocNotifier>(ref.read(supportChatServiceProvider), id);
    });
const AutoDisposeProviderFamily<SupportChatMessagesNotifier, QString> supportChatMessagesProvider(
    "supportChatMessagesProvider", [](Ref& ref, const QString& id) {
      return std::make_unique<SupportChatMessagesNotifier>(ref.read(supportChatServiceProvider), id);
    });

#include "moc_support_chat_provider.cpp"
