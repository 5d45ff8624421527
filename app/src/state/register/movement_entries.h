#pragma once
// The lines of the register's movements panel: the opening, the sales (voided
// ones too) and the deposits and withdrawals of the open closing, narrowed to
// the cashier's shift when shifts are on, newest first. Entries are shared:
// the panel, its dialog and the personal-expense editor hold the same record.
//
//   const auto entries = buildMovementEntries(open, invoices, movements, shift);
//   const auto shown = filterMovementEntries(entries, QStringLiteral("Ingresos"));

#include "domain/register/cash_movement_model.h"
#include "domain/register/fiscal_closure_model.h"
#include "domain/sale/invoice_model.h"
#include "domain/register/work_shift_model.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

struct MovementEntry {
  QString type;  // "apertura", "venta", "ingreso" or "retiro"
  QDateTime date;
  double amount = 0.0;  // never negative
  QString description;
  // Deposits and withdrawals only.
  std::optional<qint64> closureId;
  std::optional<QString> methodName;
  std::optional<qint64> id;
  bool personalExpense = false;

  bool isCashMovement() const { return type == QLatin1String("ingreso") || type == QLatin1String("retiro"); }
};

using MovementEntries = std::vector<std::shared_ptr<MovementEntry>>;

// A source that is loading or failed is passed as null and adds nothing.
// `shift`, when given, narrows the list to it (the shift view).
MovementEntries buildMovementEntries(const std::optional<FiscalClosureModel>& open,
                                     const std::vector<InvoiceModel>* invoices,
                                     const std::vector<CashMovementModel>* movements,
                                     const std::optional<WorkShiftModel>& shift);
QString movementsPanelTitle(bool shiftView);

// The dialog's chips, in order, and what each lets through.
const QStringList& movementFilterChips();
MovementEntries filterMovementEntries(const MovementEntries& entries, const QString& chip);

// The entry's description as a row shows it: missing or "null" count as empty.
QString rowDescription(const MovementEntry& entry);
