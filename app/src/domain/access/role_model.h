/*
 * Holds one role as plain values; the description may be missing.
 */
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

class RoleModel {
public:
  qint64 id = 0;
  QString name;
  std::optional<QString> description;
};
