// The update check against scripted manifests, the postponement record, and
// the verified download from the loopback fake (over HTTP and HTTPS with a
// test authority), through the service and the dialog's controller.

#include "update_fixture.h"

#include "base/state/provider_container.h"
#include "state/update/app_version_providers.h"
#include "state/update/update_dialog_controller.h"

#include <QDir>
#include <QFileInfo>
#include <QSslCertificate>
#include <QUrl>

using namespace update_test;
using fake_cloud::FakeCloudServer;
using testing_support::runTask;

namespace {


// Turns a failed download into its user message so that a test can compare it directly. Only
// UpdateException is caught here; an exception of another type passes through and fails the
// calling test. The empty progress callback also has each caller exercise a download that nobody
// is listening to.
QString downloadError(AvailableUpdate update) {
  try {
    runTask(AppUpdateService::download(update, {}));
  } catch (const UpdateException& e) {
    return e.message();
  }
  // A download that succeeds yields this marker instead of an empty string, so a comparison with
  // an expected message fails and the output shows that no exception came.
  return QStringLiteral("(sin fallo)");
}

class UpdateCheckTest : public UpdateTest {};

TEST_F(UpdateCheckTest, ReadsTheManifestIntoAnOffer) {
  const QByteArray installer = installerBytes();
  // The offer goes through the real check: the fixture publishes the manifest and find() reads it
  // while version 1.0.0 is running, so 2.0.0 counts as newer.
  const AvailableUpdate u = offer(QStringLiteral("2.0.0"), installer);
  EXPECT_EQ(u.version, QStringLiteral("2.0.0"));
  // The manifest names the file without a leading slash, as "descargas/TalloraPOS.dmg"; the
  // service has to join it to the update host with exactly one slash.
  EXPECT_EQ(u.fileUrl, server.baseUrl() + QStringLiteral("/descargas/TalloraPOS.dmg"));
  // The fixture writes the digest in upper case, so equality with the lower-case text shows that
  // reading the manifest normalises it.
  EXPECT_EQ(u.sha256, sha256Hex(installer)) << "kept in lower case";
  EXPECT_EQ(u.sizeBytes, installer.size());
  ASSERT_TRUE(u.releasedAt.has_value());
  EXPECT_EQ(u.releasedAt->toUTC(), QDateTime(QDate(2025, 11, 3), QTime(15, 0), Qt::UTC));
  EXPECT_EQ(u.highlights,
            (QStringList{QStringLiteral("Cierre de caja más rápido"), QStringLiteral("Nuevos reportes")}));
  // The fixture's manifest has no "mandatory" key at all, neither in the platform entry nor in the
  // release, so this checks the default.
  EXPECT_FALSE(u.mandatory);
  EXPECT_EQ(u.channel, UpdateChannel::macDmg);
  // Asked anew with the clock's time, so no cache answers an old copy.
  const auto asked = server.requestsTo(QStringLiteral("/version.json"));
  ASSERT_EQ(asked.size(), 1u);
  // The virtual clock is not advanced during this test, so the time put into the query can be
  // compared for equality rather than within a tolerance.
  EXPECT_EQ(asked[0].queryValue(QStringLiteral("t")), QString::number(clock.nowMsSinceEpoch()));
  EXPECT_FALSE(logText().contains(AppUpdateService::kCheckFailed));
}

TEST_F(UpdateCheckTest, PlainHttpIsRefusedBeforeAnyRequest) {
  const QByteArray installer = installerBytes();
  // The offer is fetched while the switch is still on. It is complete and valid, so the refusal
  // further down can come only from the rule about its URL.
  const AvailableUpdate offered = offer(QStringLiteral("2.0.0"), installer);  // allowed: this machine, by the config

  // Without the installation's switch neither the manifest nor the installer is asked for.
  writeConfig(ordered_json{{"updateHost", server.baseUrl().toStdString()}});
  // offer() has already asked for the manifest once; clearing the request log makes the zero
  // counts below speak for the refused calls alone.
  server.clearLog();
  EXPECT_FALSE(runTask(AppUpdateService::find()).has_value());
  EXPECT_FALSE(runTask(AppVersionService::latestPublished()).has_value());
  // The download checks the URL again by itself. An offer obtained earlier under a looser
  // configuration does not carry its permission along.
  EXPECT_EQ(downloadError(offered), VerifiedDownload::kNotSecure);
  EXPECT_EQ(server.requestCount(QStringLiteral("/version.json")), 0);
  EXPECT_EQ(server.requestCount(QString::fromLatin1(kInstallerPath)), 0);
  EXPECT_TRUE(logText().contains(VerifiedDownload::kNotSecure));

  // The switch reaches this machine only, and only over http or https.
  writeConfig(ordered_json{{"updateHost", server.baseUrl().toStdString()}, {"allowHttpLoopbackUpdates", true}});
  // The pairs probe the edges of the rule. "127.0.0.1.example" begins like the loopback address
  // but is another host, so a prefix comparison would wrongly accept it. The ftp case has the
  // right host and the wrong scheme, and https is accepted for a host that is not this machine.
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {{"https://updates.example/version.json", true}, {"http://127.0.0.1:9/version.json", true},
               {"http://localhost:9/version.json", true},      {"http://[::1]:9/version.json", true},
               {"http://updates.example/version.json", false}, {"http://127.0.0.1.example/version.json", false},
               {"ftp://127.0.0.1/version.json", false},        {"file:///tmp/version.json", false}};
  for (const auto& c : cases)
    EXPECT_EQ(runTask(VerifiedDownload::isAllowed(QUrl(QString::fromLatin1(c.url)))), c.allowed) << c.url;
  // With the switch on again, the download of an otherwise good offer is still refused once its
  // URL points to another host over plain HTTP.
  AvailableUpdate elsewhere = offered;
  elsewhere.fileUrl = QStringLiteral("http://updates.example/descargas/TalloraPOS.dmg");
  EXPECT_EQ(downloadError(elsewhere), VerifiedDownload::kNotSecure);
}

TEST_F(UpdateCheckTest, AManifestOverOneMegabyteIsRefusedWhileItIsRead) {
  // Declared length, then a stream without one that would never end: both
  // stop at the cap, the second without reading on.
  server.serveBytes(QStringLiteral("/version.json"), QByteArray(2 * 1024 * 1024, ' ') + "{}", "application/json");
  QUrl url(server.baseUrl() + QStringLiteral("/version.json?t=1"));
  // Round 0 meets the body with a declared length. The end of that round swaps in the stream
  // without one, which round 1 then meets.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    try {
      runTask(VerifiedDownload::get(url, 6000));
      ADD_FAILURE() << "read";
    } catch (const HttpTransportError& e) {
      // The constant is looked for inside the exception's text, which may hold more than the
      // constant itself.
      EXPECT_NE(QString::fromUtf8(e.what()).indexOf(VerifiedDownload::kBodyTooLarge), -1) << e.what();
    }
    // The same body goes through the service, where the transport error must become "no update"
    // instead of reaching the caller.
    EXPECT_FALSE(runTask(AppUpdateService::find()).has_value());
    // 2^40 bytes is one tebibyte, produced piece by piece on demand. Reading it to the end would
    // not finish in a test's time, so the test can pass only if the reader gives up by itself once
    // over the cap.
    server.serveGeneratedDownload(
        QStringLiteral("/version.json"), qint64(1) << 40, [](qint64, qint64 length) { return QByteArray(length, ' '); },
        FakeCloudServer::DownloadOptions{false, -1, -1});
  }
  EXPECT_TRUE(logText().contains(VerifiedDownload::kBodyTooLarge));
}

