#pragma once
// The counter's one type-ahead buffer: while a dialog opens, the digits,
// points (a comma kept as a point) and arrow presses typed meanwhile are held
// here and taken over by the dialog once it is up. Whatever is not taken
// within 3 seconds of start() is dropped.
//
//   SaleKeyBuffer::start();            // just before the dialog opens
//   auto [moves, typed] = SaleKeyBuffer::take();
//   QList<SaleKeyBuffer::Key> keys = SaleKeyBuffer::takeKeys();  // in typed order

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

  // Restarts clean (also when active) with a fresh 3-second timer.
  static void start();
  static void stop();
  // The move count and the typed text; stops the buffer.
  static std::pair<int, QString> take();
  // The kept keys in the order they were typed; stops the buffer.
  static QList<Key> takeKeys();
  // True when the key was kept. Presses and repeats count, releases never.
  static bool handle(const QKeyEvent& event);

  static bool isActive();
};
