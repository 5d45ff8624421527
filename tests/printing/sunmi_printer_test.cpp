// The Sunmi connection, its retries on the virtual clock, the test ticket, and
// the system printer list for the pickers.

#include "print_test_support.h"

#include "base/time/virtual_time_source.h"
#include "services/log/local_log_service.h"
#include "services/printing/printer_discovery.h"
#include "services/printing/sunmi_printer_service.h"
#include "support/async_test.h"
#include "support/scoped_console_sink.h"
#include "support/test_engine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using testing_support::runTask;

namespace {

// Runs the Sunmi service against a fake platform and a virtual clock, so retry pauses cost no real
// time and their length can be checked to the millisecond.
class SunmiPrinterTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Set before the log is initialised, so the virtual clock is already current when the log
    // service starts.
    TimeSource::setCurrent(&clock_);
    runTask(LocalLogService::init(platform.documentsDir(), QStringLiteral("1.0.0"), QStringLiteral("1")));
  }
  // The time source was given the address of a fixture member; it has to be cleared before that
  // member is destroyed.
  void TearDown() override { TimeSource::setCurrent(nullptr); }

  // Runs `task` to its end, moving the virtual clock whenever it waits on it.
  template <class T>
  T drive(QCoro::Task<T> task, qint64* waited = nullptr) {
    return print_test::driveOnClock(std::move(task), clock_, waited);
  }

  QStringList logLines() {
    QStringList lines;
    // Keeps the printer's lines only. Cutting after the first "] " removes the log's own prefix,
    // and "[Sunmi]" survives because section returns everything from field 1 on, later separators
    // included.
    for (const QString& line : runTask(LocalLogService::readLogs()).split(QLatin1Char('\n')))
      if (line.contains(QStringLiteral("[Sunmi]"))) lines << line.section(QStringLiteral("] "), 1);
    return lines;
  }

  VirtualTimeSource clock_;
  testing_support::TestEngine platform;
};

TEST_F(SunmiPrinterTest, ABoundServiceConnectsAfterOneSecond) {
  // Gives the platform a printer service to bind to; without this call binding fails, as the next
  // test relies on.
  platform.enableSunmiRecorder();
  qint64 waited = 0;
  EXPECT_TRUE(drive(SunmiPrinterService::initPrinter(), &waited));
  // Exactly one pause of a second and no retry pause: the first attempt succeeded.
  EXPECT_EQ(waited, 1000);
  const QStringList lines = logLines();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.front(), QStringLiteral("🖨️ [Sunmi] Intento 1 de 3: Conectando..."));
  EXPECT_EQ(lines.back(), QStringLiteral("✅ [Sunmi] Conexión establecida exitosamente (Intento 1)."));
}

TEST_F(SunmiPrinterTest, WithoutAPrinterServiceEveryAttemptFailsAndItAnswersFalse) {
  qint64 waited = 0;
  EXPECT_FALSE(drive(SunmiPrinterService::initPrinter(), &waited));
  EXPECT_EQ(waited, 2 * SunmiPrinterService::kRetryMs);  // binding fails at once; a pause after the first two
  const QStringList lines = logLines();
  // One error line per attempt, then a single closing line after the third. Three attempts have
  // two gaps between them, hence the factor 2 above.
  EXPECT_EQ(lines.filter(QStringLiteral("🔥 [Sunmi] Error crítico en intento ")).size(), 3);
  EXPECT_TRUE(lines.filter(QStringLiteral("Conexión establecida")).isEmpty());
  EXPECT_EQ(lines.back(), QStringLiteral("🚨 [Sunmi] Imposible conectar tras 3 intentos."));

  // A service that refuses to bind counts as absent too.
  platform.enableSunmiRecorder();
  platform.answerError(engine::channels::kSunmiPrinter, QStringLiteral("bindPrinter"), "no-printer", "sin impresora");
  EXPECT_FALSE(drive(SunmiPrinterService::initPrinter()));
}

TEST_F(SunmiPrinterTest, TheTestTicketPrintsItsLinesThenFeedsCutsAndReinitialises) {
  platform.enableSunmiRecorder();
  // drive hands back the task's value, so a task without one is wrapped in a coroutine that
  // answers true. The lambda captures nothing, so its coroutine does not depend on the temporary
  // closure.
  drive([]() -> QCoro::Task<bool> {
    co_await SunmiPrinterService::printTestTicket();
    co_return true;
  }());
  QStringList methods;
  for (const auto& call : platform.calls(engine::channels::kSunmiPrinter)) methods << call.method;
  // Initialising answers at once without a request, so only the printing calls travel.
  EXPECT_EQ(methods, (QStringList{"printText", "printSeparatorLine", "printText", "printSeparatorLine", "printText",
                                  "lineWrap", "cutPaper"}));
  // Three texts are printed, with the heading at index 0 and the date at index 2.
  const auto texts = platform.calls(engine::channels::kSunmiPrinter, QStringLiteral("printText"));
  EXPECT_EQ(texts[0].args.toMap()[QStringLiteral("text")].toString(), QStringLiteral("*** PRUEBA DE IMPRESIÓN ***"));
  // The date comes from the virtual clock, which is why a fixed text can be expected here.
  EXPECT_EQ(texts[2].args.toMap()[QStringLiteral("text")].toString(), QStringLiteral("Fecha: 2026-01-15 09:00:00"));
  EXPECT_EQ(logLines().back(), QStringLiteral("✅ [Sunmi] Prueba impresa enviada al hardware."));
}

TEST_F(SunmiPrinterTest, AFailingTicketEndIsLoggedAndSwallowed) {
  // drive rethrows whatever the task throws, so reaching the next check already shows that the
  // error was swallowed.
  drive([]() -> QCoro::Task<bool> {
    co_await SunmiPrinterService::finishAndCut();  // no service: the feed fails
    co_return true;
  }());
  EXPECT_TRUE(logLines().back().startsWith(QStringLiteral("🔥 [Sunmi] Error al finalizar ticket: ")));
}

class PrinterDiscovery : public ::testing::Test {
protected:
  QStringList console;  // what the discovery printed for the developer
  // Declared after the list it writes to. Members are destroyed in reverse order, so the sink goes
  // before the list does.
  testing_support::ScopedConsoleSink consoleSink{[this](const QString& line) { console << line; }};
};

TEST_F(PrinterDiscovery, NamesAreTrimmedDeduplicatedAndSortedByCharacterCode) {
  testing_support::TestEngine platform;
  // Five names become three: " Office " equals "Office" once trimmed, and the blank one
  // disappears.
  platform.setPrinters({QStringLiteral("Office"), QStringLiteral(" Office "), QStringLiteral("zebra"),
                        QStringLiteral("   "), QStringLiteral("Bixolon")});
  // By character code capitals come before small letters: B is 66, O is 79 and z is 122.
  EXPECT_EQ(runTask(getAvailablePrinters()), (QStringList{"Bixolon", "Office", "zebra"}));
  platform.setPrinters({});
  EXPECT_TRUE(runTask(getAvailablePrinters()).isEmpty());
  // Each lookup printed one line, the empty one included.
  EXPECT_EQ(console, (QStringList{QStringLiteral("🖨️ Impresoras detectadas: Bixolon, Office, zebra"),
                                  QStringLiteral("⚠️ No se encontraron impresoras instaladas.")}));
}

}  // namespace
