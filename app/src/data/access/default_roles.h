#pragma once

#include <QList>
#include <QString>

struct DefaultRole {
  QString name;
  QString description;
};

// The three standard roles, in the order they are created.
const QList<DefaultRole>& defaultRoles();
