/*
 * Copies stored closure rows and their counted lines into plain models, then writes those models
 * as JSON with keys in insertion order. Date-times go through localIsoText and the status through
 * the closure status helpers, so its text is "open" or "closed".
 */
#include "domain/register/fiscal_closure_model.h"

#include "store/register/fiscal_closure_details_table.h"
#include "store/register/fiscal_closures_table.h"

#include <nlohmann/json.hpp>

namespace {
std::string utf8(const QString& s) { return s.toStdString(); }
}  // namespace

// The moment is converted to the machine's zone and the offset is dropped: 18:30 UTC on a UTC-6
// machine gives "12:30:00.000" after the date. A reader in another zone would take it for a
// different moment.
QString localIsoText(const QDateTime& value) {
  return value.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

FiscalClosureModel FiscalClosureModel::fromRow(const FiscalClosure& row) {
  // Values are matched to fields by position, so this order must follow the declaration; swapping
  // the neighbouring amounts would still compile.
  return FiscalClosureModel{row.id,
                            row.startDateTime,
                            row.endDateTime,
                            row.openingAmount,
                            row.totalCash,
                            row.totalCard,
                            closureStatusFromDb(row.status),
                            row.balanceStatus,
                            row.observations};
}

FiscalClosureModel FiscalClosureModel::copyWith(double newTotalCash, double newTotalCard) const {
  FiscalClosureModel c = *this;
  c.totalCash = newTotalCash;
  c.totalCard = newTotalCard;
  return c;
}

nlohmann::ordered_json FiscalClosureModel::toJson() const {
  nlohmann::ordered_json j;
  j["id"] = id;
  j["start_date_time"] = utf8(localIsoText(startDateTime));
  // An open end is written as null, keeping the key present. The explicit JSON wrap gives both
  // branches a common type.
  j["end_date_time"] = endDateTime ? nlohmann::ordered_json(utf8(localIsoText(*endDateTime))) : nullptr;
  j["opening_amount"] = openingAmount;
  j["total_cash"] = totalCash;
  j["total_card"] = totalCard;
  j["status"] = utf8(closureStatusDbValue(status));
  j["balance_status"] = utf8(balanceStatus);
  j["observations"] = observations ? nlohmann::ordered_json(utf8(*observations)) : nullptr;
  return j;
}

FiscalClosureDetailModel FiscalClosureDetailModel::fromRow(const FiscalClosureDetail& row) {
  return FiscalClosureDetailModel{
      row.id,         row.closureId, row.paymentMethod, row.expectedAmount, row.countedAmount,
      row.difference, row.note,      row.createdAt};
}

nlohmann::ordered_json FiscalClosureDetailModel::toJson() const {
  nlohmann::ordered_json j;
  // Keys here are camelCase, unlike the closure's snake_case.
  j["id"] = id;
  j["closureId"] = closureId;
  j["paymentMethod"] = utf8(paymentMethod);
  j["expectedAmount"] = expectedAmount;
  j["countedAmount"] = countedAmount;
  j["difference"] = difference;
  j["note"] = note ? nlohmann::ordered_json(utf8(*note)) : nullptr;
  j["createdAt"] = utf8(localIsoText(createdAt));
  return j;
}
