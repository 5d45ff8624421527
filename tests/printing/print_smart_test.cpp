/*
 * Drives printSmart from a document or finished PDF bytes to the viewer hand-off, then checks the
 * outcome, the file on disk, the viewer command and the log lines. The fixture's options send
 * files to a private temporary folder and replace the system viewer with one that records commands
 * and gives scripted answers. Failure tests break one stage at a time: layout, write, viewer start
 * or viewer exit. Others call safePrintFileName and the process launcher directly.
 */
#include "recording_viewer_launcher.h"
#include "support/async_test.h"
#include "support/temp_dir.h"

#include "services/printing/layout/document.h"
#include "services/printing/print_smart.h"
#include "store/engine/app_database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using testing_support::runTask;

namespace {

class PrintSmartTest : public ::testing::Test {
protected:
  QTemporaryDir temp;
  std::shared_ptr<RecordingViewerLauncher> viewer = std::make_shared<RecordingViewerLauncher>();
  QStringList logged;

  PrintSmartOptions options(const QString& fileName = QStringLiteral("documento.pdf")) {
    PrintSmartOptions o;
    o.fileName = fileName;
    o.tempDir = temp.path();
    o.launcher = viewer;
    // The callback captures the fixture, so these options must not be used after the test has
    // ended.
    o.log = [this](const QString& line) { logged << line; };
    return o;
  }

