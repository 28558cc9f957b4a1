/*
 * Puts the default asset server together: the core count sets the number of workers, the builder
 * receives the file source and the importers, and global_asset_source keeps the one built server
 * in a function-local static. Tests can pass their own ParallelismQuery or root and so avoid
 * depending on the machine.
 */
#include "framework/assets/default_asset_server.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "framework/assets/atlas/sprite_table_importer.h"
#include "framework/assets/cell/cell_importer.h"
#include "framework/assets/gltf/gltf_importer.h"
#include "framework/assets/texture/texture_importer.h"

namespace vesk_assets {

std::optional<std::size_t> hardware_parallelism() {
  const unsigned count = std::thread::hardware_concurrency();
  if (count == 0) return std::nullopt;
  return count;
}

std::size_t default_worker_count(const ParallelismQuery& query) {
  constexpr std::size_t kUnknownMachineWorkers = 2;
  constexpr std::size_t kMostWorkers = 8;
  // An empty query is treated like a machine that does not say.
  const std::optional<std::size_t> parallelism = query ? query() : std::nullopt;
  if (!parallelism) return kUnknownMachineWorkers;
  // Zero is handled before the subtraction, which would otherwise wrap to a huge number and clamp
  // to 8. So 0 and 1 give 1 worker, 4 gives 3, and 16 gives 8.
  return std::clamp<std::size_t>(*parallelism == 0 ? 0 : *parallelism - 1, 1, kMostWorkers);
}

AssetServerBuilder default_asset_server_builder(std::optional<std::filesystem::path> root, std::size_t workers) {
  AssetServerBuilder builder;
  builder.worker_count(workers)
      .default_source(std::make_shared<FileSystemSource>(std::move(root)))
      .loader<texture::TextureImporter>(texture::texture_importer_entry())
      .loader<atlas::SpriteTableImporter>(atlas::sprite_table_importer_entry())
      .loader<gltf::GltfImporter>(gltf::gltf_importer_entry())
      .loader<cell::CellImporter>(cell::cell_importer_entry());
  return builder;
}

std::shared_ptr<AssetServer> make_default_asset_server(std::optional<std::filesystem::path> root,
                                                       std::size_t workers) {
  return std::make_shared<AssetServer>(default_asset_server_builder(std::move(root), workers).build());
}

std::shared_ptr<AssetServer> global_asset_source() {
  // The static holds a reference of its own, so the server outlives callers that drop theirs.
  static const std::shared_ptr<AssetServer> server = make_default_asset_server(find_asset_root());
  return server;
}

}  // namespace vesk_assets
