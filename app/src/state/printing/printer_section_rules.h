#pragma once
// The printer sections' rules that need no widgets: the connection type a
// stored printer stands for, the paper choices per family, the merge of
// Bluetooth scan results and the samples the test prints use.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/register/closing_report_data.h"

struct BleScanResult;

enum class PrinterFamily { billing, cash, inventory };

inline const QString kPrinterBluetooth = QStringLiteral("bluetooth");
inline const QString kPrinterSystem = QStringLiteral("system");
inline const QString kPrinterSunmi = QStringLiteral("sunmi");
// The stored name of the built-in printer (exact, case-sensitive).
inline const QString kSunmiPrinterName = QStringLiteral("Sunmi");

// First matching row wins: "Sunmi" → sunmi; an identifier → bluetooth; an
// empty (or absent) name → bluetooth for billing and cash, system for the
// inventory; anything else → system.
QString initialPrinterType(PrinterFamily family, const std::optional<QString>& name,
                           const std::optional<QString>& identifier);

struct PaperChoice {
  QString label;
  QString value;  // exactly "44mm", "58mm", "80mm" or "A4"
};
QList<PaperChoice> paperChoices(PrinterFamily family);

struct FoundPrinter {
  QString id;
  QString name;
  friend bool operator==(const FoundPrinter&, const FoundPrinter&) = default;
};
// Appends the results' devices not yet found, in the results' order; devices
// without a name are never listed.
void mergeFoundPrinters(QList<FoundPrinter>& found, const QList<BleScanResult>& results);

// The cash test's sample closing report.
ClosingReport sampleClosingReport();
// The inventory test's sample table report.
struct SampleTableReport {
  QStringList headings;
  QList<QStringList> rows;
  QString title;
  QString subtitle;
};
SampleTableReport sampleInventoryReport();
