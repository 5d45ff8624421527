/*
 * Each factory builds a page with no parent given, so the caller must own it.
 */
#include "ui/production/production_pages.h"

#include "ui/production/calibration/calibration_screen.h"
#include "ui/production/recipes/recipe_screen.h"

QWidget* productionCalibrationPage(Ref ref) { return new CalibrationScreen(ref); }

QWidget* productionRecipesPage(Ref ref) { return new RecipeScreen(ref); }
