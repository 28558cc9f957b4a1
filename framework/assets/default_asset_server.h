#pragma once
// The process-wide asset server the application reads through: built once, on first use, and
// kept until the process ends.
#include <filesystem>
#include <memory>
#include <optional>

#include "framework/assets/asset_server.h"

namespace vesk_assets {

// A server whose default source is a FileSystemSource over `root`; without a root that source
// reads nothing at all.
std::shared_ptr<AssetServer> make_default_asset_server(std::optional<std::filesystem::path> root);

// The default server over find_asset_root's folder, built by the first call; every call shares
// it, and concurrent first callers wait for the one build.
std::shared_ptr<AssetServer> global_asset_source();

}  // namespace vesk_assets
