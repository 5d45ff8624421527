#pragma once
// A new database file in a temporary folder, created by the schema's creation
// sequence with a password this fixture makes up, and helpers to run units.

#include "store/engine/app_database.h"
#include "support/async_test.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class SchemaDb {
public:
  // Creates the object; the file opens (and is created) on the first unit.
  SchemaDb();
  ~SchemaDb();

  AppDatabase& db() { return *db_; }
  const QString& password() const { return password_; }
  QString directory() const { return dir_.path(); }
  QString filePath() const;

  template <class F>
  auto run(F unit) {
    return testing_support::runTask(db_->run(std::move(unit)));
  }
  template <class F>
  auto transaction(F unit) {
    return testing_support::runTask(db_->transaction(std::move(unit)));
  }
  // Opens the file (running the creation) without doing anything else.
  void open();
  // Closes the connection by dropping the object; a later unit reopens the same file.
  void close();
  void reopen();

  qint64 count(const QString& table);

  // A six-digit password made up for this run.
  static QString makePassword();

private:
  QTemporaryDir dir_;
  QString password_;
  std::unique_ptr<AppDatabase> db_;
};
