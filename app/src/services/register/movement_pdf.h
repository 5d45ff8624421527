#pragma once
// The cash movement voucher: one deposit into or withdrawal from the open
// register, printed with a line for the cashier's signature, on the Sunmi
// built-in printer when the closing printer is "Sunmi" (compared exactly) and
// it connects, else as a roll PDF ("movement_<id>.pdf"). The printer, the
// paper and the business data come from the closing settings, read afresh
// for each print. Never fails its caller: a recorded movement is never undone
// by its voucher; failures go to the console.
//
//   co_await MovementPrinterHelper::printMovement(db, movement, ref.read(printOutputProvider));

#include "domain/register/cash_movement_model.h"
#include "domain/register/closing_preview_model.h"
#include "services/printing/layout/document.h"
#include "services/printing/print_context.h"

#include <QCoro/QCoroTask>

class AppDatabase;

// What the voucher shows besides the movement itself.
struct MovementVoucherData {
  QString businessName;
  QString phone;
  QString address;
  QString cashierName;  // "SISTEMA" without a user, "DESCONOCIDO" for a user gone
  QString dateText;     // "dd/MM/yyyy hh:mm a"
};

// A 58 mm roll for exactly "58mm", else 80 mm ("44mm" and "A4" included).
doc::PageSpec movementPageSpec(const QString& paperSize);
// "05/03/2026 02:07 PM"
QString movementDateText(const QDateTime& date);
// "#,##0.00" with point groups and a decimal comma, sign kept: "-5.000,00".
QString movementAmountText(double amount);
doc::Document generateMovementPdf(const CashMovementModel& movement, const MovementVoucherData& data,
                                  const QString& paperSize);

class MovementPrinterHelper {
public:
  static QCoro::Task<void> printMovement(AppDatabase& db, CashMovementModel movement, PrintOutput output);
};
