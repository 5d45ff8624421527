/*
 * Turns what the production order dialogs hold into stored orders and printed lists. The functions
 * in production_entry work on their arguments alone: they filter products, rebuild an edited
 * order's items, compute the dough and read typed numbers. The coroutines after them reach the
 * providers. Registering awaits the store before it reads the recipe and prints, while reprinting
 * stores nothing and first waits for the calibration. The calculation and a new order's ticket
 * both leave out items without a kg value through isPending, so they cover the same products.
 */
#include "state/production/production_order_entry.h"

#include <engine/outside_json.h>
#include "base/format/date_format.h"
#include "base/format/decimal_parser.h"
#include "base/format/shortest_double.h"
#include "domain/production/production_display.h"
#include "store/engine/app_database.h"
#include "data/production/recipe_repository.h"
#include "state/access/auth_provider.h"
#include "state/catalog/product_form.h"
#include "state/catalog/products_provider.h"
#include "state/production/production_calibration_providers.h"
#include "state/production/production_order_provider.h"
#include "state/settings/billing_settings_provider.h"
#include "state/printing/print_output_provider.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace production_entry {

// There is no thousands grouping: "1,5" gives 1.5, and "1,234" gives 1.234, not a number above one
// thousand.
std::optional<double> readDecimal(const QString& text) {
  QString dotted = text;
  dotted.replace(QLatin1Char(','), QLatin1Char('.'));
  return parseDecimal(dotted);
}

QString kgText(double kg) { return shortestDouble(kg); }

QList<domain::Product> filteredProducts(const QList<domain::Product>& products,
                                        const QList<SelectedProductionItem>& selected,
                                        const ProductionMassTypeCalibration* massType, const QString& query) {
  QList<domain::Product> offered;
  const QString q = query.trimmed().toLower();
  if (q.isEmpty() || !massType) return offered;
  // The selected ids are gathered once, so the loop below does not walk the whole selection for
  // each product.
  QSet<qint64> taken;
  for (const SelectedProductionItem& item : selected) taken.insert(item.productId);
  for (const domain::Product& p : products) {
    if (taken.contains(p.id)) continue;
    const ProductionCoefficient* c = massType->coefficientFor(p.id);
    // A coefficient can exist without its kg value; such a product would be pending and add
    // nothing to the calculation, so it is not offered.
    if (!c || !c->coefficientKg) continue;
    // Name and barcode match anywhere, the id only from its start: "12" finds the ids 12 and 120
    // by number, but not 312.
    const bool matches = p.name.toLower().contains(q) || (p.barcode && p.barcode->toLower().contains(q)) ||
                         QString::number(p.id).startsWith(q);
    if (!matches) continue;
    offered << p;
    // The limit counts matches, not products looked at; later matches appear only once a longer
    // query rules out earlier ones.
    if (offered.size() == kMaxOffered) break;
  }
  return offered;
}

// Stops at the ends without wrapping: index 7, delta 1 and count 8 stay at 7. The empty list is
// answered first because std::clamp needs its lower bound not above the upper one, and count 0
// would give 0 and -1.
int moveHighlight(int index, int delta, int count) {
  if (count <= 0) return 0;
  return std::clamp(index + delta, 0, count - 1);
}

QString resultTitle(const domain::Product& product) {
  return product.name + QStringLiteral(" · #") + QString::number(product.id);
}

QString resultSubtitle(const ProductionCoefficient& coefficient) {
  return kgText(coefficient.coefficientKg.value_or(0)) + QStringLiteral(" kg / ") + coefficient.unit;
}

QList<ProductionLineItem> calculationLines(const QList<SelectedProductionItem>& items) {
  QList<ProductionLineItem> lines;
  for (const SelectedProductionItem& item : items)
    if (!item.isPending()) lines << ProductionLineItem{item.productId, item.quantity};
  return lines;
}

