// The update dialog on screen: it cannot be dismissed, lays its side panel out
// as a column or a band, closes through its own buttons, ends the program
// through the exit hook, ignores a download that outlives it; and a start
// whose update host offers a version shows it from the splash, downloads,
// verifies and hands the disk image to the system once.

#include "update_fixture.h"

#include "ui/shell/app_router.h"
#include "ui/shell/exit_sequence.h"
#include "ui/shell/splash_screen.h"
#include "ui/update/update_dialog.h"
#include "ui/shell/app_root_view.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/startup/app_startup.h"
#include "support/quiet_auth.h"
#include "support/scripted_ports.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

using namespace update_test;
using testing_support::runTask;

namespace {

// Matches the whole label and skips hidden buttons, so a null result means that the user is not
// offered that choice. The tests use this to check both presence and absence.
QPushButton* buttonLabelled(const QWidget* dialog, const QString& label) {
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text() == label && b->isVisible()) return b;
  return nullptr;
}

// Joins the text of the labels not hidden relative to the given widget, one per line. Visibility
// is judged up to that widget only, so the result does not depend on the window being on screen.
QString texts(const QWidget* w) {
  QStringList out;
  for (const QLabel* l : w->findChildren<QLabel*>())
    if (l->isVisibleTo(w)) out << l->text();
  return out.join(QLatin1Char('\n'));
}

class UpdateDialogTest : public UpdateTest {
protected:
  void SetUp() override {
    UpdateTest::SetUp();
    window.resize(1200, 800);
    // Created under the key that the application uses for its navigator and owned by the window.
    // The window has no layout, so the size has to be set here and again in resizeWindow().
    navigator = new Navigator(&window, &appNavigatorKey);
    navigator->resize(window.size());
    window.show();
    // Records the exit code instead of ending the process, so a test can press the quit button and
    // carry on.
    exitPort.exit = [this](int code) { exits << code; };
  }

  void resizeWindow(int w, int h) {
    window.resize(w, h);
    navigator->resize(w, h);
    testing_support::pumpEvents();
  }
  // Null when the top route is not a popup or there is no route, because qobject_cast passes null
  // through. shownDialog() builds on this and can be polled before the dialog exists.
  PopupRoute* topPopup() const { return qobject_cast<PopupRoute*>(navigator->topRoute()); }
  UpdateDialog* shownDialog() const {
    PopupRoute* route = topPopup();
    return route ? qobject_cast<UpdateDialog*>(route->content()) : nullptr;
  }

  ExitPort exitPort;  // the program's end, recorded
  // Takes the address of exitPort, which is therefore declared above it. Members are destroyed in
  // reverse order, so the window and its dialogs go before the container they were opened with,
  // and the container before the port.
  ProviderContainer container{
      std::vector<ProviderOverride>{testing_support::quietAuthBackend(), testing_support::scriptedExit(&exitPort)}};
  QWidget window;
  Navigator* navigator = nullptr;
  QList<int> exits;
};

TEST_F(UpdateDialogTest, NeitherVeilNorEscapeNorBackCloseItOnlyItsButtonsDo) {
  AvailableUpdate u;
  u.version = QStringLiteral("2.0.0");
  u.highlights = {QStringLiteral("Cierre de caja más rápido")};
  // The handle's done flag tells when the whole showIfAvailable() task has ended, which is a
  // stronger sign than the dialog merely leaving the screen.
  const auto showing = testing_support::start(UpdateDialog::showIfAvailable(container.ref(), u));
  ASSERT_TRUE(waitUntil([&] { return shownDialog() != nullptr; }));
  UpdateDialog* dialog = shownDialog();
  PopupRoute* route = topPopup();
  EXPECT_EQ(route->options().barrierColor.alpha(), 140);
  EXPECT_TRUE(texts(dialog).contains(QStringLiteral("¡Hay una nueva versión de Tallora!")));
  EXPECT_TRUE(texts(dialog).contains(QStringLiteral("Novedades")));
  EXPECT_TRUE(texts(dialog).contains(QStringLiteral("Puedes posponerla 2 veces más.")));

  // Keys and click are sent to the popup route itself, the layer that would act on them. The point
  // (3, 3) lies in the corner of the 1200 by 800 window, on the veil and away from the dialog.
  QTest::keyClick(route, Qt::Key_Escape);
  QTest::keyClick(route, Qt::Key_Back);
  QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3));
  testing_support::pumpEvents();
  // Comparing pointers also rules out that the dialog was closed and a new one opened in its
  // place.
  EXPECT_EQ(shownDialog(), dialog);
  EXPECT_FALSE(showing->done);

  QPushButton* notNow = buttonLabelled(dialog, QStringLiteral("Ahora no"));
  ASSERT_NE(notNow, nullptr);
  QTest::mouseClick(notNow, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return showing->done; }));
  EXPECT_EQ(navigator->popupCount(), 0);
  // The count is stored as text. Nothing had been postponed before, so the first "Ahora no" makes
  // it "1".
  EXPECT_EQ(preference(AppUpdateService::kSkipCountKey), QStringLiteral("1"));

  // Tried before: "Continuar por ahora" closes without recording a postponement.
  runTask(AppUpdateService::registerInstallAttempt(u.version));
  // With an install attempt on record for this same version, the dialog offers a different button.
  // The count must still be "1" afterwards, which tells the two ways of closing apart.
  const auto again = testing_support::start(UpdateDialog::showIfAvailable(container.ref(), u));
  ASSERT_TRUE(waitUntil([&] { return shownDialog() != nullptr; }));
  EXPECT_EQ(buttonLabelled(shownDialog(), QStringLiteral("Ahora no")), nullptr);
  QTest::mouseClick(buttonLabelled(shownDialog(), QStringLiteral("Continuar por ahora")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return again->done; }));
  EXPECT_EQ(preference(AppUpdateService::kSkipCountKey), QStringLiteral("1"));

  // Nothing to offer: nothing shown.
  const auto nothing = testing_support::start(UpdateDialog::showIfAvailable(container.ref(), std::nullopt));
  // Checked without pumping events: with no update, the task has to finish during the start call
  // itself.
  EXPECT_TRUE(nothing->done);
  EXPECT_EQ(navigator->popupCount(), 0);
}

