// Version labels and comparison, the once-per-key report, the bundled notes.

#include "base/platform/platform.h"
#include "base/state/provider_container.h"
#include "services/cloud/callable_function_client.h"
#include "services/update/app_version_service.h"
#include "state/update/app_version_providers.h"
#include "support/async_test.h"
#include "support/fake_cloud/fake_cloud_server.h"
#include "support/fake_cloud/scoped_shared_client.h"
#include "support/test_engine.h"

#include <engine/channels.h>

#include <QCborMap>

#include <gtest/gtest.h>

#include <optional>
#include <nlohmann/json.hpp>

using fake_cloud::FakeCloudServer;
using fake_cloud::HttpRequest;
using fake_cloud::HttpResponse;
using nlohmann::ordered_json;
using testing_support::runTask;

namespace {

// Tests the app version service against a fake host platform and a fake cloud server. The first
// three tests work on plain values: comparing versions, building labels and report keys, and
// parsing release notes. The others share a fixture: a test sets what the host says, runs a task
// to its end, then looks at the result or at what reached the server. Order matters there, because
// a version once read is kept.
TEST(AppVersionCompare, OnlyTheFirstThreeNumericPartsCount) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  // A text comparison would put 1.10.0 below 1.9.9, since '1' sorts before '9', so parts must be
  // compared as numbers. An absent part counts as zero, as 2.0 against 2.0.0 shows. If v2 were
  // read as 0, v2.1.0 would lose to 2.0.5.
  const Case cases[] = {{"1.10.0", "1.9.9", 1},     {"1.9.0", "1.10.0", -1},   {"2.0", "2.0.0", 0},
                        {"1.2.3-beta", "1.2.3", 0}, {"1.2.3.9", "1.2.3.1", 0}, {"v2.1.0", "2.0.5", 1},
                        {"", "0.0.1", -1}};
  for (const Case& c : cases) {
    const int result = AppVersionService::compare(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
  }
  EXPECT_EQ(AppVersionService::compare("1.10.0", "1.9.9"), 1);
}

TEST(AppVersionInfoLabels, LabelsAndInstallSources) {
  AppVersionInfo info{"1.8.2", "", "web", "macos"};
  EXPECT_EQ(info.shortLabel(), QStringLiteral("v1.8.2"));
  EXPECT_EQ(info.fullLabel(), QStringLiteral("Versión 1.8.2"));
  info.appBuild = QStringLiteral("41");
  EXPECT_EQ(info.fullLabel(), QStringLiteral("Versión 1.8.2 (compilación 41)"));
  EXPECT_EQ(info.installSourceLabel(), QStringLiteral("Descarga directa (sitio web)"));
  EXPECT_FALSE(info.updatesThroughStore());
  info.installSource = QStringLiteral("microsoft_store");
  EXPECT_TRUE(info.updatesThroughStore());
  info.installSource = QStringLiteral("otra");
  EXPECT_EQ(info.installSourceLabel(), QStringLiteral("Desconocido"));
  // Client id, version, build, source and platform all go into the key, so a change in one of them
  // gives a different key.
  EXPECT_EQ(AppVersionService::reportKey("X", {"1.8.2", "41", "web", "macos"}), QStringLiteral("X|1.8.2+41|web|macos"));
}

TEST(ReleaseNotes, ReadsObjectsKeepsTextHighlightsAndRefusesWrongTypes) {
  const ReleaseNote note = ReleaseNote::fromJson(
      nlohmann::json::parse(R"({"version":"1.2.0","date":"2025-11-03","highlights":["a",3,"b"]})"));
  EXPECT_EQ(note.version, QStringLiteral("1.2.0"));
  ASSERT_TRUE(note.date.has_value());
  EXPECT_EQ(note.date->date(), QDate(2025, 11, 3));
  // The number 3 is dropped and the strings around it keep their order, whereas a version of the
  // wrong type throws below.
  EXPECT_EQ(note.highlights, (QStringList{"a", "b"}));
  EXPECT_FALSE(ReleaseNote::fromJson(nlohmann::json::parse(R"({"date":"ayer"})")).date.has_value());
  EXPECT_THROW(ReleaseNote::fromJson(nlohmann::json::parse(R"({"version":3})")), std::invalid_argument);
  EXPECT_FALSE(AppVersionService::bundledReleaseNotes().isEmpty()) << "the bundled asset is readable";
}

// Each test gets a new fixture object, and so its own host, server and kept version. The client is
// optional because it is built only once the server has started; if the start fails, SetUp stops
// early and resetting the empty optional in TearDown does nothing.
class VersionReportTest : public ::testing::Test {
protected:
  // The fixture's own platform: the version is read anew from it.
  void SetUp() override {
    ASSERT_TRUE(server.start());
    client_.emplace(server, functions);
    // The handler reads answer at the moment of the call, so a test can change the reply between
    // two reports.
    server.function("reportAppInfo", [this](const ordered_json& data, const HttpRequest&) {
      reports.push_back(data);
      return HttpResponse::callableResult(answer);
    });
  }
  void TearDown() override { client_.reset(); }
  // The host answers that this version runs.
  void answerVersion(const char* version) {
    QCborMap info;
    info.insert(QStringLiteral("appName"), QStringLiteral("Tallora POS"));
    info.insert(QStringLiteral("packageName"), QStringLiteral("com.tallora.pos"));
    info.insert(QStringLiteral("version"), QString::fromLatin1(version));
    info.insert(QStringLiteral("buildNumber"), QStringLiteral("7"));
    platform.answer(engine::channels::kPackageInfo, "getAll", QCborValue(info));
  }