std::optional<ProductionCalculationResult> calculate(const ProductionCalibration* calibration,
                                                     const std::optional<QString>& massTypeId,
                                                     const QList<SelectedProductionItem>& items) {
  // The lines are made before the check so that a selection of only pending items counts as empty.
  // Only the calculator's own exception becomes an empty result; other exceptions go on to the
  // caller.
  const QList<ProductionLineItem> lines = calculationLines(items);
  if (!calibration || !massTypeId || lines.isEmpty()) return std::nullopt;
  try {
    return ProductionMassCalculator().calculate(*calibration, lines, *massTypeId);
  } catch (const ProductionCalculationException&) {
    return std::nullopt;  // the calibration in use changed under the items: no result, no message
  }
}

// Keyed by product id, so a second item with the same id would replace the first one's breakdown.
// Pending items are not skipped here, unlike in calculationLines and printItems.
std::optional<ProductionSubProductBreakdowns> breakdowns(const QList<SelectedProductionItem>& items) {
  ProductionSubProductBreakdowns all;
  for (const SelectedProductionItem& item : items) {
    if (!item.breakdown) continue;
    // Started as an object because a default JSON value is null: an empty breakdown is then stored
    // as {} and decodeBreakdown can read it back. The ordered type keeps the sub-products in their
    // given order.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [name, quantity] : *item.breakdown) object[name.toStdString()] = quantity;
    all[item.productId] = object;
  }
  if (all.empty()) return std::nullopt;
  return all;
}

QList<ProductionPrintItem> printItems(const QList<SelectedProductionItem>& items) {
  QList<ProductionPrintItem> out;
  for (const SelectedProductionItem& item : items) {
    if (item.isPending()) continue;
    out << ProductionPrintItem{item.name, item.quantity, item.coefficient.unit, item.breakdown,
                               item.coefficient.subProductQtyInline};
  }
  return out;
}

QString breakdownLine(const std::optional<ProductionBreakdown>& breakdown) {
  if (!breakdown) return {};
  QStringList parts;
  for (const auto& [name, quantity] : *breakdown)
    parts << capitalizeFirst(name) + QStringLiteral(": ") + formatProductionQuantity(quantity);
  return parts.join(QStringLiteral(" · "));
}

// Text that cannot be parsed fails the same is_object test as a valid array or number. Members
// that are not numbers are skipped: {"Frutas": 2, "Carne": "x"} gives one pair, Frutas with 2.0.
// An object without numbers gives an empty breakdown, which differs from none.
std::optional<ProductionBreakdown> decodeBreakdown(const std::optional<QString>& json) {
  if (!json) return std::nullopt;
  const nlohmann::ordered_json object = outside_json::parseOrDiscarded(json->toStdString());
  if (!object.is_object()) return std::nullopt;
  ProductionBreakdown out;
  for (auto it = object.begin(); it != object.end(); ++it)
    if (it.value().is_number()) out << qMakePair(QString::fromStdString(it.key()), it.value().get<double>());
  return out;
}

// Keeps the stored quantity and breakdown but copies the coefficient from the given calibration.
// Without a calibration, or when it lacks the mass type, no row can be matched: three rows give no
// massTypeId, no items and dropped 3.
Prefill prefill(const ProductionOrderWithItems& order, const ProductionCalibration* calibration,
                const QHash<qint64, QString>& catalogueNames) {
  Prefill out;
  const ProductionMassTypeCalibration* massType = calibration ? calibration->massType(order.order.massTypeId) : nullptr;
  if (massType) out.massTypeId = order.order.massTypeId;
  for (const ProductionOrderItemRow& row : order.items) {
    const ProductionCoefficient* c = massType ? massType->coefficientFor(row.productId) : nullptr;
    if (!c || !c->coefficientKg) {
      ++out.dropped;
      continue;
    }
    out.items << SelectedProductionItem{row.productId, productionProductName(catalogueNames, row.productId), *c,
                                        row.quantity, decodeBreakdown(row.subProductBreakdownJson)};
  }
  return out;
}

ProductionMassTypeCalibration reprintMassType(const ProductionCalibration* calibration, const QString& massTypeId) {
  if (calibration)
    if (const ProductionMassTypeCalibration* found = calibration->massType(massTypeId)) return *found;
  // With no coefficients here, each coefficientFor lookup in reprintProductionOrder finds nothing
  // and its default for the inline flag applies.
  return ProductionMassTypeCalibration{massTypeId, massTypeDisplayName(massTypeId), 0.5, {}};
}

