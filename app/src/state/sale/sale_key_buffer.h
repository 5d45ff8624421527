#pragma once
// The counter's one type-ahead buffer: while a dialog opens, the digits,
// points (a comma kept as a point) and arrow presses typed meanwhile are held
// here and taken over by the dialog once it is up. Whatever is not taken
// within 3 seconds of start() is dropped.
//
//   SaleKeyBuffer::start();            // just before the dialog opens
//   auto [moves, typed] = SaleKeyBuffer::take();

#include <QString>
#include <utility>

class QKeyEvent;

class SaleKeyBuffer {
public:
  static constexpr int kLifetimeMs = 3000;

  // Restarts clean (also when active) with a fresh 3-second timer.
  static void start();
  static void stop();
  // The move count and the typed text; stops the buffer.
  static std::pair<int, QString> take();
  // True when the key was kept. Presses and repeats count, releases never.
  static bool handle(const QKeyEvent& event);

  static bool isActive();
};
