#pragma once
// Feeds a TourEngine from the state holders and carries out its store
// command: the general settings and the signed-in user always, the progress
// counts only while the engine's gate is open (so the watch runs only then),
// and the step written through GeneralSettingsNotifier::updateOnboardingTour.
// Path, popups and navigation belong to the widget side.

#include "base/state/provider_container.h"

#include <QObject>
#include <QPointer>

class TourEngine;

class TourEngineBinding : public QObject {
  Q_OBJECT
public:
  // `engine` must outlive the binding (make the binding its child).
  TourEngineBinding(Ref ref, TourEngine* engine);

private:
  void onGateChanged(bool open);

  Ref ref_;
  QPointer<TourEngine> engine_;
  ProviderSubscription settings_;
  ProviderSubscription auth_;
  ProviderSubscription progress_;
};
