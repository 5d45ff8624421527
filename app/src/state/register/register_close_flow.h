#pragma once
// Ending the register's day from the register card, over a port for its
// dialogs, so every branch runs without widgets:
//   A  shifts on, own shift open: warning, own shift close, automatic close;
//   B  shifts off: warning, the closing count;
//   C  shifts on, no own shift: confirmation, every open shift closed with
//      nothing counted, automatic close.
// The count modals only answer what was counted; the flow stores the close,
// prints (a failure shows on the modal) and tells it how the close went. Reads, flags and
// invalidations go through the container, never the card, which may be gone
// by then.
//
//   co_await RegisterCloseFlow::handleGlobalClose(ref, dialogs, closureId, shiftsOn, ownShift);
//   bool done = co_await RegisterCloseFlow::countAndCloseRegister(ref, dialogs, /*isRecovery=*/true) == true;

#include "base/state/provider_container.h"
#include "domain/register/amounts_by_method.h"
#include "domain/register/work_shift_model.h"
#include "state/register/fiscal_closure_service.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <memory>
#include <optional>

enum class CloseFlowMessage { warning, progress, success, error };

// The register's count as confirmed: the closing counted, the text typed per
// method (the shown rows only) and the observation.
struct RegisterCount {
  qint64 closingId = 0;
  QHash<QString, QString> countedTexts;
  std::optional<QString> observation;
};

// A shift's count as confirmed: the expected amounts it was counted against,
// the counted ones and the note.
struct ShiftCount {
  AmountsByMethod expected;
  AmountsByMethod counted;
  std::optional<QString> note;
};

// A count modal while the flow closes what it counted: it stays up, answering
// each confirmation, until the close is stored or it is left.
template <class Count>
class CountModalPort {
public:
  virtual ~CountModalPort() = default;
  // The next confirmed count; none once the modal has gone.
  virtual QCoro::Task<std::optional<Count>> confirmed() = 0;
  // What the modal was closed with: true after a finished close (or nothing
  // left to close), none when it was left.
  virtual std::optional<bool> closedWith() const = 0;
  virtual bool isShown() const = 0;
  // It cannot be left until its close is stored.
  virtual bool exitLocked() const = 0;
  // The close failed: the modal shows `message` and takes a count again.
  virtual void closeFailed(QString message) = 0;
  // The close is stored: the modal never offers it again.
  virtual void closeStored() = 0;
  // The success note, a pause, then the modal goes with true; false when it
  // had gone before.
  virtual QCoro::Task<bool> finish() = 0;
  // The close's screen over the modal: where its print's failure shows, its backup.
  virtual std::shared_ptr<ClosingScreenPort> screen() = 0;
  virtual PrintContext printContext() = 0;
};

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
  // The count modals, shown until the flow is done with them.
  virtual std::shared_ptr<CountModalPort<ShiftCount>> openShiftCount(WorkShiftModel shift) = 0;
  virtual std::shared_ptr<CountModalPort<RegisterCount>> openRegisterCount(bool isRecovery) = 0;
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
  // The shift's count modal until a count is closed or it is left: the shift
  // close, its report, the closing flag cleared. Answers what the modal was
  // closed with (true after a close).
  static QCoro::Task<std::optional<bool>> countAndCloseShift(Ref ref, std::shared_ptr<RegisterCloseDialogs> dialogs,
                                                             WorkShiftModel shift);
  // The register's count modal until a count is closed or it is left: the
  // close and its reports, the closing flag cleared. Answers as above.
  static QCoro::Task<std::optional<bool>> countAndCloseRegister(Ref ref, std::shared_ptr<RegisterCloseDialogs> dialogs,
                                                                bool isRecovery);
};
