#include "base/io/file_bytes.h"

#include <QFile>

#include <stdexcept>

namespace {

[[noreturn]] void fail(const char* what, const QString& path, const QFile& file) {
  throw std::runtime_error((QString::fromUtf8(what) + path + QStringLiteral(": ") + file.errorString()).toStdString());
}

}  // namespace

void writeFileBytes(const QString& path, const std::string& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail("No se pudo escribir ", path, file);
  if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) fail("No se pudo escribir ", path, file);
  if (!file.flush()) fail("No se pudo escribir ", path, file);
}

QByteArray readFileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) fail("No se pudo leer ", path, file);
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) fail("No se pudo leer ", path, file);
  return bytes;
}
