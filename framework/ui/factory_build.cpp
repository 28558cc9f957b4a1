/*
 * Keeps the per-thread stack of factory call sites and the queue of work held back until the
 * outermost factory ends. Pushing and deferring use `factory_build()`, while ending a build and
 * reading the frame use `try_factory_build()` and accept a null state. No borrow is held while a
 * callback runs, so callbacks may re-enter these functions.
 */
#include "framework/ui/factory_build.h"

#include <exception>
#include <utility>

#include "framework/ui/runtime.h"

namespace vesk_ui {

void push_factory_build(std::source_location site) {
  ReactiveRuntime::factory_build().borrow_mut()->stack.push_back(site);
}

void end_factory_build() {
  Guarded<FactoryBuildState>* state = ReactiveRuntime::try_factory_build();
  if (state == nullptr) return;
  {
    auto build = state->borrow_mut();
    if (!build->stack.empty()) build->stack.pop_back();
    if (!build->stack.empty()) return;
  }
  if (std::uncaught_exceptions() > 0) {
    // Dropped outside the borrow: a callback's captures may end scopes when released.
    Fifo<Cleanup> dropped = std::exchange(state->borrow_mut()->deferred, {});
    return;
  }
  for (;;) {
    // The temporary borrow ends with this statement, so the callback below can borrow the state
    // again to defer more work.
    std::optional<Cleanup> next = state->borrow_mut()->deferred.pop_front();
    if (!next) return;
    (*next)();
  }
}

std::optional<std::source_location> current_factory_frame() {
  Guarded<FactoryBuildState>* state = ReactiveRuntime::try_factory_build();
  if (state == nullptr) return std::nullopt;
  auto build = state->borrow();
  if (build->stack.empty()) return std::nullopt;
  return build->stack.back();
}

void defer_to_factory_build_end(Cleanup callback) {
  {
    auto build = ReactiveRuntime::factory_build().borrow_mut();
    if (!build->stack.empty()) {
      build->deferred.push_back(std::move(callback));
      return;
    }
  }
  callback();
}

}  // namespace vesk_ui
