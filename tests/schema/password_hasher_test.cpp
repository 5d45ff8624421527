/*
 * Checks that password hashing gives salted bcrypt text and that verification accepts just the
 * password the hash was made from. Hashes are compared through verify, since two hashes of one
 * password differ.
 */
#include "base/security/password_hasher.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

TEST(PasswordHasherTest, HashIsBcrypt2aCost10AndVerifies) {
  const QString password = QStringLiteral("482913");
  const QString hash = PasswordHasher::hash(password);
  // The prefix takes 7 characters, and the remaining 53 are 22 of salt and 31 of digest, 60 in
  // all.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\$2a\\$10\\$[./A-Za-z0-9]{53}$")).match(hash).hasMatch())
      << hash.toStdString();
  EXPECT_FALSE(hash.contains(password));
  EXPECT_TRUE(PasswordHasher::verify(password, hash));
  EXPECT_FALSE(PasswordHasher::verify(QStringLiteral("482914"), hash));
  // A null password must be answered with false, not with an exception.
  EXPECT_FALSE(PasswordHasher::verify(QString(), hash));
}

TEST(PasswordHasherTest, EachHashHasAFreshSalt) {
  const QString a = PasswordHasher::hash(QStringLiteral("123456"));
  const QString b = PasswordHasher::hash(QStringLiteral("123456"));
  EXPECT_NE(a, b);
  EXPECT_TRUE(PasswordHasher::verify(QStringLiteral("123456"), a));
  EXPECT_TRUE(PasswordHasher::verify(QStringLiteral("123456"), b));
}

TEST(PasswordHasherTest, NonAsciiPasswordsRoundTrip) {
  const QString password = QStringLiteral("contraseña¡ñ");
  const QString hash = PasswordHasher::hash(password);
  EXPECT_TRUE(PasswordHasher::verify(password, hash));
  EXPECT_FALSE(PasswordHasher::verify(QStringLiteral("contrasena!n"), hash));
}

// The second entry equals the password tried, so a fallback to plain text comparison would fail
// here.
TEST(PasswordHasherTest, MalformedStoredHashesVerifyNothing) {
  for (const QString& stored : {QString(), QStringLiteral("123456"), QStringLiteral("*0"),
                                QStringLiteral("$2a$10$short"), QStringLiteral("$1$abc$def")}) {
    EXPECT_FALSE(PasswordHasher::verify(QStringLiteral("123456"), stored)) << stored.toStdString();
  }
}

}  // namespace
