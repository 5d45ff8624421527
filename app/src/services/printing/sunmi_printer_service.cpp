/*
 * Drives the terminal's built-in printer over a channel object that each method creates for
 * itself. Connecting binds, waits, initialises and tries again on failure, while the test ticket
 * prints its lines and hands over to the shared feed-and-cut ending. Exceptions from the channel
 * are caught in each method and written to the local log. Callers therefore learn of a failure
 * only from the result of the connecting method; the other two return nothing.
 */
#include "services/printing/sunmi_printer_service.h"

#include "base/async/detach.h"
#include "base/time/time_source.h"
#include "services/log/local_log_service.h"

#include <QDateTime>
#include <exception>

namespace {

void log(const QString& line) { LocalLogService::log(line); }


SunmiTextStyle style(int size, SunmiTextStyle::Align align, bool bold = false) {
  SunmiTextStyle s;
  s.fontSize = size;
  s.align = align;
  s.bold = bold;
  return s;
}

}  // namespace

QCoro::Task<bool> SunmiPrinterService::initPrinter() {
  const SunmiChannel printer;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    const QString n = QString::number(attempt);
    log(QStringLiteral("🖨️ [Sunmi] Intento ") + n + QStringLiteral(" de ") + QString::number(kAttempts) +
        QStringLiteral(": Conectando..."));
    // C++ does not allow co_await inside a catch handler, so the exception is kept here and the
    // retry wait runs after the try block.
    std::exception_ptr failure;
    try {
      co_await printer.bindPrinter();
      // The bind answer carries nothing; it is logged as the empty answer it is.
      log(QStringLiteral("🖨️ [Sunmi] Binding devuelto: null"));
      log(QStringLiteral("🖨️ [Sunmi] Forzando inyección térmica (ignorando binding)..."));
      // The wait stands between binding and initialising, and inside the try, so a throw from any
      // of the three steps uses up this attempt.
      co_await TimeSource::current().sleep(kSettleMs);
      co_await printer.initPrinter();
      log(QStringLiteral("🖨️ [Sunmi] initPrinter respondió: null"));
      log(QStringLiteral("✅ [Sunmi] Conexión establecida exitosamente (Intento ") + n + QStringLiteral(")."));
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) co_return true;
    log(QStringLiteral("🔥 [Sunmi] Error crítico en intento ") + n + QStringLiteral(": ") + exceptionText(failure));
    // No wait follows the last attempt. If initialising fails each time, the waits add up to 3 ×
    // 1000 + 2 × 2000 = 7000 ms; if binding itself fails each time, only the two retry waits
    // remain, 4000 ms.
    if (attempt < kAttempts) {
      log(QStringLiteral("🔄 [Sunmi] Esperando para reintentar..."));
      co_await TimeSource::current().sleep(kRetryMs);
    }
  }
  log(QStringLiteral("🚨 [Sunmi] Imposible conectar tras 3 intentos."));
  co_return false;
}

QCoro::Task<void> SunmiPrinterService::finishAndCut() {
  const SunmiChannel printer;
  std::exception_ptr failure;
  try {
    // The order matters: feed, cut, then reset for the next ticket. A throw at one step skips
    // those after it, so a failed feed means no cut and no reset.
    co_await printer.lineWrap(3);
    co_await printer.cutPaper();
    co_await printer.initPrinter();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) log(QStringLiteral("🔥 [Sunmi] Error al finalizar ticket: ") + exceptionText(failure));
}

QCoro::Task<void> SunmiPrinterService::printTestTicket() {
  log(QStringLiteral("🖨️ [Sunmi] Iniciando impresión de prueba..."));
  const SunmiChannel printer;
  std::exception_ptr failure;
  try {
    using Align = SunmiTextStyle::Align;
    // This is the channel's initPrinter, not the service method of the same name: it neither binds
    // nor retries.
    co_await printer.initPrinter();
    co_await printer.printText(QStringLiteral("*** PRUEBA DE IMPRESIÓN ***"), style(32, Align::Center, true));
    co_await printer.printSeparatorLine();
    co_await printer.printText(QStringLiteral("Si ves este tiquete, la conexión interna con el hardware Sunmi está "
                                              "respondiendo correctamente."),
                               style(24, Align::Center));
    co_await printer.printSeparatorLine();
    const QString stamp = TimeSource::current().now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    co_await printer.printText(QStringLiteral("Fecha: ") + stamp, style(20, Align::Center));
    // finishAndCut logs its own failures and does not pass them on, so the catch below sees only
    // errors from the steps before it.
    co_await finishAndCut();
    log(QStringLiteral("✅ [Sunmi] Prueba impresa enviada al hardware."));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) log(QStringLiteral("🔥 [Sunmi] Error en tiquete de prueba: ") + exceptionText(failure));
}
