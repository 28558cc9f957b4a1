/*
 * Encodes the 3D scenes a host frame lists, some straight into viewport renderers and others into
 * textures that the UI's paint ops show as images. For the images, the paint ops are walked under
 * their clips to find which scene names are visible and at what size; that size and the scene's
 * revision decide whether the last rendering is reused or encoded again. A rendering is then
 * blitted into a slot of the shared image stores, whose key, placement, free-slot and counter
 * records have to change together. A renderer that is needed must have been prepared beforehand,
 * or the call ends with an error.
 */
#include "framework/gpu_render/scene_images.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "framework/base/saturating.h"
#include "framework/gpu_render/clip_extent_stack.h"
#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/ui_shape_encoding.h"

namespace vesk_render {

namespace {

namespace c = vesk_gpu::c;

// Gives a usable texture side: 0.4 rounds to 0 and is lifted to 1, because a texture cannot have
// an empty side, and 2.5 gives 3. The saturating cast handles values that do not fit 32 bits.
std::uint32_t rounded_pixels(double value) {
  return std::max(1u, vesk::saturating_cast<std::uint32_t>(std::round(value)));
}

// Unlike a size, a coordinate is signed and has no lower bound of 1, as an op may begin left of or
// above the target.
std::int32_t rounded_coordinate(double value) { return vesk::saturating_cast<std::int32_t>(std::round(value)); }

// Rectangles that do not overlap give an inverted result: x ranges 0..10 and 20..30 yield x0 = 20
// and x1 = 10. The result therefore needs an `empty()` test before its extent is used.
PixelRect intersect(PixelRect a, PixelRect b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Adds to `refs` the largest pixel size at which each visible scene image appears in `ops`. It
// calls itself for the two op lists inside a transition, passing the visible part of the
// transition as `outer`. All rectangles compared here are in target pixels, so op coordinates are
// multiplied by `scale` first.
void walk_refs(std::span<const vesk_ui::PaintOp> ops, PixelRect outer, TargetSize viewport, float scale,
               SceneImageRefs& refs) {
  // Each nested walk begins with its own empty stack. Clips pushed by the enclosing list reach it
  // only through `outer`, and clips left open inside a nested list end with it.
  ClipExtentStack stack{.entries = {}, .width = viewport.width, .height = viewport.height};
  for (const vesk_ui::PaintOp& op : ops) {
    // Computed anew for each op, since a clip op earlier in the list may have changed the stack.
    const PixelRect in_force = intersect(stack.in_force(), outer);
    if (const auto* image = std::get_if<vesk_ui::PaintOp::ImageRect>(&op.value)) {
      // Images without the prefix are not scenes and are passed over. An empty clip skips only the
      // drawing ops; clip ops further down are still applied, otherwise a later pop would not
      // match its push.
      if (!image->src.starts_with(kSceneImagePrefix) || in_force.empty()) continue;
      // Visibility is judged on the bounds after rotation and horizontal scaling, because a turned
      // image can reach into the clip where its plain rectangle does not.
      const PixelRect bounds = image_op_bounds(image->x * scale, image->y * scale, image->w * scale,
                                               image->h * scale, image->rotation_deg, image->scale_x);
      if (intersect(bounds, in_force).empty()) continue;
      // The key drops the prefix so that it can be looked up by the request's plain name. The 1 ×
      // 1 start is only a floor for the maxima that follow.
      auto [entry, inserted] = refs.try_emplace(image->src.substr(kSceneImagePrefix.size()), TargetSize{1, 1});
      // Each side grows by itself, so one scene shown at 200 × 50 and at 100 × 80 is recorded as
      // 200 × 80 and a single texture serves both. The op's own width and height count here, not
      // the bounds of the rotated image.
      entry->second.width = std::max(entry->second.width, rounded_pixels(double(image->w) * scale));
      entry->second.height = std::max(entry->second.height, rounded_pixels(double(image->h) * scale));
      continue;
    }
    if (const auto* transition = std::get_if<vesk_ui::PaintOp::Transition>(&op.value)) {
      if (in_force.empty()) continue;
      const vesk_ui::TransitionOp& t = *transition->transition;
      // The far edges are rounded from the sum of position and size, not from two rounded parts: x
      // = 0.4 and w = 0.4 at scale 1 end at round(0.8) = 1, where separate rounding would give 0.
      // A negative width or height counts as 0, which leaves an empty rectangle.
      const PixelRect rect{std::max(in_force.x0, rounded_coordinate(double(t.x) * scale)),
                           std::max(in_force.y0, rounded_coordinate(double(t.y) * scale)),
                           std::min(in_force.x1, rounded_coordinate((double(t.x) + std::max(t.w, 0.0f)) * scale)),
                           std::min(in_force.y1, rounded_coordinate((double(t.y) + std::max(t.h, 0.0f)) * scale))};
      if (rect.empty()) continue;
      // Both sides are walked into the same `refs`, so a scene that appears only in the outgoing
      // content still gets a size, and one that appears in both gets the larger.
      walk_refs(t.outgoing, rect, viewport, scale, refs);
      walk_refs(t.incoming, rect, viewport, scale, refs);
      continue;
    }
    const bool clip = std::holds_alternative<vesk_ui::PaintOp::ClipPush>(op.value) ||
                      std::holds_alternative<vesk_ui::PaintOp::ClipPop>(op.value) ||
                      std::holds_alternative<vesk_ui::PaintOp::ClipPath>(op.value) ||
                      std::holds_alternative<vesk_ui::PaintOp::SoftClipPush>(op.value) ||
                      std::holds_alternative<vesk_ui::PaintOp::SoftClipPop>(op.value);
    // The op is scaled before it reaches the stack, because `in_force` is intersected with
    // rectangles in target pixels.
    if (clip) {
      std::optional<vesk_ui::PaintOp> storage;
      apply_clip_extent(stack, op_at_scale(op, scale, storage));
    }
  }
}

// With no tier applied the factor is 1, so scene images are rendered at the size they are shown.
float applied_scale(const SurfacePresenter& presenter) {
  return presenter.applied_tier ? presenter.applied_tier->render_scale : 1.0f;
}

// A 2D Rgba8Unorm "ui-live-image", one mip, one sample.
ImageTexture live_image_texture(const vesk_gpu::Device& device, TargetSize size, bool render_target) {
  // Only a texture that the blit draws into needs the render attachment usage; the placeholder of
  // a released slot is never a render target.
  c::WGPUFlags usage = c::texture_usage::CopyDst | c::texture_usage::TextureBinding;
  if (render_target) usage |= c::texture_usage::RenderAttachment;
  return make_texture(device, {.label = "ui-live-image", .usage = usage, .width = size.width, .height = size.height});
}

// The image of a released target: its slot keeps a 1 × 1 placeholder and joins the free slots.
void release_scene_image(const vesk_gpu::Device& device, ImageStores& stores, const std::string& name) {
  // The stores use prefixed keys, while `scene_targets` uses the plain name.
  const std::string key = std::string(kSceneImagePrefix) + name;
  const auto slot = stores.slot_by_key.find(key);
  // A scene that was listed but never visible was never published, so there may be no slot to give
  // back.
  if (slot == stores.slot_by_key.end()) return;
  // The slot number is copied out first, since erasing the map entry invalidates the iterator.
  const std::uint32_t s = slot->second;
  stores.slot_by_key.erase(slot);
  stores.placements.erase(key);
  // The texture is replaced and the vector element stays, because removing it would shift the
  // indices that other keys hold. The store also lets go of the full-size texture here.
  stores.textures[s] = live_image_texture(device, {1, 1}, false);
  stores.free_slots.push_back(s);
  // In this file `texture_generation` rises when an existing slot receives another texture, and
  // `registry_revision` when a key's slot or placement changes. A release does both.
  ++stores.texture_generation;
  ++stores.registry_revision;
}

// Keeps, replaces or takes the image texture of `key` for a w × h rendering; its slot.
std::uint32_t publish_scene_image(const vesk_gpu::Device& device, ImageStores& stores, const std::string& key,
                                  TargetSize size) {
  std::uint32_t s = 0;
  // A key that already has a slot keeps its index even when the size changes; only the texture
  // behind it is exchanged.
  if (const auto slot = stores.slot_by_key.find(key); slot != stores.slot_by_key.end()) {
    s = slot->second;
    const auto placed = stores.placements.find(key);
    // With an unchanged size the texture is kept and neither counter moves; the caller's blit then
    // writes new content into the same texture.
    if (placed != stores.placements.end() && placed->second.texture_index == s && placed->second.width == size.width &&
        placed->second.height == size.height) {
      return s;
    }
    stores.textures[s] = live_image_texture(device, size, true);
    ++stores.texture_generation;
  } else if (!stores.free_slots.empty()) {
    // Slots given back by released images are used before the vector grows, so scenes that come
    // and go do not lengthen it without end.
    s = stores.free_slots.back();
    stores.free_slots.pop_back();
    stores.textures[s] = live_image_texture(device, size, true);
    ++stores.texture_generation;
  } else {
    // The index is the size before the append. No existing slot changes its texture, so
    // `texture_generation` stays as it is.
    s = static_cast<std::uint32_t>(stores.textures.size());
    stores.textures.push_back(live_image_texture(device, size, true));
  }
  stores.slot_by_key[key] = s;
  // The size stored here is what the next call compares with, so it must be the size the texture
  // was made with.
  stores.placements[key] = ImagePlacement{.state = ImagePlacement::State::placed,
                                          .texture_index = s,
                                          .width = size.width,
                                          .height = size.height};
  ++stores.registry_revision;
  return s;
}

}  // namespace

// Draws `scene` into `target` in a render pass of its own, with layout, sampler and pipeline taken
// from `composite`. The pipeline has to be one built for the target's format, which is why the
// image path passes the rgba8 variant. Called after the scene has been encoded on the same
// encoder, so the pass samples the finished rendering.
void blit_scene_image(const vesk_gpu::Device& device, const SceneViewportPass& composite,
                      const vesk_gpu::TextureViewHandle& scene, const vesk_gpu::TextureViewHandle& target,
                      vesk_gpu::CommandEncoder& encoder) {
  // Binding 0 is the texture and binding 1 the sampler, an order fixed by the layout of
  // `composite`.
  const vesk_gpu::BindEntry entries[] = {{0, scene}, {1, composite.sampler}};
  const vesk_gpu::BindGroupHandle group =
      create_bind_group_from_entries(device, scene_viewport_label, composite.layout, entries);
  const vesk_gpu::ColorAttachment colors[] = {{.view = target}};
  vesk_gpu::RenderPass pass = begin_render_pass_labelled(encoder, "scene-image-blit", colors, std::nullopt);
  pass.set_pipeline(composite.pipeline);
  pass.set_bind_group(0, group);
  // No vertex buffer is bound, so the vertex shader has to derive the three corners from the
  // vertex index.
  pass.draw(3);
}

// Starts the walk with the whole viewport as the outer clip, so images lying entirely off the
// target are not reported.
SceneImageRefs collect_scene_image_refs(std::span<const vesk_ui::PaintOp> ops, TargetSize viewport, float scale) {
  SceneImageRefs refs;
  // `PixelRect` is signed: a side of 3000000000 is held at 2147483647 instead of turning negative
  // and making the whole viewport empty.
  const auto side = [](std::uint32_t v) { return static_cast<std::int32_t>(std::min<std::uint32_t>(v, INT32_MAX)); };
  walk_refs(ops, PixelRect{0, 0, side(viewport.width), side(viewport.height)}, viewport, scale, refs);
  return refs;
}

// Converts the shown size to the size rendered: 301 pixels at a render scale of 0.5 are 150.5,
// rounded to 151. Neither side falls below 1, however small the scale.
TargetSize scene_image_pixels(TargetSize shown, float render_scale) {
  return {rounded_pixels(double(shown.width) * render_scale), rounded_pixels(double(shown.height) * render_scale)};
}

// Sizes and encodes each requested viewport in list order. The first failure ends the call, and
// the views before it have by then already been recorded in `encoder`.
std::expected<void, RenderError> encode_scene_viewports(SurfacePresenter& presenter, const HostFrame& frame,
                                                        vesk_gpu::CommandEncoder& encoder) {
  // The absence of a tier is passed on as an empty optional, not as 1, which leaves that case to
  // `scene_target_extent`.
  const std::optional<float> scale =
      presenter.applied_tier ? std::optional<float>(presenter.applied_tier->render_scale) : std::nullopt;
  for (const SceneViewportRequest& view : frame.scene_viewports) {
    const TargetSize internal = scene_target_extent(scale, view.rect);
    SceneRenderer* renderer = find_viewport_renderer(presenter.viewport_renderers, view.name);
    if (renderer == nullptr) {
      return std::unexpected(RenderError(Backend{
          "present_with", fmt::format("scene view `{}` was not prepared: call prepare before present", view.name)}));
    }
    // The difference is taken in 64 bits, because high - low of two 32-bit coordinates can
    // overflow. An empty or inverted rectangle gives 1.
    const auto side = [](std::int32_t low, std::int32_t high) {
      return static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::int64_t(high) - low, 1, UINT32_MAX));
    };
    // Two sizes are passed: the rectangle on the target and the internal size that the scale
    // yields. Scene images give the same size for both.
    scene_target_set_size(*renderer, side(view.rect.x0, view.rect.x1), side(view.rect.y0, view.rect.y1),
                          internal.width, internal.height);
    if (auto encoded = renderer->encode(view.scene, encoder); !encoded) return encoded;
  }
  return {};
}

