#pragma once
// One product of the best-sellers ranking.

#include <QString>

struct TopSellingProductModel {
  QString productName;
  qint64 quantitySold = 0;
  double totalSold = 0.0;

  friend bool operator==(const TopSellingProductModel&, const TopSellingProductModel&) = default;
};
