#pragma once
// The Runtime View extraction that frame production and the frame drivers run against the
// surface's current profile: the merged graph of every Runtime View of the mounted tree, checked
// against the profile, kept as the root's extraction cache with the key it was made for.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "framework/app/product_root/product_root.h"

namespace vesk_app {

// Fails unless the root's bound profile equals `current` in every field, and unless the root's
// tree is mounted (a mounted tree without any Runtime View gives an empty graph). A valid graph
// replaces the cache together with its key.
std::expected<ViewSurfaceGraph, std::string> extract_runtime_view(ProductRoot& root,
                                                                  const std::optional<SurfaceProfile>& current,
                                                                  std::uint64_t epoch);

}  // namespace vesk_app
