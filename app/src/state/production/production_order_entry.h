#pragma once
// The rules behind the production order dialogs, without widgets: what the
// order search offers, the items an edited order opens with, the lines handed
// to the calculation, the quantity and sub-product entry, the review's
// reading, the product picker's matching, and the register and reprint runs
// (store first, then print best-effort).
//
//   const auto offered = production_entry::filteredProducts(products, items, massType, query);
//   const PrintOutcome printed = co_await registerProductionOrder(ref, draft);   // a store failure throws
//   showSnackBar(dialog, productionRegistrationMessage(draft.editingOrderId.has_value(), printed.handedOver()), ...);
//
// Every typed decimal goes through the strict finite parser after "," → ".".

#include "base/state/provider_container.h"
#include "domain/catalog/catalog_product.h"
#include "domain/production/production_calibration.h"
#include "domain/production/production_order_with_items.h"
#include "domain/production/recipe.h"
#include "domain/production/production_mass_calculator.h"
#include "data/production/production_order_repository.h"
#include "services/production/production_order_pdf.h"
#include "state/catalog/product_form.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QVariantMap>

#include <optional>

// Sub-product name → quantity, in the coefficient's order.
using ProductionBreakdown = QList<QPair<QString, double>>;

// One requested product of the order being put together.
struct SelectedProductionItem {
  qint64 productId = 0;
  QString name;                       // the catalogue name when added
  ProductionCoefficient coefficient;  // as the calibration held it when added
  double quantity = 0;
  std::optional<ProductionBreakdown> breakdown;

  bool isPending() const { return !coefficient.coefficientKg.has_value(); }
};

// What the review dialog answers.
struct ProductionCloseResult {
  double preparedKg = 0;
  QString result;  // "justa", "sobro" or "falto"
  std::optional<double> leftoverKg;
  std::optional<double> shortageKg;
  std::optional<QString> notes;
  bool operator==(const ProductionCloseResult&) const = default;
};

namespace production_entry {

inline constexpr int kMaxOffered = 8;

// A typed decimal: every "," read as ".", then the strict finite parser.
std::optional<double> readDecimal(const QString& text);
// A kg value for editing or beside a coefficient: shortest text with ".0" on whole values.
QString kgText(double kg);

// The products the order search offers for `query` (trimmed, lower-cased;
// nothing when empty): in catalogue order, not yet selected, calibrated with a
// kg value in `massType`, whose name or barcode contains it or whose id begins
// with it; at most eight.
QList<domain::Product> filteredProducts(const QList<domain::Product>& products,
                                        const QList<SelectedProductionItem>& selected,
                                        const ProductionMassTypeCalibration* massType, const QString& query);
// The highlighted result after an arrow key: kept between the first and the last offered.
int moveHighlight(int index, int delta, int count);
// Texts of a results row: "Rollo · #12" and "0.35 kg / lata".
QString resultTitle(const domain::Product& product);
QString resultSubtitle(const ProductionCoefficient& coefficient);

// The calculator's lines: the items with a kg value, in order.
QList<ProductionLineItem> calculationLines(const QList<SelectedProductionItem>& items);
// The dough of the order, or none (no mass type, no calibrated line, or a
// calculation the calibration in use cannot make).
std::optional<ProductionCalculationResult> calculate(const ProductionCalibration* calibration,
                                                     const std::optional<QString>& massTypeId,
                                                     const QList<SelectedProductionItem>& items);
// The breakdowns stored with the order, by product id; none when no item has one.
std::optional<ProductionSubProductBreakdowns> breakdowns(const QList<SelectedProductionItem>& items);
// The ticket's lines: the calibrated items, in order.
QList<ProductionPrintItem> printItems(const QList<SelectedProductionItem>& items);
// "Frutas: 2 · Carne: 1.5"; empty without a breakdown.
QString breakdownLine(const std::optional<ProductionBreakdown>& breakdown);

// A stored breakdown text read back (every number as a real); none for none
// and for a text that is not a JSON object.
std::optional<ProductionBreakdown> decodeBreakdown(const std::optional<QString>& json);

// An edited order as the dialog opens it: its items still calibrated in its
// mass type now, with today's coefficients.
struct Prefill {
  std::optional<QString> massTypeId;  // none when the calibration no longer has it
  QList<SelectedProductionItem> items;
  int dropped = 0;
};
Prefill prefill(const ProductionOrderWithItems& order, const ProductionCalibration* calibration,
                const QHash<qint64, QString>& catalogueNames);
// The mass type a reprint uses: the calibration's, or, when it is gone, one
// under its display name with a 0.5 kg step and no products.
ProductionMassTypeCalibration reprintMassType(const ProductionCalibration* calibration, const QString& massTypeId);
// "1 producto ya no está calibrado…" / "n productos ya no están calibrados…".
QString droppedMessage(int dropped);

// The quantity dialog's input: step 0.5 with fractions, else 1.
struct QuantityEntry {
  bool allowFraction = false;
  double initial = 1;

