/*
 * Prints the voucher of one cash movement. printMovement reads the closing settings and the
 * cashier's name in a single database run, gathers them in MovementVoucherData and takes one of
 * two routes: a Sunmi ticket, or the one-column roll of generateMovementPdf passed to handOffPdf.
 * The Sunmi route returns early only on success; otherwise the PDF follows with the same business
 * data, cashier and date text.
 */
#include "services/register/movement_pdf.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "base/format/date_format.h"
#include "base/format/number_format.h"
#include "base/time/time_source.h"
#include "store/engine/app_database.h"
#include "data/register/closing_settings_repository.h"
#include "data/access/user_dao.h"
#include "store/access/users_table.h"
#include "services/register/closing_printer_helper.h"
#include "services/printing/print_hand_off.h"
#include "services/printing/sunmi_printer_service.h"
#include "services/register/sunmi_movement_template.h"

#include <cmath>

namespace {

using doc::Column;
using doc::Row;
using doc::Rule;
using doc::Text;
using doc::TextStyle;

TextStyle movementStyle(double size, bool bold = false) {
  TextStyle s;
  s.size = size;
  s.bold = bold;
  return s;
}

Rule movementRule() { return Rule().thickness(0.5).margin(4, 4); }

// The mirror of infoRow: here the right text keeps its own width and the left one gets the rest,
// so a long method name gives way to the amount.
Row edges(Text left, Text right) { return Row().flex(std::move(left)).intrinsic(std::move(right)); }

// The label at the left, the value right-aligned in the rest of the width.
Row infoRow(const QString& label, const QString& value) {
  return Row().intrinsic(Text(label, movementStyle(9, true))).flex(Text(value, movementStyle(9)).right()).spacing(6);
}

}  // namespace

// The match is exact, unlike closingPaper, which looks for the digits anywhere: "58 mm" gives the
// 80 mm roll here but the 58 mm one for a closing. The bottom margin is 5 mm against 2 mm at the
// top, which leaves blank paper below the last line.
doc::PageSpec movementPageSpec(const QString& paperSize) {
  const double top = doc::mmToPt(2);
  const double bottom = doc::mmToPt(5);
  if (paperSize == u"58mm")
    return doc::PageSpec::roll(doc::kRoll58Width, {doc::mmToPt(2), top, doc::mmToPt(2), bottom});
  return doc::PageSpec::roll(doc::kRoll80Width, {doc::mmToPt(6.5), top, doc::mmToPt(6.5), bottom});
}

QString movementDateText(const QDateTime& date) { return formatDateTime(date, u"dd/MM/yyyy hh:mm a"); }

// Not interchangeable with closing_pdf::money: 1234.5 reads "1.234,50" here and "1,234.50" there.
QString movementAmountText(double amount) { return formatMoneyEs(amount); }

// Reads neither settings nor database: whatever is not in the movement must already be in `data`,
// so a voucher can be built without a store. The blocks print in the order they are added to the
// column.
doc::Document generateMovementPdf(const CashMovementModel& m, const MovementVoucherData& data,
                                  const QString& paperSize) {
  doc::Document d(movementPageSpec(paperSize));
  d.title(QStringLiteral("Movimiento %1").arg(m.id));
  Column c;
  c.spacing(2);
  // An empty business field adds no block at all, so no blank line is left in its place.
  if (!data.businessName.isEmpty()) c.add(Text(data.businessName, movementStyle(12, true)).center());
  if (!data.phone.isEmpty()) c.add(Text(data.phone, movementStyle(9)).center());
  if (!data.address.isEmpty()) c.add(Text(data.address, movementStyle(9)).center());
  c.add(movementRule());
  // Only the exact type "add" is titled as a deposit; any other text prints as a withdrawal. The
  // amount's sign plays no part in this choice.
  c.add(Text(m.type == u"add" ? QStringLiteral("INGRESO DE CAJA") : QStringLiteral("RETIRO DE CAJA"),
             movementStyle(11, true))
            .center());
  c.add(infoRow(QStringLiteral("Cierre #:"), QString::number(m.closureId)));
  // Tests whether a shift is present, not its number; a movement outside a shift simply has no
  // such row.
  if (m.workShiftId) c.add(infoRow(QStringLiteral("Turno #:"), QString::number(*m.workShiftId)));
  c.add(infoRow(QStringLiteral("Cajero:"), data.cashierName));
  c.add(infoRow(QStringLiteral("Fecha:"), data.dateText));
  c.add(movementRule());
  c.add(edges(Text(QStringLiteral("Método"), movementStyle(10, true)),
              Text(QStringLiteral("Monto"), movementStyle(10, true))));
  const QString method = m.methodName.isEmpty() ? QStringLiteral("General") : m.methodName;
  c.add(
      edges(Text(method, movementStyle(10)), Text(movementAmountText(m.amount), movementStyle(10, true)).keepWhole()));
  c.add(movementRule());
  c.add(Text(QStringLiteral("Motivo:"), movementStyle(9, true)));
  const QString description = m.description.value_or(QString());
  // Trimming serves the test only: a description of spaces alone gets the fallback text, while "
  // pago " prints with its spaces as stored.
  c.add(Text(description.trimmed().isEmpty() ? QStringLiteral("SIN DESCRIPCIÓN") : description, movementStyle(9)));
  c.add(movementRule());
  c.add(Text(QStringLiteral("Firma Cajero: __________________"), movementStyle(9)).center());
  c.add(Text(QStringLiteral("Recibo generado por Tallora POS"), movementStyle(7)).center());
  d.add(std::move(c));
  return d;
}

