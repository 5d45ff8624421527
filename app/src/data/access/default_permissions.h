#pragma once

#include <QList>
#include <QString>

struct DefaultPermission {
  QString key;
  QString name;
  QString module;
};

// The permission catalogue written on a new file, in order (35 entries).
const QList<DefaultPermission>& defaultPermissions();
