// The comparison dialog and the review adjustment dialog, offscreen, over a
// temp database. With TALLORA_PRODUCTION_PNG_DIR set, each dialog is also
// saved as a PNG there, to look at.

#include "production_data_fixture.h"
#include "production_model_samples.h"

#include "ui/design/app_theme.h"
#include "data/production/production_calibrations_dao.h"
#include "store/production/production_calibrations_table.h"
#include "services/log/local_log_service.h"
#include "state/catalog/products_provider.h"
#include "state/production/production_calibration_providers.h"
#include "ui/production/calibration/production_controls.h"
#include "ui/production/calibration_diff_dialog.h"
#include "ui/production/production_calibration_adjust_dialog.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_button.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

using namespace production_samples;

// Each test here follows the same path: a show function returns a task, top() finds the dialog it
// put on the navigator, QTest clicks drive it, and running the held task yields the user's answer.
// The window must stay shown for this, since the dialogs live inside it and not in windows of
// their own.
class CalibrationDialogsTest : public ProductionDataTest {
protected:
  // The show functions are not handed a navigator, so this one is built with appNavigatorKey. The
  // theme is applied before any widget exists, and the window takes the full design size of 1440
  // by 900.
  CalibrationDialogsTest() {
    applyAppTheme(buildAppThemeBundle(std::nullopt, std::nullopt).light, DesignScale());
    window_.resize(1440, 900);
    navigator_ = new Navigator(&window_, &appNavigatorKey);
    navigator_->resize(window_.size());
    snackBars_ = new SnackBarHost(&window_);
    window_.show();
    ref().read(productsProvider);
    // The dialogs label products by their catalogue names. Without this wait a line could read
    // "Producto #1" in place of "Rollo", because the products load asynchronously.
    waitUntil([&] { return ref().read(productsProvider).state().size() == 3; });
  }
  // The destructor body runs before window_ and the base fixture are torn down, so a dialog left
  // open by a failed assertion closes while what it uses still exists.
  ~CalibrationDialogsTest() override { navigator_->popAllPopups(); }