  static QByteArray readAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, which fails the content comparisons in the
    // tests instead of stopping them.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

doc::Document ticket(const QString& text) {
  doc::Document d(doc::PageSpec::roll(doc::kRoll80Width, doc::Insets::all(6)));
  d.add(doc::Text(text));
  return d;
}

TEST_F(PrintSmartTest, HandsTheWrittenPdfToTheViewer) {
  const PrintOutcome r = runTask(printSmart(ticket(QStringLiteral("Factura N° 1")), options()));
  ASSERT_TRUE(r.handedOver()) << r.error.toStdString();
  // The log is for failures; a successful hand-over leaves it empty.
  EXPECT_TRUE(logged.isEmpty());
  EXPECT_EQ(QFileInfo(r.filePath).fileName(), "documento.pdf");
  // Its own fresh folder directly under the temporary folder.
  EXPECT_EQ(QFileInfo(QFileInfo(r.filePath).absolutePath()).absolutePath(), QFileInfo(temp.path()).absoluteFilePath());
  EXPECT_TRUE(readAll(r.filePath).startsWith("%PDF"));
  ASSERT_EQ(viewer->calls.size(), 1u);
#if defined(Q_OS_MACOS)
  EXPECT_EQ(viewer->calls[0].program, "open");
  EXPECT_EQ(viewer->calls[0].arguments, QStringList({"-a", "Preview.app", r.filePath}));
#else
  EXPECT_EQ(viewer->calls[0].program, "xdg-open");
  EXPECT_EQ(viewer->calls[0].arguments, QStringList({r.filePath}));
#endif
}

TEST_F(PrintSmartTest, TwoQuickPrintsKeepTwoFiles) {
  const QByteArray first = "%PDF-1.4 primero";
  const QByteArray second = "%PDF-1.4 segundo";
  // Both prints are requested before either is run to its end, and both ask for the same file
  // name. Only a separate folder for each keeps the second from overwriting the first.
  auto a = printSmart(first, options());
  auto b = printSmart(second, options());
  const PrintOutcome ra = runTask(std::move(a));
  const PrintOutcome rb = runTask(std::move(b));
  ASSERT_TRUE(ra.handedOver() && rb.handedOver());
  EXPECT_NE(ra.filePath, rb.filePath);
  EXPECT_EQ(QFileInfo(ra.filePath).fileName(), QFileInfo(rb.filePath).fileName());
  EXPECT_EQ(readAll(ra.filePath), first);  // the second print did not replace the first
  EXPECT_EQ(readAll(rb.filePath), second);
  ASSERT_EQ(viewer->calls.size(), 2u);
  // The commands must pair up with the prints: each viewer call gets the path of its own file, in
  // the order of the requests.
  EXPECT_EQ(viewer->calls[0].arguments.last(), ra.filePath);
  EXPECT_EQ(viewer->calls[1].arguments.last(), rb.filePath);
}

TEST_F(PrintSmartTest, UnsafeNamesAreReduced) {
  // The pairs spell out the rule. Separators and characters such as ? or * each become an
  // underscore, control and text-direction characters vanish, and leading dots and outer spaces
  // are dropped. The extension is added unless it is there in either case, and a name with nothing
  // left falls back to documento.pdf. So "../../etc/passwd" turns into ".._.._etc_passwd", loses
  // its first two dots and gains ".pdf".
  const std::pair<QString, QString> cases[] = {
      {QString(), "documento.pdf"},
      {"documento.pdf", "documento.pdf"},
      {"movement_12", "movement_12.pdf"},
      {"REPORTE.PDF", "REPORTE.PDF"},
      {"../../etc/passwd", "_.._etc_passwd.pdf"},
      {"C:\\tmp\\x.pdf", "C__tmp_x.pdf"},
      {".oculto.pdf", "oculto.pdf"},
      {"..", "documento.pdf"},
      {" . ", "documento.pdf"},
      {QStringLiteral("a\nb\tc\u0001\u202Ed.pdf"), "abcd.pdf"},
      {QStringLiteral("Factura N° 12 — señor Muñoz.pdf"), QStringLiteral("Factura N° 12 — señor Muñoz.pdf")},
      {"que?es<esto>|*\".pdf", "que_es_esto____.pdf"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(safePrintFileName(in), out) << in.toStdString();

  const QString longName = safePrintFileName(QString(300, QChar(u'ñ')) + QStringLiteral(".pdf"));
  // The limit counts UTF-8 bytes, not characters. Each ñ takes two, so 300 of them make 600 bytes;
  // with four kept for ".pdf", at most 58 fit.
  EXPECT_LE(longName.toUtf8().size(), 120);
  EXPECT_TRUE(longName.endsWith(QStringLiteral(".pdf")));
  QString emoji;
  // One emoji is two UTF-16 units and four UTF-8 bytes. A cut between the two units would leave a
  // lone surrogate, which does not survive the round trip through UTF-8 checked below.
  for (int i = 0; i < 100; ++i) emoji += QString::fromUtf8("😀");
  const QString cut = safePrintFileName(emoji);
  EXPECT_LE(cut.toUtf8().size(), 120);
  EXPECT_EQ(QString::fromUtf8(cut.toUtf8()), cut);  // no half surrogate pair left behind

  const PrintOutcome r = runTask(printSmart(QByteArray("%PDF-1.4"), options("../../fuera.pdf")));
  ASSERT_TRUE(r.handedOver());
  EXPECT_EQ(QFileInfo(r.filePath).fileName(), "_.._fuera.pdf");
  // The added slash makes this a test for "inside the folder"; without it a sibling whose name
  // merely begins the same way would pass.
  EXPECT_TRUE(r.filePath.startsWith(QFileInfo(temp.path()).absoluteFilePath() + u'/'));
  // The PDF's own folder lies one level below temp, so an unreduced "../../" would have put the
  // file beside temp, which is where this looks.
  EXPECT_FALSE(QFileInfo::exists(QDir(temp.path()).filePath("../fuera.pdf")));
}

TEST_F(PrintSmartTest, AFailedWriteIsReportedAndLogged) {
  // A temporary "folder" that is a file: nothing can be created under it.
  const QString file = QDir(temp.path()).filePath("no-soy-carpeta");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  PrintSmartOptions o = options();
  o.tempDir = file + QStringLiteral("/sub");
  const PrintOutcome r = runTask(printSmart(QByteArray("%PDF-1.4"), o));
  EXPECT_EQ(r.failure, PrintOutcome::Failure::Write);
  // An empty path tells the caller that no file was kept, and the viewer must not be started for
  // it.
  EXPECT_TRUE(r.filePath.isEmpty());
  EXPECT_TRUE(viewer->calls.empty());
  ASSERT_EQ(logged.size(), 1);
  EXPECT_TRUE(logged[0].startsWith(QString::fromUtf8("❌ Error al imprimir: "))) << logged[0].toStdString();
  EXPECT_TRUE(r.message().startsWith(QStringLiteral("Error al imprimir: ")));
}

TEST_F(PrintSmartTest, ViewerOutcomesAreReported) {
  // The scripted answer stays in force until replaced, and the log lines add up over the four
  // prints of this test.
  viewer->answer = {LaunchResult::Status::Exited, 4, {}};
  PrintOutcome r = runTask(printSmart(QByteArray("%PDF-1.4"), options()));
  EXPECT_EQ(r.failure, PrintOutcome::Failure::ViewerExit);
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_TRUE(QFileInfo::exists(r.filePath));  // written, just not opened
  ASSERT_EQ(logged.size(), 1);
  EXPECT_TRUE(logged[0].contains(QStringLiteral("4")));

  viewer->answer = {LaunchResult::Status::FailedToStart, -1, QStringLiteral("No such file or directory")};
  // A viewer that never started is told apart from one that ended badly, but in both cases the PDF
  // stays on disk and the message can point to it.
  r = runTask(printSmart(QByteArray("%PDF-1.4"), options()));
  EXPECT_EQ(r.failure, PrintOutcome::Failure::ViewerStart);
  // The system's English reason goes to the log, not to the screen.
  EXPECT_FALSE(r.error.contains(QStringLiteral("No such file or directory")));
  EXPECT_TRUE(logged.last().contains(QStringLiteral("No such file or directory")));
  EXPECT_TRUE(r.error.endsWith(QStringLiteral(". El PDF quedó guardado en ") + r.filePath));
  EXPECT_TRUE(QFileInfo::exists(r.keptFile()));

  // A crash has no useful exit code and is reported as the same failure as a bad exit.
  viewer->answer = {LaunchResult::Status::Crashed, -1, {}};
  EXPECT_EQ(runTask(printSmart(QByteArray("%PDF-1.4"), options())).failure, PrintOutcome::Failure::ViewerExit);

  // A viewer that is still open counts as success, since the user may keep the window open for as
  // long as they like.
  viewer->answer = {LaunchResult::Status::StillRunning, 0, {}};
  EXPECT_TRUE(runTask(printSmart(QByteArray("%PDF-1.4"), options())).handedOver());
  // One line for each of the three failures; the print that succeeded added none.
  EXPECT_EQ(logged.size(), 3);
}

TEST_F(PrintSmartTest, AViewerThatFailsLeavesThePdfAndTheMessageSaysWhere) {
  // The system's opener as it behaves without a PDF viewer: it exits with 3.
  const QString opener = pdfViewerCommand(QStringLiteral("x.pdf")).program;
  testing_support::TempDir bin;
  QFile stub(bin.filePath(opener));
  ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
  stub.write("#!/bin/sh\nexit 3\n");
  stub.close();
  // The search along PATH passes over files without the execute bit, so the stub would not be
  // found without this.
  ASSERT_TRUE(stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  // The stub's folder goes first, so it is found ahead of an opener installed on the machine.
  testing_support::ScopedEnv path("PATH", bin.path() + QStringLiteral(":") + qEnvironmentVariable("PATH"));

  PrintSmartOptions o = options();
  o.launcher = nullptr;  // the real process hand-off
  const PrintOutcome r = runTask(printSmart(QByteArray("%PDF-1.4 recibo"), o));
  EXPECT_EQ(r.failure, PrintOutcome::Failure::ViewerExit);
  EXPECT_EQ(r.exitCode, 3);
  // Plain words on the screen; the program and its code in the log.
  EXPECT_EQ(r.message(), QStringLiteral("Error al imprimir: no se pudo abrir el visor de PDF. El PDF quedó "
                                        "guardado en %1")
                             .arg(r.filePath));
  EXPECT_EQ(r.keptFile(), r.filePath);
  EXPECT_EQ(readAll(r.filePath), QByteArray("%PDF-1.4 recibo"));
  ASSERT_EQ(logged.size(), 1);
  EXPECT_TRUE(logged[0].contains(QStringLiteral("el visor de PDF (%1) terminó con el código 3").arg(opener)))
      << logged[0].toStdString();
  // The log line ends with the path too, so the kept file can be found from the log alone.
  EXPECT_TRUE(logged[0].endsWith(r.filePath));

  // Nothing was written: no file to point at.
  o = options();
  // On Linux /proc is a kernel file system where no folder can be created, not even by root, so
  // the write fails whoever runs the test.
  o.tempDir = QStringLiteral("/proc/no-se-puede");
  const PrintOutcome unwritten = runTask(printSmart(QByteArray("%PDF-1.4"), o));
  EXPECT_EQ(unwritten.failure, PrintOutcome::Failure::Write);
  EXPECT_TRUE(unwritten.keptFile().isEmpty());
}

TEST_F(PrintSmartTest, ADocumentThatCannotBeLaidOutIsALayoutFailure) {
  // Insets of 10 on both sides of a roll 10 wide leave 10 - 20 = -10 for the content, so no layout
  // is possible.
  doc::Document impossible(doc::PageSpec::roll(10, doc::Insets::all(10)));
  const PrintOutcome r = runTask(printSmart(impossible, options()));
  EXPECT_EQ(r.failure, PrintOutcome::Failure::Layout);
  EXPECT_TRUE(viewer->calls.empty());
  EXPECT_EQ(logged.size(), 1);
  // Layout comes before any file work, so a failure there must not leave even an empty folder
  // behind.
  EXPECT_TRUE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
  // Empty PDF bytes give the same failure, although the caller passed no document to lay out.
  EXPECT_EQ(runTask(printSmart(QByteArray(), options())).failure, PrintOutcome::Failure::Layout);
}

TEST(ProcessPdfViewerLauncher, ReportsExitStatusAndStartFailure) {
  ProcessPdfViewerLauncher launcher(std::chrono::seconds(10));
  EXPECT_EQ(runTask(launcher.run({"true", {}})).status, LaunchResult::Status::Exited);
  // The launcher only reports: a non-zero code still has the status Exited. It is printSmart that
  // turns such a code into a failure.
  const LaunchResult failed = runTask(launcher.run({"sh", {"-c", "exit 3"}}));
  EXPECT_EQ(failed.status, LaunchResult::Status::Exited);
  EXPECT_EQ(failed.exitCode, 3);
  // A program that does not exist has no exit code to report, so the reason travels in the error
  // text.
  const LaunchResult missing = runTask(launcher.run({"/nonexistent/visor-pdf", {}}));
  EXPECT_EQ(missing.status, LaunchResult::Status::FailedToStart);
  EXPECT_FALSE(missing.error.isEmpty());
}

}  // namespace
