#pragma once
// The update tests' world: the test platform (its temp folder, preferences and
// URL launcher), a virtual clock, the local log in the documents folder, and
// the loopback fake serving the manifest and the installer, named as the
// installation's update host.

#include "base/platform/platform.h"
#include "base/time/virtual_time_source.h"
#include "services/log/local_log_service.h"
#include "services/update/app_update_service.h"
#include "services/update/app_version_service.h"
#include "services/update/verified_download.h"
#include "support/async_test.h"
#include "support/fake_cloud/fake_cloud_server.h"
#include "support/fake_cloud/test_certificates.h"
#include "support/test_engine.h"

#include <engine/channels.h>

#include <QCborMap>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace update_test {

using nlohmann::ordered_json;

inline QByteArray installerBytes(int size = 300'000) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (int i = 0; i < size; ++i) bytes[i] = char((i * 7 + i / 251) & 0xff);
  return bytes;
}

inline QString sha256Hex(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Runs the event loop until `pred` holds (real time limit).
inline bool waitUntil(const std::function<bool()>& pred, int realMs = 10000) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > realMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::usleep(200);
  }
  return true;
}

class UpdateTest : public ::testing::Test {
protected:
  static constexpr const char* kInstallerPath = "/descargas/TalloraPOS.dmg";

  UpdateTest() { TimeSource::setCurrent(&clock); }
  ~UpdateTest() override {
    server.stop();
    testing_support::pumpEvents();
    LocalLogService::stop();
    TimeSource::setCurrent(nullptr);
  }

  void SetUp() override {
    LocalLogService::stop();
    testing_support::runTask(
        LocalLogService::init(platform.documentsDir(), QStringLiteral("1.0.0"), QStringLiteral("1")));
    ASSERT_TRUE(server.start());
    writeConfig(ordered_json{{"updateHost", server.baseUrl().toStdString()}, {"allowHttpLoopbackUpdates", true}});
    setRunningVersion(QStringLiteral("1.0.0"));
  }

  void writeConfig(const ordered_json& config) {
    QFile f(platform.supportDir() + QStringLiteral("/install_config.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray::fromStdString(config.dump()));
  }

  void setRunningVersion(const QString& version) {
    QCborMap info;
    info.insert(QStringLiteral("appName"), QStringLiteral("Tallora POS"));
    info.insert(QStringLiteral("packageName"), QStringLiteral("com.tallora.pos"));
    info.insert(QStringLiteral("version"), version);
    info.insert(QStringLiteral("buildNumber"), QStringLiteral("7"));
    platform.answer(QString::fromLatin1(engine::channels::kPackageInfo), QStringLiteral("getAll"), QCborValue(info));
    Platform::setMessenger(platform.messenger());  // as at a new start: the version is read anew
  }

  // A manifest offering `version` for macOS with the installer the fake serves.
  ordered_json manifestFor(const QString& version, const QByteArray& installer) const {
    return ordered_json{
        {"macos",
         {{"version", version.toStdString()},
          {"file", std::string(kInstallerPath).substr(1)},
          {"build", 42},
          {"releasedAt", "2025-11-03T15:00:00Z"},
          {"sha256", sha256Hex(installer).toUpper().toStdString()},
          {"sizeBytes", installer.size()}}},
        {"releases", ordered_json::array(
                         {{{"version", version.toStdString()},
                           {"highlights", ordered_json::array({"Cierre de caja más rápido", "Nuevos reportes"})}}})}};
  }

  // Serves `installer` and a manifest offering it; answers the offer.
  AvailableUpdate offer(const QString& version, const QByteArray& installer) {
    server.serveDownload(QString::fromLatin1(kInstallerPath), installer);
    server.serveUpdateManifest(manifestFor(version, installer));
    const std::optional<AvailableUpdate> found = testing_support::runTask(AppUpdateService::find());
    EXPECT_TRUE(found.has_value());
    return found.value_or(AvailableUpdate{});
  }

  QString logText() const {
    QFile f(platform.documentsDir() + QStringLiteral("/pos_error_log.txt"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  QString preference(const char* key) const {
    return platform.preferences().value(QString::fromLatin1(key)).toVariant().toString();
  }

  testing_support::TestEngine platform;
  VirtualTimeSource clock;
  fake_cloud::FakeCloudServer server;
};

// The test authority, made once per test program.
inline const std::optional<fake_cloud::TestCertificates>& testCertificates(QString* error) {
  static QTemporaryDir dir;
  static QString why;
  static const std::optional<fake_cloud::TestCertificates> made = fake_cloud::TestCertificates::make(dir.path(), &why);
  if (error) *error = why;
  return made;
}

// The outcome of a download run in the background, shared with the test: a
// download can outlive a test that an ASSERT ends, or a runTask that gave up.
struct DownloadRun {
  bool done = false;
  std::optional<QString> file;
  std::optional<QString> error;
  QList<QPair<qint64, std::optional<qint64>>> reports;  // received, total
  qint64 received() const { return reports.isEmpty() ? 0 : reports.last().first; }
};

inline QCoro::Task<void> runDownload(std::shared_ptr<DownloadRun> run, AvailableUpdate update) {
  try {
    AppUpdateService::Progress progress = [run](qint64 received, std::optional<qint64> total) {
      run->reports.append({received, total});
    };
    QCoro::Task<QString> task = AppUpdateService::download(update, std::move(progress));
    run->file = co_await std::move(task);
  } catch (const UpdateException& e) {
    run->error = e.message();
  } catch (const std::exception& e) {
    run->error = QStringLiteral("otro fallo: ") + QString::fromUtf8(e.what());
  }
  run->done = true;
}

}  // namespace update_test
