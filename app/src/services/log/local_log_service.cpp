/*
 * Keeps a text log that is appended to from the UI thread and trimmed or emptied on a single
 * background thread. One process-wide state decides what happens to an entry: held in memory
 * before the log opens or while a file job runs, dropped when opening failed, otherwise appended
 * at once. A file job raises a counter before it is awaited and lowers it afterwards, and the held
 * entries are written when the counter is back at zero. stop() waits for the jobs and resets the
 * state, and a generation number tells coroutines resumed later to leave it alone.
 */
#include "services/log/local_log_service.h"

#include "base/async/detach.h"
#include "base/io/atomic_file.h"
#include "base/time/time_source.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QSysInfo>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kNotFound = QStringLiteral("El archivo de logs está vacío o no existe.");
const QString kTailPrefix = QStringLiteral("(Mostrando solo lo más reciente — archivo completo: ");
const QString kSessionStart = QStringLiteral("=== INICIO DE SESIÓN APP POS === v");
const QString kUnhandledAsync = QStringLiteral("🔥 [Async] Error no controlado en ");
const QString kSeparator = QString(40, QLatin1Char('-'));

// NotOpened holds entries for a coming init, Off drops them, and On appends them or holds them
// while a file job runs.
enum class Mode { NotOpened, Off, On };

struct State {
  Mode mode = Mode::NotOpened;
  QString path;
  // The last init's arguments are kept even when that init failed, so the init() without arguments
  // can try again.
  QString documentsDir;
  QString version;
  QString buildNumber;
  bool haveInitArguments = false;
  int fileJobsRunning = 0;  // trims and clears on the file thread
  QStringList waiting;      // entries held until the file is free
  int sessionsWaiting = 0;  // session-start entries at the front of `waiting`
  bool reportedFullQueue = false;
};

// Process-wide on purpose, like Qt's own message handler: every layer and
// thread logs here without a container at hand, and the file is one per process.
State& state() {
  static State s;
  return s;
}

// Counts the stops: a file job awaited across a stop finds it changed and
// leaves the state the stop reset alone.
quint64& stops() {
  static quint64 n = 0;
  return n;
}

// One thread, so trims and clears reach the file in the order they were asked.
QThreadPool& fileThread() {
  static QThreadPool pool;
  // The static initializer sets the limit once, before the pool is first handed out.
  static const bool configured = [] {
    pool.setMaxThreadCount(1);
    return true;
  }();
  (void)configured;
  return pool;
}

void console(const QString& line) { std::fprintf(stderr, "%s\n", qUtf8Printable(line)); }

bool isLineBreak(QChar c) {
  const char16_t u = c.unicode();
  return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029;
}

// Accepts ASCII digits alone, unlike QChar::isDigit, because the dates are later compared as plain
// text.
bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// A line beginning "[" and a date "dddd-dd-dd".
bool isEntryStart(const QString& t, qsizetype p) {
  if (p < 0 || p + 11 > t.size() || t.at(p) != QLatin1Char('[')) return false;
  // Position 0 counts as a line start. A bracketed date in the middle of a message line is not
  // taken for a new entry.
  if (p > 0 && !isLineBreak(t.at(p - 1))) return false;
  for (int i = 1; i <= 10; ++i) {
    const QChar c = t.at(p + i);
    // In "[2026-03-01" the dashes stand at offsets 5 and 8 from the bracket. The shape is tested,
    // not the calendar, so "[9999-99-99" passes too.
    if (i == 5 || i == 8) {
      if (c != QLatin1Char('-')) return false;
    } else if (!isDigit(c)) {
      return false;
    }
  }
  return true;
}

qsizetype lastEntryStart(const QString& t) {
  qsizetype from = -1;
  while (true) {
    const qsizetype i = t.lastIndexOf(QLatin1Char('['), from);
    if (i < 0) return -1;
    if (isEntryStart(t, i)) return i;
    // Stepping back from 0 would give -1, which lastIndexOf reads as the last character, and the
    // search would start over without end.
    if (i == 0) return -1;
    from = i - 1;
  }
}

QString dateAt(const QString& t, qsizetype entryStart) { return t.mid(entryStart + 1, 10); }

const QString kWriteFailed = QStringLiteral("❌ No se pudo escribir en el log: ");

// The log's own Spanish, with the system's words only as a detail.
QString systemDetail(const QString& text) { return QStringLiteral(" (detalle del sistema: ") + text + u')'; }

QString writeFailure(int error, const QString& path) {
  return fileWriteReason(error, QDir::toNativeSeparators(QFileInfo(path).absolutePath())) +
         systemDetail(QString::fromLocal8Bit(std::strerror(error)));
}

QString readFailure(const QString& path, const QFile& file) {
  return QStringLiteral("no se pudo leer ") + QDir::toNativeSeparators(path) + systemDetail(file.errorString());
}

