#pragma once
// Opening a URL or a file in the system's default application, over the
// channel "tallora/url_launcher".
//
// Messages:
//   canLaunch {url: text} → boolean (some application handles the URL's scheme)
//   launch    {url: text} → boolean (the hand-off to the application succeeded)
// Files are opened as "file://" URLs.

#include "base/platform/platform.h"

#include <QUrl>

class UrlLauncher {
public:
  explicit UrlLauncher(engine::BinaryMessenger* messenger = Platform::messenger())
      : channel_(messenger, QString::fromLatin1(engine::channels::kUrlLauncher)) {}

  QCoro::Task<bool> canLaunchUrl(QUrl url) const;
  QCoro::Task<bool> launchUrl(QUrl url) const;
  // Opens a local file or folder in its default application.
  QCoro::Task<bool> openFile(QString path) const { return launchUrl(QUrl::fromLocalFile(path)); }

private:
  engine::MethodChannel channel_;
};
