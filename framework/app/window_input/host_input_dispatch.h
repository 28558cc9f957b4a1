#pragma once
// Deciding who gets one host event of a window: the window's UI host (its focus, key handlers,
// and through the pointer dispatch hover, capture, gestures and document scrolling) or the hosted
// application, which finds it in its world's HostInput. Keeps "last_input" in step with the kind
// of input in use.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "framework/app/host_window/host_window.h"
#include "framework/app/window_input/input_interaction.h"
#include "framework/app/window_input/input_records.h"

namespace vesk_app {

inline constexpr std::string_view kHostInputTag = "host.input";

struct DispatchOutcome {
  // The node that took a pointer or wheel event.
  std::optional<std::string> key;
  bool handled = false;
  bool operator==(const DispatchOutcome&) const = default;
};

// `modality` 255 leaves "last_input" as it is.
DispatchOutcome dispatch_host_input(HostWindow& window, const HostEvent& event, std::uint8_t modality);

// Into the HostInput of the hosted application the entry names (type and name), or with no entry
// of the first one of the host's application type; nothing when none matches.
void push_host_event_to_app(ProductRoot& root, HostEvent event, const std::optional<PointerAppEntry>& entry);
// The pointer region of the same application.
void set_app_pointer_region(ProductRoot& root, HostPointerRegion region, const std::optional<PointerAppEntry>& entry);

// A blank target, a non-finite number or a non-finite scroll offset is refused.
std::expected<void, SemanticInputError> validate_accessibility_request(const AccessibilityActionRequest& request);

// Sets "last_input" through the surface environment ("host.input", the next revision of
// "last_input"); a refused change is returned.
std::expected<void, vesk_ui::TargetTagError> apply_input_modality(ProductRoot& root, InputModality modality);

// The reset of Cancel and suspension: every record of the pointer, touches, keys and gestures
// goes, focus stays.
void reset_input_interaction(UiHostState& state);

}  // namespace vesk_app
