#pragma once
// Records the calls the cloud and support services note (noteServiceCall), so
// tests can see what was called and in which order ("RestAuthSession::init",
// …). It listens from the moment the program that links it starts. UI thread
// only.

#include <QStringList>

class ServiceCallLog {
public:
  static QStringList calls();
  static int count(const QString& call);
  static void clear();
};
