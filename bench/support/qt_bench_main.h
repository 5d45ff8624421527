#pragma once
// main() for a benchmark that needs nothing beyond a QCoreApplication: the
// event loop its tasks are driven on.

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#define TALLORA_QT_BENCHMARK_MAIN()      \
  int main(int argc, char** argv) {      \
    QCoreApplication app(argc, argv);    \
    benchmark::Initialize(&argc, argv);  \
    benchmark::RunSpecifiedBenchmarks(); \
    benchmark::Shutdown();               \
    return 0;                            \
  }
