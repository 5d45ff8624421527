/*
 * Maps a TextStyle to one of the bundled families and builds from it a font for measuring and
 * painting, or a name for dumps. Both go through resolve(), so the font drawn and the name printed
 * agree on weight and slant. Registration has to succeed before the fonts are used, and its result
 * is kept for the rest of the process.
 */
#include "services/printing/layout/document_fonts.h"

#include "base/text/bundled_font.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QtDebug>

namespace doc {

namespace {

const char* const kFontFiles[] = {
    ":/assets/fonts/LiberationSans-Regular.ttf", ":/assets/fonts/LiberationSans-Bold.ttf",
    ":/assets/fonts/LiberationSans-Italic.ttf",  ":/assets/fonts/LiberationSans-BoldItalic.ttf",
    ":/assets/fonts/open-sans.regular.ttf",
};

const QString kHelveticaFamily = QStringLiteral("Liberation Sans");
const QString kOpenSansFamily = QStringLiteral("Open Sans");

struct Resolved {
  QString family;  // the family QFontDatabase knows
  QString base;    // the name used in dumps
  bool bold = false;
  bool italic = false;
};

// Matches the family trimmed and in lower case; an unknown one passes through unchanged. Words in
// the name can add a flag but never clear one: "Helvetica-Bold" with bold unset gives Liberation
// Sans in bold.
Resolved resolve(const TextStyle& style) {
  const QString f = style.family.trimmed().toLower();
  Resolved r{style.family, style.family, style.bold, style.italic};
  if (f.startsWith(u"helvetica") || f == u"arial" || f == u"liberation sans") {
    r.family = kHelveticaFamily;
    r.base = QStringLiteral("Helvetica");
    if (f.contains(u"bold")) r.bold = true;
    if (f.contains(u"oblique") || f.contains(u"italic")) r.italic = true;
  } else if (f == u"open sans" || f == u"opensans" || f.endsWith(u"open-sans.regular.ttf")) {
    r.family = kOpenSansFamily;
    r.base = QStringLiteral("OpenSans");
  }
  return r;
}

}  // namespace

bool registerDocumentFonts() {
  // Without a QGuiApplication there is no font database yet: try again later.
  if (!qGuiApp) return false;
  // The static runs its loader once and keeps the result, so the application check must come
  // before it; otherwise an early call would fix a failure for good.
  static const bool ok = [] {
    bool all = true;
    for (const char* file : kFontFiles) {
      if (addBundledFont(QString::fromLatin1(file)) < 0) {
        qWarning().noquote() << "⚠️ [Print] No se pudo cargar la fuente" << file;
        all = false;
      }
    }
    return all;
  }();
  return ok;
}

QFont documentFont(const TextStyle& style, double dpi) {
  const Resolved r = resolve(style);
  QFont font(r.family);
  // The size counts device units: size 10 at 144 dpi becomes 5 points, which that device draws 10
  // units high.
  font.setPointSizeF(style.size * 72.0 / (dpi > 0 ? dpi : 72.0));
  font.setWeight(r.bold ? QFont::Bold : QFont::Normal);
  font.setItalic(r.italic);
  // Unhinted outlines: advances stay fractional, so what is measured is what
  // the PDF and a scaled preview draw.
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(true);
  return font;
}

QString documentFontName(const TextStyle& style) {
  const Resolved r = resolve(style);
  if (r.base == u"Helvetica") {
    if (r.bold && r.italic) return QStringLiteral("Helvetica-BoldOblique");
    if (r.bold) return QStringLiteral("Helvetica-Bold");
    if (r.italic) return QStringLiteral("Helvetica-Oblique");
    return r.base;
  }
  // Builds names such as "OpenSans-BoldItalic"; a plain style gets no hyphen.
  QString name = r.base;
  if (r.bold || r.italic) name += u'-';
  if (r.bold) name += QStringLiteral("Bold");
  if (r.italic) name += QStringLiteral("Italic");
  return name;
}

}  // namespace doc
