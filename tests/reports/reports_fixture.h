#pragma once
// A provider container over a temp database made by the creation sequence,
// with a way to stage sales, payments, closings and cash movements directly.

#include "base/state/provider_container.h"
#include "store/engine/database_records.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>
#include <memory>

class ReportsTest : public ::testing::Test {
protected:
  ReportsTest();
  ~ReportsTest() override;

  Ref ref() const { return container_->ref(); }
  AppDatabase& db();

  template <class F>
  auto run(F unit) {
    return testing_support::runTask(db().run(std::move(unit)));
  }
  // Runs SQL with the reference checks off: the staged rows need no closing,
  // shift or user to exist.
  void stage(const QStringList& statements);

  static qint64 secs(int y, int m, int d, int h = 0, int min = 0, int s = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s)).toSecsSinceEpoch();
  }

private:
  QTemporaryDir dir_;
  QTemporaryDir logDir_;
  std::unique_ptr<ProviderContainer> container_;
};
