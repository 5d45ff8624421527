#pragma once
// The measures of a bench that is not a Google Benchmark loop (one opening is
// its measure), written where --benchmark_out=FILE asks in Google Benchmark's
// JSON layout (one entry per measure, its figures as counters), so every bench
// is run and read alike. The other --benchmark_* options mean nothing to such
// a bench and are dropped before it reads its own.

#include "support/smoke.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cstdio>
#include <initializer_list>
#include <utility>

namespace bench_support {

class BenchOut {
public:
  // Takes --benchmark_out=FILE (or --benchmark_out FILE) and every other
  // --benchmark_* option out of `args` (the program's, without its name).
  explicit BenchOut(QStringList& args) {
    QStringList rest;
    for (qsizetype i = 0; i < args.size(); ++i) {
      const QString& a = args[i];
      if (a.startsWith(QLatin1String("--benchmark_out="))) {
        file_ = a.section(QLatin1Char('='), 1);
      } else if (a == QLatin1String("--benchmark_out") && i + 1 < args.size()) {
        file_ = args[++i];
      } else if (!a.startsWith(QLatin1String("--benchmark_"))) {
        rest << a;
      }
    }
    args = rest;
  }

  // One measure: its name and figures (milliseconds, megabytes, counts).
  void add(const QString& name, std::initializer_list<std::pair<const char*, double>> figures) {
    QJsonObject entry{{QStringLiteral("name"), name},
                      {QStringLiteral("run_name"), name},
                      {QStringLiteral("run_type"), QStringLiteral("iteration")},
                      {QStringLiteral("iterations"), 1},
                      {QStringLiteral("time_unit"), QStringLiteral("ms")}};
    for (const auto& [key, value] : figures) entry.insert(QString::fromLatin1(key), value);
    entries_.append(entry);
  }

  // Writes the file when one was asked; false (and a line on stderr) when it
  // cannot be written.
  bool write(const char* program) const {
    if (file_.isEmpty()) return true;
    const QJsonObject context{{QStringLiteral("date"), QDateTime::currentDateTime().toString(Qt::ISODate)},
                              {QStringLiteral("executable"), QString::fromLocal8Bit(program)},
                              {QStringLiteral("smoke"), smoke()}};
    const QJsonObject root{{QStringLiteral("context"), context}, {QStringLiteral("benchmarks"), entries_}};
    QFile out(file_);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(QJsonDocument(root).toJson()) < 0 ||
        !out.flush()) {
      std::fprintf(stderr, "%s: cannot write %s\n", program, qPrintable(file_));
      return false;
    }
    return true;
  }

private:
  QString file_;
  QJsonArray entries_;
};

}  // namespace bench_support
