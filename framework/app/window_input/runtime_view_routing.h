#pragma once
// Handing one input to every Runtime View of a window's mounted tree, after checking that it is
// addressed to exactly the Surface profile the window's UI is bound to.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "framework/app/product_root/product_root.h"
#include "framework/app/product_root/runtime_view.h"
#include "framework/app/window_input/input_records.h"

namespace vesk_app {

inline constexpr std::string_view kExactProfileRequired = "Runtime View input requires the exact bound Surface profile";
inline constexpr std::string_view kRuntimeViewTreeNotMounted = "Runtime View tree is not mounted";

// The replies of one pass merged: kind and data of the first reply whose kind is not 0, the first
// text A given, and the two flags ORed.
struct RuntimeViewOutcome {
  std::uint8_t kind = 0;
  std::array<std::uint64_t, 3> data{};
  std::optional<std::string> first_text;
  bool handled = false;
  bool second_flag = false;
  bool operator==(const RuntimeViewOutcome&) const = default;
};

// The profile identity's coordinator as two 64-bit halves, big-endian.
std::array<std::uint64_t, 2> profile_identity_halves(const SurfaceProfile& profile);

// The input pass (depth first, an element before its children; it stops once a view reports
// handled), then the end pass over every view. A view's error is stored as its payload's last
// error, every view then hears the abort, and the error is returned; a view that ends without
// error has its last error cleared.
std::expected<RuntimeViewOutcome, std::string> route_runtime_view_input(ProductRoot& root, const RuntimeViewInput& input,
                                                                        const std::optional<SurfaceProfile>& profile,
                                                                        std::uint64_t identity_high,
                                                                        std::uint64_t identity_low);

}  // namespace vesk_app
