// Remote assistance's service and steps against the fake cloud with the
// virtual clock and a Mac played on a temp folder.

#include "remote_support_fixture.h"

#include <engine/channels.h>

#include "base/config/install_config.h"

using namespace remote_support_test;
using fake_cloud::Fault;
using fake_cloud::HttpResponse;
using nlohmann::ordered_json;

namespace {

// Covers the service's single operations and the flow that strings them together: load the
// configuration, find or fetch RustDesk, send the ID, then poll for the answer. Flow tests usually
// begin with `waiting()`, which goes through `start()` and `send()`, and then move the clock in
// 3-second steps so that each poll takes up what the fake support backend has scripted. Faults,
// scripted statuses and the machine in play are shared state that lasts through a test, so loops
// reset or replace them between rounds.
class RemoteSupportServiceTest : public RemoteSupportFixture {
protected:
  // The expected result when the manifest contributes nothing. Addresses, hashes, host and key
  // come from the fixture's config file; the version and the sizes are not in that file, so they
  // must agree with the values built into the service.
  RustDeskConfig builtIn() {
    RustDeskConfig c;
    c.version = "1.5.0";
    c.windows.sizeBytes = 25'887'600;
    c.macosArm64 = {kBuiltInArm, QString(64, 'a'), 29'874'038};
    c.macosX64 = {kBuiltInX64, QString(64, 'b'), 36'878'402};
    c.host = kBuiltInHost;
    c.key = kBuiltInKey;
    return c;
  }
  // Counts over the whole log, so callers compare against a number taken beforehand.
  int logged() const { return int(logText().count(RemoteSupportService::kConfigFallbackLog)); }
};

class RemoteSupportFlowTest : public RemoteSupportFixture {
protected:
  // A flow past its preparation and its request, waiting.
  std::unique_ptr<RemoteSupportFlow> waiting() {
    // Each call builds a new flow and sends a new request. The checks are EXPECT because the
    // ASSERT macros cannot be used in a function that returns a value; the flow is returned
    // whatever its stage.
    auto flow = std::make_unique<RemoteSupportFlow>(ref(), QStringLiteral("chat-1"));
    runTask(flow->start());
    EXPECT_EQ(flow->stage(), RemoteStage::manualId);
    runTask(flow->send("123 456 789"));
    EXPECT_EQ(flow->stage(), RemoteStage::waiting);
    return flow;
  }
};

}  // namespace

