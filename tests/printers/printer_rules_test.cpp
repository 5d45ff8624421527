// The printer sections' widget-free rules: the connection type a stored
// printer stands for, the paper choices, the merge of scan results and the
// samples of the test prints.

#include "base/platform/ble_central.h"
#include "state/printing/printer_section_rules.h"

#include <gtest/gtest.h>

namespace {

// Checks the rules behind the printer cards as plain function calls, without widgets or a
// database. Tables of stored values cover the connection type, and the paper order is compared for
// each family. Scan batches are merged one after another into the same list, as a running scan
// would do, and the sample data is checked for the texts the test prints show.
TEST(PrinterRules, TheStoredPrinterGivesTheConnectionType) {
  struct Case {
    std::optional<QString> name;
    std::optional<QString> identifier;
    const char* billingCash;
    const char* inventory;
  };
  const std::optional<QString> none;
  // The exact name Sunmi wins even over an identifier. Next an identifier means bluetooth, and a
  // name alone means system, "Ninguna" and "None" included. With nothing stored the families part:
  // inventory falls back to system, billing and cash to bluetooth.
  const Case cases[] = {
      {QStringLiteral("Sunmi"), QStringLiteral("AA:BB"), "sunmi", "sunmi"},
      {QStringLiteral("sunmi"), none, "system", "system"},  // lower case is not the built-in printer
      {QStringLiteral("TM-20"), QStringLiteral("AA:BB"), "bluetooth", "bluetooth"},
      {QString(), QString(), "bluetooth", "system"},
      {none, none, "bluetooth", "system"},
      {QStringLiteral("Ninguna"), none, "system", "system"},
      {QStringLiteral("None"), QString(), "system", "system"},
      {QStringLiteral("Epson L3150"), none, "system", "system"},
  };
  for (const Case& c : cases) {
    const QString label = c.name.value_or(QStringLiteral("<none>"));
    EXPECT_EQ(initialPrinterType(PrinterFamily::billing, c.name, c.identifier), QLatin1String(c.billingCash))
        << qPrintable(label);
    EXPECT_EQ(initialPrinterType(PrinterFamily::cash, c.name, c.identifier), QLatin1String(c.billingCash))
        << qPrintable(label);
    EXPECT_EQ(initialPrinterType(PrinterFamily::inventory, c.name, c.identifier), QLatin1String(c.inventory))
        << qPrintable(label);
  }
}

// Inventory lists the same four values in reverse, so its first choice is A4. The values are
// compared as exact text because that is the stored form.
TEST(PrinterRules, PaperChoicesStoreExactValuesInTheirFamilysOrder) {
  auto values = [](PrinterFamily f) {
    QStringList out;
    for (const PaperChoice& c : paperChoices(f)) out << c.value;
    return out;
  };
  EXPECT_EQ(values(PrinterFamily::billing), (QStringList{"44mm", "58mm", "80mm", "A4"}));
  EXPECT_EQ(values(PrinterFamily::cash), (QStringList{"44mm", "58mm", "80mm", "A4"}));
  EXPECT_EQ(values(PrinterFamily::inventory), (QStringList{"A4", "80mm", "58mm", "44mm"}));
  EXPECT_EQ(paperChoices(PrinterFamily::inventory).first().label, QStringLiteral("Hoja A4 (informe tipo oficina)"));
}

TEST(PrinterRules, ScanResultsAreListedOnceInFirstReportOrderWithoutNamelessDevices) {
  auto result = [](const char* id, const char* name) {
    BleScanResult r;
    r.remoteId = QString::fromLatin1(id);
    r.advName = QString::fromLatin1(name);
    return r;
  };
  QList<FoundPrinter> found;
  mergeFoundPrinters(found, {result("1", "TM-20"), result("2", ""), result("3", "PT-210")});
  // Device 1 returns under another name but keeps its first name and place. Device 2 stays out
  // both times for want of a name, and only device 4 is added.
  mergeFoundPrinters(found,
                     {result("3", "PT-210"), result("1", "TM-20 otra vez"), result("2", ""), result("4", "MTP-II")});
  EXPECT_EQ(found, (QList<FoundPrinter>{{"1", "TM-20"}, {"3", "PT-210"}, {"4", "MTP-II"}}));
}

TEST(PrinterRules, TheTestSamplesHoldTheirTexts) {
  const ClosingReport closing = sampleClosingReport();
  EXPECT_EQ(closing.closingNumber, QStringLiteral("TEST"));
  EXPECT_EQ(closing.phone, QStringLiteral("8888-8888"));
  // A missing list becomes an empty one and fails the size check, so the index below is reached
  // only with two entries.
  ASSERT_EQ(closing.paymentMethods.value_or(std::vector<ClosingMethodLine>{}).size(), 2u);
  EXPECT_EQ((*closing.paymentMethods)[1].name, QStringLiteral("Tarjeta"));
  const SampleTableReport report = sampleInventoryReport();
  EXPECT_EQ(report.title, QStringLiteral("Prueba de Impresión"));
  EXPECT_EQ(report.rows.size(), 2);
}

}  // namespace
