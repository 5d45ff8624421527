// Report e-mails travel as the data of the "sendReportEmail" function.

#include "base/console/console.h"
#include "base/io/file_system_exception.h"
#include "base/session/installation_id.h"
#include "services/cloud/callable_function_client.h"
#include "services/cloud/http_transport.h"
#include "services/email/email_service.h"
#include "services/cloud/cloud_clients.h"
#include "support/async_test.h"
#include "support/fake_cloud/fake_cloud_server.h"
#include "support/fake_cloud/scoped_shared_client.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <optional>
#include <nlohmann/json.hpp>

using fake_cloud::FakeCloudServer;
using fake_cloud::HttpRequest;
using fake_cloud::HttpResponse;
using nlohmann::ordered_json;
using testing_support::runTask;

namespace {

// Each test sends mail through `functions`, which the fixture connects to the fake server. The
// data that arrives is collected in `sent`, and what the service prints is collected in `console`.
class EmailServiceTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    // The connection lasts as long as this object does. Tests reset it to get functions with no
    // server behind them.
    client_.emplace(server, functions);
    // setSink hands back the sink it replaces, which is kept for TearDown. The new one captures
    // this fixture, so it must not stay installed after the test.
    previousSink_ = Console::setSink([this](const QString& line) { console.push_back(line); });
    InstallationId::set(QStringLiteral("inst-42"));
    server.function("sendReportEmail", [this](const ordered_json& data, const HttpRequest&) {
      sent.push_back(data);
      return HttpResponse::callableResult({{"ok", true}});
    });
  }
  // The console sink and the installation id are global, so both are put back here to keep one
  // test from affecting the next.
  void TearDown() override {
    client_.reset();
    Console::setSink(std::move(previousSink_));
    InstallationId::clear();
  }

  // The file closes when the function returns, so the bytes are on disk before the path is used.
  QString pdf(const QByteArray& bytes, const QString& name = QStringLiteral("cierre_7.pdf")) {
    const QString path = tmp.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  FakeCloudServer server;
  CallableFunctions functions;
  std::optional<fake_cloud::ScopedSharedClient> client_;
  testing_support::TempDir tmp;
  std::vector<ordered_json> sent;
  std::vector<QString> console;
  Console::Sink previousSink_;
};

TEST_F(EmailServiceTest, EachKindSendsItsOwnParametersInTheFixedOrder) {
  const QString path = pdf("%PDF-1");
  runTask(EmailService::sendEmailWithAttachment(functions, path, 7, "Panadería Sol", "  duena@sol.cr ", "closed"));
  runTask(EmailService::sendPayrollEmail(functions, path, "Panadería Sol", 3, "rrhh@sol.cr"));
  runTask(EmailService::sendCustomReportEmail(functions, path, "Panadería Sol", "Diciembre 2026", "a@b.cr"));
  ASSERT_EQ(sent.size(), 3u);

  // ordered_json iterates in the order the keys arrived, so the list below checks their order as
  // well as their names.
  const ordered_json closure = sent[0];
  std::vector<std::string> keys;
  for (auto it = closure.begin(); it != closure.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"clientId", "kind", "recipient", "fromName", "params", "pdfBase64"}));
  EXPECT_EQ(closure["clientId"], "inst-42");
  EXPECT_EQ(closure["kind"], "closure");
  // The blanks around the typed address are trimmed for the request, but the console line checked
  // at the end keeps them.
  EXPECT_EQ(closure["recipient"], "duena@sol.cr");
  EXPECT_EQ(closure["params"].dump(), R"({"closingNumber":7,"status":"closed","fileName":"cierre_7.pdf"})");
  // The six bytes "%PDF-1" encode to eight Base64 characters, with no padding.
  EXPECT_EQ(closure["pdfBase64"], "JVBERi0x");
  EXPECT_EQ(sent[1]["params"].dump(), R"({"periodId":3})");
  EXPECT_EQ(sent[1]["kind"], "payroll");
  EXPECT_EQ(sent[2]["params"].dump(), R"({"period":"Diciembre 2026"})");
  EXPECT_EQ(sent[2]["kind"], "sales");
  // The console shows the address as it was typed.
  EXPECT_EQ(console.front(), QStringLiteral("✅ Correo (closure) enviado correctamente a   duena@sol.cr "));
}