TEST_F(UpdateDialogTest, BelowSixHundredTheSidePanelIsABandAboveTheContent) {
  AvailableUpdate u;
  u.version = QStringLiteral("2.0.0");
  u.highlights = {QStringLiteral("Uno"), QStringLiteral("Dos"), QStringLiteral("Tres")};
  const auto showing = testing_support::start(UpdateDialog::showIfAvailable(container.ref(), u));
  ASSERT_TRUE(waitUntil([&] { return shownDialog() != nullptr; }));
  UpdateDialog* dialog = shownDialog();
  testing_support::pumpEvents();
  EXPECT_TRUE(dialog->isWide());
  EXPECT_EQ(dialog->sidePanel()->width(), UpdateDialog::kSideWidth);
  EXPECT_EQ(dialog->sidePanel()->height(), dialog->height());
  EXPECT_LE(dialog->width(), UpdateDialog::kMaxWideWidth);
  // The dialog may take at most 92 percent of the window's height: 736 of 800 here, and 644 of 700
  // after the resize below.
  EXPECT_LE(dialog->height(), int(800 * 0.92));

  // A width of 560 falls under the 600 limit while the dialog stays open, so the same dialog
  // object has to rearrange itself. The panel then spans the full width at the top, at y 0,
  // instead of the full height at the side.
  resizeWindow(560, 700);
  ASSERT_TRUE(waitUntil([&] { return !dialog->isWide(); }));
  testing_support::pumpEvents();
  EXPECT_LE(dialog->width(), UpdateDialog::kMaxNarrowWidth);
  EXPECT_EQ(dialog->sidePanel()->height(), UpdateDialog::kBandHeight);
  EXPECT_EQ(dialog->sidePanel()->width(), dialog->width());
  EXPECT_EQ(dialog->sidePanel()->y(), 0);
  EXPECT_LE(dialog->height(), int(700 * 0.92));
  // The buttons still fit side by side or wrap, never past the dialog's edge.
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    EXPECT_LE(b->mapTo(dialog, QPoint(b->width(), 0)).x(), dialog->width()) << b->text().toStdString();

  // Going back to the wide size checks that the change of layout works in both directions.
  resizeWindow(1200, 800);
  ASSERT_TRUE(waitUntil([&] { return dialog->isWide(); }));
  // Ends the dialog through its controller, so that the pending task finishes before the fixture
  // it uses is destroyed.
  dialog->controller()->trigger(UpdateAction::continueForNow);
  ASSERT_TRUE(waitUntil([&] { return showing->done; }));
}

