/*
 * Formats a lease as text; the doubled braces print as single ones.
 */
#include "framework/render/asset_lease.h"

#include <fmt/format.h>

namespace vesk_render {

std::string to_string(const AssetLease& lease) {
  return fmt::format("AssetLease {{ index: {}, generation: {} }}", lease.index, lease.generation);
}

}  // namespace vesk_render
