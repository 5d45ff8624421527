#pragma once
// The onboarding tour's steps and the texts each one shows.
//
//   TourStepContent c = tourContentFor(TourStep::closure, /*enableShifts=*/true);
//   c.bullets.size();   // 4: with shifts the user closes his own shift first

#include "base/icons/app_icon.h"

#include <QString>
#include <QStringList>
#include <optional>

// In order; the index is what the general settings store as the step.
enum class TourStep { welcome, product, openCash, shifts, sale, closure, done };

inline constexpr int kTourStepCount = 7;

// The step of a stored index, clamped to welcome..done.
TourStep tourStepAt(int index);
inline int tourStepIndex(TourStep step) { return int(step); }
// "PASO n DE 5": 1..5 for product..closure, 0 for welcome and done.
int tourStepNumber(TourStep step);
inline constexpr int kTourNumberedSteps = 5;

struct TourStepContent {
  AppIcon icon = AppIcon::info;
  QString sideTitle;
  QString title;
  QString body;
  QStringList bullets;
  QString bulletsHeading;
  QString primaryLabel;
  std::optional<QString> route;
  std::optional<QString> barLabel;

  bool operator==(const TourStepContent&) const = default;
};

// The texts of `step`; the shifts body and the closing bullets depend on
// whether work shifts are enabled.
TourStepContent tourContentFor(TourStep step, bool enableShifts);
// The tip about payment methods shown once the first sale has a cart line.
TourStepContent tourPaymentTipContent();