TEST_F(UpdateCheckTest, DamagedManifestsCountAsNoUpdate) {
  const QByteArray installer = installerBytes();
  server.serveDownload(QString::fromLatin1(kInstallerPath), installer);
  // 100,000 nested arrays take about 200,000 bytes, well under the one-megabyte cap, so this body
  // gets past the size check and has to be stopped for its depth. A parser that recurses once per
  // level could exhaust the stack here.
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  // The bodies that carry a readable version claim 9.0.0, far above the running 1.0.0, so a
  // missing offer is due to the damage and not to the comparison. 2^64 - 1 does not fit a signed
  // 64-bit size and would turn into -1 if it were simply converted.
  const struct {
    const char* name;
    QByteArray body;
  } cases[] = {
      {"depth 100,000", QByteArray::fromStdString(R"({"releases": )" + deep + R"(, "macos": {"version": "9.0.0"}})")},
      {"truncated", R"({"macos": {"version": "9.0.0", "file": "descargas/Tallora)"},
      {"size 2^64 - 1", R"({"macos": {"version": "9.0.0", "sizeBytes": 18446744073709551615}})"},
      {"size negative", R"({"macos": {"version": "9.0.0", "sizeBytes": -1}})"},
      {"version of the wrong type", R"({"macos": {"version": 9}})"},
  };
  // The log grows over the whole test, so the count is carried along: every damaged body must add
  // exactly one line, neither none nor two.
  int failures = logText().count(AppUpdateService::kCheckFailed);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The bodies are sent as raw bytes because a truncated one could not be built as a JSON value
    // first.
    server.serveBytes(QStringLiteral("/version.json"), c.body, "application/json");
    EXPECT_FALSE(runTask(AppUpdateService::find()).has_value());
    EXPECT_EQ(logText().count(AppUpdateService::kCheckFailed), ++failures);
  }
}

TEST_F(UpdateCheckTest, ManifestRules) {
  // "offered" and "logged" are separate because there are two ways to have no update: an ordinary
  // one, such as an equal version or no entry for the platform, which stays silent, and a
  // malformed manifest, which leaves a line in the log. "check" may be empty.
  struct Case {
    const char* name;
    const char* running;
    const char* manifest;
    bool offered;
    bool logged;
    std::function<void(const AvailableUpdate&)> check;
  };
  // Versions compare by number: as text "1.9.0" would sort after "1.10.0" and be offered as newer.
  // A release entry counts when its version equals the offered one, and its "mandatory": true wins
  // even over a false in the platform entry. Wrong types in fields that are used refuse the whole
  // manifest, while stray elements in the lists are skipped. A version with path parts is refused
  // because the version later becomes part of a file name.
  const Case cases[] = {
      {"1.9.0 published, 1.10.0 running",
       "1.10.0",
       R"({"macos":{"version":"1.9.0","file":"a.dmg"}})",
       false,
       false,
       {}},
      {"equal versions", "2.0.0", R"({"macos":{"version":"2.0.0","file":"a.dmg"}})", false, false, {}},
      {"empty version", "1.0.0", R"({"macos":{"version":"","file":"a.dmg"}})", false, false, {}},
      {"no version", "1.0.0", R"({"macos":{"file":"a.dmg"}})", false, false, {}},
      {"macos as a list", "1.0.0", R"({"macos":[{"version":"2.0.0"}]})", false, false, {}},
      {"no platform entry", "1.0.0", R"({"microsoftStore":{"version":"2.0.0"}})", false, false, {}},
      {"no file", "1.0.0", R"({"macos":{"version":"2.0.0"}})", true, false,
       [](const AvailableUpdate& u) { EXPECT_FALSE(u.fileUrl.has_value()); }},
      {"mandatory only in the matching release", "1.0.0",
       R"({"macos":{"version":"2.0.0","mandatory":false},
           "releases":[{"version":"1.5.0","mandatory":false},{"version":"2.0.0","mandatory":true}]})",
       true, false, [](const AvailableUpdate& u) { EXPECT_TRUE(u.mandatory); }},
      {"mandatory only in another release", "1.0.0",
       R"({"macos":{"version":"2.0.0"},"releases":[{"version":"1.5.0","mandatory":true}]})", true, false,
       [](const AvailableUpdate& u) { EXPECT_FALSE(u.mandatory); }},
      {"anything but true is not mandatory", "1.0.0", R"({"macos":{"version":"2.0.0","mandatory":"true"}})", true,
       false, [](const AvailableUpdate& u) { EXPECT_FALSE(u.mandatory); }},
      {"a suffix-only release does not match", "1.0.0",
       R"({"macos":{"version":"2.0.0"},"releases":[{"version":"2.0.0-beta","mandatory":true,"highlights":["x"]}]})",
       true, false,
       [](const AvailableUpdate& u) {
         // The beta release carries both a highlight and the mandatory flag, so a loose match on
         // "2.0.0" would show up in one of these two checks.
         EXPECT_TRUE(u.highlights.isEmpty());
         EXPECT_FALSE(u.mandatory);
       }},
      {"release elements that are not objects and texts that are not highlights are skipped", "1.0.0",
       R"({"macos":{"version":"2.0.0"},"releases":[3,"x",{"version":"2.0.0","highlights":["a",1,"b"]}]})", true, false,
       [](const AvailableUpdate& u) {
         // The number 1 between the two texts is dropped and the order of the rest is kept.
         EXPECT_EQ(u.highlights, (QStringList{"a", "b"}));
       }},
      {"a wrong-typed sizeBytes", "1.0.0", R"({"macos":{"version":"2.0.0","sizeBytes":"88400000"}})", false, true, {}},
      {"a wrong-typed build", "1.0.0", R"({"macos":{"version":"2.0.0","build":"42"}})", false, true, {}},
      {"a wrong-typed highlights in the matching release",
       "1.0.0",
       R"({"macos":{"version":"2.0.0"},"releases":[{"version":"2.0.0","highlights":"todo"}]})",
       false,
       true,
       {}},
      {"the version ../../x", "1.0.0", R"({"macos":{"version":"../../x","file":"a.dmg"}})", false, true, {}},
      {"a version with a slash", "1.0.0", R"({"macos":{"version":"3.0/../../etc"}})", false, true, {}},
      {"a body that is not an object", "1.0.0", R"(["macos"])", false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts as if the application had just been launched with its own version; without
    // this the version of the previous row would stay in force.
    setRunningVersion(QString::fromLatin1(c.running));
    server.serveUpdateManifest(ordered_json::parse(c.manifest));
    // Earlier rows have left lines in the same log, so the row is judged by the difference: 1 when
    // it should log, 0 when it should not.
    const qsizetype loggedBefore = logText().count(AppUpdateService::kCheckFailed);
    const std::optional<AvailableUpdate> found = runTask(AppUpdateService::find());
    EXPECT_EQ(found.has_value(), c.offered);
    EXPECT_EQ(logText().count(AppUpdateService::kCheckFailed) - loggedBefore, c.logged ? 1 : 0);
    if (found && c.check) c.check(*found);
  }
}

