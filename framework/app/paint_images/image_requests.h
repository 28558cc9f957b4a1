#pragma once
// The asset side of paint-image resolution: the sprite atlas, one request per image, the request
// states advanced under the server's lock, and the delivery of finished images into the sink.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app/paint_images/paint_image_state.h"
#include "framework/paint/software/paint_image_sink.h"

namespace vesk_app {

inline constexpr std::string_view kSpriteAtlasPath = "vesk.atlas.json";

// The sprite table once the atlas has loaded; the first call asks for "vesk.atlas.json", later
// ones step the server until it has. Nothing while it loads or when the state has no server.
std::optional<std::shared_ptr<const vesk_assets::atlas::SpriteTable>> ensure_sprite_atlas(PaintImageState& state);

// Asks for the image under `key` (a stripped name or an atlas page) unless it is asked already.
// A data: URI is decoded at once; any other key is loaded as an asset path.
void request_image(PaintImageState& state, std::string_view key);

// Prints "error: vesk: asset {name} failed to load: {reason}" to stderr the first time a name
// fails in this process; later failures of the name are not repeated. True when it printed.
bool report_image_failure(std::string_view name, std::string_view reason);

void remove_image_request(PaintImageState& state, std::string_view key);

// Moves decoded images on, and loading requests to ready or failed as their slots say, reading
// the slots under the server's lock. Failures are reported once per name.
void advance_image_requests(PaintImageState& state);

struct FrameDelivery {
  std::uint64_t delivered = 0;
  std::vector<std::string> failed;  // stripped names whose insertion the sink refused
};

// Inserts into the sink every named image it lacks whose request is ready: an atlas sprite as
// its page (when the sink lacks it) and then its region, any other image as itself, each under
// the name as written. A refused insertion is reported and its request dropped, so it is asked
// again. Only with the atlas known; otherwise nothing.
FrameDelivery resolve_frame_images(PaintImageState& state, std::span<const std::string_view> names,
                                   vesk_paint::PaintImageSink& sink);

// The sprite table when the atlas is known.
const vesk_assets::atlas::SpriteTable* ready_sprite_table(const PaintImageState& state);

// The request and appearance key of a referenced name: stripped, then its atlas page when the
// sprite table knows it.
std::string_view image_key(const PaintImageState& state, std::string_view name);

}  // namespace vesk_app
