#include "state/sale/sale_key_buffer.h"

#include <QEvent>
#include <QKeyEvent>
#include <QRegularExpression>

namespace {

const QRegularExpression& amountChar() {
  static const QRegularExpression pattern(QStringLiteral("^[0-9.,]$"));
  return pattern;
}

}  // namespace

const Provider<SaleKeyBuffer> saleKeyBufferProvider("saleKeyBufferProvider",
                                                    [](Ref&) { return std::make_unique<SaleKeyBuffer>(); });

void SaleKeyBuffer::start() {
  stop();
  active_ = true;
  timer_ = TimeSource::current().singleShot(kLifetimeMs, nullptr, [this] { stop(); });
}

void SaleKeyBuffer::stop() {
  active_ = false;
  keys_.clear();
  timer_.cancel();
  timer_ = TimerHandle();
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
  const QList<Key> keys = keys_;
  stop();
  return keys;
}

bool SaleKeyBuffer::handle(const QKeyEvent& event) {
  if (!active_ || event.type() != QEvent::KeyPress) return false;
  if (event.key() == Qt::Key_Down || event.key() == Qt::Key_Up) {
    keys_.append(Key{event.key() == Qt::Key_Down ? 1 : -1, QChar()});
    return true;
  }
  const QString text = event.text();
  if (text.isEmpty() || !amountChar().match(text).hasMatch()) return false;
  keys_.append(Key{0, text == QLatin1String(",") ? QLatin1Char('.') : text.front()});
  return true;
}