QString droppedMessage(int dropped) {
  if (dropped == 1) return QStringLiteral("1 producto ya no está calibrado en esta masa y se quitó del pedido.");
  return QString::number(dropped) +
         QStringLiteral(" productos ya no están calibrados en esta masa y se quitaron del pedido.");
}

// ---- quantity ---------------------------------------------------------------------------

QString QuantityEntry::write(double quantity) const {
  // Without fractions the cast cuts towards zero and does not round: 2.9 is written as "2".
  return allowFraction ? formatProductionQuantity(quantity) : QString::number(qint64(quantity));
}

// With fractions an initial 1 opens as "1.0" through kgText, while later steps are written by
// formatProductionQuantity.
QString QuantityEntry::initialText() const {
  return allowFraction ? kgText(initial) : QString::number(qint64(initial));
}

QString QuantityEntry::filter(const QString& text) const {
  QString kept;
  for (const QChar ch : text) {
    // Compared with '0' to '9' directly, since QChar::isDigit would also accept the digits of
    // other scripts.
    const bool digit = ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
    if (digit || (allowFraction && (ch == QLatin1Char('.') || ch == QLatin1Char(',')))) kept += ch;
  }
  // The cut to four comes after the filtering, so dropped characters do not use up room: "12a345"
  // becomes "1234". With fractions, repeated separators stay in the text and are left to the
  // parser.
  return allowFraction ? kept : kept.left(4);
}

std::optional<QString> QuantityEntry::stepped(const QString& text, int sign) const {
  // Empty or unreadable text steps from the initial value: with initial 1 and step 1, plus gives
  // "2", while minus reaches 0 and gives none.
  const double current = readDecimal(text).value_or(initial);
  const double next = current + sign * step();
  if (!(next > 0)) return std::nullopt;
  return write(next);
}

// Does not look at allowFraction; whole numbers depend on the text having gone through filter.
std::optional<double> QuantityEntry::confirm(const QString& text) const {
  const std::optional<double> value = readDecimal(text);
  if (!value || !(*value > 0)) return std::nullopt;
  return value;
}

// ---- breakdown --------------------------------------------------------------------------

BreakdownEntry::BreakdownEntry(QStringList names, bool allowFraction, const std::optional<ProductionBreakdown>& initial)
    : names_(std::move(names)), step_(allowFraction ? 0.5 : 1.0) {
  // Fills quantities_ in parallel with names_, and the other methods rely on both sharing one
  // index. Initial values are matched by exact name: a name without one starts at 0, an initial
  // entry outside names_ is lost, and the first of two equal names counts.
  for (const QString& name : names_) {
    double start = 0;
    if (initial)
      for (const auto& [given, quantity] : *initial)
        if (given == name) {
          start = quantity;
          break;
        }
    quantities_ << start;
  }
}

// A step that would go below 0 is refused whole, not cut to 0: 0.3 with delta -0.5 stays 0.3 and
// answers false.
bool BreakdownEntry::update(int index, double delta) {
  if (index < 0 || index >= quantities_.size()) return false;
  const double next = quantities_[index] + delta;
  if (next < 0) return false;
  quantities_[index] = next;
  return true;
}

double BreakdownEntry::total() const {
  double sum = 0;
  for (double q : quantities_) sum += q;
  return sum;
}

std::optional<ProductionBreakdown> BreakdownEntry::confirm() const {
  // A total above 0 means at least one quantity is above 0, so a confirmed breakdown is never
  // empty.
  if (!(total() > 0)) return std::nullopt;
  ProductionBreakdown out;
  for (int i = 0; i < names_.size(); ++i)
    if (quantities_[i] > 0) out << qMakePair(names_[i], quantities_[i]);
  return out;
}

// ---- review -----------------------------------------------------------------------------

