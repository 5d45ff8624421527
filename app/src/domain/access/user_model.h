#pragma once
// A user account. `password` holds the stored bcrypt hash when read from the
// database, and the plain password when a caller hands in a new one.

#include <QDateTime>
#include <QString>
#include <QtGlobal>

struct UserData;

class UserModel {
public:
  qint64 id = 0;
  QString username;
  QString password;
  bool isActive = true;
  QDateTime createdAt;

  static UserModel fromData(const UserData& row);
};
