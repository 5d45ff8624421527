#pragma once
// The modal progress dialog of the automatic backup: an optional introduction
// (3 s), the processing phase (at least 5 s, while the backup runs), then the
// result (1.5 s), after which it closes itself. The user cannot dismiss it.
// Only a backup that reports done shows "Copia de seguridad completada"; a
// failed or skipped one shows the failure text. Timers come from
// TimeSource::current().

#include "base/backup/backup_outcome.h"
#include "base/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QStackedLayout;

using BackupAction = std::function<QCoro::Task<BackupOutcome>()>;

class AutoBackupProgressDialog : public QWidget {
  Q_OBJECT
public:
  enum class Phase { intro, processing, completed };

  explicit AutoBackupProgressDialog(const std::optional<QString>& introMessage, QWidget* parent = nullptr);

  Phase phase() const { return phase_; }
  bool failed() const { return failed_; }
  // The text on screen in the current phase.
  QString statusText() const;

  void setPhase(Phase phase);
  void setFailed(bool failed);

  static constexpr int introMs = 3000;
  static constexpr int minimumProcessingMs = 5000;
  static constexpr int completedMs = 1500;

  static inline const QString processingText = QStringLiteral("Procesando copia de seguridad automática...");
  static inline const QString completedText = QStringLiteral("Copia de seguridad completada");
  static inline const QString failedText = QStringLiteral("No se pudo completar la copia de seguridad automática.");

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void refresh();

  Phase phase_;
  bool failed_ = false;
  QString intro_;
  QStackedLayout* pages_;
  QLabel* introText_;
  QLabel* resultIcon_;
  QLabel* resultText_;
};

// Shows the dialog above every page, runs `action` in it and completes, with
// the action's outcome, once the dialog has closed itself. A throwing action
// counts as failed; nothing is passed on to the caller.
QCoro::Task<BackupOutcome> showAutoBackupProgressDialog(Ref ref, BackupAction action,
                                                        std::optional<QString> introMessage = std::nullopt);
