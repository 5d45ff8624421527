#pragma once
// The application's package information, over the channel
// "tallora/package_info".
//
// Messages:
//   getAll → {appName: "Tallora POS", packageName, version: "1.0.0", buildNumber: "1"}

#include "base/platform/platform.h"

struct PackageInfo {
  QString appName;
  QString packageName;
  QString version;
  QString buildNumber;

  // "1.0.0+1"
  QString fullVersion() const { return buildNumber.isEmpty() ? version : version + u'+' + buildNumber; }

  static QCoro::Task<PackageInfo> fromPlatform(engine::BinaryMessenger* messenger = Platform::messenger());
};
