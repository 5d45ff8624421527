/*
 * Hands `produce` a writer that appends each chunk to a QSaveFile, then commits once `produce` has
 * returned.
 */
#include "base/io/streamed_file.h"

#include <QSaveFile>

#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& path, const QFileDevice& file) {
  throw std::runtime_error(
      (QStringLiteral("No se pudo escribir ") + path + QStringLiteral(": ") + file.errorString()).toStdString());
}

}  // namespace

void writeFileStreamed(const QString& path, const std::function<void(const ByteWriter&)>& produce) {
  // QSaveFile writes beside the target and syncs before its rename.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) fail(path, file);
  // The writer refers to this call's locals, so `produce` must not keep it. A short write throws,
  // which skips commit().
  produce([&file, &path](std::string_view bytes) {
    if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) fail(path, file);
  });
  if (!file.commit()) fail(path, file);
}
