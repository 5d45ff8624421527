#pragma once
// A Gaussian blur for backdrops: three box passes each way, which come within
// a few per cent of the true curve and cost the same whatever the sigma.
//
//   QImage soft = gaussianBlur(snapshot, 4.0);   // sigma in the image's pixels

#include <QImage>

QImage gaussianBlur(const QImage& image, qreal sigma);
