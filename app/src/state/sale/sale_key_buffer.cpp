/*
 * Collects amount characters and arrow presses while the buffer is active and hands them out once.
 * Text and a signed move count build up in handle() after start(); take() reads both and ends the
 * collecting, as does the timer if nobody takes them.
 */
#include "state/sale/sale_key_buffer.h"

#include <QEvent>
#include <QKeyEvent>
#include <QRegularExpression>

namespace {

const QRegularExpression& amountChar() {
  static const QRegularExpression pattern(QStringLiteral("^[0-9.,]$"));
  return pattern;
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

const Provider<SaleKeyBuffer> saleKeyBufferProvider("saleKeyBufferProvider",
                                                    [](Ref&) { return std::make_unique<SaleKeyBuffer>(); });

QString SaleKeyBuffer::commasAsTyped(const QString& typed) {
  QString out = typed;
  for (qsizetype i = 0; i < out.size(); ++i) {
    if (out[i] != u',') continue;
    // Counts the whole digit run, so "1,000,50" keeps its first comma (three digits) and turns the
    // second (two digits) into a point, giving "1,000.50".
    qsizetype digits = 0;
    while (i + 1 + digits < out.size() && isDigit(out[i + 1 + digits])) ++digits;
    if (digits != 3) out[i] = u'.';
  }
  return out;
}

void SaleKeyBuffer::start() {
  // Cancels the earlier timer, which would otherwise cut the new collecting short.
  stop();
  active_ = true;
  timer_ = TimeSource::current().singleShot(kLifetimeMs, nullptr, [this] { stop(); });
}

void SaleKeyBuffer::stop() {
  active_ = false;
  moves_ = 0;
  typed_.clear();
  timer_.cancel();
  timer_ = TimerHandle();
}

std::pair<int, QString> SaleKeyBuffer::take() {
  // Must be built before stop(), which clears both values.
  std::pair<int, QString> out{moves_, commasAsTyped(typed_)};
  stop();
  return out;
}

bool SaleKeyBuffer::handle(const QKeyEvent& event) {
  if (!active_ || event.type() != QEvent::KeyPress) return false;
  if (event.key() == Qt::Key_Down || event.key() == Qt::Key_Up) {
    moves_ += event.key() == Qt::Key_Down ? 1 : -1;
    return true;
  }
  const QString text = event.text();
  if (text.isEmpty() || !amountChar().match(text).hasMatch()) return false;
  // The comma is kept as typed: whether it is a point is known only from the
  // digits after it.
  typed_.append(text.front());
  return true;
}
