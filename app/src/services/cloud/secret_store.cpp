/*
 * Stores one secret document in the system keychain when built with QtKeychain, and otherwise in
 * an owner-only file. read() asks the keychain first and falls back to the file, moving a file it
 * finds into a working keychain. write() puts the content in the keychain and drops the file, or
 * writes the file when the keychain throws. Without QtKeychain both go straight to readFile() and
 * writeOwnerOnly().
 */
#include "services/cloud/secret_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef TALLORA_HAVE_QTKEYCHAIN
#include <QCoroSignal>
#include <qt6keychain/keychain.h>
#endif

SecretStore::SecretStore(QString filePath, QString service, QString account)
    : filePath_(std::move(filePath)), service_(std::move(service)), account_(std::move(account)) {}

namespace {

// Builds the text as "what (path): system reason", the reason coming from errno, and never
// returns, so callers need no return after it.
[[noreturn]] void fail(const QString& what, const QString& path) {
  throw std::runtime_error(
      (what + QStringLiteral(" (") + path + QStringLiteral("): ") + QString::fromLocal8Bit(std::strerror(errno)))
          .toStdString());
}

#ifdef TALLORA_HAVE_QTKEYCHAIN
// The keychain's answer; none when the item is absent. Throws on a keychain failure.
QCoro::Task<std::optional<QByteArray>> keychainRead(QString service, QString account) {
  QKeychain::ReadPasswordJob job(service);
  // The job lives in this coroutine's frame; with auto-delete on, it would also delete itself
  // after finishing.
  job.setAutoDelete(false);
  job.setKey(account);
  job.start();
  co_await qCoro(&job, &QKeychain::Job::finished);
  // An absent item is a normal answer, not a failure: read() then still trusts the keychain enough
  // to move an old file into it.
  if (job.error() == QKeychain::EntryNotFound) co_return std::nullopt;
  if (job.error() != QKeychain::NoError) throw std::runtime_error(job.errorString().toStdString());
  co_return job.binaryData();
}

QCoro::Task<void> keychainWrite(QString service, QString account, QByteArray content) {
  QKeychain::WritePasswordJob job(service);
  job.setAutoDelete(false);
  job.setKey(account);
  job.setBinaryData(content);
  job.start();
  co_await qCoro(&job, &QKeychain::Job::finished);
  if (job.error() != QKeychain::NoError) throw std::runtime_error(job.errorString().toStdString());
}
#endif

}  // namespace

std::optional<QByteArray> SecretStore::readFile(const QString& path) {
  QFile file(path);
  // Tells a missing file (none) from one that exists but cannot be opened (throws).
  if (!file.exists()) return std::nullopt;
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error(
        (QStringLiteral("no se pudo leer ") + path + QStringLiteral(": ") + file.errorString()).toStdString());
  }
  return file.readAll();
}

void SecretStore::writeOwnerOnly(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  // Sits beside the target, so the rename stays within one file system, where it can replace the
  // file in one step.
  const QString tmp = path + QStringLiteral(".tmp");
#ifdef Q_OS_UNIX
  const QByteArray tmpName = QFile::encodeName(tmp);
  // Created owner-only; fchmod covers a ".tmp" left with wider rights.
  const int fd = ::open(tmpName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) fail(QStringLiteral("no se pudo crear"), tmp);
  if (::fchmod(fd, 0600) != 0) {
    ::close(fd);
    fail(QStringLiteral("no se pudo proteger"), tmp);
  }
  qsizetype written = 0;
  while (written < content.size()) {
    // write() may take only part: of 300 bytes it may accept 100, and the next turn then offers
    // the remaining 200 from offset 100.
    const ssize_t n = ::write(fd, content.constData() + written, size_t(content.size() - written));
    if (n < 0) {
      // A signal interrupted the call before anything was written; the same piece is tried again.
      if (errno == EINTR) continue;
      ::close(fd);
      fail(QStringLiteral("no se pudo escribir"), tmp);
    }
    written += n;
  }
  // Must come before the rename, or a power cut could leave the final name on content that never
  // reached the disk.
  if (::fsync(fd) != 0) {
    ::close(fd);
    fail(QStringLiteral("no se pudo volcar a disco"), tmp);
  }
  ::close(fd);
  if (::rename(tmpName.constData(), QFile::encodeName(path).constData()) != 0) {
    fail(QStringLiteral("no se pudo reemplazar"), path);
  }
#else
  QFile file(tmp);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail(QStringLiteral("no se pudo crear"), tmp);
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // flush() empties QFile's own buffer, so an error that write() did not see yet shows up here.
  if (file.write(content) != content.size() || !file.flush()) fail(QStringLiteral("no se pudo escribir"), tmp);
  file.close();
  // QFile::rename refuses an existing target, so the old file has to go first.
  QFile::remove(path);
  if (!QFile::rename(tmp, path)) fail(QStringLiteral("no se pudo reemplazar"), path);
#endif
}

QCoro::Task<std::optional<QByteArray>> SecretStore::read() const {
#ifdef TALLORA_HAVE_QTKEYCHAIN
  const QString path = filePath_;
  std::optional<QByteArray> stored;
  // Carried out of the handler as a flag because co_await is not allowed inside a catch block.
  bool keychainWorks = true;
  try {
    auto task = keychainRead(service_, account_);
    stored = co_await std::move(task);
  } catch (const std::exception&) {
    keychainWorks = false;
  }
  // The keychain's content wins over a file that may still exist.
  if (keychainWorks && stored) co_return stored;
  std::optional<QByteArray> file = readFile(path);
  if (keychainWorks && file) {
    // An old file moves into the keychain; it stays where it is if that fails.
    bool moved = true;
    try {
      // Uses the members again after a suspension, so the store must live until read() has ended.
      auto task = keychainWrite(service_, account_, *file);
      co_await std::move(task);
    } catch (const std::exception&) {
      moved = false;
    }
    if (moved) QFile::remove(path);
  }
  co_return file;
#else
  co_return readFile(filePath_);
#endif
}

QCoro::Task<void> SecretStore::write(QByteArray content) const {
#ifdef TALLORA_HAVE_QTKEYCHAIN
  // Copied before the await: the fallback below then needs nothing from the store itself.
  const QString path = filePath_;
  bool stored = true;
  try {
    auto task = keychainWrite(service_, account_, content);
    co_await std::move(task);
  } catch (const std::exception&) {
    stored = false;
  }
  if (stored) {
    QFile::remove(path);
    co_return;
  }
  writeOwnerOnly(path, content);
#else
  writeOwnerOnly(filePath_, content);
  co_return;
#endif
}
