// The opening of the shop's database at 10, 100 and 600 MB, with the file in
// the page cache and evicted from it (synced, then POSIX_FADV_DONTNEED): the
// time from constructing the database to the end of its first, empty unit,
// which is what the start waits for before the sign-in's first reads.
//
//   every_page   the record of the last clean close removed first, so the
//                opening reads every page, as every start did before the record
//                existed (and as a start after an unclean end still does)
//   clean_close  the usual start after a clean exit: the file's stamp matches
//                and only what the start reads is checked
//
// Each figure is the median of five openings (one in a smoke run); the growth
// column is the difference to the smallest shop in the same state. The goal:
// clean_close at 100 and 600 MB within 50 ms of 10 MB, cached and evicted.
// What it leaves out: the rest of the start (the window, the splash's own
// steps); the real program's time to the sign-in is measured by hand.
//
//   db_open_bench [--shops DIR] [--sizes 10,100,600]
//
// The shops are made once by the same generator as `dbtool generate` and kept
// in DIR (default: a folder under the temporary directory); delete them after
// changing the generator.

#include "data/schema/app_database_migrations.h"
#include "store/engine/app_database.h"
#include "store/engine/database_state_file.h"
#include "testsupport/seeds/big_shop_seed.h"

#include "support/bench_out.h"
#include "support/drive_task.h"
#include "support/smoke.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

using bench_support::drive;

// About 590 bytes of file per invoice with its items, payments and movements.
int invoicesFor(int megabytes) { return bench_support::sized(megabytes * 1'700, 200); }

MigrationStrategy productionStrategy() {
  MigrationStrategy s = AppDatabaseMigrations::migrationStrategy(QStringLiteral("482913"));
  s.onEveryOpen = &AppDatabaseMigrations::reconcileSchema;
  return s;
}

QString shopDir(const QString& root, int megabytes) {
  return QDir(root).filePath(QStringLiteral("shop_%1mb%2").arg(megabytes).arg(bench_support::smoke() ? "_smoke" : ""));
}

void makeShop(const QString& dir, int megabytes) {
  if (QFileInfo::exists(QDir(dir).filePath(QString::fromLatin1(AppDatabase::kFileName)))) return;
  std::fprintf(stderr, "making the %d MB shop in %s…\n", megabytes, qUtf8Printable(dir));
  BigShopOptions options;
  options.seed = 72;
  options.products = bench_support::sized(10'000, 50);
  options.invoices = invoicesFor(megabytes);
  AppDatabase db(dir, productionStrategy());
  drive(db.run([options](AppDatabase& d) { fillBigShop(d.connectionHandle(), options); }));
}

bool evict(const QString& file) {
  const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
  ::close(fd);
  return ok;
}

// One opening; -1 when it did not check the way it was asked to.
double openOnce(const QString& dir, bool everyPage, bool evicted) {
  const QString file = QDir(dir).filePath(QString::fromLatin1(AppDatabase::kFileName));
  if (everyPage) QFile::remove(QDir(dir).filePath(QString::fromLatin1(DatabaseStateRecord::kFileName)));
  if (evicted && !evict(file)) return -1;
  if (!evicted) {
    // Warm: the whole file read once, as a second start finds it.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    while (!f.read(1 << 20).isEmpty()) {
    }
  }
  QElapsedTimer clock;
  clock.start();
  AppDatabase db(dir, productionStrategy());
  drive(db.run([](AppDatabase&) {}));
  const double ms = double(clock.nsecsElapsed()) / 1e6;
  const auto expected = everyPage ? AppDatabase::PageCheck::Full : AppDatabase::PageCheck::Light;
  return db.lastPageCheck() == expected ? ms : -1;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  bench_support::BenchOut out(args);
  QString root = QDir::temp().filePath(QStringLiteral("tallora_db_open_bench"));
  QList<int> sizes{10, 100, 600};
  for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == QLatin1String("--shops")) root = args[i + 1];
    if (args[i] == QLatin1String("--sizes")) {
      sizes.clear();
      for (const QString& s : args[i + 1].split(QLatin1Char(','))) sizes << s.toInt();
    }
  }
  if (bench_support::smoke()) sizes = {1};
  const int runs = bench_support::sized(5, 1);

  std::printf("%-8s %-8s %-12s %10s %10s %10s\n", "shop", "cache", "check", "file_mb", "open_ms", "growth_ms");
  bool failed = false;
  for (const bool evicted : {false, true}) {
    for (const bool everyPage : {true, false}) {
      double smallest = -1;
      for (const int megabytes : sizes) {
        const QString dir = shopDir(root, megabytes);
        makeShop(dir, megabytes);
        // The first opening after making or after the other mode leaves the record as this mode needs it.
        openOnce(dir, everyPage, false);
        std::vector<double> times;
        for (int r = 0; r < runs; ++r) times.push_back(openOnce(dir, everyPage, evicted));
        if (*std::min_element(times.begin(), times.end()) < 0) {
          std::fprintf(stderr, "the %d MB opening did not check as asked\n", megabytes);
          failed = true;
          continue;
        }
        const double ms = median(times);
        if (smallest < 0) smallest = ms;
        const double fileMb =
            double(QFileInfo(QDir(dir).filePath(QString::fromLatin1(AppDatabase::kFileName))).size()) / 1e6;
        const char* cache = evicted ? "evicted" : "cached";
        const char* check = everyPage ? "every_page" : "clean_close";
        std::printf("%-8s %-8s %-12s %10.1f %10.1f %10.1f\n", qUtf8Printable(QStringLiteral("%1MB").arg(megabytes)),
                    cache, check, fileMb, ms, ms - smallest);
        std::fflush(stdout);
        out.add(QStringLiteral("open/%1MB/%2/%3").arg(megabytes).arg(cache, check),
                {{"real_time", ms}, {"file_mb", fileMb}, {"growth_ms", ms - smallest}});
      }
    }
  }
  if (!out.write(argv[0])) return 1;
  return failed ? 1 : 0;
}
