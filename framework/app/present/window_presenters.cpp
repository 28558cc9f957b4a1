/*
 * Reads a window's geometry, or whether a presenter is there, from the alternative its slot holds.
 */
#include "framework/app/present/window_presenters.h"

#include <type_traits>

namespace vesk_app {

std::optional<WindowGeometry> presenter_geometry(const PresenterSlot& slot) {
  return std::visit(
      [](const auto& state) -> std::optional<WindowGeometry> {
        using State = std::decay_t<decltype(state)>;
        if constexpr (std::is_same_v<State, NoPresenter>) {
          return std::nullopt;
        } else {
          // Calling an empty `std::function` throws, so a missing one gives no geometry, just as a
          // null presenter does.
          if (!state.presenter || !state.presenter->geometry) return std::nullopt;
          if constexpr (std::is_same_v<State, GpuPresenterState>) {
            return state.presenter->geometry(state.presenter->window);
          } else {
            // The CPU presenter keeps a separate window for this call.
            return state.presenter->geometry(state.presenter->geometry_source);
          }
        }
      },
      slot);
}

bool has_presenter(const PresenterSlot& slot) { return !std::holds_alternative<NoPresenter>(slot); }

}  // namespace vesk_app
