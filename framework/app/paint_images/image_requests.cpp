/*
 * Carries an image from its name to the sink. A name becomes a request key, which is its atlas
 * page or its stripped form; the key gets one request, whose stage moves forward from the server's
 * slots, and finished textures are inserted. The sprite table comes first, since keys and delivery
 * depend on it. Within a frame the order is request, advance, resolve, so a texture that becomes
 * ready is inserted in that same frame. Failed requests stay in the map as a marker, while a
 * refused insertion removes its request.
 */
#include "framework/app/paint_images/image_requests.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "framework/app/paint_images/image_names.h"
#include "framework/assets/texture/data_uri.h"

namespace vesk_app {
namespace {

namespace tex = vesk_assets::texture;

// One name stands for all embedded images, so at most one of their failures is printed per process
// and the URI itself stays out of the message.
constexpr std::string_view kEmbeddedImage = "embedded image";

void fail_request(ImageRequest& request, RequestStage stage) {
  request.stage = stage;
  request.image.reset();
}

}  // namespace

bool report_image_failure(std::string_view name, std::string_view reason) {
  static std::mutex mutex;
  static std::set<std::string, std::less<>> reported;
  {
    std::lock_guard lock(mutex);
    // The set remembers the name before anything is printed, so of two threads failing on the same
    // name only one gets past this line.
    if (!reported.emplace(name).second) return false;
  }
  std::fputs(fmt::format("error: vesk: asset {} failed to load: {}\n", name, reason).c_str(), stderr);
  return true;
}

const vesk_assets::atlas::SpriteTable* ready_sprite_table(const PaintImageState& state) {
  const auto* ready = std::get_if<AtlasReady>(&state.atlas);
  return ready ? ready->table.get() : nullptr;
}

// The result is a view: without a sprite it borrows from `name`, so that storage must outlive it.
std::string_view image_key(const PaintImageState& state, std::string_view name) {
  const std::string_view stripped = asset_relative_name(name);
  if (const auto* table = ready_sprite_table(state)) {
    if (const auto sprite = table->lookup(stripped)) return sprite->page;
  }
  return stripped;
}

std::optional<std::shared_ptr<const vesk_assets::atlas::SpriteTable>> ensure_sprite_atlas(PaintImageState& state) {
  if (const auto* ready = std::get_if<AtlasReady>(&state.atlas)) return ready->table;
  if (!state.assets) return std::nullopt;
  if (std::holds_alternative<AtlasNotRequested>(state.atlas)) {
    const auto path = vesk_assets::AssetPath::parse(kSpriteAtlasPath);
    // The call that starts the load does not wait for it; the table can be had from the next call
    // on.
    state.atlas = AtlasRequested{state.assets->load(*path)};
    return std::nullopt;
  }
  state.assets->pump();
  auto table = state.assets->sprite_table(std::get<AtlasRequested>(state.atlas).handle);
  if (!table) return std::nullopt;
  // A null table becomes an empty one, because ready_sprite_table answers null to mean that the
  // atlas is not known yet.
  if (!*table) *table = std::make_shared<const vesk_assets::atlas::SpriteTable>();
  state.atlas = AtlasReady{*table};
  return *table;
}

void request_image(PaintImageState& state, std::string_view key) {
  // An entry in any stage stops here, a failed one too; remove_image_request is what makes a key
  // askable again.
  if (state.requests.contains(key)) return;
  // Tested before the map is touched, so no entry is left behind and the key can still be
  // requested once there is a server.
  if (!state.assets) {
    report_image_failure(key, "there is no asset server");
    return;
  }
  ImageRequest& request = state.requests[std::string(key)];
  if (key.starts_with("data:")) {
    auto decoded = tex::decode_data_uri(key);
    if (const auto* failure = std::get_if<tex::DataUriFailure>(&decoded)) {
      report_image_failure(kEmbeddedImage, tex::TextureError::image(failure->text).text());
      fail_request(request, RequestStage::texture_failed);
      return;
    }
    const auto& bytes = std::get<tex::DataUriBytes>(decoded).bytes;
    auto texture = state.assets->decode_image(bytes);
    if (!texture) {
      report_image_failure(kEmbeddedImage, texture.error().text());
      fail_request(request, RequestStage::texture_failed);
      return;
    }
    // Embedded images have no slot to watch; the next advance_image_requests call makes them
    // deliverable.
    request.stage = RequestStage::decoded;
    request.image = std::make_shared<const tex::Texture>(std::move(*texture));
    return;
  }
  const auto path = vesk_assets::AssetPath::parse(key);
  if (!path) {
    // Not a path the server could load: said once, like any other failed load.
    report_image_failure(key, vesk_assets::to_string(path.error()));
    fail_request(request, RequestStage::failed);
    return;
  }
  request.stage = RequestStage::loading;
  request.asset = state.assets->load(*path);
}

void remove_image_request(PaintImageState& state, std::string_view key) {
  if (const auto found = state.requests.find(key); found != state.requests.end()) state.requests.erase(found);
}

void advance_image_requests(PaintImageState& state) {
  if (!state.assets) return;
  // Failures are gathered here and printed after the callback, which keeps stderr output out of
  // the time the server is locked.
  std::vector<std::pair<std::string, std::string>> reports;
  state.assets->with_locked_slots([&](const PaintAssetSlots& slots) {
    for (auto& [key, request] : state.requests) {
      if (request.stage == RequestStage::decoded) {
        request.stage = RequestStage::deliverable;
        continue;
      }
      if (request.stage != RequestStage::loading) continue;
      const PaintAssetSlot* slot = slots.slot(request.asset.index);
      // The generation tells a reused slot apart: a handle with index 5, generation 1 no longer
      // matches once slot 5 holds generation 2.
      if (!slot || !slot->live || slot->generation != request.asset.generation) {
        reports.emplace_back(key, "the asset server lost the request");
        fail_request(request, RequestStage::failed);
        continue;
      }
      switch (slot->load) {
        case PaintAssetSlot::Load::loading:
          break;
        case PaintAssetSlot::Load::loaded:
          if (auto texture = slots.texture(request.asset)) {
            request.stage = RequestStage::deliverable;
            request.image = std::move(texture);
          } else {
            reports.emplace_back(key, "the loaded asset is gone");
            fail_request(request, RequestStage::failed);
          }
          break;
        case PaintAssetSlot::Load::failed: {
          using Kind = PaintAssetFailure::Kind;
          // A failed slot may carry no details; it then counts as an ordinary failure with an
          // empty reason.
          const Kind kind = slot->failure ? slot->failure->kind : Kind::other;
          // Still on its way: asked again next frame, without a word.
          if (kind == Kind::still_downloading) break;
          reports.emplace_back(key, slot->failure ? slot->failure->text : std::string());
          fail_request(request, kind == Kind::texture_decode ? RequestStage::texture_failed : RequestStage::failed);
          break;
        }
      }
    }
  });
  for (const auto& [name, reason] : reports) report_image_failure(name, reason);
}

FrameDelivery resolve_frame_images(PaintImageState& state, std::span<const std::string_view> names,
                                   vesk_paint::PaintImageSink& sink) {
  FrameDelivery result;
  const vesk_assets::atlas::SpriteTable* table = ready_sprite_table(state);
  if (!table) return result;
  const auto deliverable = [&](std::string_view key) -> const tex::Texture* {
    const auto found = state.requests.find(key);
    if (found == state.requests.end() || found->second.stage != RequestStage::deliverable) return nullptr;
    // The request keeps its texture after delivery, so a sink that no longer has the image gets it
    // again without another load.
    return found->second.image.get();
  };
  for (const std::string_view name : names) {
    if (sink.has_image(name)) continue;
    const std::string_view stripped = asset_relative_name(name);
    const auto sprite = table->lookup(stripped);
    // Sprites on one page share this key, and with it a single request and texture.
    const std::string_view key = sprite ? sprite->page : stripped;
    const tex::Texture* image = deliverable(key);
    if (!image) continue;
    // Starts out as success, so when the sink already has the page the code goes straight on to
    // the region.
    std::expected<void, std::string> inserted;
    if (sprite) {
      if (!sink.has_image(sprite->page)) {
        inserted = sink.insert_image(sprite->page, *image);
        if (inserted) ++result.delivered;
      }
      if (inserted) {
        const auto& r = sprite->rect;
        inserted = sink.insert_atlas_region(name, sprite->page, r.x, r.y, r.width, r.height);
        // Page and region count separately: the first sprite of a new page adds 2, a later one on
        // that page adds 1.
        if (inserted) ++result.delivered;
      }
    } else {
      inserted = sink.insert_image(name, *image);
      if (inserted) ++result.delivered;
    }
    if (!inserted) {
      report_image_failure(stripped, inserted.error());
      result.failed.emplace_back(stripped);
      // Dropping the request lets the next frame ask afresh, but the failure is not printed a
      // second time.
      remove_image_request(state, key);
    }
  }
  state.delivered += result.delivered;
  return result;
}

}  // namespace vesk_app
