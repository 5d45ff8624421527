#pragma once
// One cashier's shift inside an open closure, and one counted line of its close.

#include <QDateTime>
#include <QString>
#include <optional>

struct WorkShift;
struct WorkShiftDetail;

struct WorkShiftModel {
  qint64 id = 0;
  qint64 fiscalClosureId = 0;
  qint64 userId = 0;
  QDateTime startTime;
  std::optional<QDateTime> endTime;
  double openingAmount = 0.0;
  double difference = 0.0;  // 0.0 when the column is null
  QString status;           // "open" or "closed"
  std::optional<QString> observations;

  static WorkShiftModel fromRow(const WorkShift& row);
  friend bool operator==(const WorkShiftModel&, const WorkShiftModel&) = default;
};

struct WorkShiftDetailModel {
  qint64 id = 0;
  qint64 workShiftId = 0;
  QString paymentMethod;
  double expectedAmount = 0.0;
  double countedAmount = 0.0;
  double difference = 0.0;

  static WorkShiftDetailModel fromRow(const WorkShiftDetail& row);
  friend bool operator==(const WorkShiftDetailModel&, const WorkShiftDetailModel&) = default;
};