// Runs on the file thread. Returns an error text, empty on success.
QString trimFile(const QString& path, const QString& cutoffDate) {
  QFile file(path);
  if (!file.exists()) return {};
  if (!file.open(QIODevice::ReadOnly)) return readFailure(path, file);
  const QString original = QString::fromUtf8(file.readAll());
  if (file.error() != QFileDevice::NoError) return readFailure(path, file);
  file.close();

  const QString trimmed = LocalLogService::trimText(original, cutoffDate);
  // Trimming only removes characters, so an equal length means an unchanged text and the file need
  // not be rewritten.
  if (trimmed.size() == original.size()) return {};

  // Written aside and renamed over the log, so a failure leaves it as it was.
  try {
    AtomicFile out(path);
    out.write(trimmed.toUtf8());
    out.commit();
  } catch (const FileWriteError& e) {
    return e.reason();
  }
  return {};
}

QString clearFile(const QString& path) {
  if (!QFileInfo::exists(path)) return {};
  // O_TRUNC empties the file as it opens. Without O_CREAT, a file that vanished after the check is
  // reported as an error instead of being created.
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return writeFailure(errno, path);
  ::close(fd);
  return {};
}

void appendToFile(const QString& path, const QString& text) {
  // Opened anew for each append, because a trim renames another file over this path and a
  // descriptor kept open would go on writing to the replaced one.
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    console(kWriteFailed + writeFailure(errno, path));
    return;
  }
  const QByteArray bytes = text.toUtf8();
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  // write() may take fewer bytes than asked, so the loop moves on by what was taken. An
  // interrupted call is repeated, and a result of zero is reported as a full disk so that the loop
  // ends.
  while (left > 0) {
    const ssize_t n = ::write(fd, data, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      console(kWriteFailed + writeFailure(n < 0 ? errno : ENOSPC, path));
      break;
    }
    data += n;
    left -= n;
  }
  ::close(fd);
}

// Writes what waited, once no job holds the file.
void writeWaiting() {
  State& s = state();
  if (s.mode != Mode::On || s.fileJobsRunning > 0 || s.waiting.isEmpty()) return;
  const QString text = s.waiting.join(QString());
  s.waiting.clear();
  // The session entries left with the queue; a stale count would place the next one at a wrong
  // index.
  s.sessionsWaiting = 0;
  appendToFile(s.path, text);
}

void hold(const QString& entry) {
  State& s = state();
  // A full queue keeps the oldest entries and refuses new ones. The console is told once, until
  // stop() resets the flag.
  if (s.waiting.size() >= LocalLogService::kMaxWaitingEntries) {
    if (!s.reportedFullQueue) console(QStringLiteral("⚠️ [Log] Log sin abrir: se descartan las entradas nuevas"));
    s.reportedFullQueue = true;
    return;
  }
  s.waiting.append(entry);
}

// Sixty days before 2 March 2026 is 1 January 2026, so entries dated "2026-01-01" are still kept,
// whatever their hour (leaving clock changes aside).
QString cutoffDateFor(const QDateTime& now) {
  return now.addSecs(-LocalLogService::kRetentionSeconds).date().toString(QStringLiteral("yyyy-MM-dd"));
}

// Without an application object there is no thread to post to, so the caller counts as the UI
// thread and logs directly.
bool onUiThread() {
  auto* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

}  // namespace

QString LocalLogService::fileName() { return QStringLiteral("pos_error_log.txt"); }

QString LocalLogService::platformName() {
#if defined(Q_OS_MACOS)
  return QStringLiteral("macos");
#elif defined(Q_OS_WIN)
  return QStringLiteral("windows");
#elif defined(Q_OS_LINUX)
  return QStringLiteral("linux");
#else
  return QSysInfo::productType();
#endif
}

QString LocalLogService::systemVersion() { return QSysInfo::prettyProductName(); }

