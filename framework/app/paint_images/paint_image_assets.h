#pragma once
// What paint-image resolution needs of the asset server: start a load, step the import work,
// read the slots under the server's lock, and decode the bytes of an embedded image. The asset
// server implements it; until one is installed, resolution reports every missing image.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "framework/assets/asset_path.h"
#include "framework/assets/atlas/sprite_table.h"
#include "framework/assets/texture/texture.h"

namespace vesk_app {

// A slot of the server and the generation it was handed out under: a reused slot is another asset.
struct PaintAssetHandle {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  bool operator==(const PaintAssetHandle&) const = default;
};

// A failed load as resolution tells the failures apart: an asset still on its way is asked for
// again, and a texture that would not decode is a decode failure.
struct PaintAssetFailure {
  enum class Kind : std::uint8_t { other, still_downloading, texture_decode };
  Kind kind = Kind::other;
  std::string text;  // the asset error's display text
};

struct PaintAssetSlot {
  enum class Load : std::uint8_t { loading, loaded, failed };
  bool live = false;
  std::uint32_t generation = 0;
  Load load = Load::loading;
  std::shared_ptr<const PaintAssetFailure> failure;  // set when failed
};

// The server's slots while its state lock is held.
class PaintAssetSlots {
 public:
  virtual ~PaintAssetSlots() = default;
  // Nothing when the index is past the server's slots.
  virtual const PaintAssetSlot* slot(std::uint32_t index) const = 0;
  // The loaded texture of the handle's asset; nothing when it is not a loaded texture any more.
  virtual std::shared_ptr<const vesk_assets::texture::Texture> texture(PaintAssetHandle handle) const = 0;
};

class PaintImageAssets {
 public:
  virtual ~PaintImageAssets() = default;
  // Starts loading `path` and answers its handle at once.
  virtual PaintAssetHandle load(const vesk_assets::AssetPath& path) = 0;
  // One step of the import work, on the calling thread.
  virtual void pump() = 0;
  // Runs `read` with the server's state locked, after its pending events are processed.
  virtual void with_locked_slots(const std::function<void(const PaintAssetSlots&)>& read) = 0;
  // The sprite table the handle's atlas asset holds: nothing while it loads, an empty table when
  // it failed to load.
  virtual std::optional<std::shared_ptr<const vesk_assets::atlas::SpriteTable>> sprite_table(PaintAssetHandle handle) = 0;
  // The bytes of an image file (PNG, JPEG) as a texture.
  virtual std::expected<vesk_assets::texture::Texture, vesk_assets::texture::TextureError> decode_image(
      std::span<const std::uint8_t> bytes) = 0;
};

// The process-wide asset source resolution fetches on first need; none until one is installed.
std::shared_ptr<PaintImageAssets> global_paint_image_assets();
// Installs (or, with null, removes) the process-wide source; states that already fetched one keep it.
void install_paint_image_assets(std::shared_ptr<PaintImageAssets> assets);

}  // namespace vesk_app
