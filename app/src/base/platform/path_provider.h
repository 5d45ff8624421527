#pragma once
// Standard directories, over the channel "tallora/path_provider".
//
// Messages (no arguments; each answers a text path):
//   getApplicationDocumentsDirectory   the app's documents folder (database, error log)
//   getApplicationSupportDirectory     private support files (install config, preferences, session)
//   getTemporaryDirectory              scratch files (PDFs handed to the viewer, downloads)
//   getDownloadsDirectory              the user's downloads folder, or null when there is none
// The host creates the first three when they are missing. Its environment can
// point them elsewhere: TALLORA_DOCUMENTS_DIR, TALLORA_SUPPORT_DIR,
// TALLORA_TEMP_DIR, TALLORA_DOWNLOADS_DIR.

#include "base/platform/platform.h"

class PathProvider {
public:
  explicit PathProvider(engine::BinaryMessenger* messenger = Platform::messenger())
      : channel_(messenger, QString::fromLatin1(engine::channels::kPathProvider)) {}

  QCoro::Task<QString> getApplicationDocumentsDirectory() const;
  QCoro::Task<QString> getApplicationSupportDirectory() const;
  QCoro::Task<QString> getTemporaryDirectory() const;
  QCoro::Task<std::optional<QString>> getDownloadsDirectory() const;

private:
  engine::MethodChannel channel_;
};
