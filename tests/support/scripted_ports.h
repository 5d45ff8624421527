#pragma once
// The sign-in's, splash's and exit's ports for a test container: each call
// goes to the member a test set in its own port, or to the application's when
// that member is empty. The test's port is read at each call, so a test may
// script it before or after the container exists.
//
//   LoginFlowPort loginPort;   // a fixture member, declared before the container
//   overrides.push_back(testing_support::scriptedLoginFlow(&loginPort));
//   loginPort.openSetupWizard = [&](Ref) { ++wizards; };

#include "ui/access/login_dialog.h"
#include "ui/shell/exit_sequence.h"
#include "ui/shell/splash_screen.h"

#include <functional>

namespace testing_support {

namespace detail {
template <class R, class... A>
std::function<R(A...)> scriptedOr(const std::function<R(A...)>* scripted, std::function<R(A...)> real) {
  return [scripted, real = std::move(real)](A... args) -> R {
    return *scripted ? (*scripted)(std::move(args)...) : real(std::move(args)...);
  };
}
}  // namespace detail

inline ProviderOverride scriptedLoginFlow(const LoginFlowPort* scripted) {
  return loginFlowPortProvider.overrideWith([scripted](Ref&) {
    const LoginFlowPort real = LoginFlowPort::production();
    LoginFlowPort p;
    p.findOpenShift = detail::scriptedOr(&scripted->findOpenShift, real.findOpenShift);
    p.closeShift = detail::scriptedOr(&scripted->closeShift, real.closeShift);
    p.finishClosing = detail::scriptedOr(&scripted->finishClosing, real.finishClosing);
    p.openSetupWizard = detail::scriptedOr(&scripted->openSetupWizard, real.openSetupWizard);
    p.supportAccess = detail::scriptedOr(&scripted->supportAccess, real.supportAccess);
    return p;
  });
}

inline ProviderOverride scriptedSplash(const SplashPort* scripted) {
  return splashPortProvider.overrideWith([scripted](Ref&) {
    const SplashPort real = SplashPort::production();
    SplashPort p;
    p.findUpdate = detail::scriptedOr(&scripted->findUpdate, real.findUpdate);
    p.showUpdate = detail::scriptedOr(&scripted->showUpdate, real.showUpdate);
    p.warmUpPrinter = detail::scriptedOr(&scripted->warmUpPrinter, real.warmUpPrinter);
    p.reportVersion = detail::scriptedOr(&scripted->reportVersion, real.reportVersion);
    p.openSupportChat = detail::scriptedOr(&scripted->openSupportChat, real.openSupportChat);
    p.newInstallationId = detail::scriptedOr(&scripted->newInstallationId, real.newInstallationId);
    return p;
  });
}

inline ProviderOverride scriptedExit(const ExitPort* scripted) {
  return exitPortProvider.overrideWith([scripted](Ref& ref) {
    const ExitPort real = ExitPort::production(ref);
    ExitPort p;
    p.exit = detail::scriptedOr(&scripted->exit, real.exit);
    p.flushCloud = detail::scriptedOr(&scripted->flushCloud, real.flushCloud);
    return p;
  });
}

}  // namespace testing_support
