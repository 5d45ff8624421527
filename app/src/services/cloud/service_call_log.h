#pragma once
// Records the calls made to the cloud and support services while they are
// still their first, do-nothing forms, so start-up tests can see what was
// called and in which order ("RestAuthSession::init", …). UI thread only.

#include <QStringList>

class ServiceCallLog {
public:
  static void record(const QString& call);
  static QStringList calls();
  static int count(const QString& call);
  static void clear();
};
