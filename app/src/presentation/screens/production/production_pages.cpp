#include "presentation/screens/production/production_pages.h"

#include "presentation/screens/placeholder/placeholder_screen.h"

// Until their screens exist, the two pages show as placeholders.
QWidget* productionCalibrationPage(Ref ref) {
  return new PlaceholderScreen(ref, QStringLiteral("CalibrationScreen"), QStringLiteral("Calibraciones"), {});
}

QWidget* productionRecipesPage(Ref ref) {
  return new PlaceholderScreen(ref, QStringLiteral("RecipeScreen"), QStringLiteral("Recetas"), {});
}