TEST_F(UpdateDialogTest, TextsFromTheServerAreShownAsPlainText) {
  AvailableUpdate u;
  // The version carries markup too, because it also comes from the manifest and the title and
  // offer line are checked below.
  u.version = QStringLiteral("2.0.0<b>x</b>");
  const QString heading = QStringLiteral("<h1 style='color:red;font-size:30pt'>Grande</h1>");
  const QString image = QStringLiteral("<img src='file:///etc/passwd'>Imagen");
  u.highlights = {heading, image, QStringLiteral("Normal & corriente")};
  const auto showing = testing_support::start(UpdateDialog::showIfAvailable(container.ref(), u));
  ASSERT_TRUE(waitUntil([&] { return shownDialog() != nullptr; }));
  UpdateDialog* dialog = shownDialog();
  testing_support::pumpEvents();
  QStringList shown;
  for (QLabel* label : dialog->findChildren<QLabel*>(QStringLiteral("updateHighlight"))) {
    // A QLabel left at its default format detects markup and renders it as rich text. The text
    // alone would look the same in either case, so the format is checked as well.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    shown << label->text();
  }
  EXPECT_EQ(shown, u.highlights);  // the tags themselves, never a heading or an image
  for (const char* name : {"updateTitle", "updateOfferLine"}) {
    QLabel* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
    ASSERT_NE(label, nullptr) << name;
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
  }
  dialog->controller()->trigger(UpdateAction::continueForNow);
  ASSERT_TRUE(waitUntil([&] { return showing->done; }));
}

TEST_F(UpdateDialogTest, CloseTalloraEndsTheProgramWithCodeZero) {
  AvailableUpdate u;
  u.version = QStringLiteral("2.0.0");
  u.mandatory = true;
  const auto showing = testing_support::start(UpdateDialog::showIfAvailable(container.ref(), u));
  ASSERT_TRUE(waitUntil([&] { return shownDialog() != nullptr; }));
  UpdateDialog* dialog = shownDialog();
  EXPECT_EQ(buttonLabelled(dialog, QStringLiteral("Ahora no")), nullptr) << "a mandatory update may not wait";
  // Puts the dialog straight into its final stage without a download, as only the buttons of that
  // stage matter here.
  dialog->controller()->preview(UpdateStage::macOpened, 0, std::nullopt);
  testing_support::pumpEvents();
  EXPECT_EQ(buttonLabelled(dialog, QStringLiteral("Más tarde")), nullptr);
  QPushButton* quit = buttonLabelled(dialog, QStringLiteral("Cerrar Tallora"));
  ASSERT_NE(quit, nullptr);
  QTest::mouseClick(quit, Qt::LeftButton);
  EXPECT_EQ(exits, QList<int>{0});
  // Asking for the exit does not close the dialog. Since the recorded exit lets the test go on,
  // the popup is removed by hand below to let the task finish.
  EXPECT_FALSE(showing->done);
  navigator->popAllPopups();
  ASSERT_TRUE(waitUntil([&] { return showing->done; }));
}

