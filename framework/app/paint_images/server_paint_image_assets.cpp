/*
 * Implements the image asset interface on top of the asset server. Loads pick an importer by path,
 * and their handles are held here because callers receive only an index and a generation. Slot
 * reads happen inside one locked scope through a converting view. The atlas query turns each final
 * outcome into a table, empty on failure, so the caller can stop waiting. Embedded images bypass
 * the slots and are decoded directly with the same settings as loaded ones.
 */
#include "framework/app/paint_images/server_paint_image_assets.h"

#include <cstdio>
#include <unordered_map>

#include <fmt/format.h>

#include "framework/app/paint_images/image_requests.h"
#include "framework/assets/atlas/sprite_table_importer.h"
#include "framework/assets/default_asset_server.h"
#include "framework/assets/texture/container.h"
#include "framework/assets/texture/texture_importer.h"

namespace vesk_app {
namespace {

namespace tex = vesk_assets::texture;
using vesk_assets::AssetError;
using vesk_assets::AssetSlot;
using vesk_assets::AssetState;

PaintAssetSlot::Load load_of(const vesk_assets::SlotStatus& status) {
  if (std::holds_alternative<vesk_assets::SlotLoading>(status)) return PaintAssetSlot::Load::loading;
  if (std::holds_alternative<vesk_assets::SlotLoaded>(status)) return PaintAssetSlot::Load::loaded;
  // Any status other than loading or loaded counts as failed.
  return PaintAssetSlot::Load::failed;
}

// The server's slots as resolution reads them, converted as they are asked for.
class LockedServerSlots final : public PaintAssetSlots {
 public:
  explicit LockedServerSlots(const AssetState& state) : state_(state) {}

  const PaintAssetSlot* slot(std::uint32_t index) const override {
    if (index >= state_.slots.size()) return nullptr;
    const AssetSlot& slot = state_.slots[index];
    // Each index has its own entry, overwritten when that slot is read again. Map growth does not
    // move entries, so pointers to other slots hold until the view is destroyed.
    PaintAssetSlot& converted = converted_[index];
    converted.live = slot.occupied;
    converted.generation = slot.generation;
    converted.load = load_of(slot.status);
    converted.failure.reset();
    // A failure without an error leaves the details null, which the reader has to allow for.
    if (const auto* failed = std::get_if<vesk_assets::SlotFailed>(&slot.status); failed && failed->error) {
      converted.failure = std::make_shared<const PaintAssetFailure>(paint_asset_failure(*failed->error));
    }
    return &converted;
  }

  std::shared_ptr<const tex::Texture> texture(PaintAssetHandle handle) const override {
    if (handle.index >= state_.slots.size()) return nullptr;
    const AssetSlot& slot = state_.slots[handle.index];
    // Checked here as well as in slot(), so a stale handle cannot yield the texture of the asset
    // that took over its slot.
    if (!slot.occupied || slot.generation != handle.generation) return nullptr;
    if (!std::holds_alternative<vesk_assets::SlotLoaded>(slot.status)) return nullptr;
    return slot.value.as<tex::Texture>();
  }

