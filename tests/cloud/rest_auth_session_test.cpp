// The anonymous identity: restore or sign up, one shared refresh, the token's
// lifetime, the protected session file and secrets kept out of the log.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>
#include <nlohmann/json.hpp>

#include "cloud_test_support.h"
#include "services/cloud/secret_store.h"

using cloud_test::CloudFixture;
using fake_cloud::Fault;
using fake_cloud::FakeIdentityService;
using nlohmann::ordered_json;
using testing_support::runTask;
using testing_support::waitUntil;

namespace {

// Qt also reports the current user's own rights as separate bits, so the value is masked, not
// compared whole. One group or other bit fails the check: 0600 passes, 0640 does not.
bool isOwnerOnly(const QString& path) {
  const QFile::Permissions others =
      QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
  const QFile::Permissions p = QFileInfo(path).permissions();
  return (p & others) == 0 && p.testFlag(QFile::ReadOwner) && p.testFlag(QFile::WriteOwner);
}

// The session, fake identity service, server and clock used below come from CloudFixture.
// GoogleTest builds a new fixture for each test, but the loops inside a test share one, which is
// why they compare counts as differences.
class RestAuthSessionTest : public ::testing::Test, public CloudFixture {
protected:
  ordered_json storedSession() const {
    QFile file(sessionFile());
    // A file that cannot be opened gives JSON null, and with exceptions off malformed text gives a
    // discarded value. Either way the comparison in the test fails instead of the helper throwing.
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    return ordered_json::parse(file.readAll().toStdString(), nullptr, false);
  }
  // ASSERT_TRUE needs a void function and leaves only this helper, so the calling test goes on
  // after a failed open. The QFile closes on return, which puts the content on disk before the
  // session reads it.
  void writeSession(const QByteArray& content) const {
    QFile file(sessionFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
  }
  // Runs the event loop until the call has ended; nullopt means that no token could be had.
  std::optional<QString> token() { return runTask(session.getIdToken()); }
};

}  // namespace

TEST_F(RestAuthSessionTest, FirstStartSignsUpAndStoresTheIdentityOwnerOnly) {
  signedUp();

  EXPECT_EQ(identity->signUpCount(), 1);
  EXPECT_EQ(session.uid(), QStringLiteral("uid-1"));
  EXPECT_EQ(RestAuthSession(session).uid(), QStringLiteral("uid-1")) << "a copy holds the same identity";
  // ordered_json compares members in order, so this also fixes that uid is stored before
  // refreshToken.
  EXPECT_EQ(storedSession(), (ordered_json{{"uid", "uid-1"}, {"refreshToken", "refresh-1"}}));
  const auto signUp = server.requestsTo(QString::fromLatin1(FakeIdentityService::kSignUpPath));
  // Stops here when the count is wrong, since the lines below index the first request.
  ASSERT_EQ(signUp.size(), 1u);
  EXPECT_EQ(signUp[0].queryValue("key"), "clave-web-123");
  EXPECT_EQ(signUp[0].header("Content-Type"), "application/json");
  EXPECT_EQ(*signUp[0].json, (ordered_json{{"returnSecureToken", true}}));
  // The sign-up's own token is handed out without a refresh.
  EXPECT_EQ(token(), identity->lastIdToken());
  EXPECT_EQ(identity->refreshCount(), 0);
  EXPECT_TRUE(isOwnerOnly(sessionFile()));
  EXPECT_TRUE(logText().contains(RestAuthSession::kCreated + "uid-1"));
}

// Only a file with both values as strings is restored. A null token counts as incomplete and is
// replaced quietly, while broken JSON or a wrong type is also logged as unreadable.
TEST_F(RestAuthSessionTest, AStoredSessionIsRestoredOrReplacedWhenIncomplete) {
  struct Case {
    const char* name;
    QByteArray content;
    bool signsUp;
    bool unreadable;
  };
  const std::vector<Case> cases = {
      {"complete", R"({"uid":"uid-7","refreshToken":"refresh-7"})", false, false},
      {"null refresh token", R"({"uid":"uid-7","refreshToken":null})", true, false},
      {"not json", "{uid", true, true},
      {"number", R"({"uid":"uid-7","refreshToken":5})", true, true},
      {"list", R"([1])", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    configureSession();
    writeSession(c.content);
    // The fake service counts across the whole loop: the first case adds no sign-up and the four
    // others one each, so only the difference tells about this case.
    const int before = identity->signUpCount();
    const QString logBefore = logText();
    signedUp();
    EXPECT_EQ(identity->signUpCount() - before, c.signsUp ? 1 : 0);
    // Drops what earlier cases logged; their messages would otherwise satisfy the checks below.
    const QString logged = logText().mid(logBefore.size());
    EXPECT_EQ(logged.contains(RestAuthSession::kUnreadable), c.unreadable);
    if (c.signsUp) {
      EXPECT_EQ(storedSession()["refreshToken"], identity->lastRefreshToken().toStdString()) << "rewritten";
      EXPECT_TRUE(logged.contains(RestAuthSession::kCreated));
    } else {
      EXPECT_EQ(session.uid(), QStringLiteral("uid-7"));
      EXPECT_TRUE(logged.contains(RestAuthSession::kRestored + "uid-7"));
    }
  }
}

TEST_F(RestAuthSessionTest, ARestoredIdentityRefreshesOnceForSimultaneousCallers) {
  writeSession(R"({"uid":"uid-7","refreshToken":"refresh/7+x"})");
  // The fake service refuses a refresh token it has not been told of, so the restored one is
  // registered first.
  identity->addRefreshToken(QStringLiteral("refresh/7+x"), QStringLiteral("uid-7"));
  signedUp();
  EXPECT_EQ(identity->signUpCount(), 0);
  // Epoch zero is the expiry of a session that holds no ID token yet: restoring reads the file and
  // leaves the refresh to the first caller.
  EXPECT_EQ(session.idTokenExpiry(), QDateTime::fromSecsSinceEpoch(0)) << "no request at start";

  auto a = cloud_test::start(session.getIdToken());
  auto b = cloud_test::start(session.getIdToken());
  // This caller goes through a temporary copy that is destroyed at the end of the statement, so
  // the shared refresh must not depend on that copy staying alive.
  auto c = cloud_test::start(RestAuthSession(session).getIdToken());
  ASSERT_TRUE(waitUntil([&] { return a->done && b->done && c->done; }));
  EXPECT_EQ(identity->refreshCount(), 1);
  EXPECT_EQ(*a->value, identity->lastIdToken());
  EXPECT_EQ(*b->value, *a->value);
  EXPECT_EQ(*c->value, *a->value);
  const auto sent = server.requestsTo(QString::fromLatin1(FakeIdentityService::kTokenPath));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header("Content-Type"), "application/x-www-form-urlencoded");
  // In a form body a bare "+" would be read as a space, so "refresh/7+x" has to travel as
  // "refresh%2F7%2Bx".
  EXPECT_EQ(sent[0].body, "grant_type=refresh_token&refresh_token=refresh%2F7%2Bx");
}

// A token is used until 300 seconds before its end: 3600 gives 3300, and 300 gives 0, so that
// token is never reused. A missing or unreadable lifetime counts as 3600.
TEST_F(RestAuthSessionTest, TheLifetimeDecidesWhenTheNextRefreshComes) {
  struct Case {
    const char* name;
    std::optional<QString> lifetime;
    qint64 usableSeconds;  // 0: every call refreshes
  };
  const std::vector<Case> cases = {
      {"3600", QStringLiteral("3600"), 3300},
      {"missing", std::nullopt, 3300},
      {"not a number", QStringLiteral("abc"), 3300},
      {"300", QStringLiteral("300"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    identity->lifetime = c.lifetime;
    configureSession();
    writeSession(R"({"uid":"uid-7","refreshToken":"refresh-7"})");
    identity->addRefreshToken(QStringLiteral("refresh-7"), QStringLiteral("uid-7"));
    signedUp();
    // The first token() of a round must cost one refresh, so nothing usable may remain from the
    // round before.
    const int before = identity->refreshCount();
    token();
    EXPECT_EQ(identity->refreshCount() - before, 1);
    if (c.usableSeconds > 0) {
      // The clock takes milliseconds. For 3300 this stops at 3299 seconds, where the token still
      // serves; the next 1000 ms reach 3300 exactly, where it no longer does.
      clock.advance((c.usableSeconds - 1) * 1000);
      token();
      EXPECT_EQ(identity->refreshCount() - before, 1) << "still usable one second before";
      clock.advance(1000);
    }
    token();
    EXPECT_EQ(identity->refreshCount() - before, 2);
  }
}

TEST_F(RestAuthSessionTest, OnlyARotatedRefreshTokenRewritesTheFile) {
  for (const bool rotate : {false, true}) {
    SCOPED_TRACE(rotate ? "rotated" : "same");
    identity->rotateRefreshTokens = rotate;
    configureSession();
    writeSession(R"({"uid":"uid-7","refreshToken":"refresh-7"})");
    identity->addRefreshToken(QStringLiteral("refresh-7"), QStringLiteral("uid-7"));
    signedUp();
    // A marker the session would never write: it survives unless the file is rewritten.
    writeSession(R"({"uid":"uid-7","refreshToken":"refresh-7","marca":1})");
    // Without a refresh that worked, a surviving marker would prove nothing.
    ASSERT_TRUE(token().has_value());
    if (rotate) {
      EXPECT_EQ(storedSession(),
                (ordered_json{{"uid", "uid-7"}, {"refreshToken", identity->lastRefreshToken().toStdString()}}));
    } else {
      EXPECT_TRUE(storedSession().contains("marca"));
    }
  }
}

// Restoring sends no request, so a refresh token the service does not know shows up only at the
// first token(). The failure is not remembered: once the service knows the token, the same session
// gets an answer.
TEST_F(RestAuthSessionTest, AFailedRefreshAnswersNoneAndTheNextCallTriesAgain) {
  writeSession(R"({"uid":"uid-7","refreshToken":"unknown"})");
  signedUp();
  EXPECT_EQ(token(), std::nullopt);
  EXPECT_TRUE(logText().contains(RestAuthSession::kRefreshFailed));
  EXPECT_TRUE(logText().contains("token 400: INVALID_REFRESH_TOKEN"));
  identity->addRefreshToken(QStringLiteral("unknown"), QStringLiteral("uid-7"));
  EXPECT_TRUE(token().has_value());
}

TEST_F(RestAuthSessionTest, AnOfflineStartGivesUpAfterFifteenSecondsAndRequestsGoWithoutToken) {
  // Ten minutes of delay, far beyond the limit of fifteen seconds. The server waits on the test
  // clock too, so its answer cannot come before the clock is moved.
  server.setFault(QString::fromLatin1(FakeIdentityService::kSignUpPath), Fault::delay(600'000));
  server.setTimeSource(&clock);
  auto init = cloud_test::start(session.init());
  // The clock may move only when the request is under way.
  ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
  clock.advance(14'999);
  // Lets an end that came too early show itself before the check that init is still running.
  testing_support::drainEvents();
  EXPECT_FALSE(init->done);
  clock.advance(1);
  ASSERT_TRUE(waitUntil([&] { return init->done; }));
  // Giving up is a normal end of init: no exception, just no identity and no file.
  EXPECT_FALSE(init->error);
  EXPECT_FALSE(session.hasIdentity());
  EXPECT_EQ(session.uid(), std::nullopt);
  EXPECT_FALSE(QFile::exists(sessionFile()));
  EXPECT_TRUE(logText().contains(RestAuthSession::kSignUpFailed));

  EXPECT_EQ(token(), std::nullopt);
  EXPECT_EQ(runTask(firestore.get(QStringLiteral("negocios/b1"))), std::nullopt);
  ASSERT_NE(server.lastRequest(), nullptr);
  EXPECT_FALSE(server.lastRequest()->hasHeader("Authorization"));

  // Later the sign-up can run again; callers asking at once share it.
  server.clearFaults();
  auto first = cloud_test::start(session.signUp());
  auto second = cloud_test::start(session.signUp());
  ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
  EXPECT_TRUE(*first->value);
  EXPECT_TRUE(*second->value);
  const QString signUpPath = QString::fromLatin1(FakeIdentityService::kSignUpPath);
  // One request is the sign-up that timed out, the other is shared by both callers. The third
  // signUp below answers true without sending one.
  EXPECT_EQ(server.requestCount(signUpPath), 2);
  EXPECT_TRUE(runTask(session.signUp()));
  EXPECT_EQ(server.requestCount(signUpPath), 2) << "an identity is held";
}

// Rotation gives the refresh a new token to save, and the blocked temporary file makes that save
// fail. The file then still holds refresh-7 although the session has moved on in memory.
TEST_F(RestAuthSessionTest, AWriteFailingBeforeTheRenameKeepsTheOldFile) {
  writeSession(R"({"uid":"uid-7","refreshToken":"refresh-7"})");
  QFile::setPermissions(sessionFile(), QFile::ReadOwner | QFile::WriteOwner);
  identity->addRefreshToken(QStringLiteral("refresh-7"), QStringLiteral("uid-7"));
  identity->rotateRefreshTokens = true;
  signedUp();
  // The ".tmp" cannot be created: a folder stands in its place.
  ASSERT_TRUE(QDir().mkpath(sessionFile() + ".tmp"));
  ASSERT_TRUE(token().has_value()) << "the identity in memory stays valid";
  EXPECT_EQ(storedSession(), (ordered_json{{"uid", "uid-7"}, {"refreshToken", "refresh-7"}}));
  EXPECT_TRUE(logText().contains(RestAuthSession::kSaveFailed));

  // A ".tmp" left with wide rights is narrowed before anything is written to it.
  ASSERT_TRUE(QDir(sessionFile() + ".tmp").removeRecursively());
  QFile stale(sessionFile() + ".tmp");
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();
  QFile::setPermissions(stale.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
  // A rename carries the temporary file's rights over to the session file, so the 0644 set above
  // would show up in the check below.
  SecretStore::writeOwnerOnly(sessionFile(), R"({"uid":"a","refreshToken":"b"})");
  EXPECT_TRUE(isOwnerOnly(sessionFile()));
}

TEST_F(RestAuthSessionTest, NoSecretReachesTheLog) {
  identity->rotateRefreshTokens = true;
  signedUp();
  // An hour takes the sign-up's token past its use, so the next call refreshes and rotation
  // replaces refresh-1. Old and new tokens are both searched for at the end.
  clock.advance(3'600'000);
  ASSERT_TRUE(token().has_value());
  // Failures quote the request: the key and tokens must not appear with them.
  server.setFault(QString::fromLatin1(FakeIdentityService::kTokenPath),
                  Fault::status(400, R"({"error":{"message":"bad clave-web-123"}})"));
  // Ages the new token as well; otherwise token() would answer from memory and never meet the
  // fault.
  clock.advance(3'600'000);
  EXPECT_EQ(token(), std::nullopt);
  server.setFault(QString::fromLatin1(FakeIdentityService::kTokenPath), Fault::drop());
  EXPECT_EQ(token(), std::nullopt);

  const QString log = logText();
  // Shows that the failures were logged at all, without which the absence of secrets would mean
  // nothing.
  ASSERT_TRUE(log.contains(RestAuthSession::kRefreshFailed));
  for (const QString& secret : {QStringLiteral("clave-web-123"), identity->lastRefreshToken(),
                                QStringLiteral("refresh-1"), identity->lastIdToken(), QStringLiteral("id-token-1")}) {
    EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
  }
}

// The QPointer turns null when the manager is deleted, so it shows the lifetime from outside. The
// temporary copy ends inside the block without taking the manager with it; only the end of the
// sessions does.
TEST(RestAuthSessionNetwork, EachSessionHasItsOwnManagerAndTakesItAlong) {
  QPointer<QNetworkAccessManager> first;
  {
    RestAuthSession a;
    RestAuthSession b;
    first = a.network();
    ASSERT_TRUE(first);
    EXPECT_NE(b.network(), first.data());
    EXPECT_EQ(RestAuthSession(a).network(), first.data()) << "copies share it";
    // A network manager may be used only from the thread it belongs to.
    EXPECT_EQ(first->thread(), QThread::currentThread());
  }
  // No events run between the end of the block and this check, so the manager has to be deleted
  // directly, not by a deferred delete.
  EXPECT_TRUE(first.isNull());
}