QString LocalLogService::sanitize(const QString& text) {
  const auto isReplaced = [](char16_t u) { return u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r'; };
  qsizetype i = 0;
  while (i < text.size() && !isReplaced(text.at(i).unicode())) ++i;
  // Text with nothing to replace is returned as it came, without building a new string.
  if (i == text.size()) return text;

  QString out = text.left(i);
  out.reserve(text.size() + 16);
  while (i < text.size()) {
    const char16_t u = text.at(i).unicode();
    if (u == 0) {
      // A run of NULs collapses into one mark: "ab", three NULs and "c" become "ab[3 bytes
      // nulos]c".
      qsizetype run = 0;
      while (i < text.size() && text.at(i).unicode() == 0) {
        ++run;
        ++i;
      }
      out += QLatin1Char('[') + QString::number(run) + QStringLiteral(" bytes nulos]");
      continue;
    }
    out += isReplaced(u) ? QChar(u'?') : text.at(i);
    ++i;
  }
  return out;
}

QString LocalLogService::timestamp(qint64 atMicros) {
  // Rounds down for times before the epoch as well, so the remainder stays within 0 to 999: -1
  // gives -1 ms and 999 µs, where plain division would give 0 ms and -1 µs.
  const qint64 ms = atMicros >= 0 ? atMicros / 1000 : -((-atMicros + 999) / 1000);
  const int micros = int(atMicros - ms * 1000);
  QString text = QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  // Padded to three digits to extend the milliseconds: 1,005 µs ends in ".001005".
  if (micros != 0) text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
  return text;
}

QString LocalLogService::formatEntry(const QDateTime& at, const QString& message, const QString& error,
                                     const QString& stackTrace) {
  return formatEntry(at.toMSecsSinceEpoch() * 1000, message, error, stackTrace);
}

QString LocalLogService::formatEntry(qint64 atMicros, const QString& message, const QString& error,
                                     const QString& stackTrace) {
  QString entry;
  entry.reserve(message.size() + error.size() + stackTrace.size() + 96);
  entry += QLatin1Char('[') + timestamp(atMicros) + QStringLiteral("] ");
  entry += sanitize(message) + QLatin1Char('\n');
  if (!error.isEmpty()) entry += QStringLiteral("ERROR: ") + sanitize(error) + QLatin1Char('\n');
  if (!stackTrace.isEmpty()) entry += QStringLiteral("STACKTRACE:\n") + stackTrace + QLatin1Char('\n');
  entry += kSeparator + QLatin1Char('\n');
  return entry;
}

QString LocalLogService::sessionStartMessage(const QString& version, const QString& buildNumber) {
  // Version "1.4.0" with build "27" reads "v1.4.0+27"; an empty version gives "v?" and leaves the
  // build number out.
  const QString label = version.isEmpty() ? QStringLiteral("?") : version + QLatin1Char('+') + buildNumber;
  return kSessionStart + label + QStringLiteral(" · ") + platformName() + QLatin1Char(' ') + systemVersion();
}

qsizetype LocalLogService::firstEntryStart(const QString& text, qsizetype from) {
  while (from >= 0 && from < text.size()) {
    const qsizetype i = text.indexOf(QLatin1Char('['), from);
    if (i < 0) return -1;
    if (isEntryStart(text, i)) return i;
    from = i + 1;
  }
  return -1;
}

QString LocalLogService::trimText(const QString& text, const QString& cutoffDate) {
  QString t = text;
  for (qsizetype p = firstEntryStart(t); p >= 0; p = firstEntryStart(t, p + 1)) {
    // Dates written as yyyy-MM-dd sort as text in calendar order. The first entry on or after the
    // cutoff becomes the start, and whatever stood before it goes, including loose lines.
    if (dateAt(t, p) >= cutoffDate) {
      if (p > 0) t = t.mid(p);
      break;
    }
  }
  const qsizetype last = lastEntryStart(t);
  // When the loop found no entry recent enough, the last one is old too and the text is emptied.
  // Text without an entry start is kept.
  if (last >= 0 && dateAt(t, last) < cutoffDate) t.clear();

  if (t.size() > kMaxChars) {
    t = t.right(kMaxChars);
    const qsizetype p = firstEntryStart(t);
    // The cut by length can fall inside an entry, so its remainder is dropped up to the next entry
    // start. With none in the tail, the tail stays whole.
    if (p > 0) t = t.mid(p);
  }
  return t;
}

QCoro::Task<void> LocalLogService::init(QString documentsDir, QString version, QString buildNumber) {
  State& s = state();
  s.documentsDir = documentsDir;
  s.version = version;
  s.buildNumber = buildNumber;
  s.haveInitArguments = true;

  if (documentsDir.isEmpty() || !QDir().mkpath(documentsDir)) {
    console(QStringLiteral("❌ Error al iniciar servicio de logs: ") +
            (documentsDir.isEmpty() ? QStringLiteral("carpeta de documentos desconocida")
                                    : QStringLiteral("no se pudo crear ") + documentsDir));
    // A log opened earlier stays on with its old path; otherwise the held entries are discarded,
    // since no file will receive them.
    if (s.mode != Mode::On) {
      s.mode = Mode::Off;
      s.waiting.clear();
      s.sessionsWaiting = 0;
    }
    co_return;
  }

  s.path = QDir(documentsDir).absoluteFilePath(fileName());
  s.mode = Mode::On;
  // Start-up installs its crash handler as the sink; a later init (the
  // sign-in dialog's) must not take its place.
  if (!hasUnhandledErrorSink())
    setUnhandledErrorSink([](const QString& where, const QString& error) { log(kUnhandledAsync + where, error); });

  // The trim runs off the UI thread; entries logged meanwhile wait in memory
  // and are appended only after the trimmed file is in place.
  const QString cutoff = cutoffDateFor(TimeSource::current().localNow());
  // Raised before the first suspension, so entries logged from here on are held although the mode
  // is already On.
  ++s.fileJobsRunning;
  const quint64 era = stops();
  const QString trimError = co_await QtConcurrent::run(&fileThread(), trimFile, s.path, cutoff);
  // stop() has already zeroed the counter in this case, and lowering it again would leave it at
  // -1.
  if (era != stops()) co_return;
  --s.fileJobsRunning;
  if (!trimError.isEmpty()) console(QStringLiteral("❌ No se pudo recortar el log: ") + trimError);

  const QString session =
      formatEntry(TimeSource::current().nowMicrosSinceEpoch(), sessionStartMessage(version, buildNumber));
  // The session starts ahead of what was logged while it opened.
  s.waiting.insert(s.sessionsWaiting, session);
  // With two inits overlapping, the first entry goes in at index 0 and the second at index 1, both
  // ahead of the held entries and in order.
  ++s.sessionsWaiting;
  writeWaiting();
}

QCoro::Task<void> LocalLogService::init() {
  const State& s = state();
  if (!s.haveInitArguments) {
    console(QStringLiteral("❌ Error al iniciar servicio de logs: carpeta de documentos desconocida"));
    co_return;
  }
  co_await init(s.documentsDir, s.version, s.buildNumber);
}

void LocalLogService::log(const QString& message, const QString& error, const QString& stackTrace) {
  if (!onUiThread()) {
    // The texts are captured by value because the caller's strings may be gone when the UI thread
    // runs the call.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [message, error, stackTrace] { log(message, error, stackTrace); },
        Qt::QueuedConnection);
    return;
  }
  State& s = state();
  if (s.mode == Mode::Off) return;
  // Stamped before the choice between holding and writing, so a held entry keeps the time it was
  // logged.
  const QString entry = formatEntry(TimeSource::current().nowMicrosSinceEpoch(), message, error, stackTrace);
  if (s.mode == Mode::NotOpened || s.fileJobsRunning > 0) {
    hold(entry);
    return;
  }
  appendToFile(s.path, entry);
}

