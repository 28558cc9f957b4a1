#include "framework/assets/default_asset_server.h"

namespace vesk_assets {

std::shared_ptr<AssetServer> make_default_asset_server(std::optional<std::filesystem::path> root) {
  auto server = std::make_shared<AssetServer>();
  server->set_default_source(std::make_shared<FileSystemSource>(std::move(root)));
  return server;
}

std::shared_ptr<AssetServer> global_asset_source() {
  static const std::shared_ptr<AssetServer> server = make_default_asset_server(find_asset_root());
  return server;
}

}  // namespace vesk_assets
