/*
 * Runs the exit as one chain of coroutines: question, backup, cloud flush, end of the process,
 * each awaited before the next begins. The outside effects go through the ExitPort read from the
 * container, so replacing that provider changes how the chain ends without touching its order.
 */
#include "ui/shell/exit_sequence.h"

#include "base/async/within.h"
#include "ui/design/app_theme.h"
#include "base/time/time_source.h"
#include "services/backup/auto_backup_service.h"
#include "state/cloud/cloud_sync_providers.h"
#include "state/shell/app_database_provider.h"
#include "ui/widgets/app_dialog.h"
#include "ui/backup/auto_backup_progress_dialog.h"
#include "store/engine/app_database.h"

#include <QCoreApplication>
#include <QWidget>

ExitPort ExitPort::production(Ref ref) {
  ExitPort p;
  p.exit = [](int code) { QCoreApplication::exit(code); };
  // The tracker is read when the flush is called, not when the port is built.
  p.flushCloud = [ref] { return ref.read(cloudSendTrackerProvider).flushPending(); };
  return p;
}

const Provider<ExitPort> exitPortProvider("exitPortProvider", [](Ref& ref) { return ExitPort::production(ref); });

QCoro::Task<void> ExitSequence::run(Ref ref, QPointer<QWidget> owner) {
  AppDialog::Options o;
  o.title = QStringLiteral("Salir");
  o.message = QStringLiteral("¿Desea cerrar completamente la aplicación?");
  o.confirmLabel = QStringLiteral("Salir del programa");
  o.cancelLabel = QStringLiteral("Cancelar");
  o.icon = AppIcon::logout;
  o.iconColor = AppTheme::current().scheme.error;
  QCoro::Task<std::optional<bool>> asking = AppDialog::confirm(ref, o);
  const std::optional<bool> answer = co_await std::move(asking);
  // A dismissed dialog gives an empty optional, which also differs from true, so it counts as a
  // cancel.
  if (answer != true) co_return;
  QCoro::Task<void> rest = afterConfirmation(ref, owner);
  co_await std::move(rest);
}

QCoro::Task<void> ExitSequence::afterConfirmation(Ref ref, QPointer<QWidget> owner) {
  AppDatabase* db = &ref.read(appDatabaseProvider);
  const ExitPort port = ref.read(exitPortProvider);
  const bool due = co_await AutoBackupService::isDue(db, AutoBackupTrigger::onExit);
  // The owner pointer turns null if the widget was destroyed during the check; the backup is then
  // skipped and the exit goes on.
  if (due && owner) {
    BackupAction action = [db] { return AutoBackupService::runIfDue(db, AutoBackupTrigger::onExit); };
    QCoro::Task<BackupOutcome> backup = showAutoBackupProgressDialog(ref, action, kBackupIntro);
    co_await std::move(backup);
  }
  // The cloud service caps its own wait; this cap holds whatever it does.
  QCoro::Task<void> flush = port.flushCloud();
  QCoro::Task<bool> capped = withinVoid(std::move(flush), kFlushCapMs, TimeSource::current());
  // The result is dropped, so the exit follows whether the flush finished or ran out of time.
  co_await std::move(capped);
  port.exit(0);
}
