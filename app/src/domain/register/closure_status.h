#pragma once
// State of a fiscal closure, stored as "open" or "closed".

#include <QString>

enum class ClosureStatus { open, closed };

// "closed" reads as closed; every other stored text reads as open.
inline ClosureStatus closureStatusFromDb(const QString& value) {
  return value == QLatin1String("closed") ? ClosureStatus::closed : ClosureStatus::open;
}

inline QString closureStatusDbValue(ClosureStatus status) {
  return status == ClosureStatus::closed ? QStringLiteral("closed") : QStringLiteral("open");
}
