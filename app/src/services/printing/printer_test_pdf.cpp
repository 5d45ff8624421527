/*
 * Builds the test receipt as one centred column inside a padded box on roll paper. The time comes
 * in as a parameter, so no clock is read here.
 */
#include "services/printing/printer_test_pdf.h"

// Prints the time in whatever zone it carries, without converting it; the caller picks local time.
QString printerTestDateText(const QDateTime& now) { return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }

doc::Document generatePrinterTestPdf(const QDateTime& now) {
  // The page itself has zero insets; the white border comes from the box padding added at the end.
  doc::Document d(doc::PageSpec::roll(doc::kRoll80Width, doc::Insets{}));
  doc::Column column;
  column.crossAlign(doc::CrossAlign::Center);
  column.add(doc::Text(QStringLiteral("*** PRUEBA DE IMPRESIÓN ***")).size(10).bold().center())
      .add(doc::Spacer(8))
      .add(doc::Text(QStringLiteral(
                         "Si ves este ticket, la conexión y el tamaño\nde papel están configurados correctamente."))
               .size(9)
               .center())
      .add(doc::Spacer(16))
      .add(doc::Text(QString(40, u'-')).size(8).center())
      .add(doc::Spacer(6))
      .add(doc::Text(QStringLiteral("Formato: Ticket 80 mm")).size(8).center())
      .add(doc::Spacer(10))
      .add(doc::Text(QStringLiteral("Fecha: ") + printerTestDateText(now)).size(8).center());
  d.add(doc::Box(doc::Block(std::move(column))).padding(doc::Insets::symmetric(5, 10)));
  d.title(QStringLiteral("Prueba de impresión"));
  return d;
}
