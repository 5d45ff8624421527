#pragma once
// "Salir del programa": the confirmation, the automatic backup when it is due
// on exit (inside its progress dialog), at most 8 seconds of waiting for the
// register's cloud sends still in flight, then the end of the process with
// status 0. A failure of the backup check or of the wait stops the sequence
// (the error goes on to the caller) and the application stays open.
//
// The end of the process and the cloud wait can be replaced (tests).

#include "base/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>

class QWidget;

struct ExitHooks {
  std::function<void(int code)> exit;            // default: the event loop ends with `code`
  std::function<QCoro::Task<void>()> flushCloud;  // default (empty): the container's cloud sends in flight
};

class ExitSequence {
public:
  static constexpr qint64 kFlushCapMs = 8000;
  static inline const QString kBackupIntro =
      QStringLiteral("Se configuró hacer un respaldo automático antes de cerrar. Iniciando...");

  static ExitHooks& hooks();
  static void setHooks(ExitHooks hooks);  // an empty member keeps the default

  // Asks, then runs the rest when confirmed. `owner` (the sidebar) must still
  // be there for the backup dialog to be shown.
  static QCoro::Task<void> run(Ref ref, QPointer<QWidget> owner);
  // Everything after the confirmation.
  static QCoro::Task<void> afterConfirmation(Ref ref, QPointer<QWidget> owner);
};
