/*
 * Counts the requests to open the chat; QCoro tasks start at once, so the count rises even if
 * nobody awaits.
 */
#include "presentation/providers/support/support_chat_provider.h"

#include "core/state/provider_container.h"

QCoro::Task<void> SupportChatController::open() {
  ++openRequests_;
  co_return;
}

const Provider<SupportChatController> supportChatProvider("supportChatProvider",
                                                          [](Ref&) { return std::make_unique<SupportChatController>(); });
