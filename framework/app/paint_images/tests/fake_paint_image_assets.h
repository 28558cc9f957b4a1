/*
 * Keeps an in-memory list of load slots that stands in for the asset server behind resolution.
 * load appends a slot in the loading state and returns its index; pump looks up each loading
 * slot's path in script and moves it to loaded or failed; the caller then reads the outcome
 * through the View that with_locked_slots passes out, or through sprite_table for the atlas. Slots
 * are never removed, so an index stays usable for the life of the object. A handle goes stale only
 * when reuse_slot raises the slot's generation.
 */
#pragma once
// An asset server in the test's own process: every load is scripted by path, pump settles the
// loads whose outcome is scripted, and images are PNG bytes read with libpng.
#include <png.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "framework/app/paint_images/paint_image_assets.h"

namespace vesk_app::testing {

namespace tex = vesk_assets::texture;

struct ScriptedPng {
  std::vector<std::uint8_t> bytes;
};
struct ScriptedFailure {
  PaintAssetFailure failure;
};
struct ScriptedAtlas {
  vesk_assets::atlas::SpriteTable table;
};
// A load whose outcome is not known yet stays loading through every pump.
using ScriptedLoad = std::variant<ScriptedPng, ScriptedFailure, ScriptedAtlas>;

class FakePaintImageAssets final : public PaintImageAssets {
 public:
  std::map<std::string, ScriptedLoad, std::less<>> script;
  std::vector<std::string> loads;  // every path asked for, in order
  int pumps = 0;

  // Each call makes a new slot, even for a path already loaded, so counting a path in loads shows
  // how often it was requested. The slot and the returned handle both start at generation 1.
  PaintAssetHandle load(const vesk_assets::AssetPath& path) override {
    loads.emplace_back(path.path());
    slots_.push_back({PaintAssetSlot{true, 1, PaintAssetSlot::Load::loading, nullptr}, std::string(path.path()), nullptr, nullptr});
    return {static_cast<std::uint32_t>(slots_.size() - 1), 1};
  }

  void pump() override {
    ++pumps;
    for (auto& entry : slots_) {
      // A settled slot is skipped, so its outcome is final even if script changes later; a path
      // scripted late settles on the next pump.
      if (entry.slot.load != PaintAssetSlot::Load::loading) continue;
      const auto found = script.find(entry.path);
      if (found == script.end()) continue;
      if (const auto* png = std::get_if<ScriptedPng>(&found->second)) {
        auto texture = decode_image(png->bytes);
        if (texture) {
          entry.texture = std::make_shared<const tex::Texture>(std::move(*texture));
          entry.slot.load = PaintAssetSlot::Load::loaded;
        } else {
          // Bytes that do not decode end as a texture_decode failure carrying the decoder's own
          // text, so a test can script broken PNG data as well as a ready-made failure.
          entry.slot.load = PaintAssetSlot::Load::failed;
          entry.slot.failure = std::make_shared<const PaintAssetFailure>(
              PaintAssetFailure{PaintAssetFailure::Kind::texture_decode, texture.error().text()});
        }
      } else if (const auto* failed = std::get_if<ScriptedFailure>(&found->second)) {
        entry.slot.load = PaintAssetSlot::Load::failed;
        entry.slot.failure = std::make_shared<const PaintAssetFailure>(failed->failure);
      } else {
        entry.table = std::make_shared<const vesk_assets::atlas::SpriteTable>(std::get<ScriptedAtlas>(found->second).table);
        entry.slot.load = PaintAssetSlot::Load::loaded;
      }
    }
  }

  void with_locked_slots(const std::function<void(const PaintAssetSlots&)>& read) override { read(view_); }

  std::optional<std::shared_ptr<const vesk_assets::atlas::SpriteTable>> sprite_table(PaintAssetHandle handle) override {
    // at throws std::out_of_range for an index that no load returned.
    const Entry& entry = slots_.at(handle.index);
    if (entry.slot.load == PaintAssetSlot::Load::loading) return std::nullopt;
    return entry.table;  // null when the atlas failed to load
  }

  std::expected<tex::Texture, tex::TextureError> decode_image(std::span<const std::uint8_t> bytes) override {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
      const std::string message = image.message;
      png_image_free(&image);
      return std::unexpected(tex::TextureError::image(message));
    }
    // The format has to be set between the two libpng calls: PNG_IMAGE_SIZE depends on it, giving
    // four bytes per pixel here, so 16 bytes for a 2 x 2 image. The zero row stride passed below
    // means tightly packed rows.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
      const std::string message = image.message;
      png_image_free(&image);
      return std::unexpected(tex::TextureError::image(message));
    }
    return tex::Texture::new_rgba8(image.width, image.height, std::move(pixels), false);
  }

  // The server forgets a slot, or hands it to another asset.
  void reuse_slot(std::string_view path) {
    // Handles already given out keep generation 1, so after the increment the View's texture
    // returns null for them. The path and load state stay as they were.
    for (auto& entry : slots_) {
      if (entry.path == path) ++entry.slot.generation;
    }
  }

 private:
  struct Entry {
    PaintAssetSlot slot;
    std::string path;
    std::shared_ptr<const tex::Texture> texture;
    std::shared_ptr<const vesk_assets::atlas::SpriteTable> table;
  };
  struct View final : PaintAssetSlots {
    const FakePaintImageAssets* owner;
    explicit View(const FakePaintImageAssets* o) : owner(o) {}
    // The pointer aims into slots_ and holds only until the next load, which may reallocate the
    // vector.
    const PaintAssetSlot* slot(std::uint32_t index) const override {
      return index < owner->slots_.size() ? &owner->slots_[index].slot : nullptr;
    }
    std::shared_ptr<const tex::Texture> texture(PaintAssetHandle handle) const override {
      const PaintAssetSlot* s = slot(handle.index);
      if (!s || s->generation != handle.generation) return nullptr;
      return owner->slots_[handle.index].texture;
    }
  };
  std::vector<Entry> slots_;
  // The view points back at this object, so a copied fake would still read the slots of its
  // source.
  View view_{this};
};

}  // namespace vesk_app::testing
