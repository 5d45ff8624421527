/*
 * Exercises a widget that opens the log dialog after five taps on its child with less than three
 * seconds between them, and then the dialog's own buttons. The fixture builds a window with a
 * navigator and a snack bar host, and a virtual clock decides the gaps between taps. The tap tests
 * let the navigator put the dialog up, while the copy, clear and scroll tests construct one
 * directly from the log's text. The log service and the current clock are global, so each test
 * sets them up on a fresh folder and resets them afterwards.
 */
#include "base/time/virtual_time_source.h"
#include "services/log/local_log_service.h"
#include "ui/log/hidden_log_viewer.h"
#include "ui/log/local_log_dialog.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snack_bar_host.h"
#include "support/async_test.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using testing_support::runTask;

namespace {

// Runs pending deleteLater deletions, which processEvents alone can leave waiting, and then the
// other events. It repeats because handling one batch can post another.
void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

class HiddenLogViewerTest : public ::testing::Test {
protected:
  void SetUp() override {
    LocalLogService::stop();
    // Set before init, so that the session entry is already stamped with virtual time.
    TimeSource::setCurrent(&clock_);
    ASSERT_TRUE(dir_.isValid());
    runTask(LocalLogService::init(dir_.path(), QStringLiteral("1.4.0"), QStringLiteral("27")));
    window_.resize(900, 700);
    navigator_ = new Navigator(&window_);
    navigator_->resize(window_.size());
    snackBars_ = new SnackBarHost(&window_);
    window_.show();
    logo_ = new QLabel(QStringLiteral("Tallora"));
    makeViewer(logo_);
  }
  void TearDown() override {
    navigator_->setPages({});
    settle();
    LocalLogService::stop();
    // clock_ dies with the fixture, so the global pointer must not keep its address.
    TimeSource::setCurrent(nullptr);
  }

  // A page with the viewer around `child`, replacing every route.
  void makeViewer(QWidget* child) {
    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    // The viewer gets the virtual clock directly, so tap gaps depend on advance() and not on how
    // fast the test runs.
    viewer_ = new HiddenLogViewer(child, nullptr, &clock_);
    layout->addWidget(viewer_);
    layout->addStretch(1);
    navigator_->setPages({{QStringLiteral("/prueba"), page}});
    settle();
  }
  LocalLogDialog* openDialog() const {
    settle();
    // The popup count is asked first, so a closed dialog that still exists as a child object is
    // not taken for an open one.
    return navigator_->popupCount() > 0 ? navigator_->findChild<LocalLogDialog*>() : nullptr;
  }
  void tapAfter(qint64 ms, QWidget* target = nullptr) {
    // Time moves before the click, so `ms` is the gap that precedes this tap.
    clock_.advance(ms);
    QTest::mouseClick(target ? target : logo_, Qt::LeftButton);
  }

