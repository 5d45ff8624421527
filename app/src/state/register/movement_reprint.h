#pragma once
// A cash voucher printed again from the stored movement, as the first print
// did: its method, its user and its shift.
//
//   co_await reprintStoredMovement(ref, movementId);   // throws when it is gone

#include "base/state/provider_container.h"

#include <QCoro/QCoroTask>

// Throws with "Movimiento no encontrado." when no movement has that id.
QCoro::Task<void> reprintStoredMovement(Ref ref, qint64 movementId);
