#pragma once
// One working period of the register, and one counted line of its closing.

#include "domain/register/closure_status.h"

#include <nlohmann/json_fwd.hpp>

#include <QDateTime>
#include <QString>
#include <optional>

struct FiscalClosure;
struct FiscalClosureDetail;

struct FiscalClosureModel {
  qint64 id = 0;
  QDateTime startDateTime;
  std::optional<QDateTime> endDateTime;
  double openingAmount = 0.0;
  double totalCash = 0.0;
  double totalCard = 0.0;
  ClosureStatus status = ClosureStatus::open;
  QString balanceStatus = QStringLiteral("ok");  // "ok", "sobrante" or "faltante"
  std::optional<QString> observations;

  static FiscalClosureModel fromRow(const FiscalClosure& row);
  // The totals replaced, every other field copied.
  FiscalClosureModel copyWith(double newTotalCash, double newTotalCard) const;
  // Keys in order: id, start_date_time, end_date_time, opening_amount,
  // total_cash, total_card, status, balance_status, observations.
  nlohmann::ordered_json toJson() const;

  friend bool operator==(const FiscalClosureModel&, const FiscalClosureModel&) = default;
};

struct FiscalClosureDetailModel {
  qint64 id = 0;  // 0 in a model built for insertion
  qint64 closureId = 0;
  QString paymentMethod;
  double expectedAmount = 0.0;
  double countedAmount = 0.0;
  double difference = 0.0;
  std::optional<QString> note;
  QDateTime createdAt;

  static FiscalClosureDetailModel fromRow(const FiscalClosureDetail& row);
  // Keys: id, closureId, paymentMethod, expectedAmount, countedAmount, difference, note, createdAt.
  nlohmann::ordered_json toJson() const;

  friend bool operator==(const FiscalClosureDetailModel&, const FiscalClosureDetailModel&) = default;
};

// Local date-time as "yyyy-MM-ddTHH:mm:ss.zzz", without a zone designator.
QString localIsoText(const QDateTime& value);
