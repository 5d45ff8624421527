// The production area in the gallery: its part of the demo seed (a
// calibration over the demo products and five orders, two of them reviewed),
// its dialogs for `gallery --dialog`, and the pages its screen pushes
// (`gallery --push`).

#include "gallery_dialogs.h"

#include "core/async/detach.h"
#include "domain/production/production_mass_calculator.h"
#include "infrastructure/database/app_database.h"
#include "infrastructure/domain/repositories/production_calibration_repository.h"
#include "infrastructure/domain/repositories/production_order_repository.h"
#include "presentation/providers/production/production_calibration_providers.h"
#include "presentation/providers/production/production_order_provider.h"
#include "presentation/screens/production/new_production_order_dialog.h"
#include "presentation/screens/production/production_detail_dialog.h"
#include "presentation/screens/production/production_entry_dialogs.h"
#include "presentation/screens/production/production_product_picker.h"
#include "presentation/screens/production/production_screen.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <nlohmann/json.hpp>

namespace {

ProductionCoefficient demoCoefficient(qint64 productId, std::optional<double> kg, const char* unit,
                                      bool fractions = false, QStringList subProducts = {}) {
  ProductionCoefficient c;
  c.productId = productId;
  c.coefficientKg = kg;
  c.unit = QString::fromLatin1(unit);
  c.allowFraction = fractions;
  c.subProducts = std::move(subProducts);
  return c;
}

ProductionCalibration demoCalibration(const QDateTime& now) {
  ProductionMassTypeCalibration danesa{QStringLiteral("danesa"), QStringLiteral("Pasta danesa"), 0.5, {}};
  danesa.products = {demoCoefficient(3, 0.08, "unidad"),
                     demoCoefficient(4, 0.12, "unidad", false, {QStringLiteral("pollo"), QStringLiteral("carne")}),
                     demoCoefficient(7, 0.05, "unidad"), demoCoefficient(5, std::nullopt, "unidad")};
  ProductionMassTypeCalibration salada{QStringLiteral("salada"), QStringLiteral("Masa salada"), 0.5, {}};
  salada.products = {demoCoefficient(1, 0.35, "lata", true), demoCoefficient(2, 0.6, "lata")};
  ProductionMassTypeCalibration dulce{QStringLiteral("dulce"), QStringLiteral("Masa dulce"), 0.5, {}};
  dulce.products = {demoCoefficient(6, 0.2, "unidad")};
  ProductionCalibration c;
  c.calibrationVersion = QStringLiteral("1.0.3");
  c.createdAt = now;
  c.massTypes = {danesa, salada, dulce};
  return c;
}

template <class T>
T* shown() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* t = dynamic_cast<T*>(w)) return t;
  return nullptr;
}

void later(int ms, std::function<void()> then) { QTimer::singleShot(ms, std::move(then)); }

QCoro::Task<std::optional<ProductionOrderWithItems>> newestOrder(Ref ref, bool reviewed) {
  auto reading = ref.read(productionOrderRepositoryProvider).run([](ProductionOrderRepository& r) {
    return r.getRecentOrders();
  });
  const std::vector<ProductionOrderWithItems> orders = co_await std::move(reading);
  for (const ProductionOrderWithItems& o : orders)
    if (o.order.result.has_value() == reviewed) co_return o;
  co_return std::nullopt;
}

QCoro::Task<void> openDetail(Ref ref, bool reviewed) {
  auto finding = newestOrder(ref, reviewed);
  const std::optional<ProductionOrderWithItems> order = co_await std::move(finding);
  if (!order) co_return;
  auto showing = showProductionDetailDialog(ref, *order);
  co_await std::move(showing);
}

QCoro::Task<void> openEdit(Ref ref) {
  auto finding = newestOrder(ref, false);
  const std::optional<ProductionOrderWithItems> order = co_await std::move(finding);
  if (!order) co_return;
  auto showing = showNewProductionOrderDialog(ref, *order);
  co_await std::move(showing);
}

// The order dialog on "danesa", then `then` once it is shown.
void openOrder(Ref ref, std::function<void(NewProductionOrderDialog*)> then) {
  detach(showNewProductionOrderDialog(ref), QStringLiteral("gallery dialog"));
  later(150, [then] {
    auto* dialog = shown<NewProductionOrderDialog>();
    if (!dialog) return;
    dialog->selectMassType(QStringLiteral("danesa"));
    if (then) then(dialog);
  });
}

// Adds the product through its entry dialog, confirmed at once.
void addThroughEntry(NewProductionOrderDialog* dialog, qint64 productId, int plusTaps) {
  for (const domain::Product& p : dialog->offered())
    if (p.id == productId) detach(dialog->selectProduct(p), QStringLiteral("gallery add"));
  later(30, [plusTaps] {
    if (auto* q = shown<ProductionQuantityDialog>()) {
      for (int i = 0; i < plusTaps; ++i) q->plusButton()->click();
      q->confirm();
    }
    if (auto* b = shown<ProductionBreakdownDialog>()) {
      for (int i = 0; i < plusTaps; ++i) b->plusButton(0)->click();
      b->plusButton(1)->click();
      b->confirm();
    }
  });
}

}  // namespace

