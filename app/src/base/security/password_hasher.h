#pragma once

#include <QString>

// The one place where passwords become bcrypt hashes ("$2a$", cost 10) and are
// checked against them. The plain password is never stored or logged.
class PasswordHasher {
public:
  static constexpr int kCost = 10;

  // A fresh hash with a new random 16-byte salt from the system's secure source.
  // Throws std::runtime_error when the hashing library refuses (never with the
  // password in the message).
  static QString hash(const QString& password);

  // True when `password` hashes to `storedHash`. A malformed or empty stored
  // hash verifies nothing.
  static bool verify(const QString& password, const QString& storedHash);

  // bcrypt computations run so far in this process (each hash and each
  // verify that reaches bcrypt counts one): what an operation costs.
  static quint64 computations();
};
