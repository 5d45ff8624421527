#pragma once
// The pages the production screen pushes beside the sidebar (on the main
// layout's own navigator), built fresh at each push. The calibration and the
// recipes pages are built elsewhere; these factories are where they plug in.
//
//   Navigator::of(screen)->pushPage("/produccion", productionCalibrationPage(ref));

#include "base/state/provider_container.h"

class QWidget;

// "Calibraciones": the calibration screen.
QWidget* productionCalibrationPage(Ref ref);
// "Recetas": the recipes screen.
QWidget* productionRecipesPage(Ref ref);
