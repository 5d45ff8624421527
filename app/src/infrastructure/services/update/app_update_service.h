#pragma once
// The update check. Until the update manifest is read, it finds nothing; the
// splash already waits for it with its 5-second limit and offers what it
// finds.

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

struct AvailableUpdate {
  QString version;
  bool mandatory = false;
};

class AppUpdateService {
public:
  // A newer version offered for this platform, or none. Never throws.
  static QCoro::Task<std::optional<AvailableUpdate>> find();
};
