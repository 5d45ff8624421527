#pragma once
// A permission as the rights editors list it; the dotted key is not carried.

#include <QString>
#include <QtGlobal>

class PermissionModel {
public:
  qint64 id = 0;
  QString name;
  QString module;
};
