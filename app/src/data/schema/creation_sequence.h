#pragma once
// The create operation of the migration strategy: a new file gets the 32
// tables, then the seeds and the general-settings row, each step after the
// previous one. Any failure ends the creation; the opening then rolls back and
// leaves the file's version unset, so the next opening runs it again.

#include "store/engine/migrator.h"

#include <QString>

// `initialAdminPassword` is the installation's configured value, resolved
// before the database opens; only its hash is written.
void runCreationSequence(Migrator& migrator, const QString& initialAdminPassword);

// A migration strategy whose onCreate is the creation sequence; onUpgrade is
// the caller's (the upgrade steps).
MigrationStrategy schemaMigrationStrategy(QString initialAdminPassword,
                                          std::function<void(Migrator&, int from, int to)> onUpgrade = {});
