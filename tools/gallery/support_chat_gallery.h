#pragma once
// The support chat window over a page, for `gallery --chat <state>`: intro,
// conversation (an agent answering), waiting, closed, missed, history-empty,
// confirm, bubble, and access (the support-access dialog) or banner (a
// support session running).

#include <QString>
#include <vector>

#include "base/state/provider_container.h"

class AppRootView;

QString supportChatStates();
// Sample messages in place of the cloud's.
std::vector<ProviderOverride> supportChatGalleryOverrides();
// False for an unknown state.
bool showSupportChat(AppRootView& root, Ref ref, const QString& state);
