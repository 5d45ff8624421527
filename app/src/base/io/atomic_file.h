#pragma once
// A file written whole or not at all: the bytes go to a temporary file beside
// the target, are synced, and the temporary file is renamed over the target.
// On any failure the temporary file is removed and an older file of that name
// is left as it was. Failures throw FileWriteError with a Spanish reason.
//
//   AtomicFile out(path);
//   out.write(chunk);   // as many times as needed
//   out.commit();       // or let it go out of scope to abort

#include <QByteArrayView>
#include <QString>

#include <stdexcept>
#include <vector>

class FileWriteError : public std::runtime_error {
public:
  // what(): "No se pudo escribir <path>: <reason>"; `error` is the errno value, 0 when none.
  FileWriteError(QString path, QString reason, int error = 0);
  const QString& path() const { return path_; }
  const QString& reason() const { return reason_; }
  int error() const { return error_; }

private:
  QString path_;
  QString reason_;
  int error_ = 0;
};

// The Spanish reason for a failed write of a file in `folder` (errno value).
QString fileWriteReason(int error, const QString& folder);

class AtomicFile {
public:
  enum class Access { Shared, OwnerOnly };

  // Creates the temporary file; the target is untouched until commit().
  explicit AtomicFile(QString path, Access access = Access::Shared);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void write(QByteArrayView bytes);
  // Flushes, syncs and renames over the target.
  void commit();
  // Removes the temporary file; the target stays as it was.
  void abort() noexcept;

  const QString& path() const { return path_; }

private:
  [[noreturn]] void failWith(int error);

  QString path_;
  QString temp_;
  int fd_ = -1;
  bool done_ = false;
};

// The temporary file of a write is `<target>.tmp-<random>`, held by its writer
// with the system's file lock while it writes. A write killed midway (a
// stopped process, a power cut) leaves it behind; these are its traces.
struct LeftoverTempFile {
  QString path;
  qint64 size = 0;
};
// True for a name that AtomicFile gives its temporary files.
bool isAtomicTempFileName(const QString& fileName);
// Removes from `folder` (not below it) the temporary files of writes that no
// live writer holds, whichever process made them, and answers them; with a
// `targets` pattern, only those of a target name it matches whole. Never
// throws; a file it cannot lock or remove is left alone.
std::vector<LeftoverTempFile> removeLeftoverTempFiles(const QString& folder, const QString& targets = {});

// Test seam: while it lives, writes through AtomicFile fail with `error`
// (ENOSPC for a full disk) once `bytes` bytes have been written in total.
class ScopedFileWriteFault {
public:
  ScopedFileWriteFault(qint64 bytes, int error);
  ~ScopedFileWriteFault();
  ScopedFileWriteFault(const ScopedFileWriteFault&) = delete;
  ScopedFileWriteFault& operator=(const ScopedFileWriteFault&) = delete;
};