TEST_F(UpdateDialogTest, ADownloadThatOutlivesTheDialogChangesNothing) {
  const QByteArray installer = installerBytes();
  AvailableUpdate u = offer(QStringLiteral("2.0.0"), installer);
  // The server sends 70,000 bytes and then stalls, which holds the download in progress while the
  // texts are checked and the dialog is removed.
  server.serveDownload(QString::fromLatin1(kInstallerPath), installer,
                       fake_cloud::FakeCloudServer::DownloadOptions{true, 70'000, -1});
  const auto showing = testing_support::start(UpdateDialog::showIfAvailable(container.ref(), u));
  ASSERT_TRUE(waitUntil([&] { return shownDialog() != nullptr; }));
  UpdateDialog* dialog = shownDialog();
  QTest::mouseClick(buttonLabelled(dialog, QStringLiteral("Actualizar ahora")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return dialog->controller()->received() == 70'000; }));
  EXPECT_EQ(dialog->controller()->stage(), UpdateStage::downloading);
  EXPECT_TRUE(texts(dialog).contains(QStringLiteral("Descargando la versión 2.0.0…")));
  EXPECT_TRUE(texts(dialog).contains(QStringLiteral("No cierres Tallora. Tus datos se conservan.")));
  // The percentage is the rounded share of the announced size: an installer of 200,000 bytes, for
  // example, would show 35% at this point.
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("updatePercent"))->text(),
            QString::number(qRound(70'000 * 100.0 / installer.size())) + QLatin1Char('%'));
  navigator->popAllPopups();  // the window goes away with the dialog
  ASSERT_TRUE(waitUntil([&] { return showing->done; }));
  testing_support::pumpEvents();
  clock.advance(60'000);  // the stalled download ends with nobody to tell
  // With the dialog gone, the log is where the failure can still be seen. Waiting for it proves
  // that the download really ended, so the check that nothing was launched is not made too early.
  ASSERT_TRUE(
      waitUntil([&] { return logText().contains(QStringLiteral("❌ [Actualización] Falló la descarga de v2.0.0")); }));
  EXPECT_TRUE(platform.launchedUrls().isEmpty());
}

// A whole start over the test platform: splash, update check against the
// configured host, the dialog, the download and the hand-off.
class UpdateStartTest : public UpdateTest {
protected:
  void TearDown() override {
    // The startup object holds a pointer to the view. Left to member order, the view would be
    // destroyed first, since it is declared later, so the startup object is dropped here.
    startup.reset();
    testing_support::pumpEvents();
  }
  std::unique_ptr<AppStartup> startup;
  QWidget view;
};

TEST_F(UpdateStartTest, AStartWithAnUpdateOnOfferDownloadsVerifiesAndOpensTheImageOnce) {
  // That is 2,097,169 bytes. The dialog shows it as "2,0 MB", so it counts 1024 by 1024 bytes to a
  // megabyte; with decimal megabytes it would read 2,1.
  const QByteArray installer = installerBytes(2 * 1024 * 1024 + 17);
  server.serveDownload(QString::fromLatin1(kInstallerPath), installer);
  // Both answers are in place before the start, because the splash asks for the manifest on its
  // own.
  server.serveUpdateManifest(manifestFor(QStringLiteral("2.0.0"), installer));

  view.setLayout(new QVBoxLayout);
  view.layout()->setContentsMargins(0, 0, 0, 0);
  view.resize(1440, 900);
  view.show();
  StartupOptions options;
  options.view = &view;
  options.messenger = platform.messenger();
  // The splash pauses run on this test clock, so they end when the test advances it and not with
  // real time.
  options.time = &clock;
  startup = std::make_unique<AppStartup>(std::move(options));
  startup->start();
  ASSERT_TRUE(waitUntil([&] { return startup->isFinished() && startup->root(); }));
  AppRootView* root = startup->root();
  ASSERT_EQ(root->router()->currentPath(), QStringLiteral("/splash"));

  // Looks the splash up anew on each call, so a wait never holds a pointer to a widget that has
  // since been deleted. The dialog lambda below does the same.
  auto splash = [&] { return root->findChild<SplashScreen*>(); };
  ASSERT_TRUE(waitUntil([&] { return splash() != nullptr; }));
  clock.advance(SplashScreen::kPauseMs);
  ASSERT_TRUE(waitUntil([&] { return splash() && splash()->progress() >= 0.9; }, 20000));
  ASSERT_TRUE(waitUntil([&] { return server.requestCount(QStringLiteral("/version.json")) == 1; }));
  clock.advance(SplashScreen::kPauseMs);  // the last pause; the update check has its 5 s still ahead

  auto dialog = [&]() -> UpdateDialog* { return root->findChild<UpdateDialog*>(); };
  ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }, 20000));
  EXPECT_FALSE(splash()->isFinished()) << "the splash waits on the dialog";
  EXPECT_TRUE(texts(dialog()).contains(QStringLiteral("Versión 2.0.0 · publicada el 3 de noviembre · 2,0 MB")));

  QTest::mouseClick(buttonLabelled(dialog(), QStringLiteral("Actualizar ahora")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return dialog()->controller()->stage() == UpdateStage::macOpened; }, 20000));
  EXPECT_TRUE(texts(dialog()).contains(QStringLiteral("Último paso")));
  // The image is kept under a name built from the version and is still there after the hand-off.
  // It is compared byte for byte with what the server sent.
  const QString dmg = platform.tempDir() + QStringLiteral("/TalloraPOS_2.0.0.dmg");
  QFile file(dmg);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), installer);
  // Looks at the recorded calls to the system's launcher: exactly one, carrying the file address
  // of the verified image.
  const auto opens = platform.calls(QString::fromLatin1(engine::channels::kUrlLauncher), QStringLiteral("launch"));
  ASSERT_EQ(opens.size(), 1);
  EXPECT_EQ(opens.front().args.toMap().value(QStringLiteral("url")).toString(), QUrl::fromLocalFile(dmg).toString());
  EXPECT_TRUE(logText().contains(QStringLiteral("✅ [Actualización] v2.0.0 descargada y verificada")));

  // "Más tarde" records a postponement; the splash then goes on to the dashboard.
  QTest::mouseClick(buttonLabelled(dialog(), QStringLiteral("Más tarde")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return root->router()->currentPath() == QStringLiteral("/inicio"); }, 20000));
  EXPECT_EQ(preference(AppUpdateService::kSkipCountKey), QStringLiteral("1"));
  // Starting the installation recorded the version as attempted, and "Más tarde" added the
  // postponement, so both preferences are set after a single pass.
  EXPECT_EQ(preference(AppUpdateService::kInstallAttemptKey), QStringLiteral("2.0.0"));
}

}  // namespace
