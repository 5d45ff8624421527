/*
 * Merges the opening amount, the sales and the cash movements of one open closing into a single
 * list, newest first, and narrows that list by chip label. The type strings the builder writes are
 * the ones the filter compares, so both must change together. Filtering copies the shared
 * pointers, not the records: an edit made through a filtered list also shows in the full one.
 */
#include "state/register/movement_entries.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

MovementEntries buildMovementEntries(const std::optional<FiscalClosureModel>& open,
                                     const std::vector<InvoiceModel>* invoices,
                                     const std::vector<CashMovementModel>* movements,
                                     const std::optional<WorkShiftModel>& shift) {
  MovementEntries out;
  // With no open closing there is not even an opening line.
  if (!open) return out;
  auto opening = std::make_shared<MovementEntry>();
  opening->type = QStringLiteral("apertura");
  if (shift) {
    opening->date = shift->startTime;
    opening->amount = shift->openingAmount;
    opening->description = QStringLiteral("Base inicial del turno");
  } else {
    opening->date = open->startDateTime;
    opening->amount = open->openingAmount;
    opening->description = QStringLiteral("Monto inicial en caja global");
  }
  // Added before the sales and movements, so the stable sort below leaves it above a sale with the
  // same time.
  out.push_back(opening);
  // Without a shift every row passes; with one, a row that has no shift id is left out.
  const auto inShift = [&shift](const std::optional<qint64>& shiftId) {
    return !shift || (shiftId && *shiftId == shift->id);
  };
  if (invoices) {
    for (const InvoiceModel& invoice : *invoices) {
      if (invoice.fiscalCloseId != open->id || !inShift(invoice.workShiftId)) continue;
      auto e = std::make_shared<MovementEntry>();
      e->type = QStringLiteral("venta");
      e->date = invoice.date;
      e->amount = invoice.total;
      e->description = QStringLiteral("Venta #") + QString::number(invoice.id);
      out.push_back(e);
    }
  }
  if (movements) {
    for (const CashMovementModel& m : *movements) {
      if (m.closureId != open->id || !inShift(m.workShiftId)) continue;
      auto e = std::make_shared<MovementEntry>();
      // Only the exact text "add" becomes a deposit; every other type becomes a withdrawal.
      e->type = m.type == QLatin1String("add") ? QStringLiteral("ingreso") : QStringLiteral("retiro");
      e->date = m.date;
      // The type carries the direction, so the sign is dropped: -50.0 is listed as 50.0.
      e->amount = std::fabs(m.amount);
      e->description = m.description ? *m.description : QStringLiteral("Movimiento manual");
      e->closureId = m.closureId;
      e->methodName = m.methodName;
      e->id = m.id;
      e->personalExpense = m.personalExpense;
      out.push_back(e);
    }
  }
  // Equal times keep their merge order.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->date > b->date; });
  return out;
}

QString movementsPanelTitle(bool shiftView) {
  return shiftView ? QStringLiteral("Movimientos (Turno)") : QStringLiteral("Movimientos Globales");
}

const QStringList& movementFilterChips() {
  static const QStringList chips{QStringLiteral("Todos"), QStringLiteral("Ventas"), QStringLiteral("Ingresos"),
                                 QStringLiteral("Retiros")};
  return chips;
}

MovementEntries filterMovementEntries(const MovementEntries& entries, const QString& chip) {
  MovementEntries out;
  for (const auto& e : entries) {
    bool pass = true;
    if (chip == QLatin1String("Ventas"))
      pass = e->type == QLatin1String("venta");
    else if (chip == QLatin1String("Ingresos"))
      pass = e->type == QLatin1String("ingreso") || e->type == QLatin1String("apertura");
    else if (chip == QLatin1String("Retiros"))
      pass = e->type == QLatin1String("retiro");
    if (pass) out.push_back(e);
  }
  return out;
}

QString rowDescription(const MovementEntry& entry) {
  return entry.description == QLatin1String("null") ? QString() : entry.description;
}
