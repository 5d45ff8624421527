/*
 * Awaits the platform's printer list, cleans the names while collecting them, then sorts and logs
 * the result. A failed listing and an empty one both give the caller an empty list, and only the
 * logged line tells them apart.
 */
#include "services/printing/printer_discovery.h"

#include "base/console/console.h"
#include "base/platform/printer_list.h"

#include <algorithm>
#include <exception>

QCoro::Task<QStringList> getAvailablePrinters() {
  QStringList names;
  QString failure;
  try {
    const QList<SystemPrinter> printers = co_await PrinterList().listPrinters();
    for (const SystemPrinter& printer : printers) {
      const QString name = printer.name.trimmed();
      // Trimming comes first, so "Caja " and "Caja" count as one. The comparison is
      // case-sensitive, so "caja" stays as a second entry.
      if (!name.isEmpty() && !names.contains(name)) names.append(name);
    }
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  } catch (...) {
    failure = QStringLiteral("error desconocido");
  }
  // Tests for null, not empty: an exception with an empty message still leaves a non-null string
  // and counts as a failure.
  if (!failure.isNull()) {
    Console::print(QStringLiteral("❌ Error al listar impresoras: ") + failure);
    co_return QStringList();
  }
  // Character-code order: capitals before small letters.
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a < b; });
  if (names.isEmpty())
    Console::print(QStringLiteral("⚠️ No se encontraron impresoras instaladas."));
  else
    Console::print(QStringLiteral("🖨️ Impresoras detectadas: ") + names.join(QStringLiteral(", ")));
  co_return names;
}