  double step() const { return allowFraction ? 0.5 : 1.0; }
  QString initialText() const;
  // What the field keeps of a typed text: digits, "." and "," with fractions,
  // else at most four digits.
  QString filter(const QString& text) const;
  // The field's text after a step (sign +1 or -1), or none when the result
  // would not be above 0.
  std::optional<QString> stepped(const QString& text, int sign) const;
  // The confirmed quantity: the text read as a number above 0.
  std::optional<double> confirm(const QString& text) const;
  // How the field writes a quantity.
  QString write(double quantity) const;
};

// The sub-product breakdown dialog's quantities.
class BreakdownEntry {
public:
  BreakdownEntry(QStringList names, bool allowFraction, const std::optional<ProductionBreakdown>& initial);

  const QStringList& names() const { return names_; }
  double quantity(int index) const { return quantities_.value(index); }
  double step() const { return step_; }
  // Adds `delta` to one sub-product unless that takes it below 0.
  bool update(int index, double delta);
  double total() const;
  // The sub-products above 0, in order; none while the total is not above 0.
  std::optional<ProductionBreakdown> confirm() const;

private:
  QStringList names_;
  QList<double> quantities_;
  double step_;
};

// The review: prepared kg above 0, and, while "sobro" or "falto" is chosen, a
// typed amount above 0 (an empty one is none). A refusal answers none.
std::optional<ProductionCloseResult> readClose(const QString& prepared, const QString& result, const QString& amount,
                                               const QString& notes);

// The picker's matches: every product not excluded when the query is blank;
// else the lower-cased name contains it or the id begins with it. No limit.
QList<domain::Product> pickerProducts(const QList<domain::Product>& products, const QSet<qint64>& excludeIds,
                                      const QString& query);
// "No existe \"pan\" — crear producto nuevo" with the trimmed, lower-cased query.
QString createRowText(const QString& query);

}  // namespace production_entry

// Builds a catalogue product from the product form's values (the form's id or
// the next free one; "" / 0 / true / false defaults) and adds it; the product.
QCoro::Task<domain::Product> addProductFromForm(Ref ref, catalogue::ProductFormResult values);

// The first stored recipe of the mass type, or none.
QCoro::Task<std::optional<Recipe>> recipeForMassType(Ref ref, QString massTypeId);

// What the order dialog registers.
struct ProductionOrderDraft {
  std::optional<qint64> editingOrderId;
  QString calibrationVersion;
  ProductionMassTypeCalibration massType;
  ProductionCalculationResult result;
  QList<SelectedProductionItem> items;
};

// Stores the order (created, or rewritten when editing); a store failure
// throws and nothing is printed. Once stored, the recipe and the print are
// best-effort: their failures come back as the outcome, never as a throw.
QCoro::Task<PrintOutcome> registerProductionOrder(Ref ref, ProductionOrderDraft draft);
// The stored order printed again: stored quantities, units and recommended
// kg, current names, recipe and mass type (a gone mass type prints under its
// display name with a 0.5 kg step).
QCoro::Task<PrintOutcome> reprintProductionOrder(Ref ref, ProductionOrderWithItems order);

// The snack bar after registering.
QString productionRegistrationMessage(bool editing, bool printed);
inline const char* const kProductionReprintFailed = "No se pudo imprimir la lista.";
