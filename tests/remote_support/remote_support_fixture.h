#pragma once
// Remote assistance against the fake cloud: the support chat's fixture, an
// installation config naming the fake host as the update host and the
// built-in RustDesk values, and a Mac (or a Linux desktop) played on a temp
// folder as the container's machine.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <nlohmann/json.hpp>

#include "services/support/remote_support_service.h"
#include "services/update/app_version_service.h"
#include "state/support/remote_support_flow.h"
#include "support_chat/support_chat_fixture.h"

namespace remote_support_test {

using namespace support_chat_test;

template <class T>
QCoro::Task<void> asVoid(QCoro::Task<T> task) {
  co_await std::move(task);
}

inline const QString kBuiltInHost = QStringLiteral("203.0.113.7");
inline const QString kBuiltInKey = QString(43, QLatin1Char('k')) + QLatin1Char('=');
inline const QString kBuiltInArm = QStringLiteral("https://descargas.example/rustdesk-1.5.0-aarch64.dmg");
inline const QString kBuiltInX64 = QStringLiteral("https://descargas.example/rustdesk-1.5.0-x86_64.dmg");

class RemoteSupportFixture : public SupportChatFixture {
protected:
  RemoteSupportFixture() {
    writeConfig();
    playMac(QStringLiteral("/Users/marta"), QStringLiteral("x86_64"));
  }

  void writeConfig() {
    nlohmann::ordered_json config = {
        {"updateHost", server.baseUrl().toStdString()},
        {"allowHttpLoopbackUpdates", true},
        {"rustDesk",
         {{"host", kBuiltInHost.toStdString()},
          {"key", kBuiltInKey.toStdString()},
          {"macosArm64", {{"url", kBuiltInArm.toStdString()}, {"sha256", std::string(64, 'a')}}},
          {"macosX64", {{"url", kBuiltInX64.toStdString()}, {"sha256", std::string(64, 'b')}}}}}};
    QDir().mkpath(platform.supportDir());
    QFile file(QDir(platform.supportDir()).filePath(QStringLiteral("install_config.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(config.dump()));
  }

  // HOME as given (none: unset), the folders below `root`, and the processor.
  void playMac(std::optional<QString> home, QString arch) {
    RemoteSupportHost host;
    host.mac = true;
    host.environment = [home](const QString& name) -> std::optional<QString> {
      return name == QLatin1String("HOME") ? home : std::nullopt;
    };
    host.fileSystemRoot = root.path();
    host.cpuArchitecture = std::move(arch);
    ref().read(remoteSupportHostProvider) = host;
  }
  // A Linux desktop below `machine` (empty: `root`) with HOME and PATH as
  // given; programs started are recorded in `started`, not run.
  void playLinux(QString home, QString path, QString machine = {}, QHash<QString, QString> more = {}) {
    RemoteSupportHost host;
    host.mac = false;
    host.environment = [home, path, more](const QString& name) -> std::optional<QString> {
      if (name == QLatin1String("HOME")) return home;
      if (name == QLatin1String("PATH")) return path;
      if (more.contains(name)) return more.value(name);
      return std::nullopt;
    };
    host.fileSystemRoot = machine.isEmpty() ? root.path() : machine;
    host.startDetached = [this](const QString& program, const QStringList& arguments) {
      started << (QStringList{program} + arguments).join(QLatin1Char(' '));
      return true;
    };
    ref().read(remoteSupportHostProvider) = host;
  }
  // A runnable file (or, with `runnable` false, a plain one) at `path` on the machine in play.
  void placeProgram(const QString& path, bool runnable = true) {
    const QString full = machineInPlay().fileSystemRoot + path;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(full).absolutePath()));
    QFile file(full);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
    if (runnable) p |= QFile::ExeOwner;
    ASSERT_TRUE(file.setPermissions(p));
  }
  void installAt(const QString& path) { ASSERT_TRUE(QDir().mkpath(root.path() + path)); }
  // The machine in play.
  RemoteSupportHost& machineInPlay() { return ref().read(remoteSupportHostProvider); }

  testing_support::TempDir root;
  QStringList started;
};

}  // namespace remote_support_test
