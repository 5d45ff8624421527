#pragma once
// The letter on a person's round avatar: the name's first character in upper
// case, "?" for a name with none.

#include <QString>

inline QString avatarLetter(const QString& name) {
  return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}
