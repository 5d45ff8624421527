#pragma once
// The counter's one type-ahead buffer: while a dialog opens, the digits,
// points (a comma kept as a point) and arrow presses typed meanwhile are held
// here and taken over by the dialog once it is up. Whatever is not taken
// within 3 seconds of start() is dropped. One per container.
//
//   SaleKeyBuffer& buffer = ref.read(saleKeyBufferProvider);
//   buffer.start();            // just before the dialog opens
//   auto [moves, typed] = buffer.take();
//   QList<SaleKeyBuffer::Key> keys = buffer.takeKeys();  // in typed order

#include "base/state/provider.h"
#include "base/time/time_source.h"

#include <QList>
#include <QString>
#include <utility>

class QKeyEvent;

class SaleKeyBuffer {
public:
  static constexpr int kLifetimeMs = 3000;

  // One kept key: an arrow (move +1 down, -1 up) or an amount character.
  struct Key {
    int move = 0;
    QChar character;
    bool operator==(const Key&) const = default;
  };

  SaleKeyBuffer() = default;
  ~SaleKeyBuffer() { stop(); }
  SaleKeyBuffer(const SaleKeyBuffer&) = delete;
  SaleKeyBuffer& operator=(const SaleKeyBuffer&) = delete;

  // Restarts clean (also when active) with a fresh 3-second timer.
  void start();
  void stop();
  // The move count and the typed text; stops the buffer.
  std::pair<int, QString> take();
  // The kept keys in the order they were typed; stops the buffer.
  QList<Key> takeKeys();
  // True when the key was kept. Presses and repeats count, releases never.
  bool handle(const QKeyEvent& event);

  bool isActive() const { return active_; }

private:
  bool active_ = false;
  QList<Key> keys_;
  TimerHandle timer_;
};

extern const Provider<SaleKeyBuffer> saleKeyBufferProvider;