void seedProductionDemo(AppDatabase& d, const QDateTime& now) {
  const ProductionCalibration calibration = demoCalibration(now.addDays(-30));
  ProductionCalibrationRepository(d).applyNewVersion(calibration, std::nullopt, QStringLiteral("manual_edit"),
                                                     now.addDays(-30));
  ProductionOrderRepository orders(d);
  const struct {
    const char* massType;
    QList<ProductionLineItem> lines;
    int daysAgo;
    const char* result;
    std::optional<double> leftover;
    const char* notes;
  } placed[] = {
      {"salada", {{1, 12}, {2, 6}}, 9, "justa", std::nullopt, nullptr},
      {"danesa", {{3, 40}, {7, 30}, {4, 12}}, 5, "sobro", 0.8, "Sobró para 6 bollitos"},
      {"dulce", {{6, 24}}, 2, nullptr, std::nullopt, nullptr},
      {"salada", {{1, 8.5}}, 1, nullptr, std::nullopt, nullptr},
      {"danesa", {{3, 60}, {4, 10}, {7, 20}}, 0, nullptr, std::nullopt, nullptr},
  };
  for (const auto& p : placed) {
    const QString massTypeId = QString::fromLatin1(p.massType);
    const ProductionMassTypeCalibration* massType = calibration.massType(massTypeId);
    const ProductionCalculationResult result = ProductionMassCalculator().calculate(calibration, p.lines, massTypeId);
    std::optional<ProductionSubProductBreakdowns> breakdowns;
    for (const ProductionLineItem& line : p.lines)
      if (line.productId == 4)
        breakdowns = ProductionSubProductBreakdowns{
            {4, nlohmann::ordered_json{{"pollo", line.quantity - 4}, {"carne", 4.0}}}};
    const qint64 id = orders.createOrder(calibration.calibrationVersion, QStringLiteral("admin"), *massType, result,
                                         breakdowns, now.addDays(-p.daysAgo).addSecs(-3600));
    if (p.result)
      orders.closeOrder(p.leftover, p.notes ? std::optional<QString>(QString::fromUtf8(p.notes)) : std::nullopt, id,
                        QString::fromLatin1(p.result), std::nullopt, result.recommendedKg + p.leftover.value_or(0));
  }
}

QList<GalleryDialog> productionDialogs() {
  QList<GalleryDialog> out;
  out.append({QStringLiteral("production-order"), {}, [](Ref ref) {
                detach(showNewProductionOrderDialog(ref), QStringLiteral("gallery dialog"));
              }});
  out.append({QStringLiteral("production-order:search"), {}, [](Ref ref) {
                openOrder(ref, [](NewProductionOrderDialog* d) {
                  d->searchField()->setFocus();
                  d->searchField()->setText(QStringLiteral("o"));
                });
              }});
  out.append({QStringLiteral("production-order:items"), {}, [](Ref ref) {
                openOrder(ref, [](NewProductionOrderDialog* d) {
                  d->searchField()->setText(QStringLiteral("3"));
                  addThroughEntry(d, 3, 2);
                  later(400, [d = QPointer<NewProductionOrderDialog>(d)] {
                    if (!d) return;
                    d->searchField()->setText(QStringLiteral("empanada"));
                    addThroughEntry(d, 4, 2);
                  });
                });
              }});
  out.append({QStringLiteral("production-order:edit"), {}, [](Ref ref) {
                later(150, [ref] { detach(openEdit(ref), QStringLiteral("gallery dialog")); });
              }});
  out.append({QStringLiteral("production-quantity"), {}, [](Ref ref) {
                detach(showProductionQuantityDialog(ref, true, QStringLiteral("Pan baguette"), 2.5),
                       QStringLiteral("gallery dialog"));
              }});
  out.append({QStringLiteral("production-breakdown"), {}, [](Ref ref) {
                detach(showProductionSubProductBreakdownDialog(
                           ref, true, QStringLiteral("empanada de pollo"),
                           {QStringLiteral("pollo"), QStringLiteral("carne"), QStringLiteral("queso")},
                           ProductionBreakdown{{QStringLiteral("pollo"), 2}, {QStringLiteral("carne"), 1.5}}),
                       QStringLiteral("gallery dialog"));
              }});
  out.append({QStringLiteral("production-picker"), {}, [](Ref ref) {
                detach(showProductPickerDialog(ref, {1, 2}), QStringLiteral("gallery dialog"));
              }});
  out.append({QStringLiteral("production-picker:create"), {}, [](Ref ref) {
                detach(showProductPickerDialog(ref), QStringLiteral("gallery dialog"));
                later(100, [] {
                  if (auto* p = shown<ProductionProductPicker>()) p->searchField()->setText(QStringLiteral(" Croissant "));
                });
              }});
  out.append({QStringLiteral("production-detail"), {}, [](Ref ref) {
                later(150, [ref] { detach(openDetail(ref, false), QStringLiteral("gallery dialog")); });
              }});
  out.append({QStringLiteral("production-detail:reviewed"), {}, [](Ref ref) {
                later(150, [ref] { detach(openDetail(ref, true), QStringLiteral("gallery dialog")); });
              }});
  out.append({QStringLiteral("production-close"), {}, [](Ref ref) {
                detach(showProductionCloseDialog(ref, 11.5, 12), QStringLiteral("gallery dialog"));
                later(60, [] {
                  if (auto* c = shown<ProductionCloseDialog>()) {
                    c->choose(QStringLiteral("sobro"));
                    c->amountField()->setText(QStringLiteral("0,8"));
                  }
                });
              }});
  return out;
}

bool pushProductionPage(QWidget* root, const QString& name) {
  QWidget* found = nullptr;
  for (QWidget* w : root->findChildren<QWidget*>())
    if (qobject_cast<ProductionScreen*>(w)) found = w;
  auto* screen = qobject_cast<ProductionScreen*>(found);
  if (!screen) return false;
  if (name == QLatin1String("history"))
    screen->openHistory();
  else if (name == QLatin1String("calibration"))
    screen->openCalibration();
  else if (name == QLatin1String("recipes"))
    screen->openRecipes();
  else
    return false;
  return true;
}
