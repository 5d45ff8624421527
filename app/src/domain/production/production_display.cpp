#include "domain/production/production_display.h"

#include "core/format/shortest_double.h"

#include <cmath>

QString massTypeDisplayName(const QString& massTypeId) {
  static const QHash<QString, QString> names{
      {QStringLiteral("danesa"), QStringLiteral("Pasta danesa")},
      {QStringLiteral("salada"), QStringLiteral("Masa salada")},
      {QStringLiteral("dulce"), QStringLiteral("Masa dulce")},
      {QStringLiteral("baguette"), QStringLiteral("Baguette")},
  };
  return names.value(massTypeId, massTypeId);
}

QString formatProductionQuantity(double quantity) {
  if (std::isfinite(quantity) && quantity == std::trunc(quantity) && std::fabs(quantity) < 1e15)
    return QString::number(qint64(quantity));
  return shortestDouble(quantity);
}

QString productionProductName(const QHash<qint64, QString>& catalogueNames, qint64 productId) {
  const auto it = catalogueNames.constFind(productId);
  return it != catalogueNames.constEnd() ? *it : QStringLiteral("Producto #") + QString::number(productId);
}
