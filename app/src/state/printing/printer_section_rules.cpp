/*
 * Stateless rules and sample data for the printer sections: a stored printer is mapped to a
 * connection type, a family to its paper list, and scan results are folded into a list the caller
 * owns. The sample builders return fixed data, so test prints need no stored records.
 */
#include "state/printing/printer_section_rules.h"

#include "base/platform/ble_central.h"

QString initialPrinterType(PrinterFamily family, const std::optional<QString>& name,
                           const std::optional<QString>& identifier) {
  // The order decides: "Sunmi" wins even when an identifier is stored, and an identifier wins over
  // any other name. The match is exact, so "sunmi" without an identifier ends as system.
  if (name && *name == kSunmiPrinterName) return kPrinterSunmi;
  if (identifier && !identifier->isEmpty()) return kPrinterBluetooth;
  // An empty name counts as an absent one; only here does the family matter.
  if (!name || name->isEmpty()) return family == PrinterFamily::inventory ? kPrinterSystem : kPrinterBluetooth;
  return kPrinterSystem;
}

QList<PaperChoice> paperChoices(PrinterFamily family) {
  // Both families offer the same four values; the inventory lists them from A4 down to 44mm with
  // its own labels, the others from 44mm up to A4.
  if (family == PrinterFamily::inventory)
    return {{QStringLiteral("Hoja A4 (informe tipo oficina)"), QStringLiteral("A4")},
            {QStringLiteral("Ticket 80 mm (rollo)"), QStringLiteral("80mm")},
            {QStringLiteral("Ticket 58 mm (rollo)"), QStringLiteral("58mm")},
            {QStringLiteral("Ticket 44 mm (rollo)"), QStringLiteral("44mm")}};
  return {{QStringLiteral("Ticket 44 mm"), QStringLiteral("44mm")},
          {QStringLiteral("Ticket 58 mm"), QStringLiteral("58mm")},
          {QStringLiteral("Ticket 80 mm"), QStringLiteral("80mm")},
          {QStringLiteral("Hoja A4"), QStringLiteral("A4")}};
}

void mergeFoundPrinters(QList<FoundPrinter>& found, const QList<BleScanResult>& results) {
  for (const BleScanResult& r : results) {
    if (r.advName.isEmpty()) continue;
    bool known = false;
    // Devices are matched by id alone, against a list that grows during the loop, so a device
    // repeated within one batch is added once and keeps its first name.
    for (const FoundPrinter& f : found) known = known || f.id == r.remoteId;
    if (!known) found.append(FoundPrinter{r.remoteId, r.advName});
  }
}

ClosingReport sampleClosingReport() {
  ClosingReport r;
  r.closingNumber = QStringLiteral("TEST");
  r.userOpen = QStringLiteral("Admin");
  r.userClose = QStringLiteral("Admin");
  r.openTime = QStringLiteral("08:00 AM");
  r.closeTime = QStringLiteral("06:00 PM");
  r.openingAmount = 5000;
  r.totalSales = 25000;
  r.totalReported = 25000;
  r.difference = 0;
  r.balanceStatus = QStringLiteral("ok");
  // The lines agree with the totals above: 15000 + 10000 = 25000 on both sides, hence a difference
  // of 0. Change them together.
  r.paymentMethods = std::vector<ClosingMethodLine>{ClosingMethodLine::of(QStringLiteral("Efectivo"), 15000, 15000),
                                                    ClosingMethodLine::of(QStringLiteral("Tarjeta"), 10000, 10000)};
  r.observations = QStringLiteral("Prueba de impresión del sistema.");
  r.date = QStringLiteral("01/01/2026");
  r.businessName = QStringLiteral("MI NEGOCIO");
  r.address = QStringLiteral("Direccion de prueba");
  r.phone = QStringLiteral("8888-8888");
  return r;
}

SampleTableReport sampleInventoryReport() {
  return SampleTableReport{{QStringLiteral("Campo"), QStringLiteral("Valor")},
                           {{QStringLiteral("Tipo"), QStringLiteral("Reporte de inventario")},
                            {QStringLiteral("Estado"), QStringLiteral("Conexión configurada correctamente")}},
                           QStringLiteral("Prueba de Impresión"),
                           QStringLiteral("Ajustes > Inventario")};
}
