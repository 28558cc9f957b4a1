#pragma once
// Writing the host's environment entries into a product root, and the refreshes that keep the
// viewport, the system locale and the reduced-motion flag of every window in step with the
// operating system.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "framework/app/product_root/host_environment_values.h"
#include "framework/app/product_root/product_root.h"

namespace vesk_app {

// What the group held before an accepted write, and the surface environment's update that published it.
struct HostEnvironmentWrite {
  HostEnvironmentValue replaced;
  vesk_ui::EnvironmentUpdate update;
};

// Applies one entry: its change goes through the surface environment's queue (which refuses a value
// naming a platform) and is published at once with the root's environment revision, counted up,
// as the stamp; the surface's snapshot is then the only holder of the value. From the published
// snapshot the layout direction goes into the UI host, its interaction state and the root's style,
// the reduced-motion flag into the UI host, `Accessibility` into every hosted world; the text
// context is rebuilt when the locale's CJK class changed and the theme when the theme source
// depends on the locale and the theme was built for another tag. A refused entry (a tag the host
// does not write, a value of another group, a revision that does not advance, a platform word)
// changes nothing.
std::expected<HostEnvironmentWrite, TargetTagError> write_host_environment(ProductRoot& root,
                                                                          HostEnvironmentEntry entry);

// One window as the refreshes see it: its product root and its redraw request.
struct HostWindowLink {
  ProductRoot* root = nullptr;
  std::function<void()> request_redraw;
};

// What the application last applied.
struct HostEnvironmentApplyState {
  bool reduced_motion = false;
  std::optional<std::string> locale_tag;
};

// Applies the process-wide reduced-motion state when it changed since the last call: each window
// whose root is not yet in step gets the entry, and every window is redrawn.
void apply_reduced_motion(HostEnvironmentApplyState& state, std::span<HostWindowLink> windows);

// Applies the system-locale slot when it holds a tag other than the last one applied.
void apply_system_locale(HostEnvironmentApplyState& state, std::span<HostWindowLink> windows);

// The logical size follows the UI host (`set_logical_size`), and a viewport that differs from the
// environment's is written.
void sync_root_viewport(ProductRoot& root);

}  // namespace vesk_app
