#include "state/register/fiscal_closure_service.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "base/console/stack_trace.h"
#include "base/format/number_format.h"
#include "base/time/time_source.h"
#include "domain/register/closing_report_builders.h"
#include "store/engine/app_database.h"
#include "store/engine/database_records.h"
#include "data/register/closing_settings_dao.h"
#include "data/sale/payment_dao.h"
#include "data/sale/payment_method_dao.h"
#include "data/access/user_dao.h"
#include "store/access/users_table.h"
#include "store/receivables/accumulated_invoices_table.h"
#include "data/register/fiscal_closure_repository.h"
#include "data/register/work_shift_repository.h"
#include "services/backup/auto_backup_service.h"
#include "services/cloud/cloud_sync_service.h"
#include "services/email/email_service.h"
#include "services/log/local_log_service.h"
#include "services/register/closing_pdf.h"
#include "services/register/closing_printer_helper.h"
#include "services/printing/layout/pdf_renderer.h"
#include "services/printing/print_hand_off.h"
#include "state/shell/app_database_provider.h"
#include "state/shell/data_access_providers.h"
#include "state/register/cash_movement_provider.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/register/register_cloud.h"
#include "state/settings/general_settings_provider.h"
#include "state/settings/settings_access_providers.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <cstdlib>

const char* const FiscalClosureService::kAutomaticObservation = "Cierre Global Automático (Turnos)";

namespace {

const QString kCloseLog = QStringLiteral("🔒 [CerrarCaja] ");

class HeadlessClosingScreen : public ClosingScreenPort {
public:
  explicit HeadlessClosingScreen(PrintContext context) : context_(std::move(context)) {}
  bool isShown() const override { return context_.mounted(); }
  QCoro::Task<void> printClosing(ClosingReportData data, ClosingPreviewModel settings) override {
    auto print = ClosingPrinterHelper::printClosing(context_, std::move(data), std::move(settings));
    co_await std::move(print);
  }
  QCoro::Task<void> runBackupWithProgress(BackupAction action) override {
    auto run = action();
    co_await std::move(run);
  }

private:
  PrintContext context_;
};

// What the close reads from the database in one unit.
struct ClosingRows {
  std::vector<PaymentMethodModel> methods;
  std::vector<PaymentModel> payments;
};

struct ShiftRows {
  WorkShiftModel shift;
  QString user;
  std::vector<WorkShiftDetailModel> lines;
  std::int64_t sales = 0;
};

// The closing's shifts, newest start first, each cashier looked up once.
std::vector<ShiftRows> readShifts(AppDatabase& d, qint64 closingId) {
  auto& shifts = d.member<WorkShiftRepository>();
  QHash<qint64, QString> names;
  std::vector<ShiftRows> out;
  for (const WorkShiftModel& shift : shifts.getShiftsByClosure(closingId)) {
    if (!names.contains(shift.userId)) {
      const std::optional<UserData> user = d.member<UserDao>().getUserById(shift.userId);
      names.insert(shift.userId, user ? user->username : QStringLiteral("Cajero #") + QString::number(shift.userId));
    }
    ShiftRows rows{shift, names.value(shift.userId), shifts.getShiftDetails(shift.id), 0};
    for (const PaymentModel& p : d.member<PaymentDao>().getPaymentsByWorkShift(shift.id)) rows.sales += amountCents(p.amount);
    out.push_back(std::move(rows));
  }
  return out;
}

nlohmann::ordered_json shiftEntry(const ShiftRows& s, const std::vector<CashMovementModel>& movements) {
  ClosingShiftEntry e;
  e.id = QString::number(s.shift.id);
  e.user = s.user;
  e.start = reportTime(s.shift.startTime, false);
  e.end = s.shift.endTime ? reportTime(*s.shift.endTime, false) : QStringLiteral("--:--");
  e.sales = centsToDouble(s.sales);
  e.diff = s.shift.difference;
  for (const WorkShiftDetailModel& line : s.lines)
    e.details.push_back(closingShiftCountEntry(line.paymentMethod, line.expectedAmount, line.countedAmount, line.difference));
  e.observations = s.shift.observations.value_or(QString());
  e.openingAmount = s.shift.openingAmount;
  std::int64_t additions = 0;
  std::int64_t withdrawals = 0;
  for (const CashMovementModel& m : movements) {
    if (m.workShiftId != s.shift.id) continue;
    (shiftMovementIsDeposit(m.type) ? additions : withdrawals) += std::llabs(amountCents(m.amount));
  }
  e.additions = centsToDouble(additions);
  e.withdrawals = centsToDouble(withdrawals);
  return e.toJson();
}

void warn(ClosingOutcome& outcome, const QString& step, const QString& error) {
  const QString line = kCloseLog + QStringLiteral("Paso \"") + step + QStringLiteral("\" falló tras cerrar: ") + error;
  outcome.warnings << line;
  LocalLogService::log(line, error);
}

}  // namespace