TEST_F(UpdateCheckTest, FailuresOfTheCheckCountAsNoUpdate) {
  // A status other than 200 is no update and nothing to log.
  server.serveJson(QStringLiteral("/version.json"), ordered_json::object(), 503);
  EXPECT_FALSE(runTask(AppUpdateService::find()).has_value());
  EXPECT_FALSE(logText().contains(AppUpdateService::kCheckFailed));

  // A manifest that never finishes arriving: the check gives up after 6 s of the clock.
  server.serveDownload(QStringLiteral("/version.json"), QByteArray(2000, '{'),
                       FakeCloudServer::DownloadOptions{true, 100, -1});
  // The check is started in the background because the test must move the clock while it is still
  // waiting; runTask would block until the end.
  const auto slow = testing_support::start(AppUpdateService::find());
  // The first request was the one answered with 503. Waiting for the second makes sure the check
  // is under way before the clock moves.
  ASSERT_TRUE(server.waitForRequests(2));
  // 5,999 ms must not be enough and one more must be: together they pin the limit at exactly 6,000
  // ms of virtual time.
  clock.advance(5'999);
  testing_support::pumpEvents();
  EXPECT_FALSE(slow->done);
  clock.advance(1);
  ASSERT_TRUE(waitUntil([&] { return slow->done; }));
  // The outer optional says that the task ended with a value and not with an exception; the inner
  // one, checked next, says that this value is "no update".
  ASSERT_TRUE(slow->value.has_value());
  EXPECT_FALSE(slow->value->has_value());
  // The timeout accounts for the single line; the 503 before it added none.
  EXPECT_EQ(logText().count(AppUpdateService::kCheckFailed), 1);

  // Without an update host there is nothing to ask; the log says so.
  writeConfig(ordered_json::object());
  EXPECT_FALSE(runTask(AppUpdateService::find()).has_value());
  EXPECT_EQ(logText().count(AppUpdateService::kCheckFailed), 2);
  EXPECT_TRUE(logText().contains(QStringLiteral("updateHost")));
}

TEST_F(UpdateCheckTest, LatestPublishedReadsThePlatformEntryWithoutComparing) {
  // The running 3.0.0 is newer than the published 2.1.0, so the update check would offer nothing
  // here, yet the latest release must still be reported.
  setRunningVersion(QStringLiteral("3.0.0"));
  server.serveUpdateManifest(ordered_json::parse(R"({"macos":{"version":"2.1.0","releasedAt":"2025-11-03"}})"));
  const std::optional<LatestRelease> latest = runTask(AppVersionService::latestPublished());
  ASSERT_TRUE(latest.has_value());
  EXPECT_EQ(latest->version, QStringLiteral("2.1.0"));
  // The manifest gives a date without a time, which has to be accepted as well as the full
  // timestamp used by the fixture.
  EXPECT_EQ(latest->releasedAt->date(), QDate(2025, 11, 3));
  EXPECT_FALSE(latest->fileUrl.has_value());

  // A digest of the wrong type spoils the whole entry, although the version and the file in it are
  // readable: the result is empty, not a partly filled release.
  server.serveUpdateManifest(ordered_json::parse(R"({"macos":{"version":"2.1.0","file":"x/T.dmg","sha256":7}})"));
  EXPECT_FALSE(runTask(AppVersionService::latestPublished()).has_value());
  EXPECT_TRUE(
      logText().contains(QStringLiteral("ℹ️ [Versión] No se pudo consultar la última versión publicada")));
  server.serveUpdateManifest(ordered_json::parse(R"({"macos":{"version":"2.1.0","file":"x/T.dmg"}})"));
  EXPECT_EQ(runTask(AppVersionService::latestPublished())->fileUrl, server.baseUrl() + QStringLiteral("/x/T.dmg"));

  // The holder asks while a screen listens, and anew once it was let go.
  server.clearLog();
  ProviderContainer container;
  using Holder = FutureNotifier<std::optional<LatestRelease>>;
  // The subscription is local to the lambda, so leaving it lets the provider go. The outer
  // optional of "seen" records that a value has arrived at all, the inner one is the release
  // itself, which may legitimately be missing.
  auto visit = [&] {
    std::optional<std::optional<LatestRelease>> seen;
    ProviderSubscription sub = container.ref().listen<Holder>(
        latestPublishedReleaseProvider,
        [&seen](Holder& n) {
          if (const auto* v = n.state().valueOrNull()) seen = *v;
        },
        true);
    ASSERT_TRUE(waitUntil([&] { return seen.has_value(); }));
    ASSERT_TRUE(seen->has_value());
    EXPECT_EQ((*seen)->version, QStringLiteral("2.1.0"));
  };
  visit();
  // The event loop gets a turn between the visits so that pending work from letting go can run
  // before the next one listens.
  testing_support::pumpEvents();
  visit();
  // One request per visit: a value kept after the first visit would give 1, and asking again while
  // the screen still listens would give more than 2.
  EXPECT_EQ(server.requestCount(QStringLiteral("/version.json")), 2);
}

class SkipPolicyTest : public UpdateTest {};

TEST_F(SkipPolicyTest, ThreePostponementsPerVersionThenNone) {
  AvailableUpdate u;
  u.version = QStringLiteral("2.0.0");
  // The permission is read before each registration: with 0, 1 and 2 used it is granted, and after
  // the third registration it is gone.
  for (int used = 0; used < 3; ++used) {
    EXPECT_EQ(runTask(AppUpdateService::skipsUsed(u.version)), used);
    EXPECT_TRUE(runTask(AppUpdateService::canSkip(u))) << used;
    runTask(AppUpdateService::registerSkip(u.version));
  }
  EXPECT_EQ(runTask(AppUpdateService::skipsUsed(u.version)), 3);
  EXPECT_FALSE(runTask(AppUpdateService::canSkip(u)));
  EXPECT_TRUE(logText().contains(QStringLiteral("⏭️ [Actualización] 'Ahora no' para v2.0.0 (3/3)")));
  // The record is one version plus one count, not a list of versions; the count has a meaning only
  // together with the version stored beside it.
  EXPECT_EQ(preference(AppUpdateService::kSkipVersionKey), QStringLiteral("2.0.0"));
  EXPECT_EQ(preference(AppUpdateService::kSkipCountKey), QStringLiteral("3"));

  // A newer version starts again at 0.
  u.version = QStringLiteral("2.0.1");
  // The stored count is still 3 at this point, but it belongs to 2.0.0, so it reads as 0 for
  // 2.0.1. The next registration then replaces the record and logs 1 of 3.
  EXPECT_EQ(runTask(AppUpdateService::skipsUsed(u.version)), 0);
  EXPECT_TRUE(runTask(AppUpdateService::canSkip(u)));
  runTask(AppUpdateService::registerSkip(u.version));
  EXPECT_TRUE(logText().contains(QStringLiteral("⏭️ [Actualización] 'Ahora no' para v2.0.1 (1/3)")));
}

TEST_F(SkipPolicyTest, AMandatoryUpdateTriedBeforeCanWaitAndTheStoreAlwaysCan) {
  AvailableUpdate u;
  u.version = QStringLiteral("2.0.0");
  u.mandatory = true;
  // No postponement has been used yet, so it is the mandatory flag alone that forbids waiting.
  EXPECT_FALSE(runTask(AppUpdateService::canSkip(u)));
  EXPECT_FALSE(runTask(AppUpdateService::installFailedBefore(u.version)));
  // An attempt recorded for a version that is still being offered means that the installation did
  // not take effect. The user may then go on working instead of being held at an update that
  // cannot be installed here.
  runTask(AppUpdateService::registerInstallAttempt(u.version));
  EXPECT_EQ(preference(AppUpdateService::kInstallAttemptKey), QStringLiteral("2.0.0"));
  EXPECT_TRUE(runTask(AppUpdateService::installFailedBefore(u.version)));
  EXPECT_TRUE(runTask(AppUpdateService::canSkip(u)));
  // The attempt counts for its own version only; the next version is mandatory again until it has
  // been tried.
  EXPECT_FALSE(runTask(AppUpdateService::installFailedBefore(QStringLiteral("2.0.1"))));

  // No attempt is recorded for 5.0.0, so the permission can come only from the store channel,
  // which outweighs the mandatory flag.
  AvailableUpdate store;
  store.version = QStringLiteral("5.0.0");
  store.mandatory = true;
  store.channel = UpdateChannel::microsoftStore;
  EXPECT_TRUE(runTask(AppUpdateService::canSkip(store)));
}

TEST_F(SkipPolicyTest, TheNoticeForZeroToThreePostponements) {
  AvailableUpdate u;
  u.version = QStringLiteral("2.0.0");
  const UpdatePolicyNotice expected[] = {
      {UpdateTone::warning, "Puedes posponerla 2 veces más. A la 4.ª apertura la actualización será obligatoria."},
      {UpdateTone::warning, "Puedes posponerla 1 vez más. A la 4.ª apertura la actualización será obligatoria."},
      {UpdateTone::warning,
       "Esta es la última vez que puedes posponerla: en la próxima apertura la actualización será obligatoria."},
      {UpdateTone::error,
       "Ya pospusiste esta actualización 3 veces. Para seguir usando Tallora es necesario actualizar."},
  };
  // Each round reads the state, checks the notice and the first button, and then registers one
  // postponement to set up the next round.
  for (int used = 0; used <= 3; ++used) {
    SCOPED_TRACE(used);
    const bool canSkip = runTask(AppUpdateService::canSkip(u));
    const int left = updateSkipsLeft(runTask(AppUpdateService::skipsUsed(u.version)));
    // The number shown is what remains after using the present postponement, hence 2, 1, 0, 0 for
    // 0 to 3 used. Zero occurs twice, so canSkip has to tell "this is the last time" from "no
    // longer possible".
    EXPECT_EQ(left, std::max(0, 2 - used));
    EXPECT_EQ(updatePolicyNotice(u, canSkip, left, false), expected[used]);
    UpdateDialogController dialog(u, canSkip, left, false);
    const QList<UpdateButton> buttons = dialog.buttons();
    EXPECT_EQ(buttons.first().label, used < 3 ? QStringLiteral("Ahora no") : QStringLiteral("Actualizar ahora"));
    runTask(AppUpdateService::registerSkip(u.version));
  }
  // The plain formula would give 2 + 5 = 7 for a damaged negative count; the result is capped at
  // 3.
  EXPECT_EQ(updateSkipsLeft(-5), 3);

  // Earlier rows win: the store, an installation tried before, a mandatory update.
  AvailableUpdate mandatory = u;
  mandatory.mandatory = true;
  // Two postponements would be left by the count, but the mandatory text has to come first, or the
  // notice would promise a delay that is not allowed.
  EXPECT_EQ(updatePolicyNotice(mandatory, false, 2, false).tone, UpdateTone::error);
  EXPECT_EQ(updatePolicyNotice(mandatory, false, 2, false).text,
            QStringLiteral("Esta actualización es obligatoria porque incluye correcciones importantes."));
  EXPECT_EQ(updatePolicyNotice(mandatory, true, 0, true).text,
            QStringLiteral("La vez anterior la actualización no se pudo instalar en este equipo. Puede seguir usando "
                           "esta versión y volver a intentarlo cuando quiera."));
  AvailableUpdate store = mandatory;
  store.channel = UpdateChannel::microsoftStore;
  // This offer is mandatory and was tried before as well, so all three special rows apply and the
  // store's must be the one chosen.
  EXPECT_EQ(updatePolicyNotice(store, true, 0, true),
            (UpdatePolicyNotice{UpdateTone::primary, "Microsoft Store instala la actualización automáticamente; "
                                                     "también puedes abrirla para actualizar ya."}));
  const UpdateDialogController tried(mandatory, true, 0, true);
  EXPECT_EQ(tried.buttons().first(),
            (UpdateButton{UpdateAction::continueForNow, QStringLiteral("Continuar por ahora"), false}));
}

TEST(UpdateTexts, OfferLineSizesAndPercentages) {
  AvailableUpdate u;
  u.version = QStringLiteral("2.0.0");
  // A local time at noon keeps the displayed day at 3 November whatever the time zone of the
  // machine running the test.
  u.releasedAt = QDateTime(QDate(2025, 11, 3), QTime(12, 0));
  u.sizeBytes = 88'399'053;
  // Megabytes are counted as 1,048,576 bytes: 88,399,053 / 1,048,576 = 84.30, shown with a decimal
  // comma. Dividing by a million would show 88,4.
  EXPECT_EQ(formatMegabytes(88'399'053), QStringLiteral("84,3 MB"));
  EXPECT_EQ(updateOfferLine(u), QStringLiteral("Versión 2.0.0 · publicada el 3 de noviembre · 84,3 MB"));
  u.channel = UpdateChannel::microsoftStore;
  // The size is still set in the offer but is left out for the store, where the application does
  // not download the file itself.
  EXPECT_EQ(updateOfferLine(u), QStringLiteral("Versión 2.0.0 · publicada el 3 de noviembre"));
  u.releasedAt.reset();
  EXPECT_EQ(updateOfferLine(u), QStringLiteral("Versión 2.0.0"));

  u.channel = UpdateChannel::macDmg;
  UpdateDialogController dialog(u, true, 2, false);
  // preview() puts the dialog into a state without a download. 12,582,912 bytes are exactly 12
  // units of 1,048,576, and 12,582,912 / 88,399,053 = 14.2 %, shown as 14%.
  dialog.preview(UpdateStage::downloading, 12'582'912, 88'399'053);
  EXPECT_EQ(dialog.title(), QStringLiteral("Descargando la versión 2.0.0…"));
  EXPECT_EQ(dialog.sizeText(), QStringLiteral("12,0 MB de 84,3 MB"));
  EXPECT_EQ(dialog.percentText(), QStringLiteral("14%"));
  ASSERT_TRUE(dialog.fraction().has_value());
  // The stage is still "downloading"; it is the received count reaching the total that switches
  // the texts to verification.
  dialog.preview(UpdateStage::downloading, 88'399'053, 88'399'053);
  EXPECT_TRUE(dialog.verifying());
  EXPECT_EQ(dialog.title(), QStringLiteral("Verificando el archivo…"));
  EXPECT_EQ(dialog.body(), QStringLiteral("Comprobamos que la descarga esté completa y sea segura."));
  EXPECT_FALSE(dialog.fraction().has_value()) << "indeterminate while verifying";
  // 5,000 bytes are about 0.005 MB and show as 0,0. Without a total there is nothing to divide by,
  // so the percentage is empty rather than 0%.
  dialog.preview(UpdateStage::downloading, 5'000, std::nullopt);
  EXPECT_EQ(dialog.sizeText(), QStringLiteral("0,0 MB"));
  EXPECT_EQ(dialog.percentText(), QString());
  // A declared total of zero is treated like an unknown one, which avoids a division by zero.
  dialog.preview(UpdateStage::downloading, 5'000, 0);
  EXPECT_EQ(dialog.percentText(), QString());
  EXPECT_FALSE(dialog.fraction().has_value());
  // No message has been set in this state, so the body falls back to a general text instead of
  // staying blank.
  dialog.preview(UpdateStage::error, 0, std::nullopt);
  EXPECT_EQ(dialog.body(), QStringLiteral("Ocurrió un error."));
}

class DownloadTest : public UpdateTest {
protected:
  // The path at which a finished download is expected. The version goes into the name unchanged,
  // including a build suffix such as "+5".
  QString target(const AvailableUpdate& u) const {
    return platform.tempDir() + QStringLiteral("/TalloraPOS_") + u.version + QStringLiteral(".dmg");
  }
};

TEST_F(DownloadTest, AnUpperCaseDigestMatchesAndTheFileLandsInTheTemporaryFolder) {
  const QByteArray installer = installerBytes();
  AvailableUpdate u = offer(QStringLiteral("2.0.0+5"), installer);
  const auto run = std::make_shared<DownloadRun>();
  runTask(runDownload(run, u));
  ASSERT_TRUE(run->file.has_value()) << run->error.value_or(QString()).toStdString();
  EXPECT_EQ(*run->file, target(u));
  QFile file(*run->file);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), installer);
  ASSERT_FALSE(run->reports.isEmpty());
  // Both halves of the last report must equal the full size, here 300,000 of 300,000; the dialog
  // relies on this equality to show that it is verifying.
  EXPECT_EQ(run->reports.last(), (QPair<qint64, std::optional<qint64>>{installer.size(), installer.size()}));
  // Received counts rise strictly, so a listener gets no repeated or backward step. The check for
  // an empty list above has to come first, since last() needs an element.
  for (qsizetype i = 1; i < run->reports.size(); ++i) EXPECT_GT(run->reports[i].first, run->reports[i - 1].first);
  EXPECT_TRUE(logText().contains(QStringLiteral("✅ [Actualización] v2.0.0+5 descargada y verificada")));
  // "v" is percent-encoded: "+" reaches the server as itself, not as a blank.
  const auto asked = server.requestsTo(QString::fromLatin1(kInstallerPath));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].rawQuery, QByteArray("v=2.0.0%2B5"));
  EXPECT_EQ(asked[0].queryValue(QStringLiteral("v")), QStringLiteral("2.0.0+5"));
}

