#include "state/sale/sale_key_buffer.h"

#include "base/time/time_source.h"

#include <QEvent>
#include <QKeyEvent>
#include <QRegularExpression>

namespace {

struct BufferState {
  bool active = false;
  QList<SaleKeyBuffer::Key> keys;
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
  b.keys.clear();
  b.timer.cancel();
  b.timer = TimerHandle();
}

std::pair<int, QString> SaleKeyBuffer::take() {
  std::pair<int, QString> out{0, QString()};
  for (const Key& k : takeKeys()) {
    out.first += k.move;
    if (!k.move) out.second.append(k.character);
  }
  return out;
}

QList<SaleKeyBuffer::Key> SaleKeyBuffer::takeKeys() {
  const QList<Key> keys = buffer().keys;
  stop();
  return keys;
}

bool SaleKeyBuffer::isActive() { return buffer().active; }

bool SaleKeyBuffer::handle(const QKeyEvent& event) {
  BufferState& b = buffer();
  if (!b.active || event.type() != QEvent::KeyPress) return false;
  if (event.key() == Qt::Key_Down || event.key() == Qt::Key_Up) {
    b.keys.append(Key{event.key() == Qt::Key_Down ? 1 : -1, QChar()});
    return true;
  }
  const QString text = event.text();
  if (text.isEmpty() || !amountChar().match(text).hasMatch()) return false;
  b.keys.append(Key{0, text == QLatin1String(",") ? QLatin1Char('.') : text.front()});
  return true;
}
