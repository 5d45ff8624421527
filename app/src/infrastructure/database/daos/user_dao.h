#pragma once
// Data access of `users`. Worker side: call only inside a unit of work.

#include <QString>
#include <optional>

class AppDatabase;
struct UserData;
struct UsersCompanion;

class UserDao {
 public:
  explicit UserDao(AppDatabase& db) : db_(db) {}

  // The user whose name equals `username` exactly, or none; TooManyRowsError
  // when several rows match (the schema does not make names unique).
  std::optional<UserData> getUserByUsername(const QString& username);
  // Inserts the user and returns its id.
  qint64 insertUser(const UsersCompanion& user);

 private:
  AppDatabase& db_;
};
