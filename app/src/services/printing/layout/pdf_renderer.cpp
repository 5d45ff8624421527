#include "services/printing/layout/pdf_renderer.h"

#include "services/printing/layout/document_layout.h"
#include "services/printing/layout/page_painter.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace doc {

namespace {

QString twoDecimals(double v) {
  QString s = QString::number(v, 'f', 2);
  while (s.endsWith(u'0')) s.chop(1);
  if (s.endsWith(u'.')) s.chop(1);
  return s;
}

// QPageSize keeps whole points, so Qt writes "/MediaBox [0 0 227.000000 …]"
// for a 226.77 pt roll. Each page is painted on a whole-point page as tall as
// the ceiling of its height, then its MediaBox is rewritten in place to the
// exact size: the box keeps its top edge (Qt's painting origin) and starts
// `ceil(h) - h` above the bottom. The new text is padded with blanks to the
// old length, so no object offset moves.
void patchMediaBoxes(QByteArray& pdf, const std::vector<LaidOutPage>& pages) {
  static const QByteArray kKey = "/MediaBox [0 0 ";
  qsizetype from = 0;
  for (const LaidOutPage& page : pages) {
    const qsizetype at = pdf.indexOf(kKey, from);
    if (at < 0) return;
    const qsizetype open = at + qsizetype(QByteArrayLiteral("/MediaBox [").size());
    const qsizetype close = pdf.indexOf(']', open);
    if (close < 0) return;
    const double w = page.size.width();
    const double h = page.size.height();
    const double top = std::ceil(h - 1e-9);
    const QString box = QStringLiteral("0 %1 %2 %3").arg(twoDecimals(top - h), twoDecimals(w), twoDecimals(top));
    QByteArray text = box.toLatin1();
    const qsizetype room = close - open;
    if (text.size() > room) return;  // never grow: offsets must stay put
    text.append(QByteArray(room - text.size(), ' '));
    pdf.replace(open, room, text);
    from = close;
  }
}

QPageSize wholePointPage(const QSizeF& size) {
  const QSize points(int(std::ceil(size.width() - 1e-9)), int(std::ceil(size.height() - 1e-9)));
  return QPageSize(points, QString(), QPageSize::ExactMatch);
}

}  // namespace

QByteArray renderPdf(const LaidOutDocument& document) {
  if (document.pages.empty()) throw LayoutError("el documento no tiene páginas");
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setCreator(QStringLiteral("Tallora POS"));
    writer.setTitle(document.title);
    writer.setPageLayout(QPageLayout(wholePointPage(document.pages.front().size), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    QPainter painter;
    if (!painter.begin(&writer)) throw LayoutError("no se pudo iniciar el PDF");
    for (std::size_t i = 0; i < document.pages.size(); ++i) {
      if (i > 0) {
        writer.setPageSize(wholePointPage(document.pages[i].size));
        if (!writer.newPage()) throw LayoutError("no se pudo agregar una página al PDF");
      }
      paintPage(painter, document.pages[i]);
    }
    if (!painter.end()) throw LayoutError("no se pudo terminar el PDF");
  }
  patchMediaBoxes(bytes, document.pages);
  return bytes;
}

QByteArray renderPdf(const Document& document) { return renderPdf(layoutDocument(document)); }

}  // namespace doc
