#include "services/printing/fit_text.h"

#include "services/printing/layout/document.h"
#include "services/printing/layout/document_layout.h"

namespace {

bool fitsOnOneLine(const doc::Text& text, double width) {
  doc::Document probe(doc::PageSpec::roll(width, doc::Insets{}));
  probe.add(text);
  const doc::LaidOutDocument laid = doc::layoutDocument(probe);
  return !laid.pages.empty() && laid.pages.front().textLines().size() <= 1;
}

}  // namespace

doc::Text fitOnOneLine(doc::Text text, double width) {
  if (width <= 0 || text.runs.empty()) return text;
  // Clearly narrower: no need to lay it out (long tickets have many amounts).
  if (doc::intrinsicWidth(text) <= width * 0.94 || fitsOnOneLine(text, width)) return text;
  // Measured as the layout wraps it: a few steps of 3 % at most.
  for (int step = 0; step < 20; ++step) {
    for (doc::TextRun& r : text.runs) r.style.size = std::max(1.0, r.style.size * 0.97);
    if (fitsOnOneLine(text, width)) break;
  }
  return text;
}
