#pragma once
// "Salir del programa": the confirmation, the automatic backup when it is due
// on exit (inside its progress dialog), at most 8 seconds of waiting for the
// register's cloud sends still in flight, then the end of the process with
// status 0. A failure of the backup check or of the wait stops the sequence
// (the error goes on to the caller) and the application stays open.
//
// The end of the process and the cloud wait come from the ExitPort of the
// container (the application's by default; tests override exitPortProvider).

#include "base/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>

class QWidget;

struct ExitPort {
  std::function<void(int code)> exit;             // the application's: the event loop ends with `code`
  std::function<QCoro::Task<void>()> flushCloud;  // the application's: the container's cloud sends in flight

  static ExitPort production(Ref ref);
};

// How the program ends; ExitPort::production() unless overridden.
extern const Provider<ExitPort> exitPortProvider;

class ExitSequence {
public:
  static constexpr qint64 kFlushCapMs = 8000;
  static inline const QString kBackupIntro =
      QStringLiteral("Se configuró hacer un respaldo automático antes de cerrar. Iniciando...");

  // Asks, then runs the rest when confirmed. `owner` (the sidebar) must still
  // be there for the backup dialog to be shown.
  static QCoro::Task<void> run(Ref ref, QPointer<QWidget> owner);
  // Everything after the confirmation.
  static QCoro::Task<void> afterConfirmation(Ref ref, QPointer<QWidget> owner);
};
