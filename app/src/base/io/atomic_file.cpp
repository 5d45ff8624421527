#include "base/io/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<qint64> faultAfter{-1};
std::atomic<int> faultError{0};
std::atomic<qint64> faultWritten{0};

// Bytes a write may still pass before an injected fault, or -1 without one.
qint64 allowedBeforeFault(qint64 wanted) {
  const qint64 limit = faultAfter.load();
  if (limit < 0) return wanted;
  const qint64 left = limit - faultWritten.load();
  return left <= 0 ? -1 : std::min(left, wanted);
}

QString folderOf(const QString& path) { return QDir::toNativeSeparators(QFileInfo(path).absolutePath()); }

}  // namespace

FileWriteError::FileWriteError(QString path, QString reason, int error)
    : std::runtime_error((QStringLiteral("No se pudo escribir ") + path + QStringLiteral(": ") + reason).toStdString()),
      path_(std::move(path)),
      reason_(std::move(reason)),
      error_(error) {}

QString fileWriteReason(int error, const QString& folder) {
  switch (error) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
      return QStringLiteral("El disco está lleno: libere espacio e intente de nuevo.");
    case EACCES:
    case EPERM:
      return QStringLiteral("No hay permiso para escribir en ") + folder + QLatin1Char('.');
    case EROFS:
      return QStringLiteral("No hay permiso para escribir en ") + folder +
             QStringLiteral(": el disco es de solo lectura.");
    case ENOENT:
    case ENOTDIR:
      return QStringLiteral("La carpeta ") + folder + QStringLiteral(" no existe.");
    case EISDIR:
      return QStringLiteral("Ya existe una carpeta con ese nombre.");
    case ENAMETOOLONG:
      return QStringLiteral("El nombre del archivo es demasiado largo.");
    case EIO:
      return QStringLiteral("El disco no respondió: revise que siga conectado e intente de nuevo.");
    default:
      return QStringLiteral("El sistema no permitió escribir el archivo (código %1).").arg(error);
  }
}

AtomicFile::AtomicFile(QString path, Access access) : path_(std::move(path)) {
  // An existing file keeps its permissions; a new one gets the usual ones.
  mode_t mode = access == Access::OwnerOnly ? 0600 : 0666;
  struct stat existing {};
  if (access == Access::Shared && ::stat(QFile::encodeName(path_).constData(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) failWith(EISDIR);
    mode = existing.st_mode & 07777;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = path_ + QStringLiteral(".tmp-") + QString::number(QRandomGenerator::global()->generate(), 36);
    fd_ = ::open(QFile::encodeName(temp_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    const int error = errno;
    temp_.clear();
    failWith(error);
  }
  // The umask does not narrow a replaced file's rights; owner-only stays owner-only.
  if (access == Access::OwnerOnly || existing.st_mode != 0) (void)::fchmod(fd_, mode);
}

AtomicFile::~AtomicFile() { abort(); }

void AtomicFile::write(QByteArrayView bytes) {
  if (done_ || fd_ < 0) throw FileWriteError(path_, QStringLiteral("El archivo ya se cerró."));
  const char* data = bytes.data();
  qint64 left = bytes.size();
  while (left > 0) {
    const qint64 allowed = allowedBeforeFault(left);
    if (allowed < 0) failWith(faultError.load());
    const ssize_t n = ::write(fd_, data, size_t(allowed));
    if (n < 0) {
      if (errno == EINTR) continue;
      failWith(errno);
    }
    if (n == 0) failWith(ENOSPC);
    if (faultAfter.load() >= 0) faultWritten += n;
    data += n;
    left -= n;
  }
}

void AtomicFile::commit() {
  if (done_ || fd_ < 0) throw FileWriteError(path_, QStringLiteral("El archivo ya se cerró."));
  // Without fsync the rename may reach the disk before the bytes do.
  if (::fsync(fd_) != 0) failWith(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) failWith(errno);
  if (::rename(QFile::encodeName(temp_).constData(), QFile::encodeName(path_).constData()) != 0) failWith(errno);
  done_ = true;
  // The rename itself lives in the folder; sync it so a power cut keeps it.
  const int dir = ::open(QFile::encodeName(QFileInfo(path_).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
}

void AtomicFile::abort() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!done_ && !temp_.isEmpty()) ::unlink(QFile::encodeName(temp_).constData());
  done_ = true;
}

void AtomicFile::failWith(int error) {
  abort();
  throw FileWriteError(path_, fileWriteReason(error, folderOf(path_)), error);
}

ScopedFileWriteFault::ScopedFileWriteFault(qint64 bytes, int error) {
  faultWritten = 0;
  faultError = error;
  faultAfter = bytes;
}

ScopedFileWriteFault::~ScopedFileWriteFault() { faultAfter = -1; }
