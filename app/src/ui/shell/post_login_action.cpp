/*
 * Creates the controller of the pending action, which starts at none.
 */
#include "ui/shell/post_login_action.h"

const Provider<StateController<PostLoginAction>> postLoginActionProvider("postLoginActionProvider", [](Ref&) {
  return std::make_unique<StateController<PostLoginAction>>(PostLoginAction::none);
});
