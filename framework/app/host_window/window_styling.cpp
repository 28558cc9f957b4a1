/*
 * Maps a backdrop style and corner radius to visual-effect values, and implements the styling
 * fake, which records requests by window id instead of changing a window's look. Setters script
 * its answers (class size, backdrop failure, transparency), the styling calls consult those, and
 * the getters return copies for a test to compare. One mutex covers both the scripted state and
 * the records.
 */
#include "framework/app/host_window/window_styling.h"

#include <fmt/format.h>

#include <array>

namespace vesk_app {

// The style's numeric value indexes the table, so the table's order must follow the enum: value 5
// gives material 6 and state 1. A value of 7 or more takes the first material, 12, instead of
// reading past the end.
BackdropMaterial backdrop_material(BackdropStyle style, float corner_radius) {
  static constexpr std::array<std::uint8_t, 7> materials{12, 21, 7, 3, 5, 6, 13};
  const auto index = static_cast<std::size_t>(style);
  BackdropMaterial result;
  result.material = index < materials.size() ? materials[index] : materials[0];
  // Menus, popovers and HUDs are always drawn active; the rest follow the window.
  result.state = index >= 4 ? 1 : 0;
  // Zero, a negative radius or NaN leaves the optional empty.
  if (corner_radius > 0.0F) result.corner_radius = corner_radius;
  return result;
}

const OverlayPanelClass& overlay_panel_class() {
  // A function-local static is the once-cell: registered on first use, never unregistered.
  static const OverlayPanelClass registered{"VeskOverlayPanel", 64};
  return registered;
}

// A refused conversion leaves no record, since both checks come before the writes. The size check
// is strict: the default class size of 64 passes against the panel's 64, while 63 is refused.
std::expected<void, std::string> FakeWindowStyling::make_overlay_panel(const NativeWindow& window,
                                                                       bool click_through) {
  if (!window) return std::unexpected(std::string(kOverlayHasNoWindow));
  const auto& panel = overlay_panel_class();
  std::lock_guard lock(mutex_);
  if (panel.instance_size > class_size_) {
    return std::unexpected(fmt::format(fmt::runtime(kOverlayPanelLarger), class_name_));
  }
  panels_.push_back(window->id());
  click_through_[window->id()] = click_through;
  return {};
}

std::expected<void, std::string> FakeWindowStyling::install_backdrop(const NativeWindow& window,
                                                                     const BackdropMaterial& material) {
  std::lock_guard lock(mutex_);
  // The scripted reason wins over a missing window, and it is copied, so it goes on failing later
  // calls until it is cleared.
  if (backdrop_failure_) return std::unexpected(*backdrop_failure_);
  if (!window) return std::unexpected(std::string(kBackdropNoView));
  backdrops_.push_back({window->id(), material});
  return {};
}

void FakeWindowStyling::set_click_through(const NativeWindow& window, bool click_through) {
  if (!window) return;
  std::lock_guard lock(mutex_);
  click_through_[window->id()] = click_through;
}

bool FakeWindowStyling::shows_transparency(const NativeWindow&) const {
  std::lock_guard lock(mutex_);
  return transparency_;
}

void FakeWindowStyling::round_corners(const NativeWindow& window, float radius) {
  if (!window) return;
  std::lock_guard lock(mutex_);
  corner_radii_[window->id()] = radius;
}

void FakeWindowStyling::set_transparency(bool shown) {
  std::lock_guard lock(mutex_);
  transparency_ = shown;
}

// None tells a window that was never rounded from one rounded with 0.
std::optional<float> FakeWindowStyling::corner_radius(std::uint64_t window) const {
  std::lock_guard lock(mutex_);
  const auto found = corner_radii_.find(window);
  if (found == corner_radii_.end()) return std::nullopt;
  return found->second;
}

void FakeWindowStyling::set_window_class(std::string name, std::size_t instance_size) {
  std::lock_guard lock(mutex_);
  class_name_ = std::move(name);
  class_size_ = instance_size;
}

bool FakeWindowStyling::offers_backdrops() const {
  std::lock_guard lock(mutex_);
  return !backdrop_failure_.has_value();
}

void FakeWindowStyling::fail_backdrops(std::optional<std::string> reason) {
  std::lock_guard lock(mutex_);
  backdrop_failure_ = std::move(reason);
}

std::vector<std::uint64_t> FakeWindowStyling::panels() const {
  std::lock_guard lock(mutex_);
  return panels_;
}

std::vector<FakeWindowStyling::Backdrop> FakeWindowStyling::backdrops() const {
  std::lock_guard lock(mutex_);
  return backdrops_;
}

// Gives the latest value set by either a successful conversion or set_click_through.
std::optional<bool> FakeWindowStyling::click_through(std::uint64_t window) const {
  std::lock_guard lock(mutex_);
  const auto found = click_through_.find(window);
  if (found == click_through_.end()) return std::nullopt;
  return found->second;
}

}  // namespace vesk_app