QCoro::Task<QString> LocalLogService::readLogs() {
  const State& s = state();
  const QString path = s.mode == Mode::On ? s.path : QString();
  if (path.isEmpty() || !QFileInfo::exists(path)) co_return kNotFound;

  QFile file(path);
  const QString readError = QStringLiteral("Error al leer los logs: ");
  if (!file.open(QIODevice::ReadOnly)) co_return readError + readFailure(path, file);
  const qint64 size = file.size();
  // Cleaned on reading too, since the file's bytes need not all have passed through formatEntry().
  if (size <= kViewerTailBytes) co_return sanitize(QString::fromUtf8(file.readAll()));

  // For a file of 1,000,000 bytes reading starts at 795,200, possibly inside an entry or a
  // multi-byte character; starting at the first entry found hides that fragment.
  if (!file.seek(size - kViewerTailBytes)) co_return readError + readFailure(path, file);
  const QByteArray tail = file.read(kViewerTailBytes);
  if (tail.isEmpty() && file.error() != QFileDevice::NoError) co_return readError + readFailure(path, file);
  QString text = QString::fromUtf8(tail);
  const qsizetype start = firstEntryStart(text);
  if (start > 0) text = text.mid(start);
  co_return kTailPrefix + QFileInfo(path).absoluteFilePath() + QStringLiteral(")\n\n") + sanitize(text);
}

QCoro::Task<void> LocalLogService::clearLogs() {
  State& s = state();
  if (s.mode != Mode::On) co_return;
  // Through the file thread, so a trim still running cannot bring the old text back.
  ++s.fileJobsRunning;
  const quint64 era = stops();
  const QString error = co_await QtConcurrent::run(&fileThread(), clearFile, s.path);
  if (era != stops()) co_return;
  --s.fileJobsRunning;
  if (!error.isEmpty()) console(QStringLiteral("Error al limpiar logs: ") + error);
  // Entries logged while the file was being emptied go into the emptied file, unless another job
  // still holds it.
  writeWaiting();
}

QString LocalLogService::filePath() {
  const State& s = state();
  return s.mode == Mode::On ? s.path : QString();
}

bool LocalLogService::isStarted() { return state().mode != Mode::NotOpened; }

void LocalLogService::stop() {
  // Blocks until running and queued jobs are done, so none touches the file after the stop. Their
  // awaiting coroutines resume later and find the number changed.
  fileThread().waitForDone();
  ++stops();
  state() = State();
  // Leaves the place free, so the next init can install the log as the sink again.
  setUnhandledErrorSink({});
}
