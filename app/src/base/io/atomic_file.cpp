#include "base/io/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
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

const QString kTempMark = QStringLiteral(".tmp-");

// A 32-bit random number in base 36.
QString tempSuffix() { return kTempMark + QString::number(QRandomGenerator::global()->generate(), 36); }

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Still the file at `path`: a clean-up may have taken it between its
// creation and its lock.
bool stillAt(int fd, const QString& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
         sameFile(opened, named);
}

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
  int error = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = path_ + tempSuffix();
    fd_ = ::open(QFile::encodeName(temp_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ < 0) {
      error = errno;
      if (error == EEXIST) continue;
      break;
    }
    // Held until the rename: a clean-up leaves a held file alone. A file
    // system without these locks writes unheld (and a clean-up, unable to
    // lock, leaves its files alone too). Held by someone else, or gone, it is
    // a clean-up's, caught between the creation and the lock: another name.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      if (stillAt(fd_, temp_)) break;
    } else if (errno != EWOULDBLOCK) {
      break;
    }
    ::close(fd_);
    fd_ = -1;
    error = EEXIST;
  }
  if (fd_ < 0) {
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
  // Renamed while still held, so that no clean-up takes it in between. After
  // the sync, closing cannot lose the bytes.
  if (::rename(QFile::encodeName(temp_).constData(), QFile::encodeName(path_).constData()) != 0) failWith(errno);
  ::close(fd_);
  fd_ = -1;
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

bool isAtomicTempFileName(const QString& fileName) {
  static const QRegularExpression pattern(QStringLiteral("^.+\\.tmp-[0-9a-z]{1,7}$"));
  return pattern.match(fileName).hasMatch();
}

std::vector<LeftoverTempFile> removeLeftoverTempFiles(const QString& folder, const QString& targets) {
  std::vector<LeftoverTempFile> removed;
  if (folder.isEmpty()) return removed;
  const QRegularExpression target(QRegularExpression::anchoredPattern(targets));
  const QDir dir(folder);
  const QStringList names = dir.entryList({QStringLiteral("*") + kTempMark + QStringLiteral("*")},
                                          QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
  for (const QString& name : names) {
    if (!isAtomicTempFileName(name)) continue;
    if (!targets.isEmpty() && !target.match(name.left(name.lastIndexOf(kTempMark))).hasMatch()) continue;
    const QString path = dir.absoluteFilePath(name);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    // Locked here, a live writer (this process or another) would still hold it.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillAt(fd, path) &&
        ::unlink(QFile::encodeName(path).constData()) == 0) {
      removed.push_back({path, qint64(st.st_size)});
    }
    ::close(fd);
  }
  return removed;
}

ScopedFileWriteFault::ScopedFileWriteFault(qint64 bytes, int error) {
  faultWritten = 0;
  faultError = error;
  faultAfter = bytes;
}

ScopedFileWriteFault::~ScopedFileWriteFault() { faultAfter = -1; }
