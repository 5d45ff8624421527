#pragma once
// The production list of one order on roll paper: the products with their
// sub-products, the dough to prepare and, when the dough type has a recipe,
// the recipe scaled to that dough. Always a PDF for the system's viewer;
// never the Sunmi printer.
//
//   PrintOutcome r = co_await ProductionOrderPrinterHelper::printOrder(settings, items, recipe, massType, 12.5, output);
//   if (!r.handedOver()) ...   // "no se pudo imprimir la lista"

#include "domain/settings/billing_settings_model.h"
#include "domain/production/production_calibration.h"
#include "domain/production/recipe.h"
#include "services/printing/layout/document.h"
#include "services/printing/print_context.h"
#include "services/printing/print_smart.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <optional>

struct ProductionPrintItem {
  QString productName;
  double quantity = 0;
  QString unit;  // "lata" or "unidad"
  // Sub-product name → quantity, in print order; none without a breakdown.
  std::optional<QList<QPair<QString, double>>> breakdown;
  bool inlineQuantities = true;  // the coefficient's subProductQtyInline
};

// The page of a paper size: "44mm", "58mm", anything else 80 mm.
doc::PageSpec productionPageSpec(const QString& paperSize);
// The document as printed at `printedAt`.
doc::Document buildProductionOrderDocument(const QString& paperSize, const QList<ProductionPrintItem>& items,
                                           const std::optional<Recipe>& recipe,
                                           const ProductionMassTypeCalibration& massType, double recommendedKg,
                                           const QDateTime& printedAt);
// "produccion_<mass type id>_<ms>.pdf", made safe for the file system.
QString productionOrderFileName(const QString& massTypeId, qint64 msSinceEpoch);

class ProductionOrderPrinterHelper {
public:
  // Reads the clock once; the outcome of the hand-off (never throws).
  static QCoro::Task<PrintOutcome> printOrder(BillingSettingsModel settings, QList<ProductionPrintItem> items,
                                              std::optional<Recipe> recipe, ProductionMassTypeCalibration massType,
                                              double recommendedKg, PrintOutput output);
};
