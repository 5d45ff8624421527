/*
 * Turns a mass calculation into order and item rows, and stored orders into the JSON of the
 * history file. createOrder and updateOrder both build their items through itemsFor and hand them
 * with the order to the DAO, which writes the two together. historyFileText reads the orders back
 * through the same DAO and passes them one by one to writeHistoryEntry, which appends each to one
 * shared JsonWriter.
 */
#include "data/production/production_order_repository.h"

#include "base/json/json_text.h"
#include "base/json/json_writer.h"
#include "domain/production/production_calibration.h"
#include "domain/production/production_mass_calculator.h"
#include "domain/production/production_order_review_status.h"
#include "data/production/production_orders_dao.h"
#include "store/engine/database_records.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// A missing value becomes an explicit null, so the key before it still has a value and every entry
// keeps the same keys.
void writeOptional(JsonWriter& w, const std::optional<double>& v) {
  if (v)
    w.number(*v);
  else
    w.null();
}

void writeOptional(JsonWriter& w, const std::optional<QString>& v) {
  if (v)
    w.string(*v);
  else
    w.null();
}

// One order of the history file; written as it goes, since the file may hold every order ever made.
void writeHistoryEntry(JsonWriter& w, const ProductionOrderWithItems& entry) {
  const ProductionOrderRow& o = entry.order;
  w.beginObject();
  w.key("createdAt");
  // Converted to UTC before formatting, which gives the text its Z suffix: an order made at 11:00
  // in a UTC-5 zone is written as 16:00:00.000Z.
  w.string(o.createdAt.toUTC().toString(Qt::ISODateWithMs));
  w.key("massTypeId");
  w.string(o.massTypeId);
  w.key("calibrationVersion");
  w.string(o.calibrationVersion);
  w.key("items");
  w.beginArray();
  for (const ProductionOrderItemRow& item : entry.items) {
    w.beginObject();
    w.key("productId");
    w.integer(item.productId);
    w.key("quantity");
    w.number(item.quantity);
    w.key("unit");
    w.string(item.unit);
    w.key("coefficientUsedKg");
    w.number(item.coefficientUsedKg);
    if (item.subProductBreakdownJson) {
      w.key("subProducts");
      // The stored text is parsed again so that it nests as JSON instead of appearing as one
      // quoted string, and the ordered type keeps its keys in their stored order. Text that is not
      // valid JSON makes parse throw, which ends the whole export and not just this entry.
      w.value(Json::parse(item.subProductBreakdownJson->toStdString()));
    }
    w.endObject();
  }
  w.endArray();
  w.key("calculatedKg");
  w.number(o.calculatedKg);
  w.key("recommendedKg");
  w.number(o.recommendedKg);
  w.key("preparedKg");
  writeOptional(w, o.preparedKg);
  w.key("reviewStatus");
  // The status is worked out from the row each time an entry is written.
  w.string(productionOrderReviewStatusText(reviewStatusOf(o)));
  w.key("result");
  writeOptional(w, o.result);
  w.key("leftoverKg");
  writeOptional(w, o.leftoverKg);
  w.key("shortageKg");
  writeOptional(w, o.shortageKg);
  w.key("notes");
  writeOptional(w, o.notes);
  w.endObject();
}

}  // namespace

ProductionOrderRepository::ProductionOrderRepository(AppDatabase& db) : dao_(db.member<ProductionOrdersDao>()) {}

std::vector<ProductionOrderWithItems> ProductionOrderRepository::getRecentOrders() {
  return dao_.getRecentOrders(kRecentOrders);
}

std::vector<ProductionOrderItemsCompanion> ProductionOrderRepository::itemsFor(
    const ProductionMassTypeCalibration& massType, const ProductionCalculationResult& result,
    const std::optional<ProductionSubProductBreakdowns>& breakdowns) {
  std::vector<ProductionOrderItemsCompanion> items;
  items.reserve(std::size_t(result.details.size()));
  for (const ProductionCalculationDetail& d : result.details) {
    // May be null when the dough type has no coefficient for the product. Only the unit depends on
    // it; the coefficient stored with the item comes from the calculation itself.
    const ProductionCoefficient* c = massType.coefficientFor(d.productId);
    // Stays NULL both when no breakdowns were given and when this product has none among them; the
    // history file then leaves out subProducts for the item.
    Value<QString> breakdown = Value<QString>::null();
    if (breakdowns) {
      const auto it = breakdowns->find(d.productId);
      if (it != breakdowns->end()) breakdown = QString::fromStdString(jsonText(it->second));
    }
    // The order id is set by the DAO inside the order's transaction.
    items.push_back(ProductionOrderItemsCompanion::insert(
        0, d.productId, d.quantity, c ? c->unit : QStringLiteral("unidad"), d.coefficientKg, {}, std::move(breakdown)));
  }
  return items;
}

qint64 ProductionOrderRepository::createOrder(const QString& calibrationVersion,
                                              const std::optional<QString>& createdBy,
                                              const ProductionMassTypeCalibration& massType,
                                              const ProductionCalculationResult& result,
                                              const std::optional<ProductionSubProductBreakdowns>& breakdowns,
                                              const QDateTime& createdAt) {
  ProductionOrdersCompanion order =
      ProductionOrdersCompanion::insert(massType.id, calibrationVersion, result.calculatedKg, result.recommendedKg);
  // The caller's time replaces whatever the insert would otherwise give, so the order carries the
  // moment of registering and sorts by it in the newest-first lists.
  order.createdAt = createdAt;
  order.createdBy = Value<QString>::fromOptional(createdBy);
  return dao_.createOrder(itemsFor(massType, result, breakdowns), std::move(order));
}

void ProductionOrderRepository::updateOrder(const QString& calibrationVersion,
                                            const ProductionMassTypeCalibration& massType, qint64 orderId,
                                            const ProductionCalculationResult& result,
                                            const std::optional<ProductionSubProductBreakdowns>& breakdowns) {
  // Only the four columns set here are written. The creation time, the creator and the review
  // columns are left unset, so the update does not touch them.
  ProductionOrdersCompanion order;
  order.massTypeId = massType.id;
  order.calibrationVersion = calibrationVersion;
  order.calculatedKg = result.calculatedKg;
  order.recommendedKg = result.recommendedKg;
  dao_.updateOrder(itemsFor(massType, result, breakdowns), std::move(order), orderId);
}

int ProductionOrderRepository::closeOrder(std::optional<double> leftoverKg, std::optional<QString> notes,
                                          qint64 orderId, std::optional<QString> result,
                                          std::optional<double> shortageKg, double preparedKg) {
  // Returns the number of rows changed, so 0 means that no order has this id.
  return dao_.closeOrder(leftoverKg, std::move(notes), orderId, std::move(result), shortageKg, preparedKg);
}

std::string ProductionOrderRepository::historyFileText() {
  JsonWriter w(2);
  w.beginObject();
  w.key("productionHistory");
  w.beginArray();
  for (const ProductionOrderWithItems& entry : dao_.getRecentOrders(kHistoryLimit)) writeHistoryEntry(w, entry);
  w.endArray();
  w.endObject();
  return w.take();
}
