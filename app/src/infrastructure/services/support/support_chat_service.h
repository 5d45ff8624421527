#pragma once
// The support chat with the maker's technicians. Start-up retries the queued
// chat closes every 300 seconds; this form has no queue yet, so a retry only
// records its call.

#include <QCoro/QCoroTask>

class SupportChatService {
public:
  // Resends each queued chat close and keeps those that failed. Never fails.
  static QCoro::Task<void> retryPendingCloses();
};
