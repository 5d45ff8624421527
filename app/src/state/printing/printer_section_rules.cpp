#include "state/printing/printer_section_rules.h"

#include "base/platform/ble_central.h"

QString initialPrinterType(PrinterFamily family, const std::optional<QString>& name,
                           const std::optional<QString>& identifier) {
  if (name && *name == kSunmiPrinterName) return kPrinterSunmi;
  if (identifier && !identifier->isEmpty()) return kPrinterBluetooth;
  if (!name || name->isEmpty()) return family == PrinterFamily::inventory ? kPrinterSystem : kPrinterBluetooth;
  return kPrinterSystem;
}

QList<PaperChoice> paperChoices(PrinterFamily family) {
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
    for (const FoundPrinter& f : found) known = known || f.id == r.remoteId;
    if (!known) found.append(FoundPrinter{r.remoteId, r.advName});
  }
}

ClosingReportData sampleClosingReport() {
  auto method = [](const char* name, const char* amount) {
    return ClosingReportData::Json{{"name", name}, {"expected", amount}, {"amount", amount}};
  };
  ClosingReportData r;
  r.set("closingNumber", QStringLiteral("TEST"))
      .set("userOpen", QStringLiteral("Admin"))
      .set("userClose", QStringLiteral("Admin"))
      .set("openTime", QStringLiteral("08:00 AM"))
      .set("closeTime", QStringLiteral("06:00 PM"))
      .set("openingAmount", QStringLiteral("5000.00"))
      .set("totalSales", QStringLiteral("25000.00"))
      .set("totalReported", QStringLiteral("25000.00"))
      .set("difference", QStringLiteral("0.00"))
      .set("balanceStatus", QStringLiteral("ok"))
      .setList("paymentMethods", {method("Efectivo", "15000.00"), method("Tarjeta", "10000.00")})
      .set("observations", QStringLiteral("Prueba de impresión del sistema."))
      .set("date", QStringLiteral("01/01/2026"))
      .set("businessName", QStringLiteral("MI NEGOCIO"))
      .set("address", QStringLiteral("Direccion de prueba"))
      .set("phone", QStringLiteral("8888-8888"));
  return r;
}

SampleTableReport sampleInventoryReport() {
  return SampleTableReport{{QStringLiteral("Campo"), QStringLiteral("Valor")},
                           {{QStringLiteral("Tipo"), QStringLiteral("Reporte de inventario")},
                            {QStringLiteral("Estado"), QStringLiteral("Conexión configurada correctamente")}},
                           QStringLiteral("Prueba de Impresión"),
                           QStringLiteral("Ajustes > Inventario")};
}
