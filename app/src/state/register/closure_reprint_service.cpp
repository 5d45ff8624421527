/*
 * Rebuilds the report of a stored closing and prints it again. The closing, its details, its
 * movements, the print settings and its shifts are read one after another in separate units of
 * work, so they are not one snapshot. Amounts are summed as whole cents and turned back into
 * doubles when the report is filled. The settings are those stored now, not those of the closing
 * day. Reprinting wraps the build and turns a missing closing or an exception into a message for
 * the user.
 */
#include "state/register/closure_reprint_service.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "base/format/date_format.h"
#include "base/format/number_format.h"
#include "base/time/time_source.h"
#include "store/engine/app_database.h"
#include "data/register/closing_settings_repository.h"
#include "data/access/user_repository.h"
#include "store/access/users_table.h"
#include "data/register/cash_movement_repository.h"
#include "data/register/fiscal_closure_repository.h"
#include "data/register/work_shift_repository.h"
#include "services/register/closing_printer_helper.h"
#include "state/shell/data_access_providers.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/settings/settings_access_providers.h"
#include "state/printing/print_output_provider.h"

#include <QHash>
#include <algorithm>
#include <cstdlib>

namespace {

// Sums are kept in integers because doubles drift: 0.1 + 0.2 is not exactly 0.3, while 10 + 20
// cents is 30. An amount that cannot be rounded counts as 0.
std::int64_t cents(double amount) { return roundToCents(amount).value_or(0); }

QString time12(const QDateTime& at, QStringView pattern) { return formatDateTime(at.toLocalTime(), pattern); }

QString movementType(const QString& type) {
  if (type == u"withdraw") return QStringLiteral("Retiro");
  if (type == u"add") return QStringLiteral("Ingreso");
  // A movement of another type is still listed, with an empty label, and counts in neither of the
  // closing's two sums.
  return QString();
}

QString movementDetail(const CashMovementModel& m) {
  // Only a missing description becomes "Movimiento"; an empty one stays empty.
  const QString text = m.description.value_or(QStringLiteral("Movimiento"));
  return m.personalExpense ? QStringLiteral("GASTO PERSONAL - ") + text : text;
}

// A looser test than the one for the closing's own sums: case is ignored and part of the word is
// enough. What does not match counts as a withdrawal of the shift.
bool shiftDeposit(const QString& type) {
  const QString kind = type.toLower();
  return kind.contains(u"add") || kind.contains(u"ingreso");
}

// Whether the closing was made with work shifts, read from what it left: a
// close with shifts counts and closes every shift first, while one without
// leaves the shift opened with the register as it was. The switch of today
// says nothing about a closing of another day.
bool closedWithShifts(const std::vector<WorkShiftModel>& shifts) {
  // all_of is true for an empty list, so a closing without shifts has to be ruled out first. A
  // single shift not marked closed among several is enough to leave the shifts out of the report.
  return !shifts.empty() &&
         std::all_of(shifts.begin(), shifts.end(), [](const WorkShiftModel& s) { return s.status == u"closed"; });
}

// The closing's shifts (newest start first) as "shiftsList" entries. Each
// user is looked up once.
QCoro::Task<std::vector<ClosingShiftEntry>> shiftEntries(std::vector<WorkShiftModel> shifts,
                                                         std::vector<CashMovementModel> movements, Ref ref,
                                                         int* userLookups) {
  const auto& shiftsAccess = ref.read(workShiftRepositoryProvider);
  QHash<qint64, QString> names;
  std::vector<ClosingShiftEntry> out;
  for (const WorkShiftModel& shift : shifts) {
    // Two shifts of user 4 cost one lookup. A user who is not found is remembered too, as "Cajero
    // #4", and is not looked up again.
    if (!names.contains(shift.userId)) {
      const qint64 userId = shift.userId;
      // Only the name leaves the unit of work.
      auto lookUp = ref.read(userRepositoryProvider).run([userId](UserRepository& r) {
        const std::optional<UserModel> user = r.getUserById(userId);
        return user ? std::optional<QString>(user->username) : std::nullopt;
      });
      const std::optional<QString> name = co_await std::move(lookUp);
      // The counter is optional and counts the lookups made, not the shifts.
      if (userLookups) ++*userLookups;
      names.insert(userId, name.value_or(QStringLiteral("Cajero #") + QString::number(userId)));
    }
    const qint64 shiftId = shift.id;
    auto readLines = shiftsAccess.run([shiftId](WorkShiftRepository& r) { return r.getShiftDetails(shiftId); });
    const std::vector<WorkShiftDetailModel> lines = co_await std::move(readLines);

    ClosingShiftEntry e;
    e.id = QString::number(shift.id);
    e.user = names.value(shift.userId);
    e.start = time12(shift.startTime, u"h:mm a");
    e.end = shift.endTime ? time12(*shift.endTime, u"h:mm a") : QStringLiteral("--:--");
    e.sales = 0;  // the shift layouts work each shift's sales out of its lines
    e.diff = shift.difference;
    // Creates the list even when the shift has no lines, so the entry carries an empty list and
    // not a missing one.
    e.details.emplace();
    for (const WorkShiftDetailModel& line : lines)
      e.details->push_back(
          ClosingShiftCountLine::of(line.paymentMethod, line.expectedAmount, line.countedAmount, line.difference));
    e.observations = shift.observations.value_or(QString());
    e.openingAmount = shift.openingAmount;
    std::int64_t additions = 0;
    std::int64_t withdrawals = 0;
    for (const CashMovementModel& m : movements) {
      // The movement's shift is optional, and an empty one never equals an id, so movements made
      // outside a shift are in no shift's sums.
      if (m.workShiftId != shift.id) continue;
      (shiftDeposit(m.type) ? additions : withdrawals) += std::llabs(cents(m.amount));
    }
    e.additions = centsToDouble(additions);
    e.withdrawals = centsToDouble(withdrawals);
    out.push_back(std::move(e));
  }
  co_return out;
}

}  // namespace

