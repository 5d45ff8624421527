#include "state/sale/sale_key_buffer.h"

#include "base/time/time_source.h"

#include <QEvent>
#include <QKeyEvent>
#include <QRegularExpression>

namespace {

struct BufferState {
  bool active = false;
  QString typed;
  int moves = 0;
  TimerHandle timer;
};

BufferState& buffer() {
  static BufferState state;
  return state;
}

const QRegularExpression& amountChar() {
  static const QRegularExpression pattern(QStringLiteral("^[0-9.,]$"));
  return pattern;
}

}  // namespace

void SaleKeyBuffer::start() {
  stop();
  BufferState& b = buffer();
  b.active = true;
  b.timer = TimeSource::current().singleShot(kLifetimeMs, nullptr, [] { SaleKeyBuffer::stop(); });
}

void SaleKeyBuffer::stop() {
  BufferState& b = buffer();
  b.active = false;
  b.typed.clear();
  b.moves = 0;
  b.timer.cancel();
  b.timer = TimerHandle();
}

std::pair<int, QString> SaleKeyBuffer::take() {
  const std::pair<int, QString> out{buffer().moves, buffer().typed};
  stop();
  return out;
}

bool SaleKeyBuffer::isActive() { return buffer().active; }

bool SaleKeyBuffer::handle(const QKeyEvent& event) {
  BufferState& b = buffer();
  if (!b.active || event.type() != QEvent::KeyPress) return false;
  if (event.key() == Qt::Key_Down) {
    ++b.moves;
    return true;
  }
  if (event.key() == Qt::Key_Up) {
    --b.moves;
    return true;
  }
  const QString text = event.text();
  if (text.isEmpty() || !amountChar().match(text).hasMatch()) return false;
  b.typed.append(text == QLatin1String(",") ? QStringLiteral(".") : text);
  return true;
}
