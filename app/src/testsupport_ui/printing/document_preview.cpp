/*
 * Paints the pages of a laid-out document in one column, each centred across the widget. A single
 * scale, set by the widest page, serves both measuring and painting, so the height reported to
 * layouts is enough for what gets drawn. Changing the document or the scale limit asks the layout
 * for a new geometry and schedules a repaint.
 */
#include "testsupport_ui/printing/document_preview.h"

#include "services/printing/layout/laid_out_document.h"
#include "services/printing/layout/page_painter.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

DocumentPreview::DocumentPreview(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

DocumentPreview::~DocumentPreview() = default;

void DocumentPreview::setDocument(doc::LaidOutDocument document) {
  document_ = std::make_shared<const doc::LaidOutDocument>(std::move(document));
  updateGeometry();
  update();
}

void DocumentPreview::clear() {
  document_.reset();
  updateGeometry();
  update();
}

bool DocumentPreview::isEmpty() const { return !document_ || document_->pages.empty(); }

int DocumentPreview::pageCount() const { return document_ ? int(document_->pages.size()) : 0; }

void DocumentPreview::setMaxScale(double pixelsPerPoint) {
  // The floor equals the lower bound in scaleForWidth, whose std::clamp needs an upper bound no
  // smaller than that.
  maxScale_ = std::max(0.05, pixelsPerPoint);
  updateGeometry();
  update();
}

double DocumentPreview::scaleForWidth(int width) const {
  if (isEmpty()) return 1.0;
  double widest = 1;
  for (const auto& page : document_->pages) widest = std::max(widest, page.size.width());
  // With a widest page of 595 points, a 619-pixel widget gives (619 - 24) / 595 = 1.0.
  return std::clamp((width - 2.0 * kMargin) / widest, 0.05, maxScale_);
}

int DocumentPreview::heightForWidth(int width) const {
  if (isEmpty()) return 2 * kMargin;
  const double s = scaleForWidth(width);
  double h = 2.0 * kMargin;
  for (const auto& page : document_->pages) h += std::ceil(page.size.height() * s);
  // isEmpty has ruled out zero pages, for which this unsigned subtraction would wrap.
  h += kGap * double(document_->pages.size() - 1);
  return int(std::ceil(h));
}

QSize DocumentPreview::sizeHint() const {
  if (isEmpty()) return {320, 2 * kMargin};
  double widest = 1;
  for (const auto& page : document_->pages) widest = std::max(widest, page.size.width());
  const int w = int(std::ceil(std::min(widest, 600.0) + 2 * kMargin));
  return {w, heightForWidth(w)};
}

void DocumentPreview::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), QColor(0xE0, 0xE0, 0xE0));
  if (isEmpty()) return;
  const double s = scaleForWidth(width());
  double y = kMargin;
  for (const auto& page : document_->pages) {
    const QRectF frame((width() - page.size.width() * s) / 2, y, page.size.width() * s, page.size.height() * s);
    if (frame.intersects(event->rect())) {
      painter.fillRect(frame.translated(2, 2), QColor(0, 0, 0, 40));
      painter.fillRect(frame, Qt::white);
      // Clip, offset and scale must end with the page, because its edge and the next pages are
      // drawn in widget coordinates.
      painter.save();
      painter.setClipRect(frame);
      painter.translate(frame.topLeft());
      painter.scale(s, s);
      doc::paintPage(painter, page);
      painter.restore();
      painter.setPen(QColor(0xB0, 0xB0, 0xB0));
      painter.drawRect(frame.adjusted(0, 0, -1, -1));
    }
    y += page.size.height() * s + kGap;
  }
}

#include "moc_document_preview.cpp"