QCoro::Task<std::optional<ClosureReprintJob>> ClosureReprintService::buildReport(qint64 closingId, Ref ref,
                                                                                 int* userLookups) {
  QCoro::Task<std::optional<FiscalClosureModel>> find = ref.read(fiscalClosureProvider).getClosureById(closingId);
  const std::optional<FiscalClosureModel> closure = co_await std::move(find);
  // Left before the other reads; the caller tells the user that the closing was not found.
  if (!closure) co_return std::nullopt;
  const QDateTime start = closure->startDateTime;
  // A closing without an end takes the present moment as its closing time.
  const QDateTime end = closure->endDateTime.value_or(TimeSource::current().localNow());

  auto readDetails = ref.read(fiscalClosureDetailRepositoryProvider).run([closingId](FiscalClosureDetailRepository& r) {
    return r.getByClosureId(closingId);
  });
  const std::vector<FiscalClosureDetailModel> details = co_await std::move(readDetails);
  std::int64_t expected = 0;
  std::int64_t counted = 0;
  std::vector<ClosingMethodLine> methods;
  for (const FiscalClosureDetailModel& d : details) {
    // Each row is rounded before it is added, so the totals match the sum of the rows as rounded
    // to the cent.
    expected += cents(d.expectedAmount);
    counted += cents(d.countedAmount);
    ClosingMethodLine m = ClosingMethodLine::of(d.paymentMethod, d.expectedAmount, d.countedAmount);
    m.countedFirst = true;
    methods.push_back(std::move(m));
  }

  auto readMovements = ref.read(cashMovementRepositoryProvider).run([closingId](CashMovementRepository& r) {
    return r.getMovementsByClosure(closingId);
  });
  const std::vector<CashMovementModel> movements = co_await std::move(readMovements);
  std::int64_t additions = 0;
  std::int64_t withdrawals = 0;
  std::vector<ClosingMovementLine> movementList;
  for (const CashMovementModel& m : movements) {
    // The type alone decides the side, and the printed line shows the amount without its sign.
    const std::int64_t amount = std::llabs(cents(m.amount));
    if (m.type == u"withdraw") withdrawals += amount;
    if (m.type == u"add") additions += amount;
    movementList.push_back(ClosingMovementLine::of(movementType(m.type), movementDetail(m), centsToDouble(amount)));
  }

  auto readSettings =
      ref.read(closingSettingsRepositoryProvider).run([](ClosingSettingsRepository& r) { return r.loadSettings(); });
  const ClosingPreviewModel settings = co_await std::move(readSettings);

  auto readShifts = ref.read(workShiftRepositoryProvider).run([closingId](WorkShiftRepository& r) {
    return r.getShiftsByClosure(closingId);
  });
  std::vector<WorkShiftModel> shiftRows = co_await std::move(readShifts);
  std::vector<ClosingShiftEntry> shifts;
  if (closedWithShifts(shiftRows)) {
    // The movements are passed as a copy, so each shift picks its own from the list already read
    // and the database is not asked again.
    QCoro::Task<std::vector<ClosingShiftEntry>> read = shiftEntries(std::move(shiftRows), movements, ref, userLookups);
    shifts = co_await std::move(read);
  }

  ClosingReport r;
  r.closingNumber = QString::number(closure->id);
  r.date = formatDateTime(start.toLocalTime(), u"dd/MM/yyyy");
  r.userOpen = QStringLiteral("admin");
  r.userClose = QStringLiteral("admin");
  r.openTime = time12(start, u"hh:mm a");
  r.closeTime = time12(end, u"hh:mm a");
  r.openingAmount = closure->openingAmount;
  // The sales: the expected total holds the deposits and lacks the withdrawals.
  r.totalSales = centsToDouble(expected - additions + withdrawals);
  r.expectedAdjusted = centsToDouble(expected);
  r.totalReported = centsToDouble(counted);
  // Negative when money is missing: 1040.00 counted against 1050.00 expected gives -10.00.
  r.difference = centsToDouble(counted - expected);
  r.withdrawals = centsToDouble(withdrawals);
  r.additions = centsToDouble(additions);
  r.paymentMethods = std::move(methods);
  r.observations = closure->observations.value_or(QString());
  r.movementsList = std::move(movementList);
  r.shiftsList = std::move(shifts);
  r.reportTitle = QStringLiteral("REIMPRESIÓN CAJA");
  // Only the name has a fallback; an empty address or phone goes into the report as it is.
  r.businessName = settings.businessName.isEmpty() ? QStringLiteral("TU NEGOCIO") : settings.businessName;
  r.address = settings.address;
  r.phone = settings.phone;
  co_return ClosureReprintJob{r, settings};
}

