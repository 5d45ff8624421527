#pragma once
// The print tests' fixture with a temp database behind appDatabaseProvider.

#include "../printing/print_test_support.h"

#include "base/state/provider_container.h"
#include "store/engine/app_database.h"
#include "data/schema/creation_sequence.h"
#include "state/shell/app_database_provider.h"
#include "state/printing/print_output_provider.h"

#include <QTemporaryDir>

#include <memory>

namespace print_design_test {

class PrintDbTest : public print_test::PrintHelperTest {
protected:
  void SetUp() override {
    PrintHelperTest::SetUp();
    const QString path = dir_.path();
    container_ = std::make_unique<ProviderContainer>(
        std::vector<ProviderOverride>{appDatabaseProvider.overrideWith([path](Ref&) {
          return std::make_unique<AppDatabase>(path, schemaMigrationStrategy(QStringLiteral("482913")));
        })});
    container_->read(printOutputProvider).viewer = viewer;
  }
  void TearDown() override {
    // Units run in arrival order: once this one is back, background work has had its reply.
    testing_support::runTask(db().run([](AppDatabase&) { return 0; }));
    container_.reset();
    PrintHelperTest::TearDown();
  }
  Ref ref() const { return container_->ref(); }
  AppDatabase& db() { return container_->read(appDatabaseProvider); }

  QTemporaryDir dir_;
  std::unique_ptr<ProviderContainer> container_;
};

}  // namespace print_design_test
