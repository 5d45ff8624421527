// The custom report's print and e-mail from its panel in the running shell:
// the PDF handed to the viewer fake, and the e-mail reaching the fake cloud.

#include "reports_fixture.h"

#include "base/session/installation_id.h"
#include "domain/register/closing_preview_model.h"
#include "state/printing/print_output_provider.h"
#include "state/reports/custom_report_data.h"
#include "state/register/closing_settings_provider.h"
#include "state/settings/general_settings_provider.h"
#include "ui/reports/sales_report_filters_panel.h"
#include "ui/shell/app_root_view.h"
#include "ui/shell/snack_bar_host.h"
#include "printing/recording_viewer_launcher.h"
#include "support/event_loop.h"
#include "support/fake_cloud/fake_cloud_server.h"
#include "state/cloud/cloud_sync_providers.h"
#include "support/fake_cloud/scoped_shared_client.h"
#include "support/test_engine.h"

#include <QFrame>
#include <QPointer>
#include <QTest>
#include <nlohmann/json.hpp>

using nlohmann::ordered_json;
using testing_support::runTask;
using testing_support::waitUntil;

namespace {

// Runs the custom report's panel inside a real AppRootView and checks what leaves it: print calls
// recorded by viewer and e-mail payloads collected in sent. Tests begin with mount, which stores
// the paper size and business address before building the window, then click a panel button and
// poll with waitUntil, because the results arrive through the event loop. SetUp routes cloud calls
// to the fake server and sets the period to March 2026. TearDown destroys the window before
// releasing the client.
class CustomReportActionsTest : public ReportsTest {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    client_.emplace(server, ref().read(cloudClientsProvider).functions);
    InstallationId::set(QStringLiteral("inst-42"));
    // The payload is stored before the reply goes out, so once the success note shows, sent holds
    // one entry per call received.
    server.function("sendReportEmail", [this](const ordered_json& data, const fake_cloud::HttpRequest&) {
      sent.push_back(data);
      return fake_cloud::HttpResponse::callableResult({{"ok", true}});
    });
    ref().read(printOutputProvider).viewer = viewer;
    auto& options = ref().read(customReportFiltersProvider);
    options.setFromDate(QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    options.setToDate(QDateTime(QDate(2026, 3, 31), QTime(0, 0)));
  }
  void TearDown() override {
    root.reset();
    // Objects released with deleteLater die only when their posted event is handled, so those
    // events are run here while client_ still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testing_support::drainEvents();
    client_.reset();
    InstallationId::clear();
  }

  void mount(const QString& email, const QString& paper) {
    auto& closing = ref().read(closingSettingsProvider);
    ASSERT_TRUE(waitUntil([&] { return closing.record() != nullptr; }));
    // Editing a copy of the stored record changes the paper and keeps the other closing settings
    // as they were.
    ClosingPreviewModel s = *closing.record();
    s.paperSize = paper;
    runTask(closing.save(s));
    auto& general = ref().read(generalSettingsProvider);
    ASSERT_TRUE(waitUntil([&] { return general.record() != nullptr; }));
    runTask(general.updateBusinessEmail(email));
    root = std::make_unique<AppRootView>(ref(), QStringLiteral("/reports?report=custom"));
    root->resize(1440, 900);
    root->show();
    // The panel may not exist yet on the first polls, hence the null check before its button is
    // read.
    ASSERT_TRUE(waitUntil([&] { return panel() && panel()->printButton()->isEnabled(); }));
  }
  SalesReportFiltersPanel* panel() const { return root ? root->findChild<SalesReportFiltersPanel*>() : nullptr; }
  QFrame* sendDialog() const { return root->findChild<QFrame*>(QStringLiteral("sendReportDialog")); }
  // Gives an empty string while no bar is showing, so a wait can poll it from the start.
  QString note() const {
    const SnackBar* bar = root->snackBarHost()->currentBar();
    return bar ? bar->message : QString();
  }

  testing_support::TestEngine platform;
  fake_cloud::FakeCloudServer server;
  std::optional<fake_cloud::ScopedSharedClient> client_;
  std::vector<ordered_json> sent;
  std::shared_ptr<RecordingViewerLauncher> viewer = std::make_shared<RecordingViewerLauncher>();
  std::unique_ptr<AppRootView> root;
};

TEST_F(CustomReportActionsTest, PrintHandsTheReportFileToTheViewer) {
  mount("dueño@ejemplo.com", "80mm");
  panel()->printButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !viewer->calls.empty(); }));
  EXPECT_TRUE(viewer->calls.front().arguments.last().endsWith("reporte_personalizado.pdf"));
  ASSERT_TRUE(waitUntil([&] { return panel()->printButton()->isEnabled(); }));
}

TEST_F(CustomReportActionsTest, EnterSendsTheA4ReportOnce) {
  mount("dueño@ejemplo.com", "80mm");
  panel()->emailButton()->click();
  ASSERT_TRUE(waitUntil([&] { return sendDialog() != nullptr && sendDialog()->isVisible(); }));
  // QPointer turns null if the first Enter deletes the dialog, so the second key is never sent to
  // a dead widget.
  QPointer<QFrame> dialog = sendDialog();
  QTest::keyClick(dialog, Qt::Key_Return);
  if (dialog) QTest::keyClick(dialog, Qt::Key_Return);  // a second Enter while it closes
  ASSERT_TRUE(waitUntil([&] { return note() == "Reporte enviado exitosamente"; }, 10000));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["kind"], "sales");
  EXPECT_EQ(sent[0]["recipient"], "dueño@ejemplo.com");
  EXPECT_EQ(sent[0]["params"]["period"], "01/03/2026 - 31/03/2026");
  const QByteArray pdf = QByteArray::fromBase64(QByteArray::fromStdString(sent[0]["pdfBase64"].get<std::string>()));
  EXPECT_TRUE(pdf.startsWith("%PDF"));
  const qsizetype box = pdf.indexOf("/MediaBox");
  // The 24 characters from "/MediaBox" reach the box's width: 595 points is an A4 page, while the
  // 80mm paper set in mount would give about 227.
  EXPECT_TRUE(pdf.mid(box, 24).contains("595"))
      << pdf.mid(box, 40).toStdString();  // the page, though the register prints on a roll
}

TEST_F(CustomReportActionsTest, ABlankBusinessAddressSendsNothing) {
  mount("   ", "A4");
  panel()->emailButton()->click();
  // Waiting for the note first means the click has been answered before the missing dialog and the
  // empty sent are checked.
  ASSERT_TRUE(waitUntil([&] { return !note().isEmpty(); }));
  EXPECT_EQ(note(), "No hay un correo registrado en Configuración General");
  EXPECT_EQ(sendDialog(), nullptr);
  EXPECT_TRUE(sent.empty());
}

}  // namespace
