#pragma once
// How the production area names dough types and products and writes
// quantities, on screens, in dialogs and on tickets.

#include <QHash>
#include <QString>

// "danesa" -> "Pasta danesa", "salada" -> "Masa salada", "dulce" -> "Masa
// dulce", "baguette" -> "Baguette"; any other id as it is.
QString massTypeDisplayName(const QString& massTypeId);

// Without decimals when whole (10), else the shortest decimal text (0.5).
QString formatProductionQuantity(double quantity);

// The catalogue name as stored, or "Producto #" and the id when the catalogue lacks it.
QString productionProductName(const QHash<qint64, QString>& catalogueNames, qint64 productId);
