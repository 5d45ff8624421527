/*
 * Writes go through AtomicFile and take effect at commit(), while reads load the file in one go
 * and turn Qt's error state into an exception through fail().
 */
#include "base/io/file_bytes.h"

#include "base/io/atomic_file.h"

#include <QFile>

#include <stdexcept>

namespace {

[[noreturn]] void fail(const char* what, const QString& path, const QFile& file) {
  throw std::runtime_error((QString::fromUtf8(what) + path + QStringLiteral(": ") + file.errorString()).toStdString());
}

}  // namespace

void writeFileBytes(const QString& path, QByteArrayView bytes) {
  AtomicFile out(path);
  out.write(bytes);
  out.commit();
}

QByteArray readFileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) fail("No se pudo leer ", path, file);
  QByteArray bytes = file.readAll();
  // readAll() can't report an error itself, so a read that broke off partway shows up only in
  // error().
  if (file.error() != QFileDevice::NoError) fail("No se pudo leer ", path, file);
  return bytes;
}
