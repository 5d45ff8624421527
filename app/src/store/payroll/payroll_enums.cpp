/*
 * Converts stored indexes to payroll enumerators and enumerators to text; the range checks here
 * are what the field traits use to reject a bad stored index.
 */
#include "store/payroll/payroll_enums.h"

std::optional<MovementType> movementTypeFromIndex(qint64 index) {
  // The check runs on the full qint64 before the cast: 4 gives deduccion, 5 gives nothing, and
  // 4294967296 is refused instead of being narrowed to 0, vale. The limit names the last
  // enumerator, so one appended after it must replace it here.
  if (index < 0 || index > qint64(MovementType::deduccion)) return std::nullopt;
  return MovementType(index);
}

std::optional<PeriodStatus> periodStatusFromIndex(qint64 index) {
  if (index < 0 || index > qint64(PeriodStatus::closed)) return std::nullopt;
  return PeriodStatus(index);
}

QString movementTypeText(MovementType type) {
  switch (type) {
    case MovementType::vale:
      return QStringLiteral("MovementType.vale");
    case MovementType::abono:
      return QStringLiteral("MovementType.abono");
    case MovementType::pagoNomina:
      return QStringLiteral("MovementType.pagoNomina");
    case MovementType::bono:
      return QStringLiteral("MovementType.bono");
    case MovementType::deduccion:
      return QStringLiteral("MovementType.deduccion");
  }
  // Reached only by a value outside the five enumerators, such as an unchecked cast.
  return QStringLiteral("MovementType.?");
}

QString periodStatusText(PeriodStatus status) {
  // Anything other than closed reads as active, so a third state would need its own branch.
  return status == PeriodStatus::closed ? QStringLiteral("PeriodStatus.closed") : QStringLiteral("PeriodStatus.active");
}