std::optional<ProductionCloseResult> readClose(const QString& prepared, const QString& result, const QString& amount,
                                               const QString& notes) {
  const std::optional<double> preparedKg = readDecimal(prepared);
  if (!preparedKg || !(*preparedKg > 0)) return std::nullopt;
  std::optional<double> approx;
  // With "justa" the amount is not even read, so leftover text in that field cannot block the
  // answer. With "sobro", "0,5" gives leftoverKg 0.5, "0" refuses the whole review, and a blank
  // amount is accepted with leftoverKg unset.
  const bool asksAmount = result != QLatin1String("justa");
  if (asksAmount && !amount.trimmed().isEmpty()) {
    approx = readDecimal(amount);
    if (!approx || !(*approx > 0)) return std::nullopt;
  }
  ProductionCloseResult out;
  out.preparedKg = *preparedKg;
  out.result = result;
  if (result == QLatin1String("sobro")) out.leftoverKg = approx;
  if (result == QLatin1String("falto")) out.shortageKg = approx;
  if (!notes.trimmed().isEmpty()) out.notes = notes.trimmed();
  return out;
}

// ---- picker -----------------------------------------------------------------------------

QList<domain::Product> pickerProducts(const QList<domain::Product>& products, const QSet<qint64>& excludeIds,
                                      const QString& query) {
  // Unlike filteredProducts, a blank query keeps the whole list, and barcodes are not searched.
  const QString q = query.trimmed().toLower();
  QList<domain::Product> out;
  for (const domain::Product& p : products) {
    if (excludeIds.contains(p.id)) continue;
    if (q.isEmpty() || p.name.toLower().contains(q) || QString::number(p.id).startsWith(q)) out << p;
  }
  return out;
}

QString createRowText(const QString& query) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return QStringLiteral("No existe — crear producto nuevo");
  return QStringLiteral("No existe \"") + q + QStringLiteral("\" — crear producto nuevo");
}

}  // namespace production_entry

// ---- runs -------------------------------------------------------------------------------

QCoro::Task<domain::Product> addProductFromForm(Ref ref, catalogue::ProductFormResult values) {
  ProductsNotifier& products = ref.read(productsProvider);
  // The form's id wins; a new one is asked for only when the form has none.
  const qint64 id = values.id ? *values.id : products.getNextId();
  domain::Product product = catalogue::productFromResult(values, id);
  // Absent texts are empty texts here, never "none".
  if (!product.description) product.description = QString();
  if (!product.barcode) product.barcode = QString();
  if (!product.categoryId) product.categoryId = 0;
  if (!product.cost) product.cost = 0.0;
  if (!product.tax) product.tax = 0.0;
  auto adding = products.addProduct(product);
  co_await std::move(adding);
  co_return product;
}

// Reads all recipes and searches them in memory; when several share the mass type, the
// repository's order decides which one is used.
QCoro::Task<std::optional<Recipe>> recipeForMassType(Ref ref, QString massTypeId) {
  auto reading = ref.read(recipeRepositoryProvider).run([](RecipeRepository& r) { return r.getAllRecipes(); });
  const std::vector<Recipe> recipes = co_await std::move(reading);
  for (const Recipe& r : recipes)
    if (r.massTypeId == massTypeId) co_return r;
  co_return std::nullopt;
}

namespace {

// The recipe when it can be read; a failure only loses it from the ticket.
QCoro::Task<std::optional<Recipe>> recipeOrNone(Ref ref, QString massTypeId) {
  // The await has to be inside the try: a failure of the reading is rethrown at co_await, not
  // where the task is made.
  try {
    auto reading = recipeForMassType(ref, massTypeId);
    std::optional<Recipe> recipe = co_await std::move(reading);
    co_return recipe;
  } catch (...) {
    co_return std::nullopt;
  }
}

// Without a loaded record the default settings let the print go ahead. The copy keeps later
// settings changes out of a print already running.
BillingSettingsModel billingOrDefaults(Ref ref) {
  if (const BillingSettingsModel* s = ref.read(billingSettingsProvider).record()) return *s;
  return BillingSettingsModel{};
}

// The arguments are taken by value so that they live in this coroutine until the print ends. An
// exception from the layout or the output becomes a failed outcome carrying its text, because the
// order is already stored by then.
QCoro::Task<PrintOutcome> printSafely(BillingSettingsModel settings, QList<ProductionPrintItem> items,
                                      std::optional<Recipe> recipe, ProductionMassTypeCalibration massType,
                                      double recommendedKg, PrintOutput output) {
  try {
    auto printing =
        ProductionOrderPrinterHelper::printOrder(settings, items, recipe, massType, recommendedKg, std::move(output));
    PrintOutcome outcome = co_await std::move(printing);
    co_return outcome;
  } catch (const std::exception& e) {
    PrintOutcome failed;
    failed.failure = PrintOutcome::Failure::Layout;
    failed.error = QString::fromUtf8(e.what());
    co_return failed;
  }
}

}  // namespace

