/*
 * Checks the log service in two layers: first its text functions (sanitising, entry layout,
 * timestamps, trimming), then the file it keeps, through opening, logging, reading, clearing and
 * stopping. The service and the current clock are global, so the fixture stops the service and
 * sets the clock around each test, with a fresh temporary folder. Virtual time stands still unless
 * a test advances it, which lets expected entries be built with exact timestamps and compared with
 * the file's text. Old content is written to the file before init, because init is what trims it.
 */
#include "base/async/detach.h"
#include "base/time/virtual_time_source.h"
#include "services/log/local_log_service.h"
#include "support/async_test.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

using testing_support::runTask;

namespace {

// The line that ends each formatted entry.
const QString kSeparatorLine = QString(40, QLatin1Char('-')) + QLatin1Char('\n');

class LocalLogTest : public ::testing::Test {
protected:
  void SetUp() override {
    LocalLogService::stop();
    TimeSource::setCurrent(&clock_);
    ASSERT_TRUE(dir_.isValid());
  }
  void TearDown() override {
    LocalLogService::stop();
    TimeSource::setCurrent(nullptr);
  }

  // Works without a started service, so a test can prepare the file before init.
  QString path() const { return dir_.filePath(LocalLogService::fileName()); }
  QString read() const {
    QFile f(path());
    // A missing file reads as an empty string, and malformed UTF-8 comes back as replacement
    // characters; a test that cares about exact bytes has to open the file itself.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  void write(const QByteArray& bytes) const {
    QFile f(path());
    // A failed ASSERT returns only from this helper; the calling test carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  void write(const QString& text) const { write(text.toUtf8()); }
  void init() { runTask(LocalLogService::init(dir_.path(), QStringLiteral("1.4.0"), QStringLiteral("27"))); }

  // An entry dated `daysAgo` days before the virtual now.
  QString entry(int daysAgo, const QString& message) const {
    // With the clock at its start, entry(10, ...) is dated 2026-01-05 and entry(60, ...) would be
    // dated 2025-11-16.
    return LocalLogService::formatEntry(clock_.localNow().addDays(-daysAgo), message);
  }
  QString sessionEntry() const {
    // Stamped with the clock as it is now, so after an advance this describes a session opened at
    // the later time.
    return LocalLogService::formatEntry(clock_.localNow(), LocalLogService::sessionStartMessage(QStringLiteral("1.4.0"),
                                                                                                QStringLiteral("27")));
  }

  VirtualTimeSource clock_;  // 2026-01-15 09:00:00 local
  QTemporaryDir dir_;
};

TEST(LocalLogSanitize, ReplacesControlCharacters) {
  struct Case {
    QString in;
    QString out;
  };
  const QString nul(QChar(0));
  // A run of nulls becomes one marker with its length, so three give "[3 bytes nulos]", and
  // separate runs are counted separately. Other control characters become one "?" each, while tab,
  // line feed, carriage return and 0x7f pass through.
  const Case cases[] = {
      {QStringLiteral("a") + nul + nul + nul + QStringLiteral("b\a"), QStringLiteral("a[3 bytes nulos]b?")},
      {nul, QStringLiteral("[1 bytes nulos]")},
      {nul + QStringLiteral("x") + nul + nul, QStringLiteral("[1 bytes nulos]x[2 bytes nulos]")},
      {QStringLiteral("tab\tlf\ncr\r"), QStringLiteral("tab\tlf\ncr\r")},
      {QStringLiteral("\x01\x08\x0b\x0c\x0e\x1b\x1f"), QStringLiteral("???????")},
      {QStringLiteral("ñ ₡ 🔥 \x7f"), QStringLiteral("ñ ₡ 🔥 \x7f")},
  };
  for (const Case& c : cases) EXPECT_EQ(LocalLogService::sanitize(c.in), c.out) << c.in.toStdString();
}

TEST(LocalLogFormat, EntryLayout) {
  const QDateTime at(QDate(2026, 3, 7), QTime(14, 5, 9, 250));
  // Without an error or a stack trace their headings are left out too.
  EXPECT_EQ(LocalLogService::formatEntry(at, QStringLiteral("🤖 [Main] hola\x07")),
            QStringLiteral("[2026-03-07 14:05:09.250] 🤖 [Main] hola?\n") + kSeparatorLine);
  // The stack trace is written as it is; message and error are sanitised.
  EXPECT_EQ(LocalLogService::formatEntry(at, QStringLiteral("m"), QStringLiteral("e\x01"),
                                         QStringLiteral("#0 f\x01\n#1 g")),
            QStringLiteral("[2026-03-07 14:05:09.250] m\nERROR: e?\nSTACKTRACE:\n#0 f\x01\n#1 g\n") + kSeparatorLine);
}

TEST(LocalLogFormat, MicrosecondsFollowTheMillisecondsUnlessZero) {
  // Microseconds since the epoch. It is built from local time and printed as local time, so the
  // expected text is the same in any time zone. The extra digits are padded: 5 microseconds after
  // .250 gives .250005.
  const qint64 at = QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9, 250)).toMSecsSinceEpoch() * 1000;
  const struct {
    qint64 micros;
    const char* text;
  } cases[] = {
      {at + 317, "2026-03-07 14:05:09.250317"},
      {at + 5, "2026-03-07 14:05:09.250005"},
      {at + 999, "2026-03-07 14:05:09.250999"},
      {at, "2026-03-07 14:05:09.250"},
  };
  for (const auto& c : cases) EXPECT_EQ(LocalLogService::timestamp(c.micros), QString::fromLatin1(c.text));
  EXPECT_EQ(LocalLogService::formatEntry(at + 317, QStringLiteral("m")),
            QStringLiteral("[2026-03-07 14:05:09.250317] m\n") + kSeparatorLine);
}

