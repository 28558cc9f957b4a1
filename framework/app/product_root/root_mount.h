#pragma once
// The product-root mount, all or nothing: the pending root element is resolved into its
// components, mounted under an Owner named "product-root", its Runtime Views and runtime children
// are mounted and bound, its regions mounted and grafted, and the view-surface graph built and
// checked. Any failure undoes every earlier step, newest first (`UiHost::rollback_mount`).
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/app/product_root/product_root.h"
#include "framework/ui/element/element.h"

namespace vesk_app {

// What one mount attempt has made so far, for the rollback.
struct MountAttempt {
  std::optional<vesk_ui::Element> tree;
  std::vector<RegionOutput> region_outputs;
  std::vector<vesk_ui::OwnerId> runtime_child_owners;
  // The Owners of the components the resolution set up, in creation order.
  std::vector<vesk_ui::OwnerId> component_owners;
};

inline constexpr std::uint8_t kMountFailureNoProfile = 0;
inline constexpr std::uint8_t kMountFailureBinding = 1;
inline constexpr std::uint8_t kMountFailureNotMounted = 2;
inline constexpr std::uint8_t kMountFailureNone = 255;

// The text of a mount failure reason; empty for an unknown code.
std::string_view mount_failure_text(std::uint8_t reason);
// Prints "error: vesk: product `{}` did not mount: {}" when the reason differs from the one last
// printed, then records it.
void report_mount_failure(ProductRoot& root, std::uint8_t reason);

}  // namespace vesk_app
