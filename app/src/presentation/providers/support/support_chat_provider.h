#pragma once
// The support chat's window state. This form only counts the requests to
// open it: the chat window itself comes with the support chat.
//
//   co_await ref.read(supportChatProvider).open();

#include "core/state/provider.h"

#include <QCoro/QCoroTask>
#include <QObject>

class SupportChatController : public QObject {
public:
  // Asks for the chat window; completes without a result and never fails.
  QCoro::Task<void> open();
  int openRequests() const { return openRequests_; }

private:
  int openRequests_ = 0;
};

extern const Provider<SupportChatController> supportChatProvider;
