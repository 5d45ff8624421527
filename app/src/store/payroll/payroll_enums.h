#pragma once
// The payroll enumerations, stored in their tables and JSON forms as their
// index in the order below (the order is fixed).

#include <QString>
#include <QtGlobal>
#include <optional>

// Kind of an employee movement.
enum class MovementType { vale, abono, pagoNomina, bono, deduccion };
// State of a payroll period.
enum class PeriodStatus { active, closed };

// The value of a stored index; none outside the enumeration's range.
std::optional<MovementType> movementTypeFromIndex(qint64 index);
std::optional<PeriodStatus> periodStatusFromIndex(qint64 index);

// "MovementType.vale", "PeriodStatus.closed": the text forms of the records.
QString movementTypeText(MovementType type);
QString periodStatusText(PeriodStatus status);
