#pragma once
// The installation identifier as the application holds it for the run: the
// general settings' clientId, copied here by the start-up sequence. Callers of
// the cloud functions send it; it is absent until start-up has set it.

#include <QString>
#include <optional>

class InstallationId {
public:
  static std::optional<QString> current();
  static void set(QString id);
  static void clear();
};
