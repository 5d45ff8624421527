// The billing printer section's test page: 80 mm wide whatever paper is
// stored, with its texts and the date with milliseconds.

#include "services/printing/printer_test_pdf.h"
#include "services/printing/layout/pdf_renderer.h"
#include "printing/pdf_tools.h"

#include <gtest/gtest.h>

namespace {

TEST(PrinterTestPdf, IsAnEightyMillimetreTicketWithItsTexts) {
  const QDateTime at(QDate(2026, 3, 5), QTime(14, 7, 9, 123));
  EXPECT_EQ(printerTestDateText(at), QStringLiteral("2026-03-05 14:07:09.123"));
  const QByteArray pdf = doc::renderPdf(generatePrinterTestPdf(at));
  if (!pdf_tools::available()) GTEST_SKIP() << "poppler tools missing";
  const QStringList sizes = pdf_tools::pageSizes(pdf_tools::info(pdf).value_or(QString()));
  ASSERT_EQ(sizes.size(), 1);
  EXPECT_TRUE(sizes.first().startsWith(QStringLiteral("226.77 x "))) << qPrintable(sizes.first());
  const QString text = pdf_tools::text(pdf).value_or(QString());
  for (const char* expected : {"*** PRUEBA DE IMPRESIÓN ***", "Si ves este ticket, la conexión y el tamaño",
                               "Formato: Ticket 80 mm", "Fecha: 2026-03-05 14:07:09.123"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
  // pdftotext joins a line that ends in a hyphen with the next one and drops that hyphen.
  EXPECT_TRUE(text.contains(QString(39, u'-') + QStringLiteral("Formato")) || text.contains(QString(40, u'-')));
}

}  // namespace
