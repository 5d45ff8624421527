#pragma once
// Typed builders of the closing report: the register closing ("REPORTE
// CAJA", 18 keys), its cloud form (+8 keys) and one work shift's report
// ("REPORTE DE TURNO", 17 keys, no "shiftsList"). Amounts come from cents.
//
//   ClosingReport r = buildClosingReport(figures, header);
//   ClosingReport cloud = buildClosingCloudForm(r, extras);   // a separate copy

#include "domain/register/cash_movement_model.h"
#include "domain/register/closing_report_data.h"
#include "domain/register/work_shift_model.h"
#include "domain/register/closing_figures.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

struct ClosingReportHeader {
  qint64 closingId = 0;
  QDateTime closedAt;  // the moment of the closing (local)
  QDateTime openedAt;  // the closing's start, or the moment when not found
  double openingAmount = 0.0;
  QString observations;
  std::vector<ClosingShiftEntry> shifts;  // newest start first
};

ClosingReport buildClosingReport(const ClosingFigures& figures, const ClosingReportHeader& header);

struct AccumulatedInvoiceLine {
  double amount = 0.0;
  QString description;
  QDateTime createdAt;
};

struct ClosingCloudExtras {
  QString businessName;
  QString balanceStatus;
  QDateTime openedAt;
  QDateTime closedAt;
  bool shiftsEnabled = false;
  std::int64_t personalExpenses = 0;                        // cents
  std::vector<AccumulatedInvoiceLine> accumulatedInvoices;  // oldest first
};

ClosingReport buildClosingCloudForm(const ClosingReport& report, const ClosingCloudExtras& extras);

// One shift's report from the shift as stored, its count rows, its cashier's
// name and its own movements (newest first); `now` dates a shift still open.
ClosingReport buildShiftReport(const WorkShiftModel& shift, const std::vector<WorkShiftDetailModel>& rows,
                               const QString& userName, const std::vector<CashMovementModel>& movements,
                               const QDateTime& now);

// "h:mm a" / "hh:mm a" and "dd/MM/yyyy" of a moment, in local time.
QString reportTime(const QDateTime& at, bool padded);
QString reportDate(const QDateTime& at);
