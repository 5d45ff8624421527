#pragma once
// A new database made by the schema's creation sequence in a temporary folder
// (seeds: user 1 "admin", customer 1), and small builders for the rows the
// counter data tests need (sales, catalogue, cash).

#include "domain/sale/invoice_model.h"
#include "store/engine/database_records.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

class DataTest : public ::testing::Test {
protected:
  DataTest();
  ~DataTest() override;

  AppDatabase& db() { return *db_; }

  template <class F>
  auto run(F unit) {
    return testing_support::runTask(db_->run(std::move(unit)));
  }
  template <class F>
  auto transaction(F unit) {
    return testing_support::runTask(db_->transaction(std::move(unit)));
  }

  qint64 count(const QString& table, const QString& where = QString());
  // Runs SQL with the reference checks switched off, to stage rows that
  // point at nothing (as outside changes of the file could leave them).
  void withoutForeignKeys(const QString& sql);

  // Rows used by many tests.
  qint64 addMethod(const QString& name, bool active = true, bool acceptsChange = false);
  qint64 addProduct(qint64 id, const QString& name, qint64 stock, std::optional<qint64> categoryId = std::nullopt);
  qint64 openClosure(double openingAmount = 0.0);
  qint64 addUser(const QString& username);
  qint64 openShift(qint64 closureId, qint64 userId, double openingAmount);
  // An invoice for customer 1 sold by `userId`.
  static InvoiceModel sale(qint64 userId = 1, double total = 100.0);

private:
  QTemporaryDir dir_;
  std::unique_ptr<AppDatabase> db_;
};
