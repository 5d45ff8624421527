// The coefficient dialog's values and the page's draft, without widgets.

#include "../production_model/production_model_samples.h"

#include "domain/production/calibration_draft.h"
#include "domain/production/coefficient_form.h"

#include <gtest/gtest.h>

namespace {

using namespace production_samples;

TEST(CoefficientFormTest, TheKgTextIsReadStrictlyWithACommaAsDecimalMark) {
  const struct {
    const char* typed;
    bool saves;
    std::optional<double> kg;
  } cases[] = {
      {"0,45", true, 0.45}, {"0.75", true, 0.75},     {" 0,75 ", true, 0.75},
      {"0", true, 0.0},     {"", true, std::nullopt}, {"   ", true, std::nullopt},  // blank: pending
      {"-1", false, {}},    {"abc", false, {}},       {"Infinity", false, {}},
      {"nan", false, {}},   {"1e3", false, {}},       {"1,2,3", false, {}},
  };
  for (const auto& c : cases) {
    CoefficientForm form(coefficient(7, 0.3), false);
    form.kgText = QString::fromUtf8(c.typed);
    const std::optional<ProductionCoefficient> saved = form.result();
    // Has to be an ASSERT with the flag compared first: a refused text has no result to look into.
    ASSERT_EQ(saved.has_value(), c.saves) << c.typed;
    if (saved) {
      EXPECT_EQ(saved->coefficientKg, c.kg) << c.typed;
    }
  }
}

TEST(CoefficientFormTest, StartsFromTheCoefficientAndKeepsWhatItDoesNotEdit) {
  ProductionCoefficient validated = coefficient(7, 1.0);
  validated.status = ProductionCoefficientStatus::validated;
  validated.notes = QStringLiteral("probado en marzo");
  CoefficientForm edit(validated, false);
  // A whole number is shown with one decimal and a dot, and a missing value as an empty field.
  // Both are texts the form accepts again, so opening and saving without a change works.
  EXPECT_EQ(edit.kgText, QStringLiteral("1.0"));
  EXPECT_EQ(CoefficientForm(coefficient(7, std::nullopt), false).kgText, QString());
  edit.unit = QStringLiteral("unidad");
  edit.allowFraction = true;
  const ProductionCoefficient saved = *edit.result();
  EXPECT_EQ(saved.status, ProductionCoefficientStatus::validated);
  EXPECT_EQ(saved.notes, validated.notes);
  EXPECT_EQ(saved.productId, 7);
  EXPECT_EQ(saved.unit, QStringLiteral("unidad"));
  EXPECT_TRUE(saved.allowFraction);
  // With true as the second argument the saved copy goes back to initial, even though the source
  // was validated; with false the status was kept above.
  EXPECT_EQ(CoefficientForm(validated, true).result()->status, ProductionCoefficientStatus::initial);
}

TEST(CoefficientFormTest, SubProductsAreCapitalisedPutFirstAndNeverRepeated) {
  CoefficientForm form(coefficient(7, 0.3), false);
  EXPECT_TRUE(form.addSubProduct(QStringLiteral("frutas")));
  // Differs from the stored "Frutas" only in case, so it is refused and the list stays as it was.
  EXPECT_FALSE(form.addSubProduct(QStringLiteral("FRUTAS")));
  EXPECT_FALSE(form.addSubProduct(QStringLiteral("   ")));
  // The blanks are trimmed and the first letter raised, giving "Carne". The newest entry goes to
  // the front, ahead of "Frutas".
  EXPECT_TRUE(form.addSubProduct(QStringLiteral("  carne")));
  EXPECT_EQ(form.subProducts, (QStringList{QStringLiteral("Carne"), QStringLiteral("Frutas")}));
  form.removeSubProduct(QStringLiteral("Carne"));
  EXPECT_EQ(form.result()->subProducts, QStringList{QStringLiteral("Frutas")});
}

TEST(CalibrationDraftTest, AChangeUndoneIsNoChangeAndSavingRaisesThePatchNumber) {
  CalibrationDraft draft;
  // Before the first sync there is nothing to edit, so there are no changes and no candidate to
  // save.
  EXPECT_FALSE(draft.hasUnsavedChanges());
  EXPECT_FALSE(draft.candidate(QDateTime::currentDateTime()));
  ProductionCalibration base =
      calibration(QStringLiteral("1.0.3"), {massType(QStringLiteral("danesa"), 0.5, {coefficient(1, 0.15)})});
  // The second argument identifies the stored row, and true means the draft took the calibration
  // over.
  ASSERT_TRUE(draft.sync(base, 4));
  // An unknown mass type is refused, not created; an unknown product within a known type is added,
  // as shown further down.
  EXPECT_FALSE(draft.updateCoefficient(QStringLiteral("salada"), coefficient(1, 0.2)));
  ASSERT_TRUE(draft.updateCoefficient(QStringLiteral("danesa"), coefficient(1, 0.2)));
  EXPECT_TRUE(draft.hasUnsavedChanges());
  // Going from 0.15 to 0.2 and back leaves the draft equal to its base. Unsaved changes are a
  // matter of content, so an edit that is undone does not count.
  ASSERT_TRUE(draft.updateCoefficient(QStringLiteral("danesa"), coefficient(1, 0.15)));
  EXPECT_FALSE(draft.hasUnsavedChanges());
  draft.updateCoefficient(QStringLiteral("danesa"), coefficient(9, std::nullopt, QStringLiteral("unidad")));
  EXPECT_EQ(draft.draft()->massTypes[0].products.size(), 2);  // a new product is appended
  const QDateTime now = QDateTime::currentDateTime();
  // Only the last part of the version moves, from 1.0.3 to 1.0.4, and the time passed in becomes
  // the creation time.
  const ProductionCalibration candidate = *draft.candidate(now);
  EXPECT_EQ(candidate.calibrationVersion, QStringLiteral("1.0.4"));
  EXPECT_EQ(candidate.createdAt, now);
  // The saved candidate becomes the new base under row 5, so the draft and its base agree again.
  draft.saved(candidate, 5);
  EXPECT_FALSE(draft.hasUnsavedChanges());
  EXPECT_EQ(draft.baseRowId(), 5);

  CalibrationDraft shortVersion;
  shortVersion.sync(calibration(QStringLiteral("1.0"), {}), 1);
  // A missing patch number counts as 0, so "1.0" is followed by "1.0.1".
  EXPECT_EQ(shortVersion.candidate(now)->calibrationVersion, QStringLiteral("1.0.1"));
}

TEST(CalibrationDraftTest, ResyncsByStoredRowNotByVersionText) {
  CalibrationDraft draft;
  const ProductionCalibration stored =
      calibration(QStringLiteral("1.0.0"), {massType(QStringLiteral("danesa"), 0.5, {coefficient(1, 0.15)})});
  draft.sync(stored, 3);
  // An unsaved edit, so that a sync which wrongly replaced the draft would be noticed.
  draft.updateCoefficient(QStringLiteral("danesa"), coefficient(1, 0.4));
  // The same row delivered again keeps the edits.
  EXPECT_FALSE(draft.sync(stored, 3));
  EXPECT_TRUE(draft.hasUnsavedChanges());
  // Another row under the same version text (an import or a restore) replaces both copies.
  ProductionCalibration imported = stored;
  imported.massTypes[0].products[0].coefficientKg = 0.5;
  // Row 8 is not row 3, so the import is taken over although both say "1.0.0". The pending 0.4 is
  // lost with the old draft.
  EXPECT_TRUE(draft.sync(imported, 8));
  EXPECT_FALSE(draft.hasUnsavedChanges());
  EXPECT_EQ(draft.draft()->massTypes[0].products[0].coefficientKg, 0.5);
  draft.updateCoefficient(QStringLiteral("danesa"), coefficient(1, 0.9));
  // Discarding returns to the latest base, the import with 0.5, and not to the 0.15 first loaded.
  draft.discard();
  EXPECT_EQ(*draft.draft(), imported);
}

}  // namespace
