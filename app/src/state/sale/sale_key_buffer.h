#pragma once
// The counter's one type-ahead buffer: while a dialog opens, the digits,
// points, commas and arrow presses typed meanwhile are held here and taken
// over by the dialog once it is up. Whatever is not taken within 3 seconds of
// start() is dropped. One per container.
//
//   SaleKeyBuffer& buffer = ref.read(saleKeyBufferProvider);
//   buffer.start();            // just before the dialog opens
//   auto [moves, typed] = buffer.take();   // "12,5" comes out as "12.5", "1,000" stays

#include "base/state/provider.h"
#include "base/time/time_source.h"

#include <QString>
#include <utility>

class QKeyEvent;

class SaleKeyBuffer {
public:
  static constexpr int kLifetimeMs = 3000;

  SaleKeyBuffer() = default;
  ~SaleKeyBuffer() { stop(); }
  SaleKeyBuffer(const SaleKeyBuffer&) = delete;
  SaleKeyBuffer& operator=(const SaleKeyBuffer&) = delete;

  // Restarts clean (also when active) with a fresh 3-second timer.
  void start();
  void stop();
  // The move count (down +1, up -1 per press) and the typed text, each comma
  // that starts no thousands group turned into a point; stops the buffer.
  std::pair<int, QString> take();
  // True when the key was kept. Presses and repeats count, releases never.
  bool handle(const QKeyEvent& event);

  bool isActive() const { return active_; }

  // A comma followed by exactly three digits (and then no digit) separates
  // thousands and stays; any other comma is the decimal point typed with the
  // keyboard's comma: "12,5" gives "12.5", "3,50" "3.50", "1,000" "1,000".
  static QString commasAsTyped(const QString& typed);

private:
  bool active_ = false;
  int moves_ = 0;
  QString typed_;
  TimerHandle timer_;
};

extern const Provider<SaleKeyBuffer> saleKeyBufferProvider;
