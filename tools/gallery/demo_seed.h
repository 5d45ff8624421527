#pragma once
// The "demo" seed of the gallery: a fresh database in a temp folder with a
// small bakery's data (categories, products, customers, payment methods, an
// open register with a few sales and cash movements, a production calibration
// over the products with five orders of the last days), written through the
// tables' insert records and the production repositories. The returned overrides point the app's database at it.

#include "base/state/provider.h"

#include <QString>
#include <vector>

// Creates and fills the database in `dir`; throws when it cannot.
std::vector<ProviderOverride> demoSeedOverrides(const QString& dir);

// A new installation's database in `dir` (created on first use), nothing added.
std::vector<ProviderOverride> emptyDatabaseOverrides(const QString& dir);

struct DemoSeedCounts {
  int categories = 0;
  int products = 0;
  int customers = 0;
  int invoices = 0;
  int openClosures = 0;
};
// What the database in `dir` holds (for the gallery's own report).
DemoSeedCounts countDemoRows(const QString& dir);

// The "register-day" seed: the worked register day of seedRegisterDay (closing
// #7 open with its sales, movements and accumulated invoice), dated today.
std::vector<ProviderOverride> registerDaySeedOverrides(const QString& dir);
