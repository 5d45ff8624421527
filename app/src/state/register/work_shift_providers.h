#pragma once
// The work-shift holders of the open register.

#include "base/state/async_notifiers.h"
#include "base/state/provider.h"
#include "base/state/provider_container.h"
#include "domain/register/amounts_by_method.h"
#include "domain/register/work_shift_model.h"

#include <QCoro/QCoroTask>
#include <optional>
#include <vector>

// True while some open shift belongs to an open closing (live).
extern const Provider<StreamNotifier<bool>> anyActiveShiftProvider;
// The signed-in user's open shift in the open closing, or none.
extern const Provider<FutureNotifier<std::optional<WorkShiftModel>>> currentWorkShiftProvider;
// Expected amounts per method of the current shift; empty without one.
extern const AutoDisposeProvider<FutureNotifier<AmountsByMethod>> currentShiftTotalsProvider;

// One unit each; a failure passes on.
// The closing's shifts still open, in the stored order.
QCoro::Task<std::vector<WorkShiftModel>> readOpenShiftsOfClosure(Ref ref, qint64 closureId);
// Expected amounts per method of the shift.
QCoro::Task<AmountsByMethod> readShiftTotalsBreakdown(Ref ref, qint64 shiftId);
