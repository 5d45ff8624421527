#include "services/printing/layout/document.h"
#include "services/printing/layout/document_layout.h"
#include "testsupport_ui/printing/document_preview.h"

#include <gtest/gtest.h>

#include <QImage>

using namespace doc;

namespace {

// Share of dark pixels in a rectangle of an image.
double inkIn(const QImage& image, const QRect& r) {
  int dark = 0, all = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x, ++all)
      if (qGray(image.pixel(x, y)) < 100) ++dark;
  return all ? double(dark) / all : 0;
}

TEST(DocumentPreview, PaintsEveryPageScaledToItsWidth) {
  Document d(PageSpec::roll(kRoll80Width, Insets::all(6)));
  d.add(Text("TU NEGOCIO").size(14).bold().center());
  d.add(Rule().thickness(1).color(Qt::black));
  d.pageBreak().add(Text("Segunda página").size(14));

  DocumentPreview preview;
  EXPECT_TRUE(preview.isEmpty());
  preview.setMaxScale(1.5);
  preview.setDocument(layoutDocument(d));
  ASSERT_EQ(preview.pageCount(), 2);

  const int width = 400;
  const double scale = preview.scaleForWidth(width);
  EXPECT_DOUBLE_EQ(scale, 1.5);  // capped: the page would fit larger
  EXPECT_LT(preview.scaleForWidth(200), 1.0);
  preview.resize(width, preview.heightForWidth(width));
  const QImage shot = preview.grab().toImage();

  // The title's ink sits in the middle of the first page, the second page has
  // its own text further down, and the grey ground stays clean.
  const int pageLeft = int((width - kRoll80Width * scale) / 2);
  EXPECT_GT(inkIn(shot, QRect(pageLeft + 60, 12 + 9, 220, 18)), 0.05);
  EXPECT_EQ(inkIn(shot, QRect(0, 0, pageLeft - 4, shot.height())), 0);
  const double firstHeight = layoutDocument(d).pages[0].size.height() * scale;
  EXPECT_GT(inkIn(shot, QRect(pageLeft + 9, int(12 + firstHeight + 12 + 9), 150, 18)), 0.03);
}

}  // namespace
