#pragma once
// The onboarding tour's overlay at one step and mode over the rendered route:
//
//   gallery --route /productos --tour product:guided --out tour.png
//
// Steps: welcome, product, openCash, shifts, sale, closure, done. Modes:
// normal, celebrating, skip, tip (the payment tip), guided. In guided mode the
// spot is the one the tour shows for the step on the route; a control the
// screen does not have yet is stood in for by a labelled one.

#include <QString>

class AppRootView;

// False, with the reason on stderr, for a spec it does not know.
bool showTourPreview(AppRootView& root, const QString& spec);
