#pragma once
// The one database of the process. The file is opened at the first unit of
// work: the documents folder comes from the path service, the first
// administrator's password from the installation configuration (needed only
// when the file is created), and every opening failure reaches the local log.

#include "base/state/provider.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

class AppDatabase;

// The production database: documents folder, install-config password, local log.
std::unique_ptr<AppDatabase> createAppDatabase();

extern const Provider<AppDatabase> appDatabaseProvider;

// The preference that says this installation has opened its database: no
// file or an empty one where it was is then refused, never replaced (the
// record beside the file says the same when the preferences are lost).
inline constexpr const char* kDatabaseCreatedKey = "database_created";

// Opens the file now with an empty unit, so that one that cannot be used is
// known before anything needs it; the opening's failure passes on. After a
// good opening it records kDatabaseCreatedKey.
QCoro::Task<void> checkAppDatabaseOpens(AppDatabase* db);