TEST_F(DownloadTest, WhatIsNotTheInstallerIsDeletedAndNeverHandedOn) {
  const QByteArray installer = installerBytes();
  const AvailableUpdate good = offer(QStringLiteral("2.0.0"), installer);
  const QString notValid = VerifiedDownload::kNotValid;

  // A digest mismatch deletes the file, also one left by an earlier run->
  {
    QFile stale(target(good));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("viejo");
  }
  AvailableUpdate tampered = good;
  // This is a well-formed digest of other bytes, so the file is really downloaded and fails at the
  // comparison, not at the check of the digest's form.
  tampered.sha256 = sha256Hex("otro archivo");
  EXPECT_EQ(downloadError(tampered), notValid);
  EXPECT_FALSE(QFileInfo::exists(target(good)));
  EXPECT_TRUE(logText().contains(QStringLiteral("❌ [Actualización] Falló la descarga de v2.0.0: ") + notValid));

  // A size that differs from the bytes received.
  AvailableUpdate longer = good;
  // The digest is right and the size is off by one, 300,001 instead of 300,000, which shows that
  // the size is a condition of its own.
  longer.sizeBytes = installer.size() + 1;
  EXPECT_EQ(downloadError(longer), notValid);
  EXPECT_FALSE(QFileInfo::exists(target(good)));

  // Without a digest of 64 hexadecimal digits nothing is asked for at all.
  server.clearLog();
  // The digests are, in turn, missing, empty, one digit short, of the right length with a letter
  // outside a to f, and one digit too long. Both the length and the alphabet therefore have to be
  // checked.
  for (const std::optional<QString>& digest :
       {std::optional<QString>(), std::optional<QString>(QString()), std::optional<QString>(good.sha256->left(63)),
        std::optional<QString>(good.sha256->left(63) + QLatin1Char('g')),
        std::optional<QString>(*good.sha256 + u'0')}) {
    AvailableUpdate unchecked = good;
    unchecked.sha256 = digest;
    EXPECT_EQ(downloadError(unchecked), notValid) << digest.value_or(QStringLiteral("(none)")).toStdString();
  }
  EXPECT_EQ(server.requestCount(QString::fromLatin1(kInstallerPath)), 0);

  // No file in the manifest, or a version that would leave the folder.
  AvailableUpdate noFile = good;
  noFile.fileUrl.reset();
  EXPECT_EQ(downloadError(noFile), AppUpdateService::kNoFile);
  AvailableUpdate escaping = good;
  // The version becomes part of the file name, so one containing path parts is turned away before
  // the request, with the same message as a bad file.
  escaping.version = QStringLiteral("../../x");
  EXPECT_EQ(downloadError(escaping), notValid);
  EXPECT_EQ(server.requestCount(QString::fromLatin1(kInstallerPath)), 0);
  EXPECT_FALSE(QFileInfo::exists(platform.root() + QStringLiteral("/x.dmg")));
}

