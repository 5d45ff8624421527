#pragma once
// Files the start-up could not use and renamed (the install config, the
// preferences). The log has the details; the user is told once, on screen,
// when the sign-in appears.

#include <QStringList>

class SetAsideFiles {
public:
  // One Spanish sentence that names the file as it was set aside.
  static void add(const QString& notice);
  // The notices not yet shown; empties the list.
  static QStringList take();
};
