/*
 * Builds the report of one work shift from four reads made one after another: the shift with its
 * lines, the user's name, the closing settings and the cash movements. The shift comes first
 * because its user id and closure id feed later reads. If the settings ask for automatic printing,
 * the output is started as a detached task, so the caller gets the report without waiting for the
 * printer. An exception during the reads or the building turns into a message and an empty result.
 */
#include "state/register/work_shift_printer_service.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "base/time/time_source.h"
#include "domain/register/closing_report_builders.h"
#include "store/engine/app_database.h"
#include "data/register/closing_settings_repository.h"
#include "data/access/user_repository.h"
#include "store/access/users_table.h"
#include "data/register/work_shift_repository.h"
#include "services/register/closing_pdf.h"
#include "services/register/closing_printer_helper.h"
#include "services/printing/print_hand_off.h"
#include "state/shell/data_access_providers.h"
#include "state/register/cash_movement_provider.h"
#include "state/settings/settings_access_providers.h"
#include "state/printing/print_output_provider.h"

namespace {

struct ShiftReportRows {
  std::optional<WorkShiftModel> shift;
  std::vector<WorkShiftDetailModel> lines;
};

// The parameters are taken by value because the detached coroutine can still be running after
// printShiftReport has returned and its locals are gone.
QCoro::Task<void> printWithoutWaiting(PrintContext context, ClosingReport data, ClosingPreviewModel settings) {
  auto print = ClosingPrinterHelper::printClosing(std::move(context), std::move(data), std::move(settings));
  co_await std::move(print);
}

QCoro::Task<void> handOffWithoutWaiting(doc::Document document, PrintContext context, QString fileName,
                                        QString printerName) {
  auto handOff =
      handOffPdf(std::move(document), std::move(context), std::move(fileName), std::move(printerName), false);
  co_await std::move(handOff);
}

}  // namespace

QString WorkShiftPrinterService::fileName(qint64 shiftId) {
  return QStringLiteral("turno_") + QString::number(shiftId) + QStringLiteral(".pdf");
}

QCoro::Task<std::optional<ClosingReport>> WorkShiftPrinterService::printShiftReport(PrintContext context, Ref ref,
                                                                                    qint64 shiftId) {
  // Set before the first co_await, so the context already carries its output whichever printing
  // branch is taken later.
  context.output = ref.read(printOutputProvider);
  try {
    auto readShift = ref.read(workShiftRepositoryProvider).run([shiftId](WorkShiftRepository& r) {
      ShiftReportRows rows{r.getShiftById(shiftId), {}};
      // Shift and lines are fetched in the same run call. For an unknown id the second query is
      // skipped, and the empty shift ends the report below without any message.
      if (rows.shift) rows.lines = r.getShiftDetails(shiftId);
      return rows;
    });
    const ShiftReportRows rows = co_await std::move(readShift);
    if (!rows.shift) co_return std::nullopt;
    const WorkShiftModel shift = *rows.shift;

    const qint64 userId = shift.userId;
    auto lookUp = ref.read(userRepositoryProvider).run([userId](UserRepository& r) {
      const std::optional<UserModel> user = r.getUserById(userId);
      // A user that can't be found doesn't stop the report; it goes out under a fallback name.
      return user ? user->username : QStringLiteral("Desconocido");
    });
    const QString userName = co_await std::move(lookUp);

    auto readSettings =
        ref.read(closingSettingsRepositoryProvider).run([](ClosingSettingsRepository& r) { return r.loadSettings(); });
    const ClosingPreviewModel settings = co_await std::move(readSettings);

    auto readMovements = ref.read(cashMovementProvider).getMovementsByClosure(shift.fiscalClosureId);
    const std::vector<CashMovementModel> all = co_await std::move(readMovements);
    std::vector<CashMovementModel> own;
    // The read returns the movements of the whole closure, which other shifts may share. With
    // shiftId 7 and movements of shifts 7, 8, 7, the first and third are kept, in that order.
    for (const CashMovementModel& m : all)
      if (m.workShiftId == shiftId) own.push_back(m);

    ClosingReport record = buildShiftReport(shift, rows.lines, userName, own, TimeSource::current().localNow());
    if (settings.autoPrint) {
      // Checked after the awaits, because the screen may have closed while the reads ran. Without
      // a screen the PDF is built here and handed over under its file name, to the printer named
      // in the settings.
      if (context.mounted()) {
        // Context and record are copied, not moved: the record is still returned below and the
        // catch block still uses the context.
        detach(printWithoutWaiting(context, record, settings), QStringLiteral("ClosingPrinterHelper::printClosing"));
      } else {
        doc::Document document = generateClosingPreviewPdf(settings, record);
        detach(handOffWithoutWaiting(std::move(document), context, fileName(shiftId), settings.printerName),
               QStringLiteral("printSmart"));
      }
    }
    co_return record;
  } catch (...) {
    // An exception thrown inside a detached task doesn't arrive here. The empty result after this
    // block is the same as for an unknown shift, so callers can't tell the two apart by value.
    const QString error = currentExceptionText();
    Console::print(QStringLiteral("❌ Error imprimiendo turno: ") + error);
    context.showError(QStringLiteral("Error al imprimir: ") + error);
  }
  co_return std::nullopt;
}
