#pragma once
// The register close's arithmetic, in integer cents: what each payment method
// should hold, what was counted, the difference and the balance status. Pure:
// the closing service gathers the rows, this decides, the service writes.
//
//   ClosingFiguresInput in{methods, payments, movements};
//   in.countedTexts = {{"Efectivo", "18,750"}, {"Tarjeta", "10000"}};
//   const ClosingFigures f = computeClosingFigures(in);   // f.balanceStatus == "faltante"
//
// Every amount is rounded to cents once, as it is read; nothing is compared
// on doubles.

#include "domain/register/amounts_by_method.h"
#include "domain/register/cash_movement_model.h"
#include "domain/sale/payment_method_model.h"
#include "domain/sale/payment_model.h"
#include "domain/register/work_shift_model.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <vector>

struct ClosingFiguresInput {
  std::vector<PaymentMethodModel> methods;   // stored order; every per-method figure follows it
  std::vector<PaymentModel> payments;        // of the closing's invoices
  std::vector<CashMovementModel> movements;  // of the closing, newest first
  // The typed count per method name; empty for a close without counting.
  QHash<QString, QString> countedTexts;
  // Counting from the shifts: no texts and work shifts on.
  bool shiftsEnabled = false;
  std::vector<WorkShiftDetailModel> shiftCountRows;  // every count row of the closing's shifts
  std::vector<double> shiftOpeningAmounts;           // one per shift of the closing
};

struct ClosingMethodFigures {
  QString name;
  std::int64_t expected = 0;
  std::int64_t counted = 0;
  std::int64_t difference = 0;  // counted - expected
};

// A movement the close counts (a deposit or a withdrawal with a method).
struct ClosingMovementFigure {
  bool deposit = false;
  QString detail;           // trimmed description, "Movimiento" when blank, personal-expense prefix
  std::int64_t amount = 0;  // absolute
};

struct ClosingFigures {
  std::vector<ClosingMethodFigures> methods;
  std::int64_t totalSales = 0;  // every payment, also under a method not in the list
  std::int64_t expectedTotal = 0;
  std::int64_t countedTotal = 0;
  std::int64_t difference = 0;
  std::int64_t deposits = 0;
  std::int64_t withdrawals = 0;
  std::int64_t personalExpenses = 0;
  QString balanceStatus;  // "ok", "sobrante" or "faltante"
  bool countedFromShifts = false;
  std::vector<ClosingMovementFigure> movements;  // movement order
};

ClosingFigures computeClosingFigures(const ClosingFiguresInput& in);

// Cents of a stored amount; 0 when it is not a finite number.
std::int64_t amountCents(double amount);
// A typed count: commas dropped, strict decimal reading; unreadable counts 0.
std::int64_t countedTextCents(const QString& text);
// "ok" at exactly 0 cents, "sobrante" above, "faltante" below.
QString balanceStatusOf(std::int64_t differenceCents);

// How a cash movement's type counts at the close.
enum class MovementKind { deposit, withdrawal, none };
MovementKind closingMovementKind(const QString& type);
// How it counts in a shift's figures: a type containing "add" or "ingreso"
// is a deposit, every other one a withdrawal.
bool shiftMovementIsDeposit(const QString& type);

// The figures of one shift close from its expected and counted amounts per
// method name: the counted cash is the counted "Efectivo"; the difference
// runs over exactly the expected keys (nothing counted: minus their sum).
struct ShiftCloseFigures {
  std::int64_t countedCash = 0;
  std::int64_t difference = 0;
};
ShiftCloseFigures computeShiftCloseFigures(const AmountsByMethod& expected, const AmountsByMethod& counted);