QCoro::Task<PrintOutcome> registerProductionOrder(Ref ref, ProductionOrderDraft draft) {
  ProductionOrderNotifier& orders = ref.read(productionOrderNotifierProvider);
  const auto breakdowns = production_entry::breakdowns(draft.items);
  if (draft.editingOrderId) {
    auto storing =
        orders.updateOrder(draft.calibrationVersion, draft.massType, *draft.editingOrderId, draft.result, breakdowns);
    // Awaited before anything is printed: a failed store throws here and leaves the function, so
    // no list goes out for an order that was not saved.
    co_await std::move(storing);
  } else {
    // Stays empty when nobody is signed in. Only creation records a user; the update call is given
    // none.
    std::optional<QString> createdBy;
    if (const auto& user = ref.read(authProvider).state().currentUser) createdBy = user->username;
    auto storing = orders.createOrder(draft.calibrationVersion, createdBy, draft.massType, draft.result, breakdowns);
    co_await std::move(storing);
  }
  auto reading = recipeOrNone(ref, draft.massType.id);
  std::optional<Recipe> recipe = co_await std::move(reading);
  // The ticket is built from the draft, not from the current calibration, so it shows the figures
  // just stored even if the calibration changed during the waits.
  auto printing = printSafely(billingOrDefaults(ref), production_entry::printItems(draft.items), recipe, draft.massType,
                              draft.result.recommendedKg, ref.read(printOutputProvider));
  PrintOutcome outcome = co_await std::move(printing);
  co_return outcome;
}

QCoro::Task<PrintOutcome> reprintProductionOrder(Ref ref, ProductionOrderWithItems order) {
  auto& holder = ref.read(activeProductionCalibrationProvider);
  auto loading = untilLoaded(&holder);
  co_await std::move(loading);
  const QString massTypeId = order.order.massTypeId;
  // Read after the wait, since the value may not have been there before it. There are two levels
  // of absence, no loaded value and a loaded value without an active calibration; both pass null
  // to reprintMassType. That returns a copy, so the awaits below do not depend on the provider's
  // state.
  const auto* active = ref.read(activeProductionCalibrationProvider).state().valueOrNull();
  const ProductionMassTypeCalibration massType =
      production_entry::reprintMassType(active && *active ? &(*active)->calibration : nullptr, massTypeId);
  auto reading = recipeOrNone(ref, massTypeId);
  std::optional<Recipe> recipe = co_await std::move(reading);
  QHash<qint64, QString> names;
  for (const domain::Product& p : ref.read(productsProvider).state()) names.insert(p.id, p.name);
  QList<ProductionPrintItem> items;
  for (const ProductionOrderItemRow& row : order.items) {
    // Quantity and unit come from the stored row; the coefficient only decides whether sub-product
    // quantities go inline, which is true when the product is no longer calibrated. Unlike
    // prefill, no row is dropped.
    const ProductionCoefficient* c = massType.coefficientFor(row.productId);
    items << ProductionPrintItem{productionProductName(names, row.productId), row.quantity, row.unit,
                                 production_entry::decodeBreakdown(row.subProductBreakdownJson),
                                 c ? c->subProductQtyInline : true};
  }
  auto printing = printSafely(billingOrDefaults(ref), items, recipe, massType, order.order.recommendedKg,
                              ref.read(printOutputProvider));
  PrintOutcome outcome = co_await std::move(printing);
  co_return outcome;
}

// Both answers for a failed print still begin by saying the order was saved, because a store
// failure throws before there is an outcome to report.
QString productionRegistrationMessage(bool editing, bool printed) {
  if (editing)
    return printed ? QStringLiteral("Producción actualizada — se imprimió la lista corregida")
                   : QStringLiteral("Producción actualizada — no se pudo imprimir la lista corregida");
  return printed ? QStringLiteral("Producción registrada — pendiente de revisión")
                 : QStringLiteral("Producción registrada — no se pudo imprimir la lista");
}
