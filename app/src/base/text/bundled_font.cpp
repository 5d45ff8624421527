#include "base/text/bundled_font.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QResource>

int addBundledFont(const QString& resourcePath) {
  const QResource resource(resourcePath);
  if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.size() > 0) {
    // The bytes live in the program's image for as long as it runs.
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size()));
    return QFontDatabase::addApplicationFontFromData(bytes);
  }
  return QFontDatabase::addApplicationFont(resourcePath);
}
