#include "framework/assets/default_asset_server.h"

#include "framework/assets/server_builder.h"

namespace vesk_assets {

std::shared_ptr<AssetServer> make_default_asset_server(std::optional<std::filesystem::path> root) {
  return std::make_shared<AssetServer>(
      AssetServerBuilder().default_source(std::make_shared<FileSystemSource>(std::move(root))).build());
}

std::shared_ptr<AssetServer> global_asset_source() {
  static const std::shared_ptr<AssetServer> server = make_default_asset_server(find_asset_root());
  return server;
}

}  // namespace vesk_assets