 private:
  const AssetState& state_;
  mutable std::unordered_map<std::uint32_t, PaintAssetSlot> converted_;  // references stay valid
};

std::shared_ptr<const vesk_assets::atlas::SpriteTable> empty_table() {
  return std::make_shared<const vesk_assets::atlas::SpriteTable>();
}

}  // namespace

tex::TextureSettings application_image_settings() {
  tex::TextureSettings settings;
  // Shared by load and decode_image, so embedded images and image files are both made without
  // mipmaps.
  settings.mipmaps = false;
  return settings;
}

PaintAssetFailure paint_asset_failure(const AssetError& error) {
  PaintAssetFailure failure{PaintAssetFailure::Kind::other, vesk_assets::to_string(error)};
  if (const auto* source = std::get_if<AssetError::Source>(&error.kind)) {
    if (std::holds_alternative<vesk_assets::SourceError::StillDownloading>(source->error.kind)) {
      failure.kind = PaintAssetFailure::Kind::still_downloading;
    }
  } else if (const auto* failed = std::get_if<AssetError::ImportFailed>(&error.kind)) {
    // The cast gives null for a null error as well as for another error type; both stay of kind
    // other.
    if (dynamic_cast<const tex::TextureImportError*>(failed->error.get()) != nullptr) {
      failure.kind = PaintAssetFailure::Kind::texture_decode;
    }
  }
  return failure;
}

PaintAssetHandle ServerPaintImageAssets::load(const vesk_assets::AssetPath& path) {
  const std::string text = fmt::format("{}", path);
  vesk_assets::AssetHandle handle =
      path.path() == kSpriteAtlasPath && !path.source()
          ? server_->load_with<vesk_assets::atlas::SpriteTableImporter, vesk_assets::atlas::SpriteTable>({}, text)
          : server_->load_with<tex::TextureImporter, tex::Texture>(application_image_settings(), text);
  // The numbers are read before the handle is moved into the map below.
  const PaintAssetHandle pair{handle.index(), handle.generation()};
  // Taken after the server call, so the mutex covers the held handles and not the load itself.
  const std::lock_guard lock(mutex_);
  held_.emplace(std::pair{pair.index, pair.generation}, std::move(handle));
  return pair;
}

void ServerPaintImageAssets::pump() { server_->update(); }

void ServerPaintImageAssets::with_locked_slots(const std::function<void(const PaintAssetSlots&)>& read) {
  const auto guard = server_->lock_state();
  // Declared after the guard and so destroyed before it: the view's reference to the state is used
  // only under the lock.
  const LockedServerSlots slots(*guard);
  read(slots);
}

std::optional<std::shared_ptr<const vesk_assets::atlas::SpriteTable>> ServerPaintImageAssets::sprite_table(
    PaintAssetHandle handle) {
  const auto status = server_->status(handle.index, handle.generation);
  std::shared_ptr<const vesk_assets::atlas::SpriteTable> table;
  if (!status) {
    // A handle the server has no status for will not finish loading, so it settles as an atlas
    // without sprites.
    table = empty_table();
  } else if (std::holds_alternative<vesk_assets::SlotLoading>(*status)) {
    return std::nullopt;
  } else if (const auto* bare = std::get_if<vesk_assets::SlotFailed>(&*status); bare && !bare->error) {
    table = empty_table();  // a failure without its error: nothing to report, no sprites either
  } else if (const auto* failed = std::get_if<vesk_assets::SlotFailed>(&*status)) {
    const AssetError& error = *failed->error;
    const auto* source = std::get_if<AssetError::Source>(&error.kind);
    if (source && std::holds_alternative<vesk_assets::SourceError::StillDownloading>(source->error.kind)) {
      // Returns before the release at the end, so the handle stays held and the next call asks
      // again.
      return std::nullopt;
    }
    // A missing atlas is an ordinary case and passes silently; other errors are printed, since
    // images will then be loaded one by one.
    if (!source || !std::holds_alternative<vesk_assets::SourceError::NotFound>(source->error.kind)) {
      std::fputs(fmt::format("vesk: {} is not used: {}\n", kSpriteAtlasPath, vesk_assets::to_string(error)).c_str(),
                 stderr);
    }
    table = empty_table();
  } else {
    const auto loaded = server_->get<vesk_assets::atlas::SpriteTable>(handle.index, handle.generation);
    // The table is copied, so the result does not depend on the server's slot once the handle is
    // released.
    table = loaded ? std::make_shared<const vesk_assets::atlas::SpriteTable>(*loaded) : empty_table();
  }
  const std::lock_guard lock(mutex_);
  // Reached only with a final answer. Texture handles are not released this way, as resolution
  // asks for a sprite table with the atlas handle alone.
  if (const auto held = held_.find({handle.index, handle.generation}); held != held_.end()) held_.erase(held);
  return table;
}

std::expected<tex::Texture, tex::TextureError> ServerPaintImageAssets::decode_image(
    std::span<const std::uint8_t> bytes) {
  return tex::decode_texture_container(bytes, application_image_settings());
}

std::size_t ServerPaintImageAssets::held_loads() const {
  const std::lock_guard lock(mutex_);
  return held_.size();
}

void install_default_paint_image_assets() {
  install_paint_image_assets(std::make_shared<ServerPaintImageAssets>(vesk_assets::global_asset_source()));
}

}  // namespace vesk_app
