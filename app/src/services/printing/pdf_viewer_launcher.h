#pragma once
// Hands a file to the system's PDF viewer by running a program with an
// argument vector (never a shell string). Tests put a recorder in its place.

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>

struct ViewerCommand {
  QString program;
  QStringList arguments;
};

// "open -a Preview.app <file>" on macOS, "xdg-open <file>" elsewhere.
ViewerCommand pdfViewerCommand(const QString& filePath);

struct LaunchResult {
  enum class Status {
    Exited,        // ended on its own; see exitCode
    StillRunning,  // still running when we stopped waiting: the viewer is up
    FailedToStart,
    Crashed,
  };
  Status status = Status::Exited;
  int exitCode = 0;
  QString error;
};

class PdfViewerLauncher {
public:
  virtual ~PdfViewerLauncher() = default;
  virtual QCoro::Task<LaunchResult> run(ViewerCommand command) = 0;
};

// Runs the command as a process and waits for it to end, at most `waitForExit`
// (some desktops keep the opener running as long as the viewer is open; such
// a process is left running and owned by nobody but itself).
class ProcessPdfViewerLauncher : public PdfViewerLauncher {
public:
  explicit ProcessPdfViewerLauncher(std::chrono::milliseconds waitForExit = std::chrono::seconds(20));
  QCoro::Task<LaunchResult> run(ViewerCommand command) override;

private:
  std::chrono::milliseconds wait_;
};
