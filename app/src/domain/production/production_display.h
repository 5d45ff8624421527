#pragma once
// How the production area names dough types and products and writes
// quantities, on screens, in dialogs and on tickets.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QString>

// "danesa" -> "Pasta danesa", "salada" -> "Masa salada", "dulce" -> "Masa
// dulce", "baguette" -> "Baguette"; any other id as it is.
QString massTypeDisplayName(const QString& massTypeId);

// Without decimals when whole (10), else the shortest decimal text (0.5).
QString formatProductionQuantity(double quantity);

// The catalogue name as stored, or "Producto #" and the id when the catalogue lacks it.
QString productionProductName(const QHash<qint64, QString>& catalogueNames, qint64 productId);
// "5 Ene 2026": the local day without a leading zero, the Spanish month
// abbreviation and the year.
QString formatProductionDate(const QDateTime& when);
// "Hoy · ", "Ayer · " or "Antier · " before formatProductionDate when the
// local calendar date of `when` is 0, 1 or 2 days before `today`; the date
// alone otherwise (counted in calendar days, so a daylight-saving night
// changes nothing).
QString formatProductionDateLabel(const QDateTime& when, const QDate& today);
// A reviewed leftover or shortage: the shortest decimal text with at least
// one decimal (2.0, 1.25).
QString formatReviewKg(double kg);
// Printed quantities: a whole number with "." between thousands (1.500), any
// other with one decimal, halves up (2.25 → 2.3).
QString formatBareQuantity(double quantity);

struct ProductionOrderWithItems;

// What one card of the production history shows.
struct ProductionHistoryCardTexts {
  enum class Review { justa, sobro, falto, pending };
  QString heading;      // the dough type's display name
  QString dateLabel;    // formatProductionDateLabel of the creation
  QStringList lines;    // "12 Rollo" for the first four items
  QString more;         // "y 2 más..." beyond four; empty otherwise
  QString calculated;   // "Calculado: 3.820 kg"
  QString recommended;  // "Recomendado: 4.00 kg"
  QString notes;        // between “ and ”; empty without notes
  Review review = Review::pending;
  QString reviewLabel;  // "Justa", "Sobró (0.8 kg)", "Faltó", "Pendiente de revisión"
};
ProductionHistoryCardTexts productionHistoryCardTexts(const ProductionOrderWithItems& order,
                                                      const QHash<qint64, QString>& catalogueNames, const QDate& today);
