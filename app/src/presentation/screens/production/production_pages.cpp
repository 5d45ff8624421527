/*
 * Creates the calibration and recipe screens without a parent, so the caller must take over the
 * returned widget.
 */
#include "presentation/screens/production/production_pages.h"

#include "presentation/screens/production/calibration/calibration_screen.h"
#include "presentation/screens/production/recipes/recipe_screen.h"

QWidget* productionCalibrationPage(Ref ref) { return new CalibrationScreen(ref); }

QWidget* productionRecipesPage(Ref ref) { return new RecipeScreen(ref); }
