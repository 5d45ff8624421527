/*
 * Runs database export and import through a BackupService created for each call, and sets how long
 * a restore stays on screen. Only createBackup moves the busy flag and emits changed; the restore
 * calls leave it alone. Export and restore failures are printed to stderr where they carry a text,
 * then passed on to the caller.
 */
#include "state/backup/backup_provider.h"

#include "base/async/detach.h"
#include "services/backup/backup_service.h"

#include <QPointer>
#include <coroutine>
#include <iostream>
#include <memory>

// A fixed script built on the first call; performRestore does not report which step it has
// reached.
const std::vector<RestoreStep>& BackupProvider::restoreSteps() {
  static const std::vector<RestoreStep> steps{
      {QStringLiteral("Verificando archivo..."), 1000},
      {QStringLiteral("Limpiando base de datos..."), 2000},
      {QStringLiteral("Restaurando Inventario..."), 2500},
      {QStringLiteral("Recuperando Usuarios..."), 2000},
      {QStringLiteral("Restaurando Ventas..."), 2500},
      {QStringLiteral("Aplicando Configuración..."), 1500},
      {QStringLiteral("Finalizando..."), 1500},
  };
  return steps;
}

BackupProvider::BackupProvider(AppDatabase& db, QObject* parent) : QObject(parent), db_(&db) {}

void BackupProvider::setBusy(bool busy) {
  busy_ = busy;
  emit changed();
}

QCoro::Task<bool> BackupProvider::createBackup() {
  QPointer<BackupProvider> self(this);
  setBusy(true);
  BackupService service(*db_);
  bool saved = false;
  // The error is held back so that busy is cleared on success and failure alike before the caller
  // learns the outcome.
  std::exception_ptr failure;
  try {
    QCoro::Task<bool> exporting = service.exportDatabase();
    saved = co_await std::move(exporting);
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) self->setBusy(false);
  if (failure) {
    // Rethrown only to reach its text; an exception of another type prints nothing. The original
    // is passed on below either way.
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      std::cerr << "Error en provider (Export): " << e.what() << std::endl;
    } catch (...) {
    }
    std::rethrow_exception(failure);
  }
  co_return saved;
}

QCoro::Task<std::optional<QString>> BackupProvider::pickFileForRestore() {
  BackupService service(*db_);
  QCoro::Task<std::optional<QString>> picking = service.pickBackupFile();
  std::optional<QString> path = co_await std::move(picking);
  co_return path;
}

QCoro::Task<void> BackupProvider::performRestore(QString path) {
  BackupService service(*db_);
  try {
    QCoro::Task<void> restoring = service.restoreFromImport(path);
    co_await std::move(restoring);
  } catch (const std::exception& e) {
    std::cerr << "Error en provider (Restore): " << e.what() << std::endl;
    throw;
  }
}

namespace {

// Shared by the running restore and the one coroutine waiting for it; shared ownership keeps it
// alive until both have let go. Nothing is locked, so both must run on the same thread.
struct RestoreRun {
  bool done = false;
  std::exception_ptr error;
  std::coroutine_handle<> waiter;
};

QCoro::Task<void> runInto(std::shared_ptr<RestoreRun> run, QCoro::Task<void> restore) {
  try {
    co_await std::move(restore);
  } catch (...) {
    // Stored instead of thrown, so that an early failure waits for the display time too.
    run->error = std::current_exception();
  }
  run->done = true;
  // done is set before resuming, and the handle is emptied first so it is resumed just once.
  if (std::coroutine_handle<> waiter = std::exchange(run->waiter, {})) waiter.resume();
}

struct UntilDone {
  std::shared_ptr<RestoreRun> run;
  // A restore that ended during the minimum wait is not suspended on, since nobody would be left
  // to resume it.
  bool await_ready() const { return run->done; }
  void await_suspend(std::coroutine_handle<> h) const { run->waiter = h; }
  void await_resume() const {}
};

}  // namespace

QCoro::Task<void> restoreShownForAtLeast(TimeSource& time, QCoro::Task<void> restore) {
  auto run = std::make_shared<RestoreRun>();
  // The restore is under way before the sleep begins, so the two overlap: the total is the longer
  // of them, not their sum.
  detach(runInto(run, std::move(restore)), QStringLiteral("restoreShownForAtLeast"));
  QCoro::Task<void> wait = time.sleep(BackupProvider::kRestoreShownMs);
  co_await std::move(wait);
  UntilDone untilDone{run};
  co_await untilDone;
  if (run->error) std::rethrow_exception(run->error);
}

#include "moc_backup_provider.cpp"
