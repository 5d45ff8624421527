/*
 * Copies stored work shift rows and their counted lines into plain models, field by field.
 */
#include "domain/register/work_shift_model.h"

#include "store/register/work_shift_details_table.h"
#include "store/register/work_shifts_table.h"

WorkShiftModel WorkShiftModel::fromRow(const WorkShift& row) {
  // Initialised by position: the three leading ids share a type, so a changed order would compile
  // unnoticed. A null difference becomes 0.0 and can no longer be told from an exact count.
  return WorkShiftModel{row.id,
                        row.fiscalClosureId,
                        row.userId,
                        row.startTime,
                        row.endTime,
                        row.openingAmount,
                        row.difference.value_or(0.0),
                        row.status,
                        row.observations};
}

WorkShiftDetailModel WorkShiftDetailModel::fromRow(const WorkShiftDetail& row) {
  return WorkShiftDetailModel{row.id,        row.workShiftId, row.paymentMethod, row.expectedAmount, row.countedAmount,
                              row.difference};
}
