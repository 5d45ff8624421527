/*
 * Holds the starting data for production calibration, the mass types and the coefficients of their
 * products, and a function that folds product names to a plain lower-case form. Each coefficient
 * points to its mass type by key, so the two lists have to agree on those keys. Both lists are
 * built on the first call and handed out by reference afterwards. Entries without a coefficient
 * carry a review status and a note saying what is pending.
 */
#include "data/production/production_calibration_seed_data.h"

const QList<ProductionSeedMassType>& productionSeedMassTypes() {
  // The first string of each row is the key that the coefficient list repeats, the second the
  // Spanish label. Renaming a key here means renaming it in each coefficient of that mass type. As
  // a function static the list is built once, even with several threads calling, and the returned
  // reference stays good until the program ends.
  static const QList<ProductionSeedMassType> types{
      {QStringLiteral("danesa"), QStringLiteral("Pasta danesa"), 0.5},
      {QStringLiteral("salada"), QStringLiteral("Masa salada"), 0.5},
      {QStringLiteral("dulce"), QStringLiteral("Masa dulce"), 0.5},
      {QStringLiteral("baguette"), QStringLiteral("Baguette"), 0.5},
  };
  return types;
}

const QList<ProductionSeedCoefficientSpec>& productionSeedCoefficients() {
  using std::nullopt;
  // The unit and status strings are named once so that the rows below cannot differ in spelling.
  const QString lata = QStringLiteral("lata");
  const QString unidad = QStringLiteral("unidad");
  const QString initial = QStringLiteral("initial");
  const QString testing = QStringLiteral("testing");
  const QString validated = QStringLiteral("validated");
  const QString needsReview = QStringLiteral("needs_review");
  // Shared by the pizza and coconut braids of the danesa mass, neither of which has a value yet.
  const QString approxPending = QStringLiteral(
      "Coeficiente aproximado según calibración actual — pendiente, no está numéricamente en el documento fuente.");
  // Shared by both Arrollado rows; the fruit one appends how a "mixto" is counted.
  const QString arrolladoNote =
      QStringLiteral("Valor aproximado (~0.360 kg/lata) — necesita más validación (MD sección 32).");

  // A product name is not unique by itself: "Bonete" and "Trenza" each occur under both salada and
  // dulce, so a row is identified by mass type and name together. The coefficient is in kilograms
  // per lata or per unidad, as the unit column says: 0.65 for Francés is 650 g per lata. An
  // unknown value is nullopt and not 0, which would pass for a real amount. Related values are
  // stored as results, not computed: Lagarto is 0.2 + 0.04 = 0.24 and Espiga 0.2 - 0.04 = 0.16, so
  // a change to Baguette has to be carried over by hand.
  static const QList<ProductionSeedCoefficientSpec> entries{
      {QStringLiteral("danesa"), QStringLiteral("Rollo"), nullopt, lata, false, needsReview,
       QStringLiteral("Pendiente: usar el coeficiente actualmente validado por el motor (no está numéricamente en "
                      "TALLORA_PRODUCTION_MASS_ALGORITHM.md).")},
      {QStringLiteral("danesa"), QStringLiteral("Pizzitas"), nullopt, unidad, false, needsReview,
       QStringLiteral("6 pizzitas ≈ 1 lata/rollo — proporcional al coeficiente de Rollo, pendiente hasta que ese "
                      "valor exista.")},
      {QStringLiteral("danesa"), QStringLiteral("Trenza pizza"), nullopt, unidad, false, needsReview, approxPending},
      {QStringLiteral("danesa"), QStringLiteral("Trenza coco"), nullopt, unidad, false, needsReview, approxPending},
      {QStringLiteral("danesa"), QStringLiteral("Trenza salada"), nullopt, unidad, false, needsReview,
       QStringLiteral("Trenza normal + aprox. 0.050 kg — pendiente, depende del coeficiente base de Trenza en "
                      "Danesa (todavía sin valor).")},
      {QStringLiteral("salada"), QStringLiteral("Manita queso"), 0.5625, lata, false, validated, nullopt},
      {QStringLiteral("salada"), QStringLiteral("Francés"), 0.65, lata, true, needsReview,
       QStringLiteral("Pendiente de validación: 650 g vs 700 g (MD secciones 10 y 32).")},
      {QStringLiteral("salada"), QStringLiteral("Bonete"), 0.6, lata, false, testing,
       QStringLiteral("Seguir validando (MD sección 32).")},
      {QStringLiteral("salada"), QStringLiteral("Trenza"), 0.19, unidad, false, validated, nullopt},
      {QStringLiteral("salada"), QStringLiteral("Pastel cebolla"), 0.1, unidad, false, validated, nullopt},
      {QStringLiteral("salada"), QStringLiteral("Berlina"), 0.09, unidad, false, validated, nullopt},
      {QStringLiteral("salada"), QStringLiteral("Dona grande"), 0.077, unidad, false, validated, nullopt},
      {QStringLiteral("salada"), QStringLiteral("Dona pequeña"), 0.05, unidad, false, validated, nullopt},
      {QStringLiteral("salada"), QStringLiteral("Berlineza"), 0.05, unidad, false, validated,
       QStringLiteral("Berlineza ≈ dona pequeña (MD sección 30).")},
      {QStringLiteral("salada"), QStringLiteral("Capuchino"), 0.067, unidad, false, validated, nullopt},
      {QStringLiteral("dulce"), QStringLiteral("Manita azucarada"), 0.5625, lata, false, initial, nullopt},
      {QStringLiteral("dulce"), QStringLiteral("Manita queso"), 0.5625, lata, false, initial, nullopt},
      {QStringLiteral("dulce"), QStringLiteral("Bonete"), 0.6, lata, false, initial,
       QStringLiteral("Manitas y bonetes: solo cantidades enteras (MD sección 10/30).")},
      {QStringLiteral("dulce"), QStringLiteral("Arrollado canela"), 0.36, lata, true, needsReview, arrolladoNote},
      {QStringLiteral("dulce"), QStringLiteral("Arrollado frutas"), 0.36, lata, true, needsReview,
       arrolladoNote + QStringLiteral(" 1 \"mixto\" = 1 lata de frutas + 1 lata de canela; en la Fase 1 se agregan "
                                      "como dos líneas separadas, no como un producto \"mixto\" propio.")},
      {QStringLiteral("dulce"), QStringLiteral("Trenza"), 0.19, unidad, false, needsReview,
       QStringLiteral("Valor aproximado (~0.190 kg/unidad).")},
      {QStringLiteral("dulce"), QStringLiteral("Berlina"), 0.09, unidad, false, initial, nullopt},
      {QStringLiteral("baguette"), QStringLiteral("Baguette"), 0.2, unidad, false, validated, nullopt},
      {QStringLiteral("baguette"), QStringLiteral("Lagarto"), 0.24, unidad, false, validated,
       QStringLiteral("Lagarto = baguette + 40 g (MD sección 30).")},
      {QStringLiteral("baguette"), QStringLiteral("Espiga"), 0.16, unidad, false, validated,
       QStringLiteral("Espiga = baguette - 40 g (MD sección 30).")},
      {QStringLiteral("baguette"), QStringLiteral("Bonete de baguette"), nullopt, lata, false, needsReview,
       QStringLiteral("Pendiente de calibración (MD secciones 10 y 32).")},
  };
  return entries;
}

// Two spellings that differ only in case, outer spaces or the accents listed below give the same
// text: " Dona Pequeña " becomes "dona pequena" and "Francés" becomes "frances". Spaces inside the
// name are kept.
QString normalizeProductionProductName(const QString& name) {
  // Lower-casing has to come before the folding, because the table lists only lower-case letters:
  // "É" turns into "é" here and into "e" below. The other way round it would keep its accent.
  QString text = name.trimmed().toLower();
  // Covers the five acute vowels and ñ as single code points; other marked letters, such as ü,
  // pass through unchanged.
  static const struct {
    QChar from;
    QChar to;
  } folds[] = {{QChar(0x00E1), QLatin1Char('a')}, {QChar(0x00E9), QLatin1Char('e')}, {QChar(0x00ED), QLatin1Char('i')},
               {QChar(0x00F3), QLatin1Char('o')}, {QChar(0x00FA), QLatin1Char('u')}, {QChar(0x00F1), QLatin1Char('n')}};
  // Each fold swaps one character for one, and no result is the source of another fold, so the
  // order of the table does not matter.
  for (const auto& f : folds) text.replace(f.from, f.to);
  return text;
}
