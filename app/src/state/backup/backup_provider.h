#pragma once
// What the backup page does with the full backup, without widgets: the
// export with its busy flag, the pick of a file to restore, the restore, and
// the restore's pacing: the seven shown steps over 13 seconds, the shortest
// time a restore is shown, whatever the restore itself takes.
//
//   BackupProvider backup(db);
//   co_await restoreShownForAtLeast(TimeSource::current(), backup.performRestore(path));   // throws the restore's failure

#include "base/time/time_source.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

class AppDatabase;

struct RestoreStep {
  QString message;
  qint64 durationMs;
};

class BackupProvider : public QObject {
  Q_OBJECT
public:
  static constexpr qint64 kRestoreShownMs = 13000;
  // "Verificando archivo..." … "Finalizando...", adding up to 13 000 ms.
  static const std::vector<RestoreStep>& restoreSteps();

  explicit BackupProvider(AppDatabase& db, QObject* parent = nullptr);

  bool busy() const { return busy_; }
  // Writes the backup where the save dialog says; false when it was closed.
  // Busy from the start to the end, failure or not; a failure passes on.
  QCoro::Task<bool> createBackup();
  QCoro::Task<std::optional<QString>> pickFileForRestore();
  QCoro::Task<void> performRestore(QString path);

signals:
  void changed();

private:
  void setBusy(bool busy);

  AppDatabase* db_;
  bool busy_ = false;
};

// Runs `restore` and a wait of 13 s on `time` side by side; completes when
// both are over, then passes the restore's failure on.
QCoro::Task<void> restoreShownForAtLeast(TimeSource& time, QCoro::Task<void> restore);
