#pragma once
// The developer console: progress and failure lines that are not for the
// user and not for the local error log. Standard output by default; tests
// install a sink to read what was printed.

#include <QString>
#include <functional>

class Console {
public:
  using Sink = std::function<void(const QString& line)>;

  static void print(const QString& line);
  // Empty restores standard output. Returns the previous sink.
  static Sink setSink(Sink sink);
};
