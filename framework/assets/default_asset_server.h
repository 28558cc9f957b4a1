#pragma once
// The process-wide asset server the application reads through: built once, on first use, and
// kept until the process ends. It reads the asset root beside the executable, imports on a few
// worker threads ("vesk-asset-0" onwards; a thread that fails to start stops further starts, and
// none at all leaves jobs inline), and knows these importers, registered in this order:
//
//   "vesk.texture"  png, jpg, jpeg, ktx2, webp  -> Texture      (version 1)
//   "vesk.atlas"    atlas.json                  -> SpriteTable  (version 1)
//   "vesk.gltf"     gltf, glb                   -> GltfAsset    (version 2)
//   "vesk.cell"     vcell                       -> CellContent  (version 1)
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "framework/assets/asset_server.h"
#include "framework/assets/server_builder.h"

namespace vesk_assets {

// How many threads the machine runs at once; nothing when it cannot tell.
using ParallelismQuery = std::function<std::optional<std::size_t>()>;

// std::thread::hardware_concurrency, whose 0 means it could not tell.
std::optional<std::size_t> hardware_parallelism();

// One core is left to the thread that drives the frames: n - 1 workers, at least 1 and at most 8
// (imports wait on files as much as on cores, and more threads than that only contend); 2 when
// the machine does not say.
std::size_t default_worker_count(const ParallelismQuery& query = hardware_parallelism);

// The default registrations over a file-system source at `root` (without a root that source
// reads nothing at all), with `workers` import threads.
AssetServerBuilder default_asset_server_builder(std::optional<std::filesystem::path> root, std::size_t workers);

// default_asset_server_builder, built.
std::shared_ptr<AssetServer> make_default_asset_server(std::optional<std::filesystem::path> root,
                                                       std::size_t workers = default_worker_count());

// The default server over find_asset_root's folder, built by the first call; every call shares
// it, and concurrent first callers wait for the one build.
std::shared_ptr<AssetServer> global_asset_source();

}  // namespace vesk_assets
