#pragma once
// Native open, save and directory dialogs, over the channel
// "tallora/file_selector". A dialog the user cancels answers null (an empty
// list for openFiles).
//
// Messages (every argument optional):
//   openFile         {title, acceptedTypeGroups, initialDirectory, confirmButtonText} → path or null
//   openFiles        {title, acceptedTypeGroups, initialDirectory, confirmButtonText} → [path…]
//   getSavePath      {title, acceptedTypeGroups, initialDirectory, suggestedName, confirmButtonText} → path or null
//   getDirectoryPath {title, initialDirectory, confirmButtonText} → path or null
// title: the dialog window's title; without one the platform's own title shows.
// initialDirectory: where the dialog starts; without one, the user's Documents.
// acceptedTypeGroups: [{label: text, extensions: [text…]}], extensions without the dot.

#include "base/platform/platform.h"

#include <QList>
#include <QStringList>

#include <string>

struct FileTypeGroup {
  QString label;           // "JSON"
  QStringList extensions;  // {"json"}
};

struct FileDialogOptions {
  QString title;
  QList<FileTypeGroup> acceptedTypeGroups;
  QString initialDirectory;
  QString suggestedName;  // save dialog only
  QString confirmButtonText;
};

// One "JSON" group of ".json" files, with the given title and proposed name.
FileDialogOptions jsonFileDialogOptions(QString title = {}, QString suggestedName = {});

// Asks for a place in the save dialog and writes `bytes` there, replacing any
// file; false when the dialog was cancelled. A failed write throws
// (base/io/file_bytes.h). A null messenger stands for Platform::messenger().
QCoro::Task<bool> saveThroughDialog(FileDialogOptions options, std::string bytes,
                                    engine::BinaryMessenger* messenger = nullptr);

class FileSelector {
public:
  explicit FileSelector(engine::BinaryMessenger* messenger = Platform::messenger())
      : channel_(messenger, QString::fromLatin1(engine::channels::kFileSelector)) {}

  QCoro::Task<std::optional<QString>> openFile(FileDialogOptions options = {}) const;
  QCoro::Task<QStringList> openFiles(FileDialogOptions options = {}) const;
  QCoro::Task<std::optional<QString>> getSavePath(FileDialogOptions options = {}) const;
  QCoro::Task<std::optional<QString>> getDirectoryPath(FileDialogOptions options = {}) const;

private:
  engine::MethodChannel channel_;
};