TEST(LocalLogFormat, SessionStartMessage) {
  // The end of the message depends on the machine, so it is composed from the service's own
  // answers.
  const QString system = LocalLogService::platformName() + QLatin1Char(' ') + LocalLogService::systemVersion();
  EXPECT_EQ(LocalLogService::sessionStartMessage(QStringLiteral("1.4.0"), QStringLiteral("27")),
            QStringLiteral("=== INICIO DE SESIÓN APP POS === v1.4.0+27 · ") + system);
  // With neither version nor build number, a single "?" replaces both and the "+" disappears.
  EXPECT_EQ(LocalLogService::sessionStartMessage({}, {}),
            QStringLiteral("=== INICIO DE SESIÓN APP POS === v? · ") + system);
}

TEST(LocalLogTrimText, Rules) {
  // Sixty days before the virtual clock's 2026-01-15. ISO dates sort as text in date order.
  const QString cutoff = QStringLiteral("2025-11-16");
  const QString old = QStringLiteral("[2025-11-06 10:00:00.000] viejo\n") + kSeparatorLine;
  const QString recent = QStringLiteral("[2026-01-05 10:00:00.000] reciente\n") + kSeparatorLine;
  const QString onCutoff = QStringLiteral("[2025-11-16 00:00:00.000] limite\n") + kSeparatorLine;
  struct Case {
    const char* name;
    QString in;
    QString out;
  };
  // Trimming looks for one cut point, the first line starting with a bracketed date on or after
  // the cut-off, and keeps all that follows, even older dates. If there are dated lines but none
  // is recent enough, the result is empty; if no line starts with a date, the text stays whole. In
  // the last case the recent date is in mid-line, so only the old entry counts and nothing is
  // left.
  const Case cases[] = {
      {"old then recent keeps from the recent one", old + old + recent + recent, recent + recent},
      {"all old empties", old + old, QString()},
      {"the cut-off day itself is kept", old + onCutoff, onCutoff},
      {"no entry start is kept whole", QStringLiteral("texto suelto\n"), QStringLiteral("texto suelto\n")},
      {"leading text before a recent entry goes", QStringLiteral("basura\n") + recent, recent},
      {"a line beginning with a date inside a message counts",
       QStringLiteral("[2026-01-05 1] a\n[2025-01-01] dentro\n") + recent,
       QStringLiteral("[2026-01-05 1] a\n[2025-01-01] dentro\n") + recent},
      {"a bracket not at a line start does not", QStringLiteral("x [2026-01-05] y\n") + old, QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(LocalLogService::trimText(c.in, cutoff), c.out) << c.name;
}

TEST_F(LocalLogTest, InitOnNewFileWritesOnlyTheSessionEntry) {
  init();
  // The name is spelled out here, so a change to fileName() does not go unnoticed by the tests
  // that use path().
  EXPECT_EQ(LocalLogService::filePath(), QDir(dir_.path()).absoluteFilePath(QStringLiteral("pos_error_log.txt")));
  EXPECT_EQ(read(), sessionEntry());
}

TEST_F(LocalLogTest, EntriesOnTheSystemClockCarryTheirMicroseconds) {
  // Returns to the system clock, since the virtual one gives whole milliseconds here. The stamps
  // can't be predicted, so the test counts them by pattern.
  TimeSource::setCurrent(nullptr);
  init();
  for (int i = 0; i < 20; ++i) LocalLogService::log(QStringLiteral("entrada %1").arg(i));
  // The multiline option lets "^" match at each line start and not just at the start of the file.
  const QRegularExpression stamp(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.(\\d{3}|\\d{6})\\] "),
                                 QRegularExpression::MultilineOption);
  int entries = 0;
  int withMicros = 0;
  for (auto it = stamp.globalMatch(read()); it.hasNext();) {
    ++entries;
    if (it.next().captured(1).size() == 6) ++withMicros;
  }
  EXPECT_EQ(entries, 21);  // the session start and the 20 entries
  // Each has a one-in-a-thousand chance of a whole millisecond.
  EXPECT_GE(withMicros, 15);
}

TEST_F(LocalLogTest, LogWritesSanitisedEntries) {
  init();
  const QString nul(QChar(0));
  LocalLogService::log(QStringLiteral("❌ [Caja] a") + nul + nul + nul + QStringLiteral("b\a\tc"),
                       QStringLiteral("boom"));
  // Read straight after log with no event loop between: on the UI thread an entry is in the file
  // when the call returns.
  EXPECT_EQ(read(), sessionEntry() +
                        QStringLiteral("[2026-01-15 09:00:00.000] ❌ [Caja] a[3 bytes nulos]b?\tc\nERROR: boom\n") +
                        kSeparatorLine);
}

TEST_F(LocalLogTest, AllOldEntriesAreDroppedAtStart) {
  // 61 days back is 2025-11-15, one day before the cut-off.
  write(entry(61, QStringLiteral("a")) + entry(90, QStringLiteral("b")));
  init();
  EXPECT_EQ(read(), sessionEntry());
}

TEST_F(LocalLogTest, KeepsFromTheFirstEntryWithinSixtyDays) {
  // The 70-day entry stays because it follows a recent one: the trim removes a leading part and
  // does not filter entry by entry.
  const QString kept =
      entry(10, QStringLiteral("diez")) + entry(70, QStringLiteral("fuera de orden")) + entry(1, QStringLiteral("uno"));
  write(entry(70, QStringLiteral("setenta")) + entry(65, QStringLiteral("sesenta y cinco")) + kept);
  init();
  EXPECT_EQ(read(), kept + sessionEntry());
}

TEST_F(LocalLogTest, UntouchedWhenNothingIsRemoved) {
  // Malformed UTF-8 is only rewritten when the trim removed something.
  const QByteArray bytes = entry(3, QStringLiteral("a")).toUtf8() + "\xff\xfe\n" + kSeparatorLine.toUtf8();
  // 0xff and 0xfe are never valid in UTF-8. Decoding and rewriting them would put replacement
  // characters in their place, so identical bytes show that the file was not rewritten.
  write(bytes);
  init();
  QFile f(path());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Only the beginning is compared, because init appends the session entry.
  EXPECT_TRUE(f.readAll().startsWith(bytes));
}

TEST_F(LocalLogTest, LongLogIsCutAtAnEntryStart) {
  // Five days old, so age removes nothing and only the length limit can cut.
  const QString one = entry(5, QStringLiteral("entrada ") + QString(200, QLatin1Char('x')));
  // One entry has 276 characters, so 6'000'000 / 276 + 1 = 21'740 copies make 6'000'240.
  const QString big = one.repeated(6'000'000 / one.size() + 1);
  write(big);
  init();
  const QString text = read();
  ASSERT_TRUE(text.endsWith(sessionEntry()));
  const QString trimmed = text.left(text.size() - sessionEntry().size());
  EXPECT_LE(trimmed.size(), LocalLogService::kMaxChars);
  // Moving the cut forward to the next entry start loses less than one entry, 276 characters,
  // hence the margin of 300.
  EXPECT_GT(trimmed.size(), LocalLogService::kMaxChars - 300);
  EXPECT_TRUE(big.endsWith(trimmed));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[\\d{4}-\\d{2}-\\d{2} ")).match(trimmed).hasMatch());
  // The character just before the kept part ends a line, so the cut did not fall inside one.
  EXPECT_TRUE(big.mid(big.size() - trimmed.size() - 1, 1) == QStringLiteral("\n"));
}

// The trim runs before the session's first entry: entries logged before init
// and while the trim runs are written after it, never overwritten by it.
TEST_F(LocalLogTest, EntriesLoggedDuringTheTrimFollowTheSessionEntry) {
  const QString recent = entry(5, QString(500, QLatin1Char('y')));
  // The old first entry makes the trim work by age as well as by length.
  write(entry(80, QStringLiteral("viejo")) + recent.repeated(6'000'000 / recent.size() + 1));

  LocalLogService::log(QStringLiteral("antes de abrir"));
  // Not awaited yet, so the opening is still under way while the clock moves and the next entry is
  // logged.
  auto opening = LocalLogService::init(dir_.path(), QStringLiteral("1.4.0"), QStringLiteral("27"));
  // Gives the next entry a stamp of its own, 09:00:01.000, which shows that entries held back keep
  // the time of the log call and not that of the writing.
  clock_.advance(1'000);
  LocalLogService::log(QStringLiteral("durante el recorte"), QStringLiteral("e"));
  runTask(std::move(opening));
  LocalLogService::log(QStringLiteral("después"));

  const QString text = read();
  EXPECT_FALSE(text.contains(QStringLiteral("viejo")));
  const qsizetype session = text.indexOf(QStringLiteral("=== INICIO DE SESIÓN APP POS ==="));
  const qsizetype before = text.indexOf(QStringLiteral("antes de abrir"));
  const qsizetype during = text.indexOf(QStringLiteral("durante el recorte"));
  const qsizetype after = text.indexOf(QStringLiteral("después"));
  // Above 0 and not just found: the trimmed old text has to come before the session entry.
  ASSERT_GT(session, 0);
  EXPECT_LT(session, before);
  EXPECT_LT(before, during);
  EXPECT_LT(during, after);
  EXPECT_TRUE(text.contains(QStringLiteral("[2026-01-15 09:00:01.000] durante el recorte\nERROR: e\n")));
  EXPECT_LE(text.left(text.indexOf(QStringLiteral("[2026-01-15 09:00:01.000]"))).size(), LocalLogService::kMaxChars);
}

// A stop while an opening trims: the opening ends after the stop and must
// leave the stopped state, and the next opening, as they are.
TEST_F(LocalLogTest, AnOpeningCutShortByAStopLeavesTheNextOneAlone) {
  write(entry(5, QStringLiteral("reciente")));
  auto cutShort = LocalLogService::init(dir_.path(), QStringLiteral("1.4.0"), QStringLiteral("27"));
  LocalLogService::stop();
  // The interrupted opening is run to its end, because its last steps are the ones that could
  // disturb the stopped state.
  runTask(std::move(cutShort));
  EXPECT_FALSE(LocalLogService::isStarted());

  init();
  LocalLogService::log(QStringLiteral("después"));
  const QString text = read();
  // A count of 1 shows that the interrupted opening left no session entry of its own.
  EXPECT_EQ(text.count(QStringLiteral("=== INICIO DE SESIÓN APP POS ===")), 1) << text.toStdString();
  EXPECT_LT(text.indexOf(QStringLiteral("=== INICIO DE SESIÓN APP POS ===")), text.indexOf(QStringLiteral("después")));
}

TEST_F(LocalLogTest, SecondInitTrimsAgainAndMarksANewSession) {
  init();
  LocalLogService::log(QStringLiteral("uno"));
  // 61 days are 5'270'400'000 ms, more than a 32-bit int holds, so the product is computed as long
  // long.
  clock_.advance(61LL * 24 * 3600 * 1000);
  // Without arguments the folder, version and build number of the first opening stay in use, as
  // the comparison with sessionEntry() shows.
  runTask(LocalLogService::init());
  EXPECT_EQ(read(), sessionEntry());
}

TEST_F(LocalLogTest, ReadLogsShowsSmallFilesWholeAndLargeOnesFromAnEntryStart) {
  EXPECT_EQ(runTask(LocalLogService::readLogs()), QStringLiteral("El archivo de logs está vacío o no existe."));
  init();
  // A file that exists but is empty reads as an empty string; the notice above appeared when no
  // file had been opened.
  write(QByteArray());
  EXPECT_EQ(runTask(LocalLogService::readLogs()), QString());

  const QString small = entry(0, QStringLiteral("pequeño\x07"));
  write(small);
  EXPECT_EQ(runTask(LocalLogService::readLogs()), LocalLogService::sanitize(small));

  QString big;
  int i = 0;
  qsizetype bytes = 0;
  while (bytes < 300'000) {
    const QString e = entry(1, QStringLiteral("línea %1 ñandú").arg(i++));
    big += e;
    // The viewer's limit is in bytes, and "í", "ñ" and "ú" take two each in UTF-8, so characters
    // would undercount.
    bytes += e.toUtf8().size();
  }
  write(big);
  const QString shown = runTask(LocalLogService::readLogs());
  const QString prefix = QStringLiteral("(Mostrando solo lo más reciente — archivo completo: ") +
                         QDir(dir_.path()).absoluteFilePath(QStringLiteral("pos_error_log.txt")) +
                         QStringLiteral(")\n\n");
  ASSERT_TRUE(shown.startsWith(prefix));
  const QString body = shown.mid(prefix.size());
  EXPECT_TRUE(body.startsWith(QStringLiteral("[")));
  EXPECT_TRUE(big.endsWith(body));
  EXPECT_LE(body.toUtf8().size(), LocalLogService::kViewerTailBytes);
  // An entry here is under 90 bytes, so starting at the next entry start costs far less than the
  // 200 allowed.
  EXPECT_GT(body.toUtf8().size(), LocalLogService::kViewerTailBytes - 200);
}

TEST_F(LocalLogTest, ClearLogsEmptiesTheFileAndLoggingGoesOn) {
  init();
  LocalLogService::log(QStringLiteral("uno"));
  runTask(LocalLogService::clearLogs());
  // Clearing removes the session entry too and writes no new one.
  EXPECT_EQ(read(), QString());
  LocalLogService::log(QStringLiteral("dos"));
  // The entry has to be at the very start; writing on from the old position would leave a gap of
  // null bytes before it.
  EXPECT_EQ(read(), entry(0, QStringLiteral("dos")));
}

TEST_F(LocalLogTest, WithoutADocumentsFolderTheLogStaysOff) {
  LocalLogService::log(QStringLiteral("antes"));
  // Without a folder there is no path: entries from before and after this call create no file, and
  // reading and clearing must still complete.
  runTask(LocalLogService::init(QString(), QStringLiteral("1.4.0"), QStringLiteral("27")));
  LocalLogService::log(QStringLiteral("después"));
  EXPECT_EQ(LocalLogService::filePath(), QString());
  EXPECT_EQ(runTask(LocalLogService::readLogs()), QStringLiteral("El archivo de logs está vacío o no existe."));
  runTask(LocalLogService::clearLogs());
  EXPECT_TRUE(QDir(dir_.path()).isEmpty());
}

TEST_F(LocalLogTest, OnAReadOnlyDiskItsFailuresAreSaidInItsOwnSpanish) {
  const QString disk = dir_.filePath(QStringLiteral("disco"));
  ASSERT_TRUE(QDir().mkpath(disk));
  const QByteArray diskName = QFile::encodeName(disk);
  // Mounting needs privileges, so the test is skipped without them. A read-only disk also refuses
  // root, which file permissions would not.
  if (::mount("tmpfs", diskName.constData(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a disk here";
  {
    // The block closes the file before the remount, which the system refuses while a file on the
    // disk is open for writing.
    QFile old(disk + QLatin1Char('/') + LocalLogService::fileName());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The 90-day entry gives the trim something to remove; otherwise it would not try to rewrite
    // the file and no trim failure would be reported.
    old.write((entry(90, QStringLiteral("viejo")) + entry(1, QStringLiteral("reciente"))).toUtf8());
  }
  ASSERT_EQ(::mount(nullptr, diskName.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);

  testing::internal::CaptureStderr();
  runTask(LocalLogService::init(disk, QStringLiteral("1.4.0"), QStringLiteral("27")));
  LocalLogService::log(QStringLiteral("uno"));
  runTask(LocalLogService::clearLogs());
  const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
  // Stopped before the unmount, which fails while a file on the disk is still open.
  LocalLogService::stop();
  ::umount(diskName.constData());

  const QString reason =
      QStringLiteral("No hay permiso para escribir en ") + disk + QStringLiteral(": el disco es de solo lectura.");
  EXPECT_TRUE(said.contains(QStringLiteral("No se pudo recortar el log: ") + reason)) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("No se pudo escribir en el log: ") + reason)) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("Error al limpiar logs: ") + reason)) << said.toStdString();
  // The system's own words come only as a detail after the Spanish.
  const QString system = QString::fromLocal8Bit(std::strerror(EROFS));
  // Equal counts mean that the system's text appears nowhere outside the detail in brackets.
  EXPECT_EQ(said.count(system), said.count(QStringLiteral("(detalle del sistema: ") + system + u')'))
      << said.toStdString();
}

QCoro::Task<void> failLater() {
  // Sleeps on the current clock, so under the fixture the failure comes when the test advances it
  // by 10 ms, with no caller awaiting the task.
  co_await TimeSource::current().sleep(10);
  throw std::runtime_error("sin conexión");
}

TEST_F(LocalLogTest, IsTheSinkOfDetachedWork) {
  init();
  detach(failLater(), QStringLiteral("SyncManager::processPendingSales"));
  // The sleeper resumes and throws within this call, so the entry can be read immediately
  // afterwards.
  clock_.advance(10);
  EXPECT_TRUE(read().endsWith(
      QStringLiteral("🔥 [Async] Error no controlado en SyncManager::processPendingSales\nERROR: sin conexión\n") +
      kSeparatorLine))
      << read().toStdString();
}

TEST_F(LocalLogTest, LogFromAnotherThreadIsPostedToTheUiThread) {
  init();
  std::thread worker([] { LocalLogService::log(QStringLiteral("desde otro hilo")); });
  // After the join the log call has returned, yet nothing is in the file: the entry waits in the
  // UI thread's event queue until processEvents runs.
  worker.join();
  EXPECT_FALSE(read().contains(QStringLiteral("desde otro hilo")));
  QCoreApplication::processEvents();
  EXPECT_TRUE(read().contains(QStringLiteral("desde otro hilo")));
}

}  // namespace
