// The table reports' own outputs as the panels' buttons run them: printing on
// the inventory printer (the Sunmi road and the PDF viewer), saving through
// the save dialog and mailing through the fake cloud, with their file names
// and messages.

#include "reports_fixture.h"

#include "base/session/installation_id.h"
#include "base/time/virtual_time_source.h"
#include "store/engine/db_errors.h"
#include "services/log/local_log_service.h"
#include "state/printing/print_output_provider.h"
#include "state/register/closing_settings_provider.h"
#include "state/settings/general_settings_provider.h"
#include "ui/reports/report_panel_widgets.h"
#include "ui/reports/report_table_actions.h"
#include "ui/shell/snack_bar_host.h"
#include "printing/print_test_support.h"
#include "printing/recording_viewer_launcher.h"
#include "support/event_loop.h"
#include "support/fake_cloud/fake_cloud_server.h"
#include "state/cloud/cloud_sync_providers.h"
#include "support/fake_cloud/scoped_shared_client.h"
#include "support/scoped_clock.h"
#include "support/test_engine.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

using testing_support::runTask;
using testing_support::waitUntil;

namespace {

// Runs the print, save and mail outputs of a report table to their end and checks what they leave
// behind: viewer launches, the Sunmi ticket, the saved file, the mail request and the messages
// shown. SetUp connects the recording viewer, the fake cloud function and the snack bar before any
// output runs. A test then picks the route with inventory(), which stores printer, paper and mail
// address, and starts the output with run(). The results gather in viewer->calls, sent, notes and
// the local log. The last test enters through the print button instead.
class TableReportOutputTest : public ReportsTest {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    // Held in an optional because it can only be made once the server has started.
    client_.emplace(server, ref().read(cloudClientsProvider).functions);
    // The identifier is set through a static call and so outlives the fixture; TearDown clears it
    // for the tests that follow.
    InstallationId::set(QStringLiteral("inst-7"));
    server.function("sendReportEmail", [this](const nlohmann::ordered_json& data, const fake_cloud::HttpRequest&) {
      sent.push_back(data);
      return fake_cloud::HttpResponse::callableResult({{"ok", true}});
    });
    // The provider shares this viewer with the fixture, so launches made by the outputs can be
    // read from viewer->calls.
    ref().read(printOutputProvider).viewer = viewer;
    host = new SnackBarHost(&screen);
    QObject::connect(host, &SnackBarHost::barShown, [this](const QString& m) { notes << m; });
    auto& closing = ref().read(closingSettingsProvider);
    // The settings load in the background and record() is null until then; the copy below
    // dereferences it.
    ASSERT_TRUE(waitUntil([&] { return closing.record() != nullptr; }));
    ClosingPreviewModel s = *closing.record();
    // An empty stored name lets the tests tell the two uses apart: the ticket prints "Mi Negocio"
    // in its place, while the mail carries the empty name as stored.
    s.businessName.clear();
    runTask(closing.save(s));
    ASSERT_TRUE(waitUntil([&] { return ref().read(generalSettingsProvider).record() != nullptr; }));
  }
  void TearDown() override {
    client_.reset();
    InstallationId::clear();
  }

  void inventory(const QString& printer, const QString& paper, const QString& email = {}) {
    auto& general = ref().read(generalSettingsProvider);
    runTask(general.updateInventoryPrinterName(printer));
    runTask(general.updateInventoryPaperSize(paper));
    runTask(general.updateBusinessEmail(email));
  }
  // Runs one of the outputs to its end, the Sunmi waits on the virtual clock.
  void run(const ReportTableOutput::Run& output, ReportTable table) {
    testing_support::ScopedClock onClock(clock);
    // Everything comes in as parameters, not captures: a coroutine keeps its own copy of
    // parameters taken by value, but reaches captures through the lambda object, which may be gone
    // when it resumes.
    auto whole = [](ReportTableOutput::Run out, QWidget* w, Ref r, ReportTable t) -> QCoro::Task<bool> {
      co_await out(w, r, std::move(t));
      co_return true;
    };
    print_test::driveOnClock(whole(output, &screen, ref(), std::move(table)), clock, &waited);
  }
  // Keeps the lines of the print report only and cuts each after its first "] ", which drops what
  // the log puts in front. The tag itself stays, because section takes everything from the second
  // part on.
  QStringList reportLog() {
    QStringList lines;
    for (const QString& line : runTask(LocalLogService::readLogs()).split('\n'))
      if (line.contains("[Print Report]")) lines << line.section("] ", 1);
    return lines;
  }

