/*
 * Ties a future started during setup to the running scope's owner and hands both to the arena's
 * async work.
 */
#include "framework/ui/setup_work.h"

#include <memory>

#include "framework/base/fatal.h"
#include "framework/ui/setup_context.h"

namespace vesk_ui {

void start_setup_work(std::string label, BoxedFuture future, std::move_only_function<void(BoxedValue)> deliver) {
  const std::shared_ptr<SetupScope> scope = current_setup_scope();
  if (!scope) vesk::fatal(setup_work_outside_setup_message);
  // The scope's own arena takes precedence; the installed one is required only when the scope has
  // none.
  const std::shared_ptr<SetupArena> arena = scope->arena ? scope->arena : current_setup_arena();
  start_owned_async_work(arena->async_work(), std::move(label), std::move(future),
                         OwnedDelivery{scope->owner, std::move(deliver)});
}

}  // namespace vesk_ui
