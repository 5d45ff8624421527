#pragma once
// Ending the register's day from the register card, over a port for its
// dialogs, so every branch runs without widgets:
//   A  shifts on, own shift open: warning, own shift close, automatic close;
//   B  shifts off: warning, the closing count;
//   C  shifts on, no own shift: confirmation, every open shift closed with
//      nothing counted, automatic close.
// Reads, flags and invalidations go through the container, never the card,
// which may be gone by then.
//
//   co_await RegisterCloseFlow::handleGlobalClose(ref, dialogs, closureId, shiftsOn, ownShift);

#include "base/state/provider_container.h"
#include "domain/register/work_shift_model.h"
#include "state/register/fiscal_closure_service.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

enum class CloseFlowMessage { warning, progress, success, error };

// What the flow needs of the screen: its dialogs (none = dismissed), its
// floating messages and whether the card and the root navigator are there.
class RegisterCloseDialogs {
public:
  virtual ~RegisterCloseDialogs() = default;
  virtual bool cardShown() const = 0;
  virtual bool rootShown() const = 0;
  virtual QCoro::Task<std::optional<bool>> securityWarning() = 0;                       // answers after 250 ms
  virtual QCoro::Task<std::optional<bool>> confirmGlobalClosure(qint64 closureId) = 0;  // after 500 ms
  virtual QCoro::Task<std::optional<bool>> confirmShiftClosure() = 0;                   // after 200 ms
  virtual QCoro::Task<std::optional<bool>> closeShift(WorkShiftModel shift) = 0;
  virtual QCoro::Task<void> closingCount() = 0;
  virtual void message(QString text, CloseFlowMessage kind, int durationMs) = 0;
  // The close's screen on the root navigator.
  virtual std::shared_ptr<ClosingScreenPort> rootScreen() = 0;
};

class RegisterCloseFlow {
public:
  static const char* const kShiftObservation;    // "Cierre Automático (Caja Global)"
  static const char* const kOrphanShiftsFailed;  // "Error cerrando turnos huérfanos: "
  static const char* const kGlobalCloseFailed;   // "Error en cierre global: "
  static const char* const kDayFinished;         // "¡Día finalizado! Caja cerrada y reportes enviados."

  static QCoro::Task<void> handleGlobalClose(Ref ref, std::shared_ptr<RegisterCloseDialogs> dialogs, qint64 closureId,
                                             bool areShiftsEnabled, std::optional<WorkShiftModel> activeShift);
  // Catches and reports its own failures; the in-progress flag is set exactly
  // around it.
  static QCoro::Task<void> performAutomaticGlobalClose(Ref ref, std::shared_ptr<RegisterCloseDialogs> dialogs,
                                                       qint64 closureId);
  static QCoro::Task<void> confirmAndCloseShift(Ref ref, std::shared_ptr<RegisterCloseDialogs> dialogs,
                                                WorkShiftModel shift);
  // Closes every open shift of the closing with nothing counted, newest
  // first; the first failure passes on (the rest stay open).
  static QCoro::Task<int> closeOpenShifts(Ref ref, std::shared_ptr<RegisterCloseDialogs> dialogs, qint64 closureId);
};
