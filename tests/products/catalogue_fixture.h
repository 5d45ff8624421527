#pragma once
// A provider container over a temp database made by the creation sequence
// (user 1 "admin", customer 1), a sign-in backend that grants the keys a test
// gives, and the local log in a temp folder.

#include "base/state/provider_container.h"
#include "store/engine/database_records.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

class CatalogueTest : public ::testing::Test {
protected:
  CatalogueTest();
  ~CatalogueTest() override;

  Ref ref() const { return container_->ref(); }
  AppDatabase& db();

  template <class F>
  auto run(F unit) {
    return testing_support::runTask(db().run(std::move(unit)));
  }
  qint64 count(const QString& table, const QString& where = QString());
  // Runs SQL with the reference checks off, to stage rows that point at nothing.
  void withoutForeignKeys(const QString& sql);

  struct ProductRow {
    qint64 id;
    QString name;
    qint64 stock = 10;
    double price = 100.0;
    std::optional<QString> barcode = std::nullopt;
    bool active = true;
    std::optional<qint64> threshold = std::nullopt;
    std::optional<qint64> categoryId = std::nullopt;
  };
  void addProducts(const std::vector<ProductRow>& rows);
  // The general settings' inventory switch and threshold, through the holder.
  void setInventory(bool on, std::optional<int> threshold);
  // Signs in "cajero" with exactly `keys` (no key passes for nobody signed in).
  void signIn(QStringList keys);
  QString logText();

  QStringList grantedKeys_;

private:
  QTemporaryDir dir_;
  QTemporaryDir logDir_;
  std::unique_ptr<ProviderContainer> container_;
};
