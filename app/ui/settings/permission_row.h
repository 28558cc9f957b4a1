#pragma once
// One row per permission the service needs: what it is for and, at its end, whether it is allowed
// or what to do next. Used by the welcome flow's first step and the General page.
#include <array>
#include <cstdint>

#include "app/service/ui_handle.h"
#include "app/state/ui_state.h"
#include "app/ui/view/window_palette.h"
#include "framework/ui/element/element.h"

namespace murmel_app::ui::settings {

// The byte `RequestPermission` carries, which is also the order the rows appear in.
enum class PermissionKind : std::uint8_t { Microphone = 0, Accessibility = 1, InputMonitoring = 2 };

inline constexpr std::array<PermissionKind, 3> PERMISSION_ORDER = {
    PermissionKind::Microphone, PermissionKind::Accessibility, PermissionKind::InputMonitoring};

bool permission_allowed(const state::Permissions& permissions, PermissionKind kind);

// What the row's end shows, in the order the rules are tried.
enum class PermissionEnd : std::uint8_t {
  Allowed,    // a check and "Allowed"
  Listening,  // the microphone test is running
  Waiting,    // an earlier permission is still missing
  Allow,      // the first missing permission: a button that asks for it
  TestAgain,  // the same for a microphone that heard only silence
};

PermissionEnd permission_end(const state::UiState& shown, PermissionKind kind);

// The row for `kind`: icon, title and subtitle in the interface language, and its end.
vesk_ui::Element permission_row(const state::UiState& shown, PermissionKind kind, std::uint8_t language,
                                const view::WindowPalette& palette, const UiHandle& handle);

}  // namespace murmel_app::ui::settings
