// A 256 MiB installer from the loopback fake through VerifiedDownload::download:
// the throughput, and how far the resident memory grows while it runs. Each
// chunk is written and hashed as it arrives, so the growth should stay small
// (aim: under 16 MiB) whatever the file's size. The server makes its bytes as
// it sends them, so it adds nothing of its own.

#include "services/update/verified_download.h"
#include "support/fake_cloud/fake_cloud_server.h"
#include "support/test_engine.h"

#include <benchmark/benchmark.h>

#include "support/drive_task.h"
#include "support/smoke.h"
#include "support/qt_bench_main.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace {

const qint64 kSize = bench_support::sized(256LL, 1LL) * 1024 * 1024;
constexpr double kMiB = 1024.0 * 1024.0;

using bench_support::drive;

// A pseudo-random block of an odd length, repeated: the pieces the server
// sends never line up with it, and making them costs a copy.
const QByteArray& block() {
  static const QByteArray bytes = [] {
    QByteArray b(1'048'583, Qt::Uninitialized);
    quint64 x = 0x9E3779B97F4A7C15ull;
    for (char& c : b) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      c = char(x);
    }
    return b;
  }();
  return bytes;
}

QByteArray patternAt(qint64 offset, qint64 length) {
  const QByteArray& source = block();
  QByteArray bytes(length, Qt::Uninitialized);
  qint64 done = 0;
  while (done < length) {
    const qint64 at = (offset + done) % source.size();
    const qint64 n = std::min(length - done, source.size() - at);
    std::memcpy(bytes.data() + done, source.constData() + at, size_t(n));
    done += n;
  }
  return bytes;
}

qint64 residentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return qint64(resident) * sysconf(_SC_PAGESIZE);
}

struct Fixture {
  QTemporaryDir dir;
  // The platform's folders, with the installation config that lets updates
  // come over plain http from this machine, as the tests have it.
  testing_support::TestEngine platform;
  fake_cloud::FakeCloudServer server;
  QString sha256;

  Fixture() {
    QFile config(platform.supportDir() + QStringLiteral("/install_config.json"));
    if (!config.open(QIODevice::WriteOnly) || config.write(R"({"allowHttpLoopbackUpdates": true})") < 0)
      qFatal("the installation config cannot be written");
    config.close();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (qint64 at = 0; at < kSize; at += 1 << 20) hash.addData(patternAt(at, std::min<qint64>(1 << 20, kSize - at)));
    sha256 = QString::fromLatin1(hash.result().toHex());
    server.serveGeneratedDownload(QStringLiteral("/TalloraPOS.dmg"), kSize, patternAt);
    if (!server.start()) qFatal("the fake server cannot listen");
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_DownloadAndVerify(benchmark::State& state) {
  Fixture& f = fixture();
  const QString file = f.dir.filePath(QStringLiteral("TalloraPOS_2.0.0.dmg"));
  const QUrl url(f.server.baseUrl() + QStringLiteral("/TalloraPOS.dmg?v=2.0.0"));
  qint64 growth = 0;
  for (auto _ : state) {
    const qint64 before = residentBytes();
    qint64 peak = before;
    qint64 reports = 0;
    VerifiedDownload::Progress progress = [&peak, &reports](qint64, std::optional<qint64>) {
      if (++reports % 64 == 0) peak = std::max(peak, residentBytes());
    };
    const QString written = drive(VerifiedDownload::download(file, kSize, progress, f.sha256, url));
    peak = std::max(peak, residentBytes());
    growth = std::max(growth, peak - before);
    benchmark::DoNotOptimize(written);
    state.PauseTiming();
    QFile::remove(file);
    state.ResumeTiming();
  }
  state.counters["MB/s"] = benchmark::Counter(double(kSize) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["rss_growth_MiB"] = double(growth) / kMiB;
}
BENCHMARK(BM_DownloadAndVerify)->Unit(benchmark::kMillisecond)->Iterations(bench_support::sized(3, 1))->UseRealTime();

}  // namespace

TALLORA_QT_BENCHMARK_MAIN()
