#include "ui/shell/image_blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Widths of three boxes whose repeated average has the given sigma.
std::array<int, 3> boxWidths(qreal sigma) {
  constexpr int n = 3;
  const qreal ideal = std::sqrt(12 * sigma * sigma / n + 1);
  int lower = int(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const qreal m = (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4.0 * lower - 4);
  const int useLower = int(std::lround(m));
  std::array<int, 3> widths{};
  for (int i = 0; i < n; ++i) widths[size_t(i)] = i < useLower ? lower : upper;
  return widths;
}

// One box pass along lines of `length` pixels, `count` lines, each line
// starting `lineStep` after the previous one and moving `step` per pixel
// (in 32-bit pixels). Edges repeat the outermost pixel.
void boxPass(const quint32* in, quint32* out, int length, int count, qsizetype lineStep, qsizetype step, int radius) {
  if (radius <= 0) {
    for (int line = 0; line < count; ++line)
      for (int i = 0; i < length; ++i) out[line * lineStep + i * step] = in[line * lineStep + i * step];
    return;
  }
  const int width = 2 * radius + 1;
  for (int line = 0; line < count; ++line) {
    const quint32* src = in + line * lineStep;
    quint32* dst = out + line * lineStep;
    auto at = [&](int i) { return src[qsizetype(std::clamp(i, 0, length - 1)) * step]; };
    std::array<int, 4> sum{};
    for (int i = -radius - 1; i < radius; ++i) {
      const quint32 p = at(i);
      for (int c = 0; c < 4; ++c) sum[size_t(c)] += int((p >> (8 * c)) & 0xFF);
    }
    for (int i = 0; i < length; ++i) {
      const quint32 add = at(i + radius);
      const quint32 drop = at(i - radius - 1);
      quint32 result = 0;
      for (int c = 0; c < 4; ++c) {
        sum[size_t(c)] += int((add >> (8 * c)) & 0xFF) - int((drop >> (8 * c)) & 0xFF);
        result |= quint32((sum[size_t(c)] + width / 2) / width) << (8 * c);
      }
      dst[qsizetype(i) * step] = result;
    }
  }
}

}  // namespace

QImage gaussianBlur(const QImage& image, qreal sigma) {
  if (image.isNull() || sigma <= 0) return image;
  // Premultiplied, so transparent pixels do not darken their neighbours.
  QImage work = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = work.width();
  const int h = work.height();
  const qsizetype stride = work.bytesPerLine() / 4;
  std::vector<quint32> buffer(size_t(stride * h));
  auto* pixels = reinterpret_cast<quint32*>(work.bits());
  for (const int box : boxWidths(sigma)) {
    const int radius = (box - 1) / 2;
    boxPass(pixels, buffer.data(), w, h, stride, 1, radius);  // along rows
    boxPass(buffer.data(), pixels, h, w, 1, stride, radius);  // along columns
  }
  return work;
}
