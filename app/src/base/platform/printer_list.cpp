/*
 * Asks the host for its printers in one request and turns the reply into SystemPrinter values,
 * keeping the reply's order.
 */
#include "base/platform/printer_list.h"

#include <QCborArray>

QCoro::Task<QList<SystemPrinter>> PrinterList::listPrinters() const {
  const engine::MethodChannel channel = channel_;
  const QString method = QStringLiteral("listPrinters");
  const QCborValue reply = co_await channel.invokeMethod(method);
  if (!reply.isArray()) platform_detail::badReply(channel.name(), method, "a list of printers");
  QList<SystemPrinter> printers;
  for (const QCborValue& item : reply.toArray()) {
    const QCborMap map = platform_detail::map(item, channel.name(), method);
    SystemPrinter printer;
    // The name is required: a missing one throws and discards the whole list. The texts below fall
    // back to empty.
    printer.name = platform_detail::text(map.value(QStringLiteral("name")), channel.name(), method);
    printer.model = map.value(QStringLiteral("model")).toString();
    printer.location = map.value(QStringLiteral("location")).toString();
    printer.comment = map.value(QStringLiteral("comment")).toString();
    printer.isDefault = map.value(QStringLiteral("isDefault")).toBool();
    // A missing or non-boolean flag counts as available, matching the struct's default.
    printer.isAvailable = map.value(QStringLiteral("isAvailable")).toBool(true);
    printers.append(printer);
  }
  co_return printers;
}
