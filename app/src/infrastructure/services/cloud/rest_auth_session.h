#pragma once
// The anonymous cloud identity of this installation. Start-up awaits init()
// before the window is shown. This form holds no identity yet: init() only
// records the call; the REST sign-up and the stored session come with the
// cloud sync.

#include <QCoro/QCoroTask>

class RestAuthSession {
public:
  // Loads the stored identity or signs up anonymously. Never fails.
  static QCoro::Task<void> init();
};
