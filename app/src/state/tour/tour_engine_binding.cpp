/*
 * Connects the engine to the providers: settings and user flow in through listeners, steps flow
 * out through the store callback. The engine's own gate signal starts and ends the progress
 * subscription, so input that opens the gate leads to the counts being delivered.
 */
#include "state/tour/tour_engine_binding.h"

#include "base/async/detach.h"
#include "state/access/auth_provider.h"
#include "state/tour/tour_engine.h"
#include "state/tour/tour_progress_provider.h"
#include "state/settings/general_settings_provider.h"

TourEngineBinding::TourEngineBinding(Ref ref, TourEngine* engine)
    : QObject(engine), ref_(std::move(ref)), engine_(engine) {
  // Captures a copy of the ref rather than `this`, so the callback does not depend on the
  // binding's lifetime.
  engine->setStoreStep([ref = ref_](int step, std::optional<int> status) {
    detach(ref.read(generalSettingsProvider).updateOnboardingTour(step, status),
           QStringLiteral("OnboardingTour::store"));
  });
  // Connected before the listeners below, because a value they deliver may already open the gate.
  connect(engine, &TourEngine::gateChanged, this, &TourEngineBinding::onGateChanged);
  settings_ = ref_.listen<GeneralSettingsNotifier>(
      generalSettingsProvider,
      [this](GeneralSettingsNotifier& s) {
        if (!engine_) return;
        const GeneralSettingsModel* record = s.record();
        // No record becomes nullopt, which keeps the gate closed.
        engine_->setSettings(record ? std::optional<GeneralSettingsModel>(*record) : std::nullopt);
      },
      true);
  auth_ = ref_.listen<AuthNotifier>(
      authProvider,
      [this](AuthNotifier& a) {
        if (!engine_) return;
        const auto& user = a.state().currentUser;
        engine_->setUserName(user ? std::optional<QString>(user->username) : std::nullopt);
      },
      true);
}

void TourEngineBinding::onGateChanged(bool open) {
  if (!open) {
    progress_.close();
    return;
  }
  progress_ = ref_.listen<StreamNotifier<TourProgress>>(
      tourProgressProvider,
      [this](StreamNotifier<TourProgress>& p) {
        if (!engine_) return;
        const TourProgress* progress = p.state().valueOrNull();
        // Without a value the engine gets nullopt, so no step counts as done and no baseline is
        // taken.
        engine_->setProgress(progress ? std::optional<TourProgress>(*progress) : std::nullopt);
      },
      true);
}

#include "moc_tour_engine_binding.cpp"