TEST_F(RemoteSupportServiceTest, TheConfigurationFallsBackToTheBuiltInOne) {
  struct Case {
    const char* name;
    std::function<void()> serve;
    qint64 advanceMs;
    // A log line is expected only when loading went wrong by timeout or by a value of the wrong
    // type, not when the manifest merely lacks something.
    bool logs;
    std::function<void(const RustDeskConfig&)> check;
  };
  const auto same = [this](const RustDeskConfig& c) { EXPECT_EQ(c, builtIn()); };
  const std::vector<Case> cases = {
      {"sin rustdesk",
       [this] {
         server.serveUpdateManifest({{"macos", {{"version", "2.0.0"}}}});
       },
       0, false, same},
      {"respuesta 500",
       [this] {
         // The body carries version "9" on purpose: with an error status it must be ignored
         // entirely.
         server.serveJson("/version.json", {{"rustdesk", {{"version", "9"}}}}, 500);
       },
       0, false, same},
      {"silencio de 6 s",
       [this] {
         server.serveUpdateManifest({{"rustdesk", {{"version", "9"}}}});
         // The answer is held for 60 seconds, far beyond the 6-second limit, so only the limit can
         // end the loading.
         server.setFault("/version.json", Fault::delay(60000));
       },
       6000, true, same},
      {"versión numérica",
       [this] {
         // A number where text is expected makes the service drop the manifest's values and log
         // it.
         server.serveUpdateManifest({{"rustdesk", {{"version", 2}}}});
       },
       0, true, same},
      {"servidor vacío",
       [this] {
         // Empty strings are a statement, unlike missing keys: they remove the own server, while
         // version and downloads keep their built-in values.
         server.serveUpdateManifest({{"rustdesk", {{"server", {{"host", ""}, {"key", ""}}}}}});
       },
       0, false,
       [this](const RustDeskConfig& c) {
         EXPECT_FALSE(c.hasOwnServer());
         EXPECT_EQ(c.version, QStringLiteral("1.5.0"));
         EXPECT_EQ(c.macosX64, builtIn().macosX64);
       }},
      {"activos del manifiesto",
       [this] {
         // Each asset is taken whole or not at all. The first two fall back for lack of a usable
         // address; the third replaces the built-in one completely, so its hash is empty rather
         // than inherited, and the fractional size 36878402.9 is cut to 36878402.
         server.serveUpdateManifest(
             {{"rustdesk",
               {{"version", "1.6.0"},
                {"windows", {{"sha256", nullptr}}},
                {"macosArm64", {{"url", "file:///Applications/Calculator.app"}}},
                {"macosX64", {{"url", "https://cdn.example/rd.dmg"}, {"sizeBytes", 36878402.9}}}}}});
       },
       0, false,
       [this](const RustDeskConfig& c) {
         EXPECT_EQ(c.version, QStringLiteral("1.6.0"));
         EXPECT_EQ(c.windows, builtIn().windows);        // no "url"
         EXPECT_EQ(c.macosArm64, builtIn().macosArm64);  // not https
         EXPECT_EQ(c.macosX64.url, QStringLiteral("https://cdn.example/rd.dmg"));
         EXPECT_EQ(c.macosX64.sizeBytes, 36'878'402);
         EXPECT_FALSE(c.macosX64.sha256.has_value());
         EXPECT_TRUE(c.hasOwnServer());
       }},
      {"http sin cifrar",
       [this] {
         // An unencrypted address is passed over in silence, leaving the built-in image and its
         // hash together.
         server.serveUpdateManifest({{"rustdesk", {{"macosX64", {{"url", "http://cdn.example/rd.dmg"}}}}}});
       },
       0, false, same},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed after the silent case, whose delay would otherwise hold up the manifests that follow.
    server.clearFaults();
    c.serve();
    const int before = logged();
    const int asked = server.requestCount("/version.json");
    auto loading = startTask(RemoteSupportService::loadConfig());
    // The request must have reached the server before the clock moves, so that the advance is
    // counted against its time limit.
    ASSERT_TRUE(waitFor([&] { return server.requestCount("/version.json") == asked + 1; }));
    if (c.advanceMs) {
      // For the 6000 ms case this stops at 5500 ms, where loading must still be pending; the next
      // step reaches 6100 ms, just past the limit.
      advance(c.advanceMs - 500);
      EXPECT_FALSE(loading->done);
      advance(600);
    }
    ASSERT_TRUE(waitFor([&] { return loading->done; }));
    ASSERT_TRUE(loading->value.has_value());
    c.check(*loading->value);
    if (c.logs) {
      EXPECT_TRUE(waitFor([&] { return logged() == before + 1; }));
    } else {
      // The absence of a log line cannot be waited for, so a short pause gives a late one the
      // chance to appear.
      settle(100);
      EXPECT_EQ(logged(), before);
    }
  }
  EXPECT_TRUE(server.requestsTo("/version.json").front().hasQuery("t"));
}

