/*
 * Describes an account as column accessors, a full row in UserData and a companion of Value
 * members for writes. The accessors and both fields() tuples keep the column order of
 * descriptor(), so a new column has to be placed alike in each.
 */
#pragma once
// Table `users`: the accounts that sign in; only the bcrypt hash of a password is stored.

#include "store/engine/record_kit.h"

struct UsersTable {
  static const TableDescriptor& descriptor();
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& username() { return descriptor().columnAt(1); }
  static const ColumnDecl& passwordHash() { return descriptor().columnAt(2); }
  static const ColumnDecl& isActive() { return descriptor().columnAt(3); }
  static const ColumnDecl& createdAt() { return descriptor().columnAt(4); }
};

struct UserData {
  qint64 id = 0;
  QString username;
  QString passwordHash;
  // A UserData made in code starts inactive, whereas the column's declared default is true.
  bool isActive = false;
  QDateTime createdAt;

  static constexpr auto fields() {
    return std::make_tuple(&UserData::id, &UserData::username, &UserData::passwordHash, &UserData::isActive,
                           &UserData::createdAt);
  }
  TALLORA_ROW_RECORD(UserData, UsersTable)
};

struct UsersCompanion {
  Value<qint64> id{};
  Value<QString> username{};
  Value<QString> passwordHash{};
  Value<bool> isActive{};
  Value<QDateTime> createdAt{};

  // The insert form: the required values are plain, the rest optional.
  static UsersCompanion insert(QString username, QString passwordHash, Value<qint64> id = {}, Value<bool> isActive = {},
                               Value<QDateTime> createdAt = {}) {
    // Positional, so it follows the members' order with id first, although insert() takes the two
    // required texts first. Both are QString, so swapping them would compile and store the hash as
    // the name.
    return UsersCompanion{std::move(id), Value<QString>(std::move(username)), Value<QString>(std::move(passwordHash)),
                          std::move(isActive), std::move(createdAt)};
  }

  static constexpr auto fields() {
    return std::make_tuple(&UsersCompanion::id, &UsersCompanion::username, &UsersCompanion::passwordHash,
                           &UsersCompanion::isActive, &UsersCompanion::createdAt);
  }
  TALLORA_COMPANION(UsersCompanion, UsersTable)
};
