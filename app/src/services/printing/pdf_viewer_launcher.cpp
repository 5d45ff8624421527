/*
 * Starts the viewer program and reports how it ended, without blocking the event loop while it
 * waits for the exit. The process object lives on the heap because it may outlast the coroutine,
 * and each way out either deletes it or arranges its deletion.
 */
#include "services/printing/pdf_viewer_launcher.h"

#include <QCoro/QCoroSignal>
#include <QProcess>

// The path is an argument of its own, so blanks and quotes in it need no escaping.
ViewerCommand pdfViewerCommand(const QString& filePath) {
#if defined(Q_OS_MACOS)
  return {QStringLiteral("open"), {QStringLiteral("-a"), QStringLiteral("Preview.app"), filePath}};
#else
  return {QStringLiteral("xdg-open"), {filePath}};
#endif
}

ProcessPdfViewerLauncher::ProcessPdfViewerLauncher(std::chrono::milliseconds waitForExit) : wait_(waitForExit) {}

QCoro::Task<LaunchResult> ProcessPdfViewerLauncher::run(ViewerCommand command) {
  auto* process = new QProcess();
  process->setProgram(command.program);
  process->setArguments(command.arguments);
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  process->setStandardInputFile(QProcess::nullDevice());
  process->start();
  // Starting is fork and exec: a few milliseconds, and a missing program is
  // known at once.
  if (!process->waitForStarted(5000)) {
    LaunchResult r{LaunchResult::Status::FailedToStart, -1, process->errorString()};
    delete process;
    co_return r;
  }
  // A short-lived opener may already have ended during the wait above; its finished signal would
  // then never come, and awaiting it would use up the whole timeout.
  if (process->state() != QProcess::NotRunning) {
    const auto done = co_await qCoro(process, &QProcess::finished, wait_);
    if (!done) {
      // Still running: let it go on, and clean up whenever it ends.
      QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
      co_return LaunchResult{LaunchResult::Status::StillRunning, 0, {}};
    }
  }
  LaunchResult r;
  if (process->exitStatus() == QProcess::CrashExit) {
    r.status = LaunchResult::Status::Crashed;
    r.exitCode = -1;
    r.error = process->errorString();
  } else {
    r.status = LaunchResult::Status::Exited;
    r.exitCode = process->exitCode();
  }
  // Deletion is deferred because this code may be running inside the process's own finished
  // signal.
  process->deleteLater();
  co_return r;
}
