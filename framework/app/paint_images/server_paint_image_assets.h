#pragma once
// Paint-image resolution over a real asset server: "vesk.atlas.json" through the sprite-table
// importer, every other name through the texture importer with the application image settings
// (no mipmaps: images are drawn at their own size), whatever the name's extension.
//
// Where the resolution (image_requests.h, whose choices stand) differs from the asset system's
// own account of application images: a failure line names the image plainly, not in quotes; a
// name that is no asset path is reported when it is requested, not through a failed slot on the
// next poll; and without an asset server a name is reported but no failed request is recorded.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "framework/app/paint_images/paint_image_assets.h"
#include "framework/assets/asset_server.h"
#include "framework/assets/texture/texture_settings.h"

namespace vesk_app {

// Mipmaps off, no compressed families, colour usage; its text is
// {"usage":"Color","mipmaps":false,"capabilities":{"bc":false,"astc_ldr":false,"astc_hdr":false,"etc2":false}}.
vesk_assets::texture::TextureSettings application_image_settings();

// How resolution tells a failed load apart.
PaintAssetFailure paint_asset_failure(const vesk_assets::AssetError& error);

class ServerPaintImageAssets final : public PaintImageAssets {
 public:
  explicit ServerPaintImageAssets(std::shared_ptr<vesk_assets::AssetServer> server) : server_(std::move(server)) {}

  // The server's strong handle is kept here, so the load is not dropped while resolution holds
  // only the plain pair.
  PaintAssetHandle load(const vesk_assets::AssetPath& path) override;
  void pump() override;  // AssetServer::update
  void with_locked_slots(const std::function<void(const PaintAssetSlots&)>& read) override;
  // Nothing while it loads or is still downloading; a missing file is an empty table without a
  // word; any other failure prints "vesk: vesk.atlas.json is not used: <error>" and is an empty
  // table; a loaded table is copied. Once answered, the atlas load is let go.
  std::optional<std::shared_ptr<const vesk_assets::atlas::SpriteTable>> sprite_table(PaintAssetHandle handle) override;
  // decode_texture_container with the application image settings.
  std::expected<vesk_assets::texture::Texture, vesk_assets::texture::TextureError> decode_image(
      std::span<const std::uint8_t> bytes) override;

  const std::shared_ptr<vesk_assets::AssetServer>& server() const { return server_; }
  // How many loads this keeps alive.
  std::size_t held_loads() const;

 private:
  std::shared_ptr<vesk_assets::AssetServer> server_;
  mutable std::mutex mutex_;
  // One entry per load asked for: two surfaces that load the same atlas each let go of their own.
  std::multimap<std::pair<std::uint32_t, std::uint32_t>, vesk_assets::AssetHandle> held_;
};

// Installs a ServerPaintImageAssets over the process-wide default server, so paint images come
// from the asset files beside the executable.
void install_default_paint_image_assets();

}  // namespace vesk_app