// The file is read before the call is made. Its failure is therefore neither sent nor printed as a
// failed mail, unlike an error from the function.
TEST_F(EmailServiceTest, AMissingFileFailsBeforeAnythingIsSent) {
  const QString missing = tmp.filePath("no_existe.pdf");
  try {
    runTask(EmailService::sendPayrollEmail(functions, missing, "X", 1, "a@b.cr"));
    FAIL() << "no failure";
  } catch (const FileSystemException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("No se encontró el PDF del reporte"));
    EXPECT_EQ(e.path(), missing);
  }
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(console.empty());
}

TEST_F(EmailServiceTest, AnEmptyFileAndAnUnsetInstallationIdAreSentAsTheyAre) {
  // This undoes the id set in SetUp. Without one, the "clientId" key is left out altogether rather
  // than sent as null.
  InstallationId::clear();
  runTask(EmailService::sendCustomReportEmail(functions, pdf({}, "vacio.pdf"), "X", "Hoy", "a@b.cr"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].contains("clientId"));
  EXPECT_EQ(sent[0]["pdfBase64"], "");
}

// The error is printed once as "status - message" and then thrown on, so the caller still has to
// handle it.
TEST_F(EmailServiceTest, AFailedCallIsPrintedAndPassedOn) {
  server.setFunctionError("sendReportEmail", "internal", "SMTP caído");
  EXPECT_THROW(runTask(EmailService::sendPayrollEmail(functions, pdf("x"), "X", 1, "a@b.cr")),
               CallableFunctionException);
  ASSERT_EQ(console.size(), 1u);
  EXPECT_EQ(console[0], QStringLiteral("❌ Error enviando correo (payroll): internal - SMTP caído"));
}

TEST_F(EmailServiceTest, AFunctionThatDoesNotAnswerInTimeFailsWithATimeOut) {
  // The limit is shared by all later sends, so it must be restored below. EXPECT_THROW does not
  // leave the test when it fails, so the restoring line is reached either way.
  EmailService::setTimeout(std::chrono::milliseconds(150));
  server.setFault("/sendReportEmail", fake_cloud::Fault::delay(2000));
  EXPECT_THROW(runTask(EmailService::sendPayrollEmail(functions, pdf("x"), "X", 1, "a@b.cr")), HttpTimeoutError);
  EmailService::setTimeout(EmailService::kTimeout);
  ASSERT_EQ(console.size(), 1u);
  EXPECT_TRUE(console[0].startsWith(QStringLiteral("❌ Error enviando correo (payroll): ")));
}

TEST_F(EmailServiceTest, WithoutACloudConfigurationTheCallFailsWithoutARequest) {
  // The server keeps running, so an empty request log shows that the call failed before anything
  // was sent.
  client_.reset();
  EXPECT_ANY_THROW(runTask(EmailService::sendPayrollEmail(functions, pdf("x"), "X", 1, "a@b.cr")));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(EmailServiceTest, EachAppRootSendsThroughItsOwnFunctions) {
  // One root's functions point at the server; another's have none, so its
  // mail fails as unconfigured and reaches nobody.
  client_.reset();
  // Two separate sets of clients must not share a connection. After the second send the count is
  // still 1, so it neither reached the server nor borrowed the first set's functions.
  const CloudClients pointed;
  const CloudClients other;
  fake_cloud::ScopedSharedClient client(server, pointed.functions);
  runTask(EmailService::sendPayrollEmail(pointed.functions, pdf("x"), "X", 1, "a@b.cr"));
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_ANY_THROW(runTask(EmailService::sendPayrollEmail(other.functions, pdf("x"), "X", 1, "a@b.cr")));
  EXPECT_EQ(sent.size(), 1u);
}

}  // namespace