TEST_F(RemoteSupportServiceTest, FindingRustDeskOnTheMac) {
  struct Case {
    const char* name;
    std::optional<QString> home;
    QStringList installed;
    std::optional<QString> found;
  };
  // A sandboxed application sees its container as HOME. The search must cut this back to
  // /Users/marta before looking in the user's Applications folder.
  const QString sandbox = QStringLiteral("/Users/marta/Library/Containers/com.tallora.pos/Data");
  // The shared folder wins over the user's one when both hold the application. Without HOME the
  // user's folder cannot be derived, so a copy there goes unfound.
  const std::vector<Case> cases = {
      {"solo en la carpeta del usuario",
       sandbox,
       {"/Users/marta/Applications/RustDesk.app"},
       "/Users/marta/Applications/RustDesk.app"},
      {"en ambas",
       sandbox,
       {"/Users/marta/Applications/RustDesk.app", "/Applications/RustDesk.app"},
       "/Applications/RustDesk.app"},
      {"HOME sin definir", std::nullopt, {"/Users/marta/Applications/RustDesk.app"}, std::nullopt},
      {"en ninguna", QStringLiteral("/Users/marta"), {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir mac;
    for (const QString& path : c.installed) QDir().mkpath(mac.path() + path);
    // A copy, so that changing its environment and root leaves the container's machine as it was.
    RemoteSupportHost host = machineInPlay();
    host.environment = [home = c.home](const QString&) { return home; };
    host.fileSystemRoot = mac.path();
    // The result is a path as the played machine sees it, without the temp folder in front.
    EXPECT_EQ(RemoteSupportService::macInstalledPath(host), c.found);
  }
}

TEST_F(RemoteSupportServiceTest, FindingRustDeskOnLinux) {
  struct Case {
    const char* name;
    QString path;  // the PATH
    QStringList programs;
    std::optional<QString> found;
  };
  const QString home = QStringLiteral("/home/ana");
  // Programs named rustdesk come before AppImages, and PATH order comes first among them.
  // AppImages are matched without regard to case, and versions are compared as numbers: 1.10.0
  // beats 1.2.9, although plain text order would say the opposite. Other programs' images and
  // folders such as Descargas are not considered.
  const std::vector<Case> cases = {
      {"en el PATH, antes que /usr/bin",
       "/home/ana/bin:/usr/bin",
       {"/home/ana/bin/rustdesk", "/usr/bin/rustdesk"},
       "/home/ana/bin/rustdesk"},
      {"/usr/bin con un PATH mínimo", "/bin", {"/usr/bin/rustdesk"}, "/usr/bin/rustdesk"},
      {"/usr/local/bin sin PATH", "", {"/usr/local/bin/rustdesk"}, "/usr/local/bin/rustdesk"},
      {"/opt/rustdesk", "/usr/bin", {"/opt/rustdesk/rustdesk"}, "/opt/rustdesk/rustdesk"},
      {"Flatpak del sistema",
       "/usr/bin",
       {"/var/lib/flatpak/exports/bin/com.rustdesk.RustDesk"},
       "/var/lib/flatpak/exports/bin/com.rustdesk.RustDesk"},
      {"Flatpak del usuario",
       "/usr/bin",
       {"/home/ana/.local/share/flatpak/exports/bin/com.rustdesk.RustDesk"},
       "/home/ana/.local/share/flatpak/exports/bin/com.rustdesk.RustDesk"},
      {"~/.local/bin fuera del PATH", "/usr/bin", {"/home/ana/.local/bin/rustdesk"}, "/home/ana/.local/bin/rustdesk"},
      {"AppImage en ~/Applications: la versión más nueva",
       "/usr/bin",
       {"/home/ana/Applications/rustdesk-1.2.9-x86_64.AppImage",
        "/home/ana/Applications/RustDesk-1.10.0-x86_64.AppImage", "/home/ana/Applications/otra-1.99.AppImage"},
       "/home/ana/Applications/RustDesk-1.10.0-x86_64.AppImage"},
      {"AppImage en ~/.local/bin",
       "/usr/bin",
       {"/home/ana/.local/bin/rustdesk-1.4.0-x86_64.AppImage"},
       "/home/ana/.local/bin/rustdesk-1.4.0-x86_64.AppImage"},
      {"AppImage en /opt", "/usr/bin", {"/opt/rustdesk-1.4.0-x86_64.appimage"}, "/opt/rustdesk-1.4.0-x86_64.appimage"},
      {"AppImage en una carpeta de /opt",
       "/usr/bin",
       {"/opt/Remoto/rustdesk-1.4.0.AppImage"},
       "/opt/Remoto/rustdesk-1.4.0.AppImage"},
      {"un programa instalado gana a una AppImage",
       "/usr/bin",
       {"/home/ana/Applications/rustdesk-1.4.0.AppImage", "/usr/bin/rustdesk"},
       "/usr/bin/rustdesk"},
      {"en ninguna parte",
       "/usr/bin:/bin",
       {"/usr/bin/anydesk", "/home/ana/Descargas/rustdesk-1.4.0.AppImage"},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir machine;
    // Must precede `placeProgram`, which writes below the root of whichever machine is in play. A
    // new folder per case keeps earlier programs out of the search.
    playLinux(home, c.path, machine.path());
    for (const QString& program : c.programs) placeProgram(program);
    EXPECT_EQ(RemoteSupportService::installedPath(machineInPlay()), c.found);
  }

  // A file that may not be run does not count, wherever it lies.
  testing_support::TempDir machine;
  playLinux(home, QStringLiteral("/usr/bin"), machine.path());
  placeProgram(QStringLiteral("/usr/bin/rustdesk"), false);
  placeProgram(QStringLiteral("/home/ana/Applications/rustdesk-1.4.0.AppImage"), false);
  EXPECT_EQ(RemoteSupportService::installedPath(machineInPlay()), std::nullopt);

  // Found: started as a program with no arguments; nothing goes to the browser.
  placeProgram(QStringLiteral("/opt/rustdesk/rustdesk"));
  // The two files that may not be run are still in place, so this also shows that they do not hide
  // a runnable one further on.
  const std::optional<QString> found = RemoteSupportService::installedPath(machineInPlay());
  ASSERT_TRUE(found);
  EXPECT_TRUE(runTask(RemoteSupportService::openRustDesk(machineInPlay(), *found)));
  EXPECT_EQ(started, QStringList{"/opt/rustdesk/rustdesk"});
  EXPECT_TRUE(platform.launchedUrls().isEmpty());
}

TEST_F(RemoteSupportServiceTest, WithoutRustDeskTheBrowserGetsTheImageForThisProcessor) {
  for (const auto& [arch, url] :
       {std::pair{QStringLiteral("arm64"), kBuiltInArm}, std::pair{QStringLiteral("x86_64"), kBuiltInX64}}) {
    playMac(QStringLiteral("/Users/marta"), arch);
    // Clears the previous processor's launch, so that the last address checked belongs to this
    // round.
    platform.clearCalls();
    // The configuration is read from the file the fixture wrote, which is why the expected
    // addresses are the fixture's constants.
    runTask(RemoteSupportService::prepareMac(
        machineInPlay(), RustDeskConfig::builtIn(InstallConfig::loadFile(
                             QDir(platform.supportDir()).filePath(QStringLiteral("install_config.json"))))));
    ASSERT_FALSE(platform.launchedUrls().isEmpty());
    EXPECT_EQ(platform.launchedUrls().last(), url);
  }
  // An empty configuration has no image address for either processor, and that is reported with
  // the same text as a browser that fails to open.
  RustDeskConfig none;
  EXPECT_EQ(supportFailure(RemoteSupportService::prepareMac(machineInPlay(), none)),
            RemoteSupportService::kBrowserNotOpened);
}

TEST_F(RemoteSupportServiceTest, RequestsSendTheDigitsAndNeedAnId) {
  const RemoteSupportRequest r =
      runTask(RemoteSupportService::sendRequest(functions, KeptAppVersion(), QStringLiteral("chat-9"), {}, {},
                                                " 123 456  789 "));
  EXPECT_EQ(r.id, QStringLiteral("req-1"));
  EXPECT_EQ(r.number, 1);
  const ordered_json& payload = support->remoteRequests().back();
  // Only the ID's digits are sent, and absent message and contact become empty strings. The
  // version is taken from the payload itself, so its value is left open. Key order matters in this
  // comparison, because ordered_json keeps its entries in sequence.
  EXPECT_EQ(payload, (ordered_json{{"clientId", "inst-1"},
                                   {"rustdeskId", "123456789"},
                                   {"message", ""},
                                   {"contact", ""},
                                   {"platform", AppVersionService::kPlatform},
                                   {"appVersion", payload["appVersion"]},
                                   {"requestId", "chat-9"}}));
  // The log keeps the ID as typed, inner and outer spaces included, unlike the payload.
  EXPECT_TRUE(logText().contains(QStringLiteral("🆘 [Asistencia] Solicitud enviada (ID  123 456  789 )")));
#if defined(Q_OS_LINUX)
  EXPECT_EQ(payload["platform"], "linux");  // the system the program runs on
#endif

  // An answer without an id counts as not registered even though the call itself succeeded; the
  // line about sending is logged all the same.
  support->omitRemoteRequestId = true;
  EXPECT_EQ(supportFailure(
                RemoteSupportService::sendRequest(functions, KeptAppVersion(), std::nullopt, {}, {}, "111222")),
            RemoteSupportService::kNotRegistered);
  EXPECT_TRUE(logText().contains(QStringLiteral("Solicitud enviada (ID 111222)")));
  EXPECT_TRUE(support->remoteRequests().back()["requestId"].is_null());
}

TEST_F(RemoteSupportServiceTest, FailureTextsPerOperation) {
  struct Op {
    const char* name;
    const char* path;
    // A factory rather than a task, because a coroutine runs once and each operation is needed
    // three times: refused, dropped and timed out.
    std::function<QCoro::Task<void>()> run;
    QString timeout, other;
  };
  // Two operations tell a missing answer apart from a failed connection; updating the contact uses
  // one text for both.
  const std::vector<Op> ops = {
      {"sendRequest", "/requestSupport",
       [this] {
         return asVoid(RemoteSupportService::sendRequest(functions, KeptAppVersion(), std::nullopt, {}, {}, "123456"));
       },
       SupportChatService::kNoAnswer, RemoteSupportService::kRequestNotSent},
      {"updateContact", "/updateSupportContact",
       [this] { return RemoteSupportService::updateContact(functions, "req-1", "8888"); },
       RemoteSupportService::kContactNotSent, RemoteSupportService::kContactNotSent},
      {"redeemAccessCode", "/redeemSupportAccessCode",
       [this] { return asVoid(RemoteSupportService::redeemAccessCode(functions, "123456")); },
       SupportChatService::kNoAnswer, RemoteSupportService::kCodeNotVerified},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    // When the server gives its own reason, that text reaches the user unchanged instead of the
    // operation's general one.
    server.setFault(op.path, Fault::status(HttpResponse::callableError("permission-denied", "Solicitud rechazada.")));
    EXPECT_EQ(supportFailure(op.run()), QStringLiteral("Solicitud rechazada."));
    server.setFault(op.path, Fault::drop());
    EXPECT_EQ(supportFailure(op.run()), op.other);
    // The delay is twice the 30 seconds that the clock advances below, so the call's own limit is
    // what ends it.
    server.setFault(op.path, Fault::delay(60000));
    auto running = startTask(op.run());
    // The answer never comes: one step to the call's time limit, with the request out.
    ASSERT_TRUE(waitFor([&] { return requestsInFlight() > 0; }));
    advance(30000, 30000);
    ASSERT_TRUE(waitFor([&] { return running->done; }));
    try {
      // The task stores its exception; rethrowing it here allows the type to be checked as well as
      // the text, and any other type fails the test.
      std::rethrow_exception(running->error);
    } catch (const SupportException& e) {
      EXPECT_EQ(e.message(), op.timeout);
    } catch (...) {
      ADD_FAILURE();
    }
    server.clearFaults();
  }
}

TEST_F(RemoteSupportServiceTest, StatusNeverFails) {
  // One answer is used per call. The second lacks a status and has a text for `hasContact`, which
  // give "pending" and false; the third has a number as status, which makes the whole answer
  // unusable.
  support->statuses = {{{"status", "accepted"}, {"hasContact", true}}, {{"hasContact", "yes"}}, {{"status", 3}}};
  auto s = runTask(RemoteSupportService::getStatus(functions, "req-1"));
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->status, QStringLiteral("accepted"));
  EXPECT_TRUE(s->hasContact);
  s = runTask(RemoteSupportService::getStatus(functions, "req-1"));
  EXPECT_EQ(s->status, QStringLiteral("pending"));
  EXPECT_FALSE(s->hasContact);
  EXPECT_EQ(runTask(RemoteSupportService::getStatus(functions, "req-1")), std::nullopt);
  // A broken connection gives the same empty result as an unusable answer, so polling code needs
  // no error handling of its own.
  server.setFault("/getSupportRequestStatus", Fault::drop());
  EXPECT_EQ(runTask(RemoteSupportService::getStatus(functions, "req-1")), std::nullopt);
}

TEST(RemoteSupportRulesTest, IdsAndCaseLines) {
  struct Id {
    QString typed;
    bool canSend;
  };
  // Digits are counted, not characters: "1 2 3 4 5" is nine characters long but has only five
  // digits.
  for (const Id& c :
       {Id{"12345", false}, Id{"1 2 3 4 5", false}, Id{"123456", true}, Id{"1 234 56", true}, Id{"", false}}) {
    EXPECT_EQ(RemoteSupportFlow::canSend(c.typed), c.canSend) << c.typed.toStdString();
  }
  EXPECT_EQ(RemoteSupportFlow::groupedId("1234567890"), QStringLiteral("123 456 789 0"));
  EXPECT_EQ(RemoteSupportFlow::groupedId("123456"), QStringLiteral("123 456"));
  // Case numbers are padded to four digits and longer ones are left whole. Without a number the
  // line is empty, so no half-finished label can appear.
  EXPECT_EQ(RemoteSupportFlow::caseLine(7), QStringLiteral("Número de caso: #0007"));
  EXPECT_EQ(RemoteSupportFlow::caseLine(12345), QStringLiteral("Número de caso: #12345"));
  EXPECT_EQ(RemoteSupportFlow::caseLine(std::nullopt), QString());
}

TEST_F(RemoteSupportFlowTest, PendingOrFailingPollsEndMissedAtTheFirstPollAfter200Seconds) {
  for (bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "fallando" : "pendiente");
    server.clearFaults();
    auto flow = waiting();
    // Set only after the request has gone through, so that it is the polling alone that fails.
    if (failing) server.setFault("/getSupportRequestStatus", Fault::drop());
    const int before = support->statusCalls();
    // Polls fall every 3 seconds: 66 of them fit in 198 seconds and the flow still waits. The
    // 67th, at 201 seconds, is the first beyond the limit of 200 and ends it, whether polls are
    // answered or fail.
    advance(198000, 3000);
    EXPECT_EQ(flow->stage(), RemoteStage::waiting);
    advance(3000, 3000);  // the poll at 201 s
    ASSERT_TRUE(waitFor([&] { return flow->stage() == RemoteStage::missed; }));
    EXPECT_FALSE(flow->isPolling());
    if (!failing) {
      // A lower bound, below the 67 polls of the schedule, which shows that polling really went on
      // throughout.
      EXPECT_GE(support->statusCalls() - before, 60);
    }
  }
}

TEST_F(RemoteSupportFlowTest, AcceptedEndsInSentAndContactsFollowUp) {
  // Two answers, so the first poll must leave the flow waiting and only the second ends it.
  support->statuses = {{{"status", "pending"}}, {{"status", "accepted"}}};
  auto flow = waiting();
  EXPECT_EQ(support->remoteRequests().back()["rustdeskId"], "123456789");
  EXPECT_EQ(support->remoteRequests().back()["requestId"], "chat-1");
  advance(3000);
  advance(3000);
  ASSERT_TRUE(waitFor([&] { return flow->stage() == RemoteStage::sent; }));
  EXPECT_EQ(RemoteSupportFlow::caseLine(flow->caseNumber()), QStringLiteral("Número de caso: #0001"));

  // Missed with a contact known: no field; without one, an empty contact does nothing.
  support->statuses = {{{"status", "pending"}, {"hasContact", true}}, {{"status", "missed"}}};
  flow = waiting();
  advance(3000);
  advance(3000);
  ASSERT_TRUE(waitFor([&] { return flow->stage() == RemoteStage::missed; }));
  EXPECT_TRUE(flow->hasContact());
  EXPECT_EQ(
      flow->missedText(),
      QStringLiteral(
          "Hemos registrado su solicitud y nos pondremos en contacto con usted a la brevedad por los medios que nos indicó."));

  // "resolved" ends in the same stage as "missed", this time with no contact known, so the user
  // can still leave one.
  support->statuses = {{{"status", "resolved"}}};
  flow = waiting();
  advance(3000);
  ASSERT_TRUE(waitFor([&] { return flow->stage() == RemoteStage::missed; }));
  // Spaces alone are trimmed to nothing and no call is made; the next contact is trimmed too and
  // does reach the server.
  runTask(flow->saveFollowUpContact("   "));
  EXPECT_TRUE(support->contactUpdates().empty());
  runTask(flow->saveFollowUpContact(" 8888-0000 "));
  EXPECT_TRUE(flow->contactSaved());
  EXPECT_EQ(support->contactUpdates().back()["contact"], "8888-0000");
  EXPECT_EQ(flow->missedText(),
            QStringLiteral("Gracias. Hemos registrado sus datos y nos pondremos en contacto con usted a la brevedad."));
}

TEST_F(RemoteSupportFlowTest, ClosingStopsPollingAndALateAnswerChangesNothing) {
  auto flow = waiting();
  // The poll at 3 seconds would be answered at 5, which leaves a gap in which to close the flow.
  server.setFault("/getSupportRequestStatus", Fault::delay(2000));
  support->statuses = {{{"status", "accepted"}}};
  advance(3000);  // a poll under way
  // The server has counted the request but the support backend has not handled it yet: the answer
  // is truly outstanding at this point.
  ASSERT_TRUE(
      waitFor([&] { return support->statusCalls() == 0 && server.requestCount("/getSupportRequestStatus") == 1; }));
  flow->close();
  EXPECT_FALSE(flow->isPolling());
  // Long enough for the late "accepted" to arrive and for three more polls to fall due. The stage
  // must not move and the request count must stay at 1.
  advance(9000);
  EXPECT_EQ(flow->stage(), RemoteStage::waiting);
  EXPECT_EQ(server.requestCount("/getSupportRequestStatus"), 1);
}

TEST_F(RemoteSupportFlowTest, PreparationFailuresAndRetry) {
  RemoteSupportFlow flow(ref(), std::nullopt);
  // No disk image address at all: the browser cannot be opened.
  playMac(QStringLiteral("/Users/marta"), QStringLiteral("x86_64"));
  server.serveUpdateManifest({{"rustdesk", {{"macosX64", {{"url", "https://cdn.example/rd.dmg"}}}}}});
  // This answer stays in force until it is cleared, so it also spoils the second attempt, where an
  // installed application is opened. The two failures differ in their text.
  platform.answerError(engine::channels::kUrlLauncher, "launch", "failed", "sin navegador");
  runTask(flow.start());
  EXPECT_EQ(flow.stage(), RemoteStage::error);
  EXPECT_EQ(flow.errorMessage(), RemoteSupportService::kBrowserNotOpened);

  // Opening an installed RustDesk fails unexpectedly: logged, shown with its type.
  installAt("/Applications/RustDesk.app");
  runTask(flow.start());
  EXPECT_EQ(flow.stage(), RemoteStage::error);
  EXPECT_TRUE(flow.errorMessage()->startsWith(QStringLiteral("No se pudo preparar la asistencia (")));
  EXPECT_TRUE(flow.errorMessage()->endsWith(QStringLiteral("). Si el problema continúa, contáctenos por WhatsApp.")));
  EXPECT_TRUE(logText().contains(QStringLiteral("❌ [Asistencia] Falló la preparación de RustDesk")));

  // "Reintentar" runs the preparation again, RustDesk opened again.
  platform.clearAnswers();
  platform.clearCalls();
  // The same flow leaves the error stage: `start()` can be called again and repeats the whole
  // preparation.
  runTask(flow.start());
  EXPECT_EQ(flow.stage(), RemoteStage::manualId);
  EXPECT_TRUE(flow.installed());
  EXPECT_EQ(platform.launchedUrls().last(), QUrl::fromLocalFile("/Applications/RustDesk.app").toString());
}

TEST_F(RemoteSupportFlowTest, OnLinuxAMissingRustDeskIsExplainedAndRetryFindsItOnceInstalled) {
  playLinux(QStringLiteral("/home/ana"), QStringLiteral("/usr/local/bin:/usr/bin"));
  RemoteSupportFlow flow(ref(), QStringLiteral("chat-1"));
  runTask(flow.start());
  EXPECT_EQ(flow.stage(), RemoteStage::error);
  EXPECT_EQ(flow.errorMessage(), RemoteSupportService::kInstallOnLinux);
  EXPECT_TRUE(flow.errorMessage()->contains(QStringLiteral("Reintentar")));
  EXPECT_TRUE(platform.launchedUrls().isEmpty());  // no download for another system
  EXPECT_TRUE(started.isEmpty());

  // Installed between two attempts of the same flow, so the second `start()` must search again
  // rather than reuse the earlier result.
  placeProgram(QStringLiteral("/home/ana/Applications/rustdesk-1.4.0-x86_64.AppImage"));
  runTask(flow.start());
  EXPECT_EQ(flow.stage(), RemoteStage::manualId);
  EXPECT_TRUE(flow.installed());
  EXPECT_EQ(started, QStringList{"/home/ana/Applications/rustdesk-1.4.0-x86_64.AppImage"});
  EXPECT_TRUE(platform.launchedUrls().isEmpty());
}

// The machine is the container's: another root's flow looks on its own.
TEST_F(RemoteSupportFlowTest, EachContainerLooksOnItsOwnMachine) {
  installAt("/Applications/RustDesk.app");
  ProviderContainer other;
  // The copy keeps the same root folder, so the Mac application does exist there; seen as Linux,
  // the machine still counts as lacking RustDesk.
  RemoteSupportHost bare = machineInPlay();
  bare.mac = false;  // a Linux desktop without RustDesk
  other.read(remoteSupportHostProvider) = bare;
  RemoteSupportFlow there(other.ref(), std::nullopt);
  runTask(there.start());
  EXPECT_EQ(there.stage(), RemoteStage::error);
  EXPECT_EQ(there.errorMessage(), RemoteSupportService::kInstallOnLinux);
  RemoteSupportFlow here(ref(), std::nullopt);
  runTask(here.start());
  EXPECT_EQ(here.stage(), RemoteStage::manualId);
  EXPECT_TRUE(here.installed());
  // The other container received its own copy, so this one's machine is still a Mac.
  EXPECT_TRUE(machineInPlay().mac);
}

TEST_F(RemoteSupportServiceTest, TheLinuxSessionAndHowToStartRustDeskAgain) {
  struct Case {
    QHash<QString, QString> env;
    const char* session;
  };
  // A declared type of wayland or x11 decides, whatever its case and even with DISPLAY set. Any
  // other type, such as tty, or none at all leaves it to the display variables, and without those
  // the session is unknown and the result empty.
  const Case cases[] = {
      {{{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}}, "wayland"},
      {{{"XDG_SESSION_TYPE", "X11"}}, "x11"},
      {{{"XDG_SESSION_TYPE", "tty"}, {"WAYLAND_DISPLAY", "wayland-0"}}, "wayland"},
      {{{"DISPLAY", ":1"}}, "x11"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    playLinux(QStringLiteral("/home/ana"), QStringLiteral("/usr/bin"), {}, c.env);
    EXPECT_EQ(RemoteSupportService::linuxSession(machineInPlay()), QString::fromUtf8(c.session)) << c.session;
  }
  // A path in a Flatpak exports folder, the system's or the user's, becomes "flatpak run" plus the
  // file name, which is the application's id. Any other path is its own command.
  EXPECT_EQ(RemoteSupportService::linuxStartCommand("/var/lib/flatpak/exports/bin/com.rustdesk.RustDesk"),
            "flatpak run com.rustdesk.RustDesk");
  EXPECT_EQ(RemoteSupportService::linuxStartCommand("/home/ana/.local/share/flatpak/exports/bin/com.rustdesk.RustDesk"),
            "flatpak run com.rustdesk.RustDesk");
  EXPECT_EQ(RemoteSupportService::linuxStartCommand("/opt/rustdesk/rustdesk"), "/opt/rustdesk/rustdesk");
}
