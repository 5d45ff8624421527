#pragma once
// A new database in a temporary folder behind a provider container (as the
// app builds it), the test platform for the file dialogs, and the catalogue
// products 1 "Rollo", 2 "Pizzitas" and 3 "Bonete".

#include "base/state/provider_container.h"
#include "domain/production/production_calibration.h"
#include "store/engine/database_records.h"
#include "support/async_test.h"
#include "support/test_engine.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

class ProductionDataTest : public ::testing::Test {
protected:
  ProductionDataTest();
  ~ProductionDataTest() override;

  Ref ref() { return container_->ref(); }
  AppDatabase& db();

  template <class F>
  auto run(F unit) {
    return testing_support::runTask(db().run(std::move(unit)));
  }
  template <class T>
  T wait(QCoro::Task<T> task) {
    return testing_support::runTask(std::move(task));
  }
  void wait(QCoro::Task<void> task) { testing_support::runTask(std::move(task)); }

  qint64 count(const QString& table, const QString& where = QString());
  // Raw SQL that changes `table` (announced, so watches see it).
  void exec(const QString& sql, const QString& table);
  // Stores `calibration` as the active version (source "manual_edit"); the row id.
  qint64 activate(const ProductionCalibration& calibration);
  // Runs the event loop until `done` holds (or fails the test after a while).
  void waitUntil(const std::function<bool()>& done);

  testing_support::TestEngine platform;
  QTemporaryDir logDir;

private:
  QTemporaryDir dir_;
  std::unique_ptr<ProviderContainer> container_;
};