TEST_F(DownloadTest, ServerFailuresBecomeMessagesForTheUser) {
  const QByteArray installer = installerBytes();
  AvailableUpdate u = offer(QStringLiteral("2.0.0"), installer);

  u.fileUrl = server.baseUrl() + QStringLiteral("/no/esta.dmg");
  EXPECT_EQ(downloadError(u), QStringLiteral("El servidor respondió 404."));

  // The response announces 300,000 bytes and closes after 100,000, so the transport itself can
  // tell that something is missing.
  server.serveDownload(QStringLiteral("/cortado.dmg"), installer, FakeCloudServer::DownloadOptions{true, -1, 100'000});
  u.fileUrl = server.baseUrl() + QStringLiteral("/cortado.dmg");
  const QString dropped = downloadError(u);
  // The text in brackets comes from the transport and can vary, so only the fixed start and end
  // are compared.
  EXPECT_TRUE(dropped.startsWith(QStringLiteral("Se interrumpió la descarga ("))) << dropped.toStdString();
  EXPECT_TRUE(dropped.endsWith(QStringLiteral("). Revise su conexión e intente de nuevo."))) << dropped.toStdString();

  // Without a length the early end goes unnoticed by the transport; the digest catches it.
  server.serveDownload(QStringLiteral("/corto.dmg"), installer, FakeCloudServer::DownloadOptions{false, -1, 100'000});
  u.fileUrl = server.baseUrl() + QStringLiteral("/corto.dmg");
  // With the manifest's size still set, the size check could reject the file first and give the
  // same message; without it the digest alone has to notice the missing 200,000 bytes.
  u.sizeBytes.reset();
  EXPECT_EQ(downloadError(u), VerifiedDownload::kNotValid);

  // The port is read before the server stops. Afterwards nothing listens there, and the loopback
  // address still passes the rule on plain HTTP, so the attempt gets as far as the refused
  // connection.
  const quint16 closedPort = server.port();
  server.stop();
  u.fileUrl = QStringLiteral("http://127.0.0.1:%1/descargas/TalloraPOS.dmg").arg(closedPort);
  EXPECT_EQ(downloadError(u), VerifiedDownload::kOffline);
}

TEST_F(DownloadTest, NoLengthAnywhereReportsNoTotal) {
  const QByteArray installer = installerBytes();
  AvailableUpdate u = offer(QStringLiteral("2.0.0"), installer);
  server.serveDownload(QString::fromLatin1(kInstallerPath), installer, FakeCloudServer::DownloadOptions{false, -1, -1});
  // The total can come from the manifest or from the response. Both are now silent, so the dialog
  // must not invent one.
  u.sizeBytes.reset();
  UpdateDialogController dialog(u, true, 2, false);
  QList<QString> percents;
  QObject::connect(&dialog, &UpdateDialogController::changed, [&] {
    // Changes before the first bytes are skipped, because they would say nothing about how
    // progress is shown.
    if (dialog.stage() == UpdateStage::downloading && dialog.received() > 0) {
      percents << dialog.percentText();
      EXPECT_FALSE(dialog.total().has_value());
      EXPECT_FALSE(dialog.fraction().has_value()) << "the bar runs indeterminate";
    }
  });
  runTask(dialog.startUpdate());
  EXPECT_EQ(dialog.stage(), UpdateStage::macOpened);
  // Without this the loop below would pass on an empty list and prove nothing.
  ASSERT_FALSE(percents.isEmpty());
  for (const QString& p : percents) EXPECT_EQ(p, QString());
  EXPECT_EQ(dialog.sizeText(), formatMegabytes(installer.size()));

  // With the length declared, the total comes from the response.
  server.serveDownload(QString::fromLatin1(kInstallerPath), installer);
  const auto run = std::make_shared<DownloadRun>();
  runTask(runDownload(run, u));
  ASSERT_TRUE(run->file.has_value());
  // The offer still has no size, so this total can have come only from the length in the response.
  EXPECT_EQ(run->reports.last().second, installer.size());
}

TEST_F(DownloadTest, AStallOfSixtySecondsBetweenChunksEndsTheDownload) {
  const QByteArray installer = installerBytes();
  const AvailableUpdate u = offer(QStringLiteral("2.0.0"), installer);
  // The fake sends 70,000 of the 300,000 bytes and then goes quiet without closing the connection.
  server.serveDownload(QString::fromLatin1(kInstallerPath), installer,
                       FakeCloudServer::DownloadOptions{true, 70'000, -1});
  const auto run = std::make_shared<DownloadRun>();
  testing_support::start(runDownload(run, u));
  // The clock must not move until the last chunk before the stall has been received, or the
  // waiting time would be measured from an earlier chunk.
  ASSERT_TRUE(waitUntil([&] { return !run->reports.isEmpty() && run->reports.last().first == 70'000; }));
  testing_support::pumpEvents();
  // The transfer itself takes no virtual time, so the pause since the last chunk is exactly what
  // is advanced here: 59,999 ms is still allowed, 60,000 ms is not.
  clock.advance(59'999);
  testing_support::pumpEvents();
  EXPECT_FALSE(run->done);
  clock.advance(1);
  ASSERT_TRUE(waitUntil([&] { return run->done; }));
  EXPECT_EQ(run->error, QStringLiteral("La descarga tardó demasiado. Revisa tu conexión a internet."));
}

TEST_F(DownloadTest, AFolderThatCannotBeCreatedIsReportedAsNotSaved) {
  const QByteArray installer = installerBytes();
  const AvailableUpdate u = offer(QStringLiteral("2.0.0"), installer);
  testing_support::TempDir dir;
  // A plain file stands where the path needs a folder, so creating the folder fails whatever
  // rights the user running the test has.
  dir.write(QStringLiteral("archivo"), "no es una carpeta");
  const QString file = dir.filePath(QStringLiteral("archivo/sub/TalloraPOS_2.0.0.dmg"));
  try {
    // The download is called below the service, which chooses its own folder and would leave no
    // way to pass this path.
    runTask(VerifiedDownload::download(file, u.sizeBytes, {}, *u.sha256, QUrl(*u.fileUrl)));
    ADD_FAILURE() << "no failure";
  } catch (const DownloadException& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("No se pudo guardar el archivo en este equipo (")))
        << e.message().toStdString();
    EXPECT_TRUE(e.message().endsWith(QStringLiteral("). Puede que el antivirus lo esté bloqueando.")));
  }
  // The folder is prepared before the server is asked, so a disk problem costs no transfer.
  EXPECT_EQ(server.requestCount(QString::fromLatin1(kInstallerPath)), 0);
}

TEST_F(DownloadTest, RetryAfterAMismatchDownloadsAgainFromZeroAndOpensTheImage) {
  const QByteArray installer = installerBytes();
  const AvailableUpdate u = offer(QStringLiteral("2.0.0"), installer);
  // The wrong file has the right length, so the size check passes and the digest is what fails.
  server.serveDownload(QString::fromLatin1(kInstallerPath), QByteArray(installer.size(), 'x'));
  UpdateDialogController dialog(u, true, 2, false);
  runTask(dialog.startUpdate());
  EXPECT_EQ(dialog.stage(), UpdateStage::error);
  EXPECT_EQ(dialog.errorMessage(), VerifiedDownload::kNotValid);
  EXPECT_EQ(dialog.buttons().last().label, QStringLiteral("Reintentar"));

  server.serveDownload(QString::fromLatin1(kInstallerPath), installer);
  QList<qint64> seen;
  // The listener is attached after the failed attempt, so the list holds the progress of the retry
  // alone.
  QObject::connect(&dialog, &UpdateDialogController::changed, [&] {
    if (dialog.stage() == UpdateStage::downloading) seen << dialog.received();
  });
  runTask(dialog.startUpdate());
  ASSERT_FALSE(seen.isEmpty());
  // The first attempt ended with all 300,000 bytes counted; a counter that was not reset would
  // show that number here.
  EXPECT_EQ(seen.first(), 0) << "the retry starts from zero";
  EXPECT_EQ(seen.last(), installer.size());
  EXPECT_EQ(dialog.stage(), UpdateStage::macOpened);
  EXPECT_EQ(server.requestCount(QString::fromLatin1(kInstallerPath)), 2);
  // A single launch is expected for two downloads: the file that failed verification must not have
  // been opened.
  EXPECT_EQ(platform.launchedUrls(),
            QStringList{QUrl::fromLocalFile(platform.tempDir() + "/TalloraPOS_2.0.0.dmg").toString()});
  // Opening the image records the attempt. If the same version is offered again later, this record
  // is what lets the user postpone even a mandatory update.
  EXPECT_EQ(preference(AppUpdateService::kInstallAttemptKey), QStringLiteral("2.0.0"));
}

TEST_F(DownloadTest, AnInstallerThatCannotBeOpenedIsNotReportedAsOpened) {
  const QByteArray installer = installerBytes();
  const AvailableUpdate u = offer(QStringLiteral("2.0.0"), installer);
  // The download and its verification succeed here; only the launcher answers that it could not
  // open the file, which must end in the error stage and not in "opened".
  platform.answer(QString::fromLatin1(engine::channels::kUrlLauncher), QStringLiteral("launch"), QCborValue(false));
  UpdateDialogController dialog(u, true, 2, false);
  runTask(dialog.startUpdate());
  EXPECT_EQ(dialog.stage(), UpdateStage::error);
  EXPECT_EQ(dialog.errorMessage(), UpdateDialogController::kInstallerNotOpened);
}

TEST_F(DownloadTest, TheWindowsInstallerStartsAsItsOwnProgramWithSeparateSwitches) {
  QStringList started;
  // The starter stands in for the start of a process and records what it was given, so the test
  // runs no installer.
  const auto starter = [&started](const QString& program, const QStringList& arguments) {
    started << program << arguments;
    return true;
  };
  // Blanks, quotes and a semicolon would be split or interpreted if the command passed through a
  // shell. The path must arrive as one element of the list, followed by one element per switch.
  const QString path = platform.tempDir() + QStringLiteral("/Tallora POS 'x'; rm -rf.exe");
  EXPECT_TRUE(runTask(AppUpdateService::launchWindowsInstaller(path, starter)));
  EXPECT_EQ(started, (QStringList{path, "/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS"}));
  EXPECT_TRUE(logText().contains(AppUpdateService::kInstallerStarted + path));
  // A starter that reports failure must give false and its own line in the log, so that the caller
  // does not take the installer as running.
  const auto refused = [](const QString&, const QStringList&) { return false; };
  EXPECT_FALSE(runTask(AppUpdateService::launchWindowsInstaller(path, refused)));
  EXPECT_TRUE(logText().contains(AppUpdateService::kInstallerNotStarted));
}

class TlsDownloadTest : public UpdateTest {
protected:
  void SetUp() override {
    // The base set-up comes first because it starts the server and writes the configuration; the
    // HTTPS listener is then added to that same server.
    UpdateTest::SetUp();
    QString why;
    // The certificates are made once per test program and shared; "why" carries the reason into
    // the failure message if making them did not work.
    certs = testCertificates(&why);
    ASSERT_TRUE(certs.has_value()) << why.toStdString();
    ASSERT_TRUE(server.startHttps(certs->server, certs->serverKey));
  }
  std::optional<fake_cloud::TestCertificates> certs;
};

TEST_F(TlsDownloadTest, TheSystemRootsRefuseTheTestAuthorityAndTheBundledOnesAcceptIt) {
  const QByteArray installer = installerBytes();
  server.serveDownload(QString::fromLatin1(kInstallerPath), installer);
  const QString file = platform.tempDir() + QStringLiteral("/TalloraPOS_2.0.0.dmg");
  const QUrl url(server.httpsBaseUrl() + QString::fromLatin1(kInstallerPath));

  // Without the bundled file there is only the system's store: no secure connection.
  const QString noRoots = platform.root() + QStringLiteral("/sin_certificados.pem");
  try {
    runTask(VerifiedDownload::download(file, installer.size(), {}, sha256Hex(installer), url, noRoots));
    ADD_FAILURE() << "the test authority is not among the system's roots";
  } catch (const DownloadException& e) {
    EXPECT_EQ(e.message(), VerifiedDownload::kNoSecureConnection);
  }
  // The handshake fails before any HTTP is exchanged, so the server has seen no request and no
  // byte of the installer was sent.
  EXPECT_EQ(server.requestCount(QString::fromLatin1(kInstallerPath)), 0);
  // get() lets the transport's own error through, whereas download() above translates it into a
  // message for the user.
  EXPECT_THROW(runTask(VerifiedDownload::get(url, 5000, noRoots)), TlsHandshakeError);

  // With the authority in the bundled file the retry succeeds.
  const QString roots = certs->caPemPath;
  // Same file, URL and digest as in the refused call; the roots are the only difference, so they
  // alone explain the success, which returns the path of the file.
  EXPECT_EQ(runTask(VerifiedDownload::download(file, installer.size(), {}, sha256Hex(installer), url, roots)), file);
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), installer);
  server.serveUpdateManifest(ordered_json{{"macos", {{"version", "2.0.0"}}}});
  const HttpResponseData manifest =
      runTask(VerifiedDownload::get(QUrl(server.httpsBaseUrl() + "/version.json?t=1"), 5000, roots));
  EXPECT_EQ(manifest.status, 200);
  // The refused attempt did not count, so the accepted download is the only request for the
  // installer.
  EXPECT_EQ(server.requestCount(QString::fromLatin1(kInstallerPath)), 1);

  // The update check reads an HTTPS host the same way.
  writeConfig(ordered_json{{"updateHost", server.httpsBaseUrl().toStdString()}});
  EXPECT_TRUE(runTask(AppUpdateService::find({}, roots)).has_value());
}

TEST(BundledRoots, TheAssetIsAStandardRootBundle) {
  QFile asset(VerifiedDownload::bundledRootsPath());
  ASSERT_TRUE(asset.open(QIODevice::ReadOnly));
  // Certificates that cannot be parsed are missing from the returned list, so the lower bound
  // catches an asset that is empty, cut short or in another format without fixing an exact number.
  EXPECT_GT(QSslCertificate::fromData(asset.readAll(), QSsl::Pem).size(), 100);
}

}  // namespace
