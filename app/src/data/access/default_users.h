#pragma once

#include <QList>
#include <QString>

// A user created on a new file. The password is not part of the list: the
// creation receives the installation's initial administrator password and only
// its hash is written.
struct DefaultUser {
  QString username;
  bool isActive = true;
  QString roleName;
};

const QList<DefaultUser>& defaultUsers();