  static ReportTable profitTable(qsizetype rows = 2) {
    // The title has a slash and spaces in it, so the outputs can only reach a valid path by
    // passing it through the file name rule.
    ReportTable t{"Utilidad / Margen",
                  "Generado el 2026-03-05 14:07:09",
                  {"Producto", "Unidades", "Ingresos", "Costo", "Utilidad", "Margen"},
                  {}};
    for (qsizetype i = 0; i < rows; ++i) t.rows.push_back({"Pan", "3", "450.00", "300.00", "150.00", "33%"});
    return t;
  }

  testing_support::TestEngine platform;
  fake_cloud::FakeCloudServer server;
  std::optional<fake_cloud::ScopedSharedClient> client_;
  std::vector<nlohmann::ordered_json> sent;
  std::shared_ptr<RecordingViewerLauncher> viewer = std::make_shared<RecordingViewerLauncher>();
  VirtualTimeSource clock;
  // Milliseconds of virtual time the last output spent waiting; no real time passes for them.
  qint64 waited = 0;
  QWidget screen;
  SnackBarHost* host = nullptr;
  QStringList notes;
  const ReportTableOutput output = defaultReportTableOutput();
};

TEST_F(TableReportOutputTest, PrintTakesTheSunmiRoadOnlyForExactlySunmi) {
  // The comparison is exact: "sunmi" in lower case goes straight to the viewer like any other
  // printer, with no wait and no log line.
  struct Case {
    QString printer;
    qint64 waited;
    QStringList log;
  } cases[] = {
      {"sunmi", 0, {}},
      {"HP LaserJet", 0, {}},
      // No service: three failed attempts on the clock, then the PDF.
      {"Sunmi",
       4000,
       {"🚀 [Print Report] Intentando impresión nativa Sunmi...",
        "⚠️ [Print Report] Hardware Sunmi no detectado. Pasando a Plan B."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printer.toStdString());
    // Log, viewer calls and wait are emptied for each case, as the expectations below compare
    // whole lists and totals.
    runTask(LocalLogService::clearLogs());
    inventory(c.printer, "A4");
    viewer->calls.clear();
    waited = 0;
    run(output.print, profitTable());
    EXPECT_EQ(waited, c.waited);
    EXPECT_EQ(reportLog(), c.log);
    // Each of the three routes ends in one viewer launch, whose last argument is the path of the
    // PDF.
    ASSERT_EQ(viewer->calls.size(), 1u);
    const QString file = viewer->calls.front().arguments.last();
    EXPECT_EQ(QFileInfo(file).fileName(), "utilidad___margen.pdf");
    EXPECT_TRUE(file.startsWith(platform.tempDir()));
  }
  EXPECT_TRUE(notes.isEmpty()) << notes.join('\n').toStdString();
}

TEST_F(TableReportOutputTest, APresentSunmiPrinterPrintsTheTicketAndNoPdf) {
  platform.enableSunmiRecorder();
  inventory("Sunmi", "80mm");
  // An empty table is still printed: the ticket has its header and says "Sin registros".
  run(output.print, profitTable(0));
  EXPECT_TRUE(viewer->calls.empty());
  const QStringList ticket = print_test::sunmiTranscript(platform);
  EXPECT_TRUE(ticket.contains("text 30bc Mi Negocio")) << ticket.join('\n').toStdString();
  EXPECT_FALSE(ticket.filter("Sin registros").isEmpty()) << ticket.join('\n').toStdString();
  EXPECT_EQ(reportLog().last(), "✅ [Print Report] Impresión Sunmi exitosa.");
}

TEST_F(TableReportOutputTest, SaveWritesTheChosenFileAndACancelDoesNothing) {
  inventory("", "58mm");
  run(output.exportPdf, profitTable());  // the fake dialog answers "cancelled"
  EXPECT_TRUE(notes.isEmpty());
  const auto asked = platform.calls(engine::channels::kFileSelector, "getSavePath");
  // The dialog was asked even though the answer was a cancel, and it got a name already fit for a
  // file.
  ASSERT_EQ(asked.size(), 1);
  const QCborMap args = asked.front().args.toMap();
  EXPECT_EQ(args.value("suggestedName").toString(), "utilidad___margen.pdf");
  EXPECT_EQ(args.value("title").toString(), "Guardar reporte");

  const QString target = platform.root() + "/elegido.pdf";
  QFile old(target);
  // The chosen file exists with other content, so the save has to replace it: bytes added at the
  // end would leave "viejo" in front of "%PDF".
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("viejo");
  old.close();
  platform.answer(engine::channels::kFileSelector, "getSavePath", target);
  run(output.exportPdf, profitTable());
  QFile saved(target);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(saved.readAll().startsWith("%PDF"));
  // The list holds the message of the second run alone.
  EXPECT_EQ(notes, QStringList{"Reporte guardado correctamente."});
}

TEST_F(TableReportOutputTest, EmailSendsTheReportFileToTheBusinessAddress) {
  // An address of spaces counts as none, and it is checked before the PDF is built.
  inventory("", "58mm", "   ");
  run(output.email, profitTable());
  EXPECT_EQ(notes, QStringList{"No hay un correo registrado en Ajustes > Inventario."});
  EXPECT_TRUE(sent.empty());
  EXPECT_FALSE(QFile::exists(platform.tempDir() + "/utilidad___margen.pdf"));  // nothing built

  notes.clear();
  inventory("", "58mm", "dueña@ejemplo.com");
  run(output.email, profitTable());
  // The mail goes over a real connection to the fake server, so its message may arrive after run()
  // has returned.
  ASSERT_TRUE(waitUntil([&] { return !notes.isEmpty(); }, 10000));
  EXPECT_EQ(notes, QStringList{"Reporte enviado a dueña@ejemplo.com"});
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["kind"], "sales");
  EXPECT_EQ(sent[0]["params"]["period"], "Generado el 2026-03-05 14:07:09");
  EXPECT_EQ(sent[0]["fromName"], "");  // the stored name, not "Mi Negocio"
  // The PDF travels inside the JSON as base64 text and is decoded here to look at its first bytes.
  const QByteArray pdf = QByteArray::fromBase64(QByteArray::fromStdString(sent[0]["pdfBase64"].get<std::string>()));
  EXPECT_TRUE(pdf.startsWith("%PDF"));
  EXPECT_TRUE(QFile::exists(platform.tempDir() + "/utilidad___margen.pdf"));
}

}  // namespace

TEST_F(TableReportOutputTest, AReadThatFailsSaysSoAndPrintsNothing) {
  ReportActionButtons buttons(&screen);
  setReportTableActionsFrom(&buttons, &screen, ref(), []() -> QCoro::Task<ReportTable> {
    throw DbError(SQLITE_BUSY, QStringLiteral("database is locked"));
    // Never reached, but it makes the lambda a coroutine: the error is then kept in the task and
    // comes out where the task is awaited, not at the call.
    co_return ReportTable{};
  });
  // The click only starts the read, so the test waits for the message before looking at the
  // viewer.
  buttons.printButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !notes.isEmpty(); }));
  // The text is chosen from the SQLITE_BUSY code; the technical "database is locked" is not shown.
  EXPECT_EQ(notes, QStringList{QStringLiteral("No se pudo leer el reporte: La base de datos está ocupada por otra "
                                              "operación. Intente de nuevo en unos segundos.")});
  EXPECT_TRUE(viewer->calls.empty());
}
