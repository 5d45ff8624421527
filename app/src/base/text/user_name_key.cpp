#include "base/text/user_name_key.h"

#include <QList>

QString userNameKey(const QString& name) {
  const QList<uint> points = name.normalized(QString::NormalizationForm_KC).toUcs4();
  QList<uint> kept;
  kept.reserve(points.size());
  for (const uint c : points) {
    const QChar::Category category = QChar::category(char32_t(c));
    // Cc and Cf hold NUL, the zero-width space and joiners, the BOM and the
    // direction marks; the two separators below are invisible too.
    if (category == QChar::Other_Control || category == QChar::Other_Format) continue;
    if (c == 0x180E || c == 0x3164 || c == 0x115F || c == 0x1160 || c == 0xFFA0) continue;
    kept << c;
  }
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size()).trimmed().toCaseFolded();
}