  VirtualTimeSource clock_;
  QTemporaryDir dir_;
  QWidget window_;
  Navigator* navigator_ = nullptr;
  SnackBarHost* snackBars_ = nullptr;
  QLabel* logo_ = nullptr;
  HiddenLogViewer* viewer_ = nullptr;
};

TEST_F(HiddenLogViewerTest, TapWindow) {
  struct Case {
    const char* name;
    QList<qint64> gapsMs;  // before each tap; the first from the creation
    bool opens;
    int countAfter;
  };
  // A gap of 2'999 ms still counts, while 3'000 ms starts over: four taps, that pause and one more
  // leave the count at 1, and four further quick taps bring it to five. Opening puts the count
  // back to 0.
  const Case cases[] = {
      {"five quick taps", {500, 500, 500, 500, 500}, true, 0},
      {"gaps just under three seconds still count", {0, 2'999, 2'999, 2'999, 2'999}, true, 0},
      {"four taps, a pause of three seconds, one more", {0, 100, 100, 100, 3'000}, false, 1},
      {"the pause restarts the count", {0, 100, 100, 100, 3'000, 100, 100, 100, 100}, true, 0},
      {"three taps", {0, 10, 10}, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logo_ = new QLabel(QStringLiteral("Tallora"));
    makeViewer(logo_);
    QSignalSpy requested(viewer_, &HiddenLogViewer::viewerRequested);
    for (qint64 gap : c.gapsMs) tapAfter(gap);
    EXPECT_EQ(requested.count(), c.opens ? 1 : 0);
    EXPECT_EQ(viewer_->tapCount(), c.countAfter);
    EXPECT_EQ(openDialog() != nullptr, c.opens);
  }
}

TEST_F(HiddenLogViewerTest, TapsOnTheChildsOwnControlsCount) {
  auto* header = new QWidget();
  auto* button = new QPushButton(QStringLiteral("Menú"), header);
  (new QVBoxLayout(header))->addWidget(button);
  makeViewer(header);
  QSignalSpy requested(viewer_, &HiddenLogViewer::viewerRequested);
  // A push button accepts its mouse events, so they do not travel on to its parents; the viewer
  // has to notice them by itself.
  for (int i = 0; i < 5; ++i) tapAfter(200, button);
  EXPECT_EQ(requested.count(), 1);
}

TEST_F(HiddenLogViewerTest, ViewerShowsTheLogAndTapsWaitUntilItCloses) {
  QSignalSpy requested(viewer_, &HiddenLogViewer::viewerRequested);
  for (int i = 0; i < 5; ++i) tapAfter(100);
  LocalLogDialog* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(navigator_->popupCount(), 1);
  EXPECT_TRUE(dialog->findChild<QLabel*>()->text() == QStringLiteral("Logs de Sistema (Modo Dev)"));
  EXPECT_EQ(dialog->text(), runTask(LocalLogService::readLogs()));
  EXPECT_TRUE(dialog->text().contains(QStringLiteral("=== INICIO DE SESIÓN APP POS === v1.4.0+27")));
  EXPECT_TRUE(viewer_->isViewerOpen());

  // Five taps would normally ask for the viewer again; while it is open they must not.
  for (int i = 0; i < 5; ++i) tapAfter(100);
  EXPECT_EQ(requested.count(), 1);

  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("closeLogsButton")), Qt::LeftButton);
  // openDialog settles the events first, so the closing is complete before isViewerOpen is
  // checked.
  EXPECT_EQ(openDialog(), nullptr);
  EXPECT_FALSE(viewer_->isViewerOpen());
  for (int i = 0; i < 5; ++i) tapAfter(100);
  EXPECT_EQ(requested.count(), 2);
}

TEST_F(HiddenLogViewerTest, CopyPutsTheTextOnTheClipboardWithANotice) {
  LocalLogService::log(QStringLiteral("🤖 [Main] algo"));
  // On the stack although it gets a parent: it is destroyed before the fixture's window, so the
  // parent never deletes it.
  LocalLogDialog dialog(runTask(LocalLogService::readLogs()));
  dialog.setParent(&window_);  // under the root, as the navigator puts it
  QSignalSpy closed(&dialog, &LocalLogDialog::closeRequested);
  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("copyLogsButton")), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), dialog.text());
  EXPECT_TRUE(dialog.text().contains(QStringLiteral("🤖 [Main] algo")));
  ASSERT_NE(snackBars_->currentBar(), nullptr);
  EXPECT_EQ(snackBars_->currentBar()->message, QStringLiteral("Log copiado al portapapeles"));
  EXPECT_EQ(snackBars_->currentBar()->durationMs, 4'000);
  EXPECT_EQ(closed.count(), 0);
}

TEST_F(HiddenLogViewerTest, ClearEmptiesTheLogAndCloses) {
  LocalLogDialog dialog(runTask(LocalLogService::readLogs()));
  QSignalSpy closed(&dialog, &LocalLogDialog::closeRequested);
  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("clearLogsButton")), Qt::LeftButton);
  EXPECT_EQ(closed.count(), 1);
  // The file may be emptied after the dialog has asked to close, hence the wait. A new QFileInfo
  // per poll avoids a cached size.
  EXPECT_TRUE(QTest::qWaitFor([] { return QFileInfo(LocalLogService::filePath()).size() == 0; }, 5'000));
}

TEST_F(HiddenLogViewerTest, ViewerStartsAtTheNewestEntries) {
  // Each entry takes two lines with its separator, so these make at least 600 lines, enough to
  // need scrolling.
  for (int i = 0; i < 300; ++i) LocalLogService::log(QStringLiteral("línea %1").arg(i));
  LocalLogDialog dialog(runTask(LocalLogService::readLogs()));
  dialog.show();
  QApplication::processEvents();
  const QScrollBar* bar = dialog.textView()->verticalScrollBar();
  // Without a scroll range, value and maximum would both be 0 and the next check would prove
  // nothing.
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
}

}  // namespace
