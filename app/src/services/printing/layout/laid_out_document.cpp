/*
 * Gives read access to laid-out pages: items filtered by kind, text gathered into visual lines,
 * and a plain text dump. The filtered lists hold pointers into the page's own items, and both the
 * text search and the line gathering start from the text list. The dump walks the items directly
 * instead, so painting order across kinds stays visible, and formats values through the small
 * helpers so equal layouts give equal text.
 */
#include "services/printing/layout/laid_out_document.h"

#include "services/printing/layout/document_fonts.h"

#include <algorithm>

namespace doc {

namespace {

QString num(double v) {
  QString s = QString::number(v, 'f', 2);
  // A tiny negative such as -0.001 rounds to "-0.00"; folding it into "0.00" keeps rounding noise
  // around zero out of the dump.
  if (s == u"-0.00") s = QStringLiteral("0.00");
  return s;
}

QString colour(const QColor& c) {
  if (!c.isValid()) return QStringLiteral("none");
  // Opaque colours print as #rrggbb; with any transparency the alpha comes first, so
  // half-transparent red is #80ff0000.
  return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

QString quoted(QString text) {
  // Backslashes must be doubled first, or the ones added for quotes and line breaks would be
  // doubled too.
  text.replace(u'\\', QStringLiteral("\\\\"))
      .replace(u'"', QStringLiteral("\\\""))
      .replace(u'\n', QStringLiteral("\\n"));
  return u'"' + text + u'"';
}

template <class T>
std::vector<const T*> itemsOf(const std::vector<LaidItem>& items) {
  // The pointers stay valid only while the items vector is neither changed nor destroyed.
  std::vector<const T*> out;
  for (const LaidItem& item : items)
    if (const auto* p = std::get_if<T>(&item)) out.push_back(p);
  return out;
}

}  // namespace

std::vector<const TextItem*> LaidOutPage::texts() const { return itemsOf<TextItem>(items); }
std::vector<const LineItem*> LaidOutPage::lines() const { return itemsOf<LineItem>(items); }
std::vector<const RectItem*> LaidOutPage::rects() const { return itemsOf<RectItem>(items); }

const TextItem* LaidOutPage::findText(const QString& text) const {
  for (const TextItem* t : texts())
    if (t->text == text) return t;
  return nullptr;
}

QStringList LaidOutPage::textLines() const {
  std::vector<const TextItem*> all = texts();
  std::stable_sort(all.begin(), all.end(), [](const TextItem* a, const TextItem* b) {
    if (std::abs(a->origin.y() - b->origin.y()) > 0.5) return a->origin.y() < b->origin.y();
    return a->origin.x() < b->origin.x();
  });
  QStringList out;
  double lastY = -1e9;
  double lastRight = 0;
  for (const TextItem* t : all) {
    if (out.isEmpty() || std::abs(t->origin.y() - lastY) > 0.5) {
      out.append(t->text);
    } else {
      // Runs that touch belong to one piece of text; others are apart.
      if (t->origin.x() - lastRight > 0.5) out.last() += u' ';
      out.last() += t->text;
    }
    lastY = t->origin.y();
    // The right edge decides the joining: after a run at x 10 with width 20, a run at 30.3 is
    // appended directly, while one at 34 gets a blank before it.
    lastRight = t->origin.x() + t->width;
  }
  return out;
}

QString LaidOutDocument::dump() const {
  QString out;
  out += QStringLiteral("document %1 pages=%2\n").arg(quoted(title)).arg(pages.size());
  int n = 0;
  for (const LaidOutPage& page : pages) {
    out += QStringLiteral("page %1 %2 x %3\n").arg(++n).arg(num(page.size.width()), num(page.size.height()));
    for (const LaidItem& item : page.items) {
      if (const auto* t = std::get_if<TextItem>(&item)) {
        // One arg() call with all the strings fills the places in a single pass, so a "%1" inside
        // the printed text is left alone.
        out += QStringLiteral("  text %1 %2 w=%3 %4 %5 %6 %7\n")
                   .arg(num(t->origin.x()), num(t->origin.y()), num(t->width), documentFontName(t->style),
                        QString::number(t->style.size), colour(t->style.color), quoted(t->text));
      } else if (const auto* r = std::get_if<RectItem>(&item)) {
        out += QStringLiteral("  rect %1 %2 %3 x %4 fill=%5 stroke=%6/%7 r=%8\n")
                   .arg(num(r->rect.x()), num(r->rect.y()), num(r->rect.width()), num(r->rect.height()),
                        colour(r->fill), colour(r->stroke), num(r->strokeWidth), num(r->radius));
      } else if (const auto* l = std::get_if<LineItem>(&item)) {
        out += QStringLiteral("  line %1 %2 -> %3 %4 w=%5 %6%7\n")
                   .arg(num(l->from.x()), num(l->from.y()), num(l->to.x()), num(l->to.y()), num(l->width),
                        colour(l->color),
                        l->dash > 0 ? QStringLiteral(" dash=%1/%2").arg(num(l->dash), num(l->gap)) : QString());
      }
    }
  }
  return out;
}

}  // namespace doc