  // Returns null when the top route is not a popup and also when its content is another type of
  // widget, so a non-null result proves which dialog is in front.
  template <class W>
  W* top() {
    auto* popup = qobject_cast<PopupRoute*>(navigator_->topRoute());
    return popup ? qobject_cast<W*>(popup->content()) : nullptr;
  }
  // Does nothing unless the environment variable is set, so ordinary runs write no files. Pending
  // events are pumped first because the grab must show the finished layout, not a half-updated
  // one.
  void snapshot(const char* name) {
    const QString dir = qEnvironmentVariable("TALLORA_PRODUCTION_PNG_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    testing_support::pumpEvents();
    window_.grab().save(dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
  }
  QString snackText() {
    const SnackBar* bar = snackBars_->currentBar();
    return bar ? bar->message : QString();
  }
  // Needs a bar on screen, as the pointer is used unchecked. Check snackText() first, which turns
  // a missing bar into an empty string.
  SnackBarRole snackRole() { return snackBars_->currentBar()->role; }
  // The task goes out through a pointer because the caller has to keep it alive while clicking,
  // and only later run it for the answer. A QCoro task starts at once, so the dialog can be looked
  // up right after the call. The wait then lets its loading finish, since steppers and summary
  // depend on the loaded calibration. Returns null if no such dialog opened.
  ProductionCalibrationAdjustDialog* openAdjust(QCoro::Task<bool>* task, ProductionOrderWithItems order,
                                                const QString& result, std::optional<double> approx) {
    *task = showProductionCalibrationAdjustDialog(ref(), approx, std::move(order), result);
    ProductionCalibrationAdjustDialog* dialog = top<ProductionCalibrationAdjustDialog>();
    if (dialog) waitUntil([&] { return !dialog->isShowingProgress(); });
    return dialog;
  }

  QWidget window_;
  Navigator* navigator_ = nullptr;
  SnackBarHost* snackBars_ = nullptr;
};

TEST_F(CalibrationDialogsTest, TheComparisonListsChangesByDoughTypeAndAnswersTheChoice) {
  const ProductionCalibration current = workedCalibration();
  ProductionCalibration candidate = current.withVersion(QStringLiteral("1.0.1"), QDateTime::currentDateTime());
  candidate.massTypes[0].roundingStepKg = 1.0;
  candidate.massTypes[0].products[0].coefficientKg = 0.4;
  candidate.massTypes[0].products[1].subProducts = {QStringLiteral("Frutas"), QStringLiteral("Carne")};
  // Product 42 is not in the catalogue and has no coefficient, so one line covers both fallbacks:
  // the name becomes "Producto #42" and the amount a dash.
  candidate.massTypes[1].products.append(coefficient(42, std::nullopt, QStringLiteral("unidad")));

  auto answer = showCalibrationDiffDialog(ref(), current, candidate);
  auto* dialog = top<CalibrationDiffDialog>();
  ASSERT_NE(dialog, nullptr);
  // The order is part of the check: both versions, then each dough type's name once, followed by
  // its own changes. The step change comes before the products, and a sub-product change takes a
  // second line with the old and new lists.
  EXPECT_EQ(dialog->lines(),
            (QStringList{QStringLiteral("Versión actual: 1.0.0"), QStringLiteral("Nueva versión: 1.0.1"),
                         QStringLiteral("Pasta danesa"), QStringLiteral("• Paso de redondeo: 0.5 → 1.0 kg"),
                         QStringLiteral("• Rollo: 0.35 → 0.4 kg"),
                         QStringLiteral("• Pizzitas: sub-productos actualizados"),
                         QStringLiteral("(sin sub-productos) → Frutas, Carne"), QStringLiteral("Masa salada"),
                         QStringLiteral("• Producto #42: nuevo (— kg/unidad)")}));
  snapshot("calibration_diff");
  QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
  EXPECT_TRUE(testing_support::runTask(std::move(answer)));

  // Only the version and date differ here, and neither counts as a change, so the dialog falls
  // back to its "no changes" line.
  auto cancelled = showCalibrationDiffDialog(ref(), current, current.withVersion(QStringLiteral("1.0.1"), {}));
  dialog = top<CalibrationDiffDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->lines().last(), QStringLiteral("No hay cambios de coeficientes, unidad o fracción."));
  snapshot("calibration_diff_empty");
  QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  EXPECT_FALSE(testing_support::runTask(std::move(cancelled)));

  auto dismissed = showCalibrationDiffDialog(ref(), current, candidate);
  // A point 5 pixels from the corner lies outside the dialog's content, on the veil. Dismissing
  // that way must answer false, as the cancel button does, so that nothing is applied by accident.
  QTest::mouseClick(navigator_->topRoute(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(testing_support::runTask(std::move(dismissed)));
}

TEST_F(CalibrationDialogsTest, TheWorkedReviewSpreadsAndSavesANewVersion) {
  activate(workedCalibration());
  QCoro::Task<bool> task = QCoro::Task<bool>();
  auto* dialog = openAdjust(&task, workedOrder(12), QStringLiteral("sobro"), 0.5);
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->stepperCount(), 2);
  EXPECT_EQ(dialog->stepperTexts(0),
            (QStringList{QStringLiteral("Rollo"), QStringLiteral("10 lata · kg c/u"), QStringLiteral("0.35")}));
  // Nothing has been edited yet, so there is nothing to save.
  EXPECT_FALSE(dialog->saveButton()->isEnabled());
  // isVisibleTo asks whether the button is hidden within the dialog. Spreading is offered here
  // because the amount left over gives a target weight.
  ASSERT_TRUE(dialog->spreadButton()->isVisibleTo(dialog));

  // The order needs 10 × 0.35 + 4 × 0.08 = 3.82 kg, and 0.50 kg was left over, so the target is
  // 3.32 kg. Spreading scales both coefficients by 3.32 / 3.82, about 0.8691: 0.35 becomes 0.3042
  // and 0.08 becomes 0.0695, each rounded to four decimals.
  QTest::mouseClick(dialog->spreadButton(), Qt::LeftButton);
  EXPECT_EQ(dialog->stepperTexts(0),
            (QStringList{QStringLiteral("Rollo"), QStringLiteral("10 lata · antes 0.35 kg (-0.0458)"),
                         QStringLiteral("0.3042")}));
  EXPECT_EQ(dialog->stepperTexts(1),
            (QStringList{QStringLiteral("Pizzitas"), QStringLiteral("4 unidad · antes 0.08 kg (-0.0105)"),
                         QStringLiteral("0.0695")}));
  // The adjusted total is worked out from the rounded coefficients: 10 × 0.3042 + 4 × 0.0695 =
  // 3.042 + 0.278 = 3.32 kg, so rounding does not pull it off the target.
  EXPECT_EQ(dialog->summaryTexts(), (QStringList{QStringLiteral("Este pedido con la calibración actual: 3.82 kg"),
                                                 QStringLiteral("Lo que hacía falta (aprox.): 3.32 kg"),
                                                 QStringLiteral("Con los ajustes: 3.32 kg")}));
  snapshot("calibration_adjust");

  // The veil and Escape leave it open.
  QTest::mouseClick(navigator_->topRoute(), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::keyClick(dialog, Qt::Key_Escape);
  EXPECT_EQ(top<ProductionCalibrationAdjustDialog>(), dialog);

  ASSERT_TRUE(dialog->saveButton()->isEnabled());
  QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
  EXPECT_TRUE(testing_support::runTask(std::move(task)));
  const auto active = run([](AppDatabase& d) { return d.member<ProductionCalibrationsDao>().getActiveCalibration(); });
  ASSERT_TRUE(active.has_value());
  EXPECT_EQ(active->version, QStringLiteral("1.0.1"));
  EXPECT_EQ(active->source, QStringLiteral("review_adjust"));
  EXPECT_EQ(active->notes, QStringLiteral("Ajuste tras revisar la producción #12 (sobró 0.50 kg)"));
  const ProductionCalibration stored = ProductionCalibration::fromJsonText(active->calibrationJson);
  // Compared exactly, so the stored number must be the rounded one the user saw, not the raw
  // product 0.35 × 0.8691….
  EXPECT_EQ(stored.massTypes[0].products[0].coefficientKg, 0.3042);
  EXPECT_EQ(stored.massTypes[0].products[1].coefficientKg, 0.0695);
  EXPECT_EQ(snackText(), QStringLiteral("Calibración v1.0.1 aplicada"));
}

TEST_F(CalibrationDialogsTest, ShortDoughWithoutAnAmountHasNoTarget) {
  activate(workedCalibration());
  QCoro::Task<bool> task = QCoro::Task<bool>();
  auto* dialog = openAdjust(&task, workedOrder(7), QStringLiteral("falto"), std::nullopt);
  ASSERT_NE(dialog, nullptr);
  // With no amount there is no target weight, so the summary drops its middle line and keeps the
  // current and adjusted totals. Spreading has nothing to aim at either, and its button is hidden.
  EXPECT_EQ(dialog->summaryTexts().size(), 2);
  EXPECT_FALSE(dialog->spreadButton()->isVisibleTo(dialog));
  // Each click takes off 0.01 kg, so 35 clicks bring 0.35 down to zero. The 36th shows that the
  // value stops there and does not go negative.
  for (int i = 0; i < 36; ++i) QTest::mouseClick(dialog->minusButton(0), Qt::LeftButton);
  EXPECT_EQ(dialog->stepperTexts(0).last(), QStringLiteral("0.0"));
  QTest::mouseClick(dialog->plusButton(1), Qt::LeftButton);
  EXPECT_EQ(dialog->stepperTexts(1),
            (QStringList{QStringLiteral("Pizzitas"), QStringLiteral("4 unidad · antes 0.08 kg (+0.01)"),
                         QStringLiteral("0.09")}));
  QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
  EXPECT_TRUE(testing_support::runTask(std::move(task)));
  // The note names the result without a weight when none was given, in contrast to "sobró 0.50 kg"
  // above.
  EXPECT_EQ(run([](AppDatabase& d) { return d.member<ProductionCalibrationsDao>().getActiveCalibration()->notes; }),
            QStringLiteral("Ajuste tras revisar la producción #7 (faltó)"));
}

TEST_F(CalibrationDialogsTest, AnOrderWhoseDoughTypeIsGoneCanOnlyBeClosed) {
  activate(workedCalibration());
  ProductionOrderWithItems order = workedOrder(3);
  // The calibration has no "dulce" dough type, so no coefficient can be found for the order's
  // products.
  order.order.massTypeId = QStringLiteral("dulce");
  QCoro::Task<bool> task = QCoro::Task<bool>();
  auto* dialog = openAdjust(&task, order, QStringLiteral("sobro"), 0.5);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isShowingNotCalibrated());
  EXPECT_EQ(dialog->stepperCount(), 0);
  // Without coefficients the order weighs 0.00 kg, and taking off the 0.50 kg left over gives
  // -0.50. The target is shown as computed, not held at zero.
  EXPECT_EQ(dialog->summaryTexts(), (QStringList{QStringLiteral("Este pedido con la calibración actual: 0.00 kg"),
                                                 QStringLiteral("Lo que hacía falta (aprox.): -0.50 kg"),
                                                 QStringLiteral("Con los ajustes: 0.00 kg")}));
  EXPECT_FALSE(dialog->spreadButton()->isVisibleTo(dialog));
  EXPECT_FALSE(dialog->saveButton()->isEnabled());
  snapshot("calibration_adjust_not_calibrated");
  QTest::mouseClick(dialog->laterButton(), Qt::LeftButton);
  EXPECT_FALSE(testing_support::runTask(std::move(task)));
  // A save would have inserted another row, so the count shows that closing wrote nothing.
  EXPECT_EQ(count(QStringLiteral("production_calibrations")), 2);
}

TEST_F(CalibrationDialogsTest, AFailedSaveIsReportedAndTheDialogStaysUsable) {
  activate(workedCalibration());
  // The trigger makes the next insert fail with a known message. It has to come after activate(),
  // which needs to store its own calibration first.
  run([](AppDatabase& d) {
    d.customStatement(QStringLiteral("CREATE TRIGGER no_new_versions BEFORE INSERT ON production_calibrations "
                                     "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"));
    return 0;
  });
  QCoro::Task<bool> task = QCoro::Task<bool>();
  auto* dialog = openAdjust(&task, workedOrder(12), QStringLiteral("sobro"), 0.5);
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog->spreadButton(), Qt::LeftButton);
  QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
  // Checked straight after the click, before events run: while the save is under way its button
  // changes text and the dialog cannot be closed with the other one.
  EXPECT_TRUE(dialog->isSaving());
  EXPECT_EQ(dialog->saveButton()->text(), QStringLiteral("Guardando…"));
  EXPECT_FALSE(dialog->laterButton()->isEnabled());
  waitUntil([&] { return !dialog->isSaving(); });
  EXPECT_TRUE(snackText().startsWith(QStringLiteral("Error: "))) << snackText().toStdString();
  EXPECT_TRUE(snackText().contains(QStringLiteral("disco lleno")));
  EXPECT_EQ(snackRole(), SnackBarRole::red);
  EXPECT_TRUE(testing_support::runTask(LocalLogService::readLogs())
                  .contains(QString::fromUtf8(production_adjust_texts::kSaveFailedLog)));
  EXPECT_EQ(top<ProductionCalibrationAdjustDialog>(), dialog);
  EXPECT_TRUE(dialog->saveButton()->isEnabled());
  EXPECT_EQ(dialog->stepperTexts(0).last(), QStringLiteral("0.3042"));  // the edits stay
  QTest::mouseClick(dialog->laterButton(), Qt::LeftButton);
  EXPECT_FALSE(testing_support::runTask(std::move(task)));
  // The earlier version must still be the active one after the failure, so a failed save cannot
  // leave production without a calibration.
  EXPECT_EQ(count(QStringLiteral("production_calibrations"), QStringLiteral("is_active = 1 AND version = '1.0.0'")), 1);
}

TEST(ScaledLabelTest, ALabelBuiltApartTakesItsRootsSizeAndKeepsWhatWasAddedToItsStyle) {
  // A dialog builds its captions before it joins the root; under a root of
  // half the design size the caption's size follows, its letter spacing stays.
  struct HalfSizeRoot : QWidget, DesignScaleOwner {
    // 720 by 450 is half of 1440 by 900 both ways, so the scale factor is one half and 12px
    // becomes 6px.
    DesignScale scale{QSize(720, 450)};
    const DesignScale& designScale() const override { return scale; }
  } root;
  // Built with no parent, the caption has no root to take a scale from and starts at the full
  // 12px. It belongs to nobody until setParent below hands it to root, which deletes it.
  QLabel* caption = sectionCaption(QStringLiteral("PRODUCTOS"), nullptr);
  EXPECT_TRUE(caption->styleSheet().contains(QStringLiteral("font-size: 12px;")))
      << caption->styleSheet().toStdString();
  caption->setParent(&root);
  EXPECT_TRUE(caption->styleSheet().contains(QStringLiteral("font-size: 6px;"))) << caption->styleSheet().toStdString();
  EXPECT_TRUE(caption->styleSheet().contains(QStringLiteral("letter-spacing: 0.5px;")))
      << caption->styleSheet().toStdString();
}

}  // namespace
