#pragma once
// What happens after the movement form is filled: the amount and note are
// worked out, the movement is stored in the active period, and its voucher
// is printed (two copies) while a wait of at least 2 seconds runs.
//
//   MovementEntry entry{employee, MovementType::vale, QStringLiteral("1.500"), reason, who, 1.0};
//   MovementSaveOutcome r = co_await saveMovement(ref, entry, context, onStored);

#include "base/state/provider_container.h"
#include "store/payroll/employees_table.h"
#include "store/payroll/payroll_enums.h"
#include "services/printing/print_context.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace payroll {

struct MovementEntry {
  Employee employee;
  MovementType type = MovementType::vale;
  QString amountText;  // digits grouped with "."; unused for bono
  QString reason;
  QString authorizedBy;
  double hours = 1.0;  // bono only
};

enum class MovementSaveOutcome {
  nothingToStore,  // an amount of 0: nothing stored, the form stays open quietly
  noActivePeriod,  // "Error: No hay periodo de planilla activo"
  stored,          // stored; the voucher went to print and the wait ended
};

inline constexpr const char* kNoActivePeriodText = "Error: No hay periodo de planilla activo";

// The amount to store: round(hours × rate ÷ 5) × 5 for bono, else the digits.
double entryAmount(const MovementEntry& entry);
// The stored note ("Tiempo extra: 2.5 horas (x 1.5). Inventario" for bono).
QString entryNote(const MovementEntry& entry);
// The voucher's detail ("Horas: 2.5. Inventario" for bono).
QString voucherNote(const MovementEntry& entry);

// Stores the movement; once stored, calls `onStored` (the form shows its
// waiting dialog), then prints the voucher and waits at least 2 s on the time
// source. A storage failure reaches the caller.
QCoro::Task<MovementSaveOutcome> saveMovement(Ref ref, MovementEntry entry, PrintContext context,
                                              std::function<void()> onStored = {});

// Prints the voucher of a stored movement: on the Sunmi printer (original and
// copy) when the billing printer is exactly "Sunmi", else — or as soon as a
// Sunmi step fails — the two-page roll PDF. Never fails its caller.
class MovementPrinterHelper {
public:
  static QCoro::Task<void> printTicket(QString authorizedBy, PrintContext context, Employee employee, QString note,
                                       Ref ref, MovementType type, double amount,
                                       std::optional<double> hours = std::nullopt);
};

}  // namespace payroll