namespace {

// Carries both results out of the one database run in printMovement.
struct MovementSetup {
  ClosingPreviewModel settings;
  QString cashierName;
};

}  // namespace

// `db` is a reference used after the first suspension, so it must stay alive until the read has
// finished; `movement` and `output` are the coroutine's own and do not depend on the caller's
// variables.
QCoro::Task<void> MovementPrinterHelper::printMovement(AppDatabase& db, CashMovementModel movement,
                                                       PrintOutput output) {
  // The settings are read after this pause, so a change stored in the meantime is the one that
  // prints.
  QCoro::Task<void> pause = TimeSource::current().sleep(50);
  co_await std::move(pause);
  try {
    // Copied out so that the database callback captures a plain number and not the movement.
    const qint64 userId = movement.userId;
    QCoro::Task<MovementSetup> read = db.run([userId](AppDatabase& d) {
      MovementSetup s;
      s.settings = d.member<ClosingSettingsRepository>().loadSettings();
      // Id 0 stands for a movement without a user, so no lookup is made. A lookup that finds
      // nobody still yields a name, and the voucher prints.
      if (userId == 0) {
        s.cashierName = QStringLiteral("SISTEMA");
      } else {
        const std::optional<UserData> user = d.member<UserDao>().getUserById(userId);
        s.cashierName = user ? user->username : QStringLiteral("DESCONOCIDO");
      }
      return s;
    });
    const MovementSetup setup = co_await std::move(read);
    const ClosingPreviewModel& settings = setup.settings;
    // Only a notice: the run goes on to the PDF, where closingPdfPrinterName turns "Ninguna" into
    // no printer name.
    if (settings.printerName.isEmpty() || settings.printerName == u"Ninguna")
      Console::print(QStringLiteral("⚠️ No hay impresora de sistema configurada."));
    // Filled by position, and all five fields are QString: a swapped pair would still compile, so
    // the order must follow the struct.
    MovementVoucherData data{settings.businessName, settings.phone, settings.address, setup.cashierName,
                             movementDateText(movement.date)};

    if (settings.printerName == u"Sunmi") {
      Console::print(QStringLiteral("🚀 [Movement] Intentando impresión nativa Sunmi..."));
      bool printed = false;
      try {
        QCoro::Task<bool> connect = SunmiPrinterService::initPrinter();
        if (co_await std::move(connect)) {
          SunmiMovementInput in;
          in.address = settings.address;
          in.businessName = settings.businessName;
          in.phone = settings.phone;
          in.cashierName = data.cashierName;
          in.closingNumber = movement.closureId;
          in.dateText = data.dateText;
          in.description = movement.description.value_or(QStringLiteral("Sin descripción"));
          // The ticket gets the size of the amount and learns the direction from `type`: -5000 is
          // passed as 5000, whereas the PDF prints "-5.000,00".
          in.amount = std::fabs(movement.amount);
          // Without a method name the field keeps the default of SunmiMovementInput.
          if (!movement.methodName.isEmpty()) in.methodName = movement.methodName;
          in.type = movement.type;
          in.shiftNumber = movement.workShiftId;
          QCoro::Task<void> ticket = SunmiMovementTemplate::printMovement(std::move(in));
          co_await std::move(ticket);
          printed = true;
        } else {
          Console::print(QStringLiteral("⚠️ [Movement] Hardware Sunmi no detectado. Pasando a Plan B."));
        }
      } catch (...) {
        // Caught here and not by the outer handler, which would end the run before the PDF.
        Console::print(QStringLiteral("❌ Error al imprimir movimiento Sunmi: ") + currentExceptionText());
      }
      if (printed) {
        Console::print(QStringLiteral("✅ [Movement] Ticket impreso por Sunmi."));
        co_return;
      }
    }

    Console::print(QStringLiteral("📄 [Movement] Usando PDF para movimiento..."));
    doc::Document document = generateMovementPdf(movement, data, settings.paperSize);
    QCoro::Task<PrintOutcome> handOff = handOffPdf(std::move(document), PrintContext::none(std::move(output)),
                                                   QStringLiteral("movement_%1.pdf").arg(movement.id),
                                                   closingPdfPrinterName(settings.printerName), false);
    const PrintOutcome outcome = co_await std::move(handOff);
    // A failed hand-off comes back as an outcome and is reported here; the handler below covers
    // what throws, such as the database read or the building of the document.
    if (!outcome.handedOver()) Console::print(QStringLiteral("❌ Error al imprimir movimiento: ") + outcome.error);
  } catch (...) {
    Console::print(QStringLiteral("❌ Error al imprimir movimiento: ") + currentExceptionText());
  }
}
