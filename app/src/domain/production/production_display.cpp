/*
 * Turns production data into the Spanish texts shown to the user. Small formatters for names,
 * quantities and dates each stand alone, and productionHistoryCardTexts() combines them into the
 * texts of one history card. They keep no state between calls; the catalogue names and the current
 * day are passed in by the caller.
 */
#include "domain/production/production_display.h"

#include "base/format/date_format.h"
#include "base/format/number_format.h"
#include "domain/production/production_order_with_items.h"
#include "base/format/shortest_double.h"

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
  // The size limit keeps the cast within the qint64 range, where a larger double would make it
  // undefined; NaN and infinity are turned away first for the same reason.
  if (std::isfinite(quantity) && quantity == std::trunc(quantity) && std::fabs(quantity) < 1e15)
    return QString::number(qint64(quantity));
  return shortestDouble(quantity);
}

QString productionProductName(const QHash<qint64, QString>& catalogueNames, qint64 productId) {
  const auto it = catalogueNames.constFind(productId);
  return it != catalogueNames.constEnd() ? *it : QStringLiteral("Producto #") + QString::number(productId);
}

QString formatProductionDate(const QDateTime& when) {
  static const char* const months[] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun",
                                       "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};
  // The conversion to local time must precede date(): 02:00 UTC on the 5th is still the 4th at
  // five hours behind UTC.
  const QDate d = when.toLocalTime().date();
  // An invalid date has month 0, which would index before the start of the table.
  if (!d.isValid()) return {};
  return QStringLiteral("%1 %2 %3").arg(d.day()).arg(QString::fromLatin1(months[d.month() - 1])).arg(d.year());
}

QString formatProductionDateLabel(const QDateTime& when, const QDate& today) {
  const QString date = formatProductionDate(when);
  // Counted from the order to today, so the past is positive: the 5th seen on the 6th gives 1,
  // "Ayer". A future date gives a negative count and no prefix.
  const qint64 days = when.toLocalTime().date().daysTo(today);
  if (days == 0) return QStringLiteral("Hoy · ") + date;
  if (days == 1) return QStringLiteral("Ayer · ") + date;
  if (days == 2) return QStringLiteral("Antier · ") + date;
  return date;
}

QString formatReviewKg(double kg) { return shortestDouble(kg); }

QString formatBareQuantity(double quantity) {
  // With no decimals to show, "." is free to separate thousands: 1500 becomes "1.500".
  if (std::isfinite(quantity) && quantity == std::trunc(quantity) && std::fabs(quantity) < 1e15)
    return formatNumber(quantity, NumberStyle{u'.', u'.', 0});
  return formatNumber(quantity, NumberStyle::plain(1));
}

ProductionHistoryCardTexts productionHistoryCardTexts(const ProductionOrderWithItems& order,
                                                      const QHash<qint64, QString>& catalogueNames,
                                                      const QDate& today) {
  using Review = ProductionHistoryCardTexts::Review;
  ProductionHistoryCardTexts t;
  const ProductionOrderRow& o = order.order;
  t.heading = massTypeDisplayName(o.massTypeId);
  t.dateLabel = formatProductionDateLabel(o.createdAt, today);
  // An order without items leaves `lines` and `more` empty; one with six shows four lines and "y 2
  // más...".
  for (size_t i = 0; i < order.items.size() && i < 4; ++i) {
    const ProductionOrderItemRow& item = order.items[i];
    t.lines << formatProductionQuantity(item.quantity) + u' ' +
                   capitalizeFirst(productionProductName(catalogueNames, item.productId));
  }
  if (order.items.size() > 4) t.more = QStringLiteral("y %1 más...").arg(order.items.size() - 4);
  // Three decimals here and two for the recommended weight: 3.82 reads "3.820" and 4 reads "4.00".
  t.calculated =
      QStringLiteral("Calculado: ") + formatNumber(o.calculatedKg, NumberStyle::plain(3)) + QStringLiteral(" kg");
  t.recommended =
      QStringLiteral("Recomendado: ") + formatNumber(o.recommendedKg, NumberStyle::plain(2)) + QStringLiteral(" kg");
  if (o.notes && !o.notes->isEmpty()) t.notes = QStringLiteral("“") + *o.notes + QStringLiteral("”");
  // A missing result becomes empty text and so reaches the last branch, as does any text other
  // than the three known ones; `review` then keeps its default, pending.
  const QString result = o.result.value_or(QString());
  if (result == u"justa") {
    t.review = Review::justa;
    t.reviewLabel = QStringLiteral("Justa");
  } else if (result == u"sobro") {
    t.review = Review::sobro;
    t.reviewLabel = QStringLiteral("Sobró");
    // The weight is optional even for a reviewed order; without it the label is just "Sobró".
    if (o.leftoverKg) t.reviewLabel += QStringLiteral(" (") + formatReviewKg(*o.leftoverKg) + QStringLiteral(" kg)");
  } else if (result == u"falto") {
    t.review = Review::falto;
    t.reviewLabel = QStringLiteral("Faltó");
    if (o.shortageKg) t.reviewLabel += QStringLiteral(" (") + formatReviewKg(*o.shortageKg) + QStringLiteral(" kg)");
  } else {
    t.reviewLabel = QStringLiteral("Pendiente de revisión");
  }
  return t;
}