// Runs in three steps: drop the targets the frame no longer lists, find the visible scenes and
// their sizes, then encode or reuse each one and publish it. Dropping comes first so that the
// freed slots can be taken again in the same frame.
std::expected<void, RenderError> encode_scene_images(SurfacePresenter& presenter, const HostFrame& frame,
                                                     vesk_gpu::CommandEncoder& encoder, TargetSize viewport) {
  const vesk_gpu::Device& device = presenter.gpu->device;
  ImageStores& stores = presenter.parts.layers.images;

  // These are views into the names held by `frame.scene_images`, so they are valid only while the
  // frame is.
  std::vector<std::string_view> names;
  names.reserve(frame.scene_images.size());
  for (const SceneImageRequest& image : frame.scene_images) names.push_back(image.name);
  // Stale names are gathered completely before anything is erased, because an erase during the
  // scan could invalidate the iterator that the calls share.
  std::vector<std::string> stale;
  auto it = presenter.scene_targets.cbegin();
  while (auto key = next_stale_key(it, presenter.scene_targets, names)) stale.push_back(std::move(*key));
  for (const std::string& name : stale) {
    // The renderer's target and its published image go together; a key left in the stores would
    // keep its slot occupied.
    presenter.scene_targets.erase(name);
    release_scene_image(device, stores, name);
  }

  const SceneImageRefs refs =
      frame.ops.empty() ? SceneImageRefs{} : collect_scene_image_refs(frame.ops, viewport, frame.scale);
  // Counted locally and stored only at the end, so an error return leaves the presenter's earlier
  // counters untouched.
  SurfacePresenter::SceneImageCounters counters;
  const float scale = applied_scale(presenter);
  for (const SceneImageRequest& image : frame.scene_images) {
    // Counts scenes that are not visible too, so listed minus encoded minus reused is the number
    // skipped.
    ++counters.listed;
    const auto shown = refs.find(image.name);
    // A listed scene that is not visible costs no encoding, but it keeps its target and its image.
    // If it comes back with the same revision and size, the old rendering is used. The test also
    // comes before the target lookup, so an invisible scene without a target is no error.
    if (shown == refs.end()) continue;
    const TargetSize size = scene_image_pixels(shown->second, scale);
    SceneTarget* target = find_scene_target(presenter.scene_targets, image.name);
    if (target == nullptr) {
      return std::unexpected(RenderError(
          Backend{"encode_scene_images",
                  fmt::format("scene image `{}` was not prepared: call prepare before present", image.name)}));
    }
    const std::string key = std::string(kSceneImagePrefix) + image.name;
    const LastEncoded& last = target->last_encoded;
    // The revision stands for the scene's content, which is not compared itself: a host that
    // changes the scene without changing the revision keeps seeing the old image.
    if (last.valid && last.revision == image.revision && last.width == size.width && last.height == size.height) {
      ++counters.reused;
      // If the stores no longer have the key, the rendering is still good but its copy is missing,
      // so the code goes on to publish and blit without encoding again.
      if (stores.slot_by_key.contains(key)) continue;
    } else {
      scene_target_set_size(*target->renderer, size.width, size.height, size.width, size.height);
      if (auto encoded = target->renderer->encode(image.scene, encoder); !encoded) return encoded;
      // Recorded only once encoding has succeeded, since the reuse test trusts this record.
      target->last_encoded = {true, image.revision, size.width, size.height};
      ++counters.encoded;
    }
    // Publishing comes before the blit because it may create or replace the texture. It returns an
    // index, and the view is read from the vector afterwards, as an append can move the elements.
    const std::uint32_t slot = publish_scene_image(device, stores, key, size);
    // Reached for each image whose pixels are written in this call; an image reused with its slot
    // in place does not get here.
    stores.changed_this_frame.insert(key);
    blit_scene_image(device, presenter.parts.viewport_pass_rgba8, target->renderer->resolved_color_view(),
                     stores.textures[slot].view, encoder);
  }
  presenter.scene_image_counters = counters;
  return {};
}

}  // namespace vesk_render