  testing_support::TestEngine platform;
  FakeCloudServer server;
  CallableFunctions functions;
  KeptAppVersion kept;
  std::optional<fake_cloud::ScopedSharedClient> client_;
  std::vector<ordered_json> reports;
  ordered_json answer = {{"ok", true}};
};

TEST_F(VersionReportTest, ReportsOncePerKeyAndAgainForANewInstallation) {
  runTask(AppVersionService::reportToServer(functions, kept, "inst-1"));
  runTask(AppVersionService::reportToServer(functions, kept, "inst-1"));
  ASSERT_EQ(reports.size(), 1u);
  const AppVersionInfo info = runTask(AppVersionService::current(kept));
  // Comparing the dumps of ordered JSON checks the order of the keys as well as their values.
  EXPECT_EQ(reports[0].dump(), ordered_json({{"clientId", "inst-1"},
                                             {"appVersion", info.appVersion.toStdString()},
                                             {"appBuild", info.appBuild.toStdString()},
                                             {"installSource", "web"},
                                             {"platform", AppVersionService::kPlatform}})
                                   .dump());
  runTask(AppVersionService::reportToServer(functions, kept, "inst-2"));
  EXPECT_EQ(reports.size(), 2u);
}

TEST_F(VersionReportTest, AnAnswerWithoutABooleanOkStoresNothing) {
  // An empty object and the text "true" both lack a boolean ok, so these two runs leave two
  // reports and the call after the loop still sends a third.
  for (const ordered_json& reply : {ordered_json::object(), ordered_json{{"ok", "true"}}}) {
    answer = reply;
    runTask(AppVersionService::reportToServer(functions, kept, "inst-1"));
  }
  answer = {{"ok", true}};
  runTask(AppVersionService::reportToServer(functions, kept, "inst-1"));
  EXPECT_EQ(reports.size(), 3u) << "each start reports again until one is acknowledged";
}

TEST_F(VersionReportTest, TheVersionIsKeptUntilTheHostIsConnectedAnew) {
  answerVersion("2.1.0");
  EXPECT_EQ(runTask(AppVersionService::current(kept)).appVersion, QStringLiteral("2.1.0"));
  // The host would now say 3.0.0, but the kept 2.1.0 is returned, and the single getAll call
  // counted below shows that the host was not asked again.
  answerVersion("3.0.0");
  EXPECT_EQ(runTask(AppVersionService::current(kept)).appVersion, QStringLiteral("2.1.0"));
  const auto asked = platform.calls(engine::channels::kPackageInfo, "getAll").size();
  EXPECT_EQ(asked, 1);
  // Setting the same messenger again is enough: the call itself makes the kept version stale, not
  // a different object.
  Platform::setMessenger(platform.messenger());
  EXPECT_EQ(runTask(AppVersionService::current(kept)).appVersion, QStringLiteral("3.0.0"));
}

TEST_F(VersionReportTest, EachContainerKeepsTheVersionItRead) {
  ProviderContainer first;
  ProviderContainer second;
  answerVersion("2.1.0");
  EXPECT_EQ(runTask(AppVersionService::current(first.read(keptAppVersionProvider))).appVersion,
            QStringLiteral("2.1.0"));
  // The second container has not read a version yet, so it gets 3.0.0, while the first still
  // returns 2.1.0 afterwards. A value shared between them would break one of these checks.
  answerVersion("3.0.0");
  EXPECT_EQ(runTask(AppVersionService::current(second.read(keptAppVersionProvider))).appVersion,
            QStringLiteral("3.0.0"));
  EXPECT_EQ(runTask(AppVersionService::current(first.read(keptAppVersionProvider))).appVersion,
            QStringLiteral("2.1.0"));
}

TEST_F(VersionReportTest, WithoutPackageInformationTheVersionIsADashAndNothingIsReported) {
  platform.answerError(engine::channels::kPackageInfo, "getAll", "unavailable", "sin datos");
  const AppVersionInfo info = runTask(AppVersionService::current(kept));
  EXPECT_EQ(info.shortLabel(), QStringLiteral("v—"));
  // The failed lookup gave a dash rather than an exception, and reportToServer now ends without
  // calling the server.
  runTask(AppVersionService::reportToServer(functions, kept, "inst-1"));
  EXPECT_TRUE(reports.empty());
  ProviderContainer container;
  EXPECT_FALSE(container.read(bundledReleaseNotesProvider).isEmpty());
}

}  // namespace