QCoro::Task<void> ClosureReprintService::reprint(qint64 closingId, PrintContext context, Ref ref) {
  // Replaces whatever output the caller put in the context, so the reprint uses the one the
  // provider gives.
  context.output = ref.read(printOutputProvider);
  // Holds the text beyond the handler, since the exception can be read only inside it; the log
  // line and the message follow after the try.
  std::optional<QString> failure;
  try {
    QCoro::Task<std::optional<ClosureReprintJob>> build = buildReport(closingId, ref);
    std::optional<ClosureReprintJob> job = co_await std::move(build);
    if (!job) {
      context.showError(QStringLiteral("No se encontró el cierre."), kNotFoundMessageMs);
      // Leaves with no failure set, so a missing closing shows its own message and is not printed
      // to the console as an error.
      co_return;
    }
    QCoro::Task<ClosingPrintResult> print =
        ClosingPrinterHelper::printClosing(context, std::move(job->data), std::move(job->settings));
    co_await std::move(print);
  } catch (...) {
    // Covers the build and the printing alike. The exception ends here, so the caller learns of it
    // only through the message shown.
    failure = currentExceptionText();
  }
  if (!failure) co_return;
  Console::print(QStringLiteral("❌ Error reimprimiendo cierre: ") + *failure);
  context.showError(QStringLiteral("Error al reimprimir: ") + *failure);
}
