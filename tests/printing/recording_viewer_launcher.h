#pragma once
// Stands in for the system's PDF viewer: records each command and answers
// with a scripted result.

#include "services/printing/pdf_viewer_launcher.h"

#include <vector>

class RecordingViewerLauncher : public PdfViewerLauncher {
public:
  std::vector<ViewerCommand> calls;
  LaunchResult answer;  // Exited with 0 unless a test says otherwise

  QCoro::Task<LaunchResult> run(ViewerCommand command) override {
    calls.push_back(command);
    co_return answer;
  }
};
