#pragma once
// Dropping the per-view entries of views that were not drawn this frame.
#include <string>
#include <vector>

#include "framework/gpu_render/scene_renderer_port.h"

namespace vesk_render {

// Keeps the entries whose name equals one of `names` byte for byte (case and length included);
// every other entry is removed. The order of `names` does not matter; with none, all go.
template <class Map, class Names>
void prune_view_cache(Map& cache, const Names& names) {
  std::vector<std::string> stale;
  auto it = cache.cbegin();
  while (auto key = next_stale_key(it, cache, names)) stale.push_back(std::move(*key));
  for (const std::string& name : stale) cache.erase(name);
}

}  // namespace vesk_render