std::shared_ptr<ClosingScreenPort> ClosingScreenPort::headless(PrintContext context) {
  return std::make_shared<HeadlessClosingScreen>(std::move(context));
}

QString FiscalClosureService::emailFileName(qint64 closingId) {
  return QStringLiteral("reporte_cierre_%1.pdf").arg(closingId, 3, 10, QLatin1Char('0'));
}

QCoro::Task<ClosingOutcome> FiscalClosureService::saveFiscalClosureDetails(qint64 closingId, Ref ref,
                                                                          std::shared_ptr<ClosingScreenPort> screen,
                                                                          QHash<QString, QString> countedTexts,
                                                                          std::optional<QString> observations) {
  ClosingOutcome outcome;
  ClosingReportHeader header;
  const GeneralSettingsModel* general = nullptr;
  const QString note = observations.value_or(QString());
  AppDatabase* db = &ref.read(appDatabaseProvider);
  std::vector<CashMovementModel> movements;
  try {
    // Gathering.
    const QDateTime moment = TimeSource::current().localNow();
    auto find = ref.read(fiscalClosureProvider).getClosureById(closingId);
    const std::optional<FiscalClosureModel> closure = co_await std::move(find);

    auto readRows = db->run([closingId](AppDatabase& d) {
      return ClosingRows{d.member<PaymentMethodDao>().getAllMethods(), d.member<PaymentDao>().getPaymentsByClosure(closingId)};
    });
    ClosingRows rows = co_await std::move(readRows);
    auto readMovements = ref.read(cashMovementProvider).getMovementsByClosure(closingId);
    movements = co_await std::move(readMovements);

    general = ref.read(generalSettingsProvider).record();
    const bool shiftsEnabled = general && general->enableShifts;
    std::vector<ShiftRows> shifts;
    if (shiftsEnabled) {
      auto read = db->run([closingId](AppDatabase& d) { return readShifts(d, closingId); });
      shifts = co_await std::move(read);
    }

    ClosingFiguresInput in;
    in.methods = std::move(rows.methods);
    in.payments = std::move(rows.payments);
    in.movements = movements;
    in.countedTexts = countedTexts;
    in.shiftsEnabled = shiftsEnabled;
    for (const ShiftRows& s : shifts) {
      in.shiftCountRows.insert(in.shiftCountRows.end(), s.lines.begin(), s.lines.end());
      in.shiftOpeningAmounts.push_back(s.shift.openingAmount);
      header.shifts.push_back(shiftEntry(s, movements));
    }
    outcome.figures = computeClosingFigures(in);

    // Writing: the rows and the close in one transaction.
    std::vector<FiscalClosureDetailModel> details;
    for (const ClosingMethodFigures& m : outcome.figures.methods)
      details.push_back(FiscalClosureDetailModel{0, closingId, m.name, centsToDouble(m.expected), centsToDouble(m.counted),
                                                 centsToDouble(m.difference), note, moment});
    const QString status = outcome.figures.balanceStatus;
    auto write = ref.read(fiscalClosureRepositoryProvider).run([closingId, details, moment, status](FiscalClosureRepository& r) {
      r.closeWithDetails(closingId, details, moment, status);
      return 0;
    });
    co_await std::move(write);
    ref.read(fiscalClosureDetailProvider).publish(details);

    header.closingId = closingId;
    header.closedAt = moment;
    header.openedAt = closure ? closure->startDateTime : moment;
    header.openingAmount = closure ? closure->openingAmount : 0.0;
    header.observations = note;
  } catch (...) {
    Console::print(QStringLiteral("❌ Error en saveFiscalClosureDetails: ") + currentExceptionText());
    throw;
  }

  // The closing is closed for good: from here on every step only reports.
  const QDateTime moment = header.closedAt;
  auto& closures = ref.read(fiscalClosureProvider);
  {
    auto reloadAll = closures.loadClosures();
    co_await std::move(reloadAll);
    auto reloadOpen = closures.loadOpenClosure();
    co_await std::move(reloadOpen);
  }
  LocalLogService::log(kCloseLog + QStringLiteral("closure #%1 marcado status=closed en BD").arg(closingId));

  outcome.record = buildClosingReport(outcome.figures, header);

  std::optional<ClosingPreviewModel> settings;
  try {
    auto read = ref.read(closingSettingsDaoProvider).run([](ClosingSettingsDao& d) { return d.getSettings(); });
    settings = co_await std::move(read);
  } catch (...) {
    warn(outcome, QStringLiteral("configuración de cierre"), currentExceptionText());
  }

  if (const auto businessId = registerCloudBusinessId(ref)) {
    try {
      auto read = db->run([closingId](AppDatabase& d) {
        return d.selectFrom<AccumulatedInvoice>()
            .where(Where::eq(AccumulatedInvoicesTable::closureId(), closingId))
            .orderBy(AccumulatedInvoicesTable::createdAt())
            .get();
      });
      const std::vector<AccumulatedInvoice> invoices = co_await std::move(read);
      ClosingCloudExtras extras;
      extras.businessName = settings ? settings->businessName : QString();
      extras.balanceStatus = outcome.figures.balanceStatus;
      extras.openedAt = header.openedAt;
      extras.closedAt = moment;
      extras.shiftsEnabled = general && general->enableShifts;
      extras.personalExpenses = outcome.figures.personalExpenses;
      for (const AccumulatedInvoice& inv : invoices)
        extras.accumulatedInvoices.push_back({inv.amount, inv.description.value_or(QString()), inv.createdAt});
      outcome.cloudForm = buildClosingCloudForm(outcome.record, extras);
      detach(registerCloud(ref).syncClosureReport(*businessId, closingId, outcome.cloudForm->values()),
             QStringLiteral("CloudSyncService::syncClosureReport"));
    } catch (...) {
      warn(outcome, QStringLiteral("reporte a la nube"), currentExceptionText());
    }
  }

  if (settings && settings->autoPrint) {
    if (!screen || !screen->isShown()) {
      Console::print(QStringLiteral("⚠️ No se puede imprimir porque no hay Context UI disponible."));
    } else {
      try {
        auto print = screen->printClosing(outcome.record, *settings);
        co_await std::move(print);
      } catch (...) {
        const QString error = currentExceptionText();
        Console::print(QStringLiteral("⚠️ Error imprimiendo cierre: ") + error);
        LocalLogService::log(QStringLiteral("❌ [CerrarCaja] Falló la impresión automática del cierre #%1").arg(closingId),
                             error, currentStackTrace());
        warn(outcome, QStringLiteral("impresión automática"), error);
      }
    }
  }

  const QString recipient = general && general->businessEmail ? general->businessEmail->trimmed() : QString();
  if (settings && settings->emailClosureReportEnabled && !recipient.isEmpty()) {
    try {
      ClosingPreviewModel a4 = *settings;
      a4.paperSize = QStringLiteral("A4");
      const QByteArray bytes = doc::renderPdf(generateClosingPreviewPdf(a4, outcome.record));
      auto folder = temporaryFolder();
      const QString dir = co_await std::move(folder);
      const QString path = QDir(dir).filePath(emailFileName(closingId));
      QFile file(path);
      if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error(QStringLiteral("No se pudo escribir %1: %2").arg(path, file.errorString()).toStdString());
      file.close();
      outcome.emailPdfPath = path;
      const QString sender = settings->businessName.isEmpty() ? QStringLiteral("Tallora POS") : settings->businessName;
      detach(EmailService::sendEmailWithAttachment(path, int(closingId), sender, recipient, outcome.figures.balanceStatus),
             QStringLiteral("EmailService::sendEmailWithAttachment"));
    } catch (...) {
      const QString error = currentExceptionText();
      Console::print(QStringLiteral("⚠️ Error al generar/enviar PDF por correo: ") + error);
      warn(outcome, QStringLiteral("correo del cierre"), error);
    }
  }

  try {
    auto due = AutoBackupService::isDue(db, AutoBackupTrigger::onClosure);
    if (co_await std::move(due)) {
      ClosingScreenPort::BackupAction action = [db] { return AutoBackupService::runIfDue(db, AutoBackupTrigger::onClosure); };
      if (screen && screen->isShown()) {
        auto run = screen->runBackupWithProgress(std::move(action));
        co_await std::move(run);
      } else {
        detach([](ClosingScreenPort::BackupAction a) -> QCoro::Task<void> {
          auto run = a();
          co_await std::move(run);
        }(std::move(action)), QStringLiteral("AutoBackupService::runIfDue"));
      }
    }
  } catch (...) {
    warn(outcome, QStringLiteral("respaldo automático"), currentExceptionText());
  }
  co_return outcome;
}
