/*
 * Records one encoded UI frame into the caller's command encoder. Uploads come first because they
 * fill the stores whose views the bind groups name; then the retained textures are sized, and a
 * recorder walks the passes by index. Passes feed one another through shared textures: a pass
 * draws into the target or an effect-group texture, its blur jobs and effect result read those
 * pixels back, and batches of later passes sample the outcome. That makes the pass order, and the
 * order of steps inside a pass, part of the result. Statistics are added up along the way.
 */
#include "framework/gpu_render/ui_frame_execute.h"

#include "framework/paint/software/software_canvas.h"

#include <algorithm>
#include <cmath>

#include "framework/gpu_render/resource_helpers.h"
#include "framework/gpu_render/target_regions.h"

namespace vesk_render {

namespace {

namespace c = vesk_gpu::c;

// These three sizes serve the uploaded-bytes statistic; a clip record of 48 bytes spans three
// texels of 16 bytes.
constexpr std::uint64_t kInstanceBytes = sizeof(UiInstance);
constexpr std::uint64_t kClipRecordBytes = 48;
constexpr std::uint64_t kRampRowBytes = 1024;

// NaN needs its own test because std::clamp compares and would hand it back unchanged. Infinities
// clamp to 0 or 1.
float unit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

// Channels are clamped before the multiplication, so no colour channel can exceed alpha: straight
// {1, 0.5, 0, 0.5} becomes {0.5, 0.25, 0, 0.5}.
vesk_gpu::ClearColor premultiplied(const vesk_math::Srgba& colour) {
  const double a = unit(colour.a);
  return {unit(colour.r) * a, unit(colour.g) * a, unit(colour.b) * a, a};
}

bool has_page(const UiPass& pass) { return !pass.vector_items.empty(); }

TextureWithView make_target_texture(const vesk_gpu::Device& device, const char* label, TargetSize size,
                                    c::WGPUTextureFormat format, c::WGPUFlags usage) {
  // A texture side of 0 is invalid in WebGPU, so an empty target still gets a 1 x 1 texture.
  return texture_with_view(device, {.label = label,
                                    .usage = usage,
                                    .width = std::max(size.width, 1u),
                                    .height = std::max(size.height, 1u),
                                    .format = format});
}

// The cached "ui" groups name the page of a pass by index: a page layer made anew leaves them
// naming the old texture.
void drop_page_groups(UiLayerResources& layer, std::int64_t pass_index) {
  // The second half of the key is the page's pass index. Groups without a page carry -1 there and
  // survive.
  std::erase_if(layer.bind_groups, [&](const auto& entry) { return entry.first.second == pass_index; });
}

// Paints the vector pages before any UI render pass is begun, so the passes can sample finished
// pages. On an error it returns at once; pages handled before that stay in the list and their
// paint commands stay in the encoder.
std::expected<void, RenderError> prepare_pages(UiFrameRenderer& renderer, vesk_gpu::CommandEncoder& encoder,
                                               UiLayerResources& layer, UiTargetTextures& textures,
                                               const EncodedUiFrame& frame, const UiFrameTarget& target,
                                               UiFrameStats& stats) {
  const GpuContext& context = renderer.context;
  const std::uint32_t limit = context.limits.device.max_texture_dimension_2d;
  for (std::size_t i = 0; i < frame.passes.size(); ++i) {
    const UiPass& pass = frame.passes[i];
    if (!has_page(pass)) continue;
    const std::uint32_t h = vector_page_height(pass.page_rows, limit);
    // Indices without a page of their own hold the smallest layer, so the list stays by pass index.
    while (textures.page_layers.size() <= i) {
      // If pass 2 is the first with a page and the list is empty, indices 0, 1 and 2 all get a 1 x
      // 1 layer here, and index 2 is then replaced below when the size does not fit.
      auto small = vector_layer_resources(context, renderer.vector_pipelines, 1, 1);
      if (!small) return std::unexpected(small.error());
      // Before the push, size() is the index the new layer is about to take.
      drop_page_groups(layer, static_cast<std::int64_t>(textures.page_layers.size()));
      textures.page_layers.push_back(*std::move(small));
    }
    VectorLayer& page = textures.page_layers[i];
    // The width must match exactly while the height may be larger than needed: a 512-row layer is
    // kept for a pass that needs 256, so alternating content does not remake it.
    if (page.width != target.page_width || page.height < h) {
      auto made = vector_layer_resources(context, renderer.vector_pipelines, target.page_width, h);
      if (!made) return std::unexpected(made.error());
      page = *std::move(made);
      drop_page_groups(layer, static_cast<std::int64_t>(i));
    }
    // The layer has its final size by now; preparing it must precede the paint pass, which draws
    // what was prepared.
    auto prepared = prepare_vector_layer(page, context, renderer.vector_pipelines, pass.vector_items);
    if (!prepared) return std::unexpected(prepared.error());
    vector_paint_pass(page, renderer.vector_pipelines, encoder);
    ++stats.render_passes;
  }
  return {};
}

// Sizes the textures the passes share before any UI pass is recorded, taking the needs of the
// whole frame together. The recorder reads the depth texture without a check, so this has to run
// first.
void prepare_textures(UiFrameRenderer& renderer, UiTargetTextures& textures, const EncodedUiFrame& frame,
                      const UiFrameTarget& target) {
  const vesk_gpu::Device& device = renderer.context.device;
  std::vector<BlurJob> jobs;
  std::uint64_t hold_count = 0;
  std::uint64_t group_count = 0;
  for (const UiPass& pass : frame.passes) {
    jobs.insert(jobs.end(), pass.blur_jobs.begin(), pass.blur_jobs.end());
    for (const BlurJob& job : pass.blur_jobs) {
      // The count is the highest slot plus one, not the number of jobs: a single copy into slot 1
      // still yields two textures, because slots index the list directly.
      if (job.kind == blur_job_copy) hold_count = std::max(hold_count, job.result_slot + 1);
    }
    // Passes on one nesting level share a texture, so the deepest scope index decides: indices 0,
    // 2 and 1 give three levels.
    if (pass.group != 0) group_count = std::max(group_count, pass.scope_index + 1);
  }
  // Covers the two result slots of the blur jobs. The third blur is sized later, in
  // produce_result, from each effect's own output rectangle.
  for (std::uint64_t slot = 0; slot < 2 && slot < renderer.blurs.size(); ++slot) {
    if (const auto extent = blur_work_extent(jobs, slot, target.downsample)) {
      renderer.blurs[slot].ensure_work_textures(device, extent->first, extent->second);
    }
  }
  const TargetSize size{target.width, target.height};
  // The attachments of a render pass must agree in size, so depth follows the target. Its format
  // is fixed, hence no format check as for the textures below.
  if (!textures.depth || textures.depth_size != size) {
    textures.depth = make_target_texture(device, "ui-depth", size, c::WGPUTextureFormat::Depth24Plus,
                                         c::texture_usage::RenderAttachment);
    textures.depth_size = size;
  }
  // Hold textures only grow in number; a new target size or format makes them anew, since a copy
  // needs both textures in one format and the region inside both.
  if (textures.hold_size != size || textures.hold_format != target.format) {
    textures.hold.clear();
    textures.hold_size = size;
    textures.hold_format = target.format;
  }
  while (textures.hold.size() < hold_count) {
    textures.hold.push_back(make_target_texture(
        device, "ui-hold", size, target.format,
        c::texture_usage::CopySrc | c::texture_usage::CopyDst | c::texture_usage::TextureBinding));
  }
  // Effect groups are drawn with the same pipelines as the target, and a pipeline fits one
  // attachment format, so a change of format discards them just as a change of size does.
  if (textures.effect_group_size != size || textures.effect_group_format != target.format) {
    textures.effect_groups.clear();
    textures.effect_group_size = size;
    textures.effect_group_format = target.format;
  }
  // The levels this frame nests to stay, and a few more, as the software canvas keeps its layer
  // buffers: one deep frame must not hold its textures for good, nor a partial redraw that meets no
  // group free what the next whole frame makes again.
  const std::size_t kept = std::max<std::size_t>(group_count, vesk_paint::software::kRetainedLayerBuffers);
  // Trims from the deep end, so the levels in use keep their textures. The bound is the larger of
  // this frame's depth and the retained count, so a needed level is not erased.
  if (textures.effect_groups.size() > kept) {
    textures.effect_groups.erase(textures.effect_groups.begin() + static_cast<std::ptrdiff_t>(kept),
                                 textures.effect_groups.end());
  }
  // Unlike the hold textures, which receive copies, these are also render attachments because
  // group passes draw into them.
  while (textures.effect_groups.size() < group_count) {
    textures.effect_groups.push_back(make_target_texture(
        device, "ui-effect-group", size, target.format,
        c::texture_usage::CopySrc | c::texture_usage::CopyDst | c::texture_usage::TextureBinding |
            c::texture_usage::RenderAttachment));
  }
}

// The render pass's draws, through the encoder's draw rule.
class RenderPassDraw final : public UiDrawTarget {
 public:
  // Stores references and a span, so the render pass, the UI pass and the groups must outlive this
  // object. The groups run parallel to the batches of ui_pass, one for each.
  RenderPassDraw(vesk_gpu::RenderPass& pass, const UiPipelines& pipelines,
                 const vesk_gpu::RenderPipelineHandle* post, const UiPass& ui_pass,
                 std::span<const vesk_gpu::BindGroupHandle> groups, std::uint32_t width, std::uint32_t height)
      : pass_(pass), pipelines_(pipelines), post_(post), ui_pass_(ui_pass), groups_(groups), width_(width),
        height_(height) {}
  // A post choice without a post pipeline falls through to the blend table, so such a batch is
  // still drawn. The blend index is capped at 3: a value of 7 selects entry 3.
  void set_pipeline(UiPipelineId pipeline) override {
    if (pipeline.choice == UiPipelineChoice::replace) {
      pass_.set_pipeline(pipelines_.replace);
    } else if (pipeline.choice == UiPipelineChoice::post && post_) {
      pass_.set_pipeline(*post_);
    } else {
      pass_.set_pipeline(pipelines_.blend[std::min<std::size_t>(pipeline.blend, 3)]);
    }
  }
  // Takes signed coordinates that may reach past the edges. On a 100 x 100 target, (-10, 5, 50,
  // 20) becomes (0, 5, 40, 20): the left edge moves in and the width shrinks with it.
  void set_scissor(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override {
    // The attachment bounds a scissor; one outside it would fail validation.
    const PixelRect cut = intersect_rects({x, y, x + w, y + h}, {0, 0, static_cast<std::int32_t>(width_),
                                                                 static_cast<std::int32_t>(height_)});
    // An empty cut still sets a scissor; skipping the call would leave the previous one active and
    // let the next draws through.
    if (cut.empty()) {
      pass_.set_scissor(0, 0, 0, 0);
      return;
    }
    pass_.set_scissor(static_cast<std::uint32_t>(cut.x0), static_cast<std::uint32_t>(cut.y0),
                      static_cast<std::uint32_t>(cut.x1 - cut.x0), static_cast<std::uint32_t>(cut.y1 - cut.y0));
  }
  // Finds the group from the batch's address, so the reference must point into ui_pass_.batches
  // itself. A copy of a batch would give a meaningless index.
  void set_bind_group(const UiBatch& batch) override {
    pass_.set_bind_group(0, groups_[static_cast<std::size_t>(&batch - ui_pass_.batches.data())]);
  }
  // The parameter order differs between the two calls: the pass takes the instance count second
  // and the first instance last, with 0 as the first vertex.
  void draw(std::uint32_t vertices, std::uint32_t first_instance, std::uint32_t instance_count) override {
    pass_.draw(vertices, instance_count, 0, first_instance);
    ++draws;
  }
  std::uint64_t draws = 0;

 private:
  vesk_gpu::RenderPass& pass_;
  const UiPipelines& pipelines_;
  const vesk_gpu::RenderPipelineHandle* post_;
  const UiPass& ui_pass_;
  std::span<const vesk_gpu::BindGroupHandle> groups_;
  std::uint32_t width_, height_;
};

// Holds references to the frame's objects and lives for one ui_encode_frame call. Its own state is
// the views, fixed at construction, and the results, which produce_result fills and batch_group
// reads for later batches.
struct FrameRecorder {
  UiFrameRenderer& renderer;
  vesk_gpu::CommandEncoder& encoder;
  UiLayerResources& layer;
  UiTargetTextures& textures;
  const EncodedUiFrame& frame;
  const UiFrameTarget& target;
  UiFrameStats& stats;
  UiBindViews views;
  std::vector<vesk_gpu::TextureViewHandle> results;  // by effect record

  const vesk_gpu::Device& device() const { return renderer.context.device; }

  // The fallback also stands in for passes without vector items, since the bind group layout needs
  // a texture at the page binding either way.
  const vesk_gpu::TextureViewHandle& page_view(std::size_t pass_index) const {
    const UiPass& pass = frame.passes[pass_index];
    if (!has_page(pass) || pass_index >= textures.page_layers.size()) return renderer.fallback;
    return textures.page_layers[pass_index].layer_view;
  }
  const vesk_gpu::TextureViewHandle& image_view(std::uint32_t id) const {
    return id < renderer.images.textures.size() ? renderer.images.textures[id].view : renderer.fallback;
  }
  // A blur run leaves its outcome in the first work texture, which is why a_view is handed out.
  // Without work textures the fallback is bound.
  const vesk_gpu::TextureViewHandle& blur_result(std::size_t slot) const {
    if (slot < renderer.blurs.size() && renderer.blurs[slot].work()) return renderer.blurs[slot].work()->a_view;
    return renderer.fallback;
  }
  // Drawing, blur jobs, effect results and transitions all resolve their texture here, so one pass
  // reads back exactly where it drew.
  const TextureWithView& pass_target(const UiPass& pass) const {
    if (pass.group != 0 && pass.scope_index < textures.effect_groups.size()) {
      return textures.effect_groups[pass.scope_index];
    }
    return target.target;
  }

  // Chooses what the image, page and glyph bindings mean for a batch. Effect batches get a new
  // group on each call because their views can change from frame to frame; plain batches share
  // cached groups keyed by image and page.
  vesk_gpu::BindGroupHandle batch_group(std::size_t pass_index, const UiBatch& batch) {
    const auto& ui_layout = renderer.pipelines.bind_group_layout;
    if (batch.source == 1) {
      // An entry stays null until the pass that produces the record has run, so a composite batch
      // must come in a later pass to see the effect; otherwise it gets the fallback.
      const auto& result = batch.effect_record < results.size() && results[batch.effect_record]
                               ? results[batch.effect_record]
                               : renderer.fallback;
      return ui_bind_group(device(), ui_layout, views, "ui-effect-composite", result, page_view(pass_index));
    }
    if (batch.kind == 0) {
      return ui_bind_group(device(), ui_layout, views, "ui-effect", blur_result(0), page_view(pass_index));
    }
    if (batch.kind == 1) {
      // This kind reads three versions of the backdrop: the sharp copy in the glyph binding, blur
      // 0 as image and blur 1 as page. The views are copied so that other batches keep the glyph
      // atlas.
      UiBindViews tilt = views;
      tilt.glyphs = textures.hold.empty() ? renderer.fallback : textures.hold[0].view;
      return ui_bind_group(device(), ui_layout, tilt, "ui-effect", blur_result(0), blur_result(1));
    }
    // -1 marks an absent image or page, and the signed 64-bit type keeps it apart from real
    // indices. Image 7 in pass 3 with a page gives {7, 3}; plain batches of pageless passes share
    // {-1, -1}.
    const std::int64_t image = batch.needs_image != 0 ? std::int64_t{batch.image_id} : -1;
    const std::int64_t page = has_page(frame.passes[pass_index]) ? static_cast<std::int64_t>(pass_index) : -1;
    // A hit is returned without comparing views. Whoever replaces a texture named by a cached
    // group must therefore drop the entry, as drop_page_groups does for pages.
    auto [it, inserted] = layer.bind_groups.try_emplace({image, page});
    if (inserted) {
      it->second = ui_bind_group(device(), ui_layout, views, "ui",
                                 image >= 0 ? image_view(batch.image_id) : renderer.fallback, page_view(pass_index));
    }
    return it->second;
  }

  // Records the batches of one pass. The render pass object is local, so it is gone before
  // run_jobs records its copies, which an encoder cannot take while a render pass is open.
  void draw_pass(std::size_t index, const UiPassPlan& plan) {
    const UiPass& pass = frame.passes[index];
    if (!plan.render_pass) return;
    std::vector<vesk_gpu::BindGroupHandle> groups;
    groups.reserve(pass.batches.size());
    // Groups are built in batch order, which set_bind_group relies on for its index.
    for (const UiBatch& batch : pass.batches) groups.push_back(batch_group(index, batch));
    const vesk_gpu::ColorAttachment colour{pass_target(pass).view, {}, plan.clear, true};
    vesk_gpu::RenderPass render =
        encoder.begin_render_pass("ui", std::span(&colour, 1), vesk_gpu::DepthAttachment{textures.depth->view, 1.0f});
    render.set_vertex_buffer(0, layer.instances.buffer());
    RenderPassDraw draw(render, renderer.pipelines, target.post_pipeline, pass, groups, target.width, target.height);
    draw_ui_pass(draw, pass, target.post_pipeline != nullptr);
    stats.draw_calls += draw.draws;
    ++stats.render_passes;
  }

  // Reads the pixels draw_pass has just put into the pass's target, so it must follow it. Blur
  // jobs fill a work texture by slot; other jobs copy sharp pixels into a hold texture.
  void run_jobs(const UiPass& pass) {
    const TextureWithView& source = pass_target(pass);
    for (const BlurJob& job : pass.blur_jobs) {
      if (job.kind == blur_job_blur) {
        // Slots from 2 up are skipped because the third blur belongs to the effect groups.
        if (job.result_slot >= 2 || job.result_slot >= renderer.blurs.size()) continue;
        stats.render_passes += renderer.blurs[job.result_slot].run(device(), encoder, source.view, job.region,
                                                                   target.downsample, job.radius);
        continue;
      }
      if (job.result_slot >= textures.hold.size()) continue;
      // The copy is cut to the target, but its place relative to the region is kept. On a 100 x
      // 100 target, region {-8, 10, 92, 60} copies 92 x 50 pixels from (0, 10) to (8, 0).
      const auto cut = overlap(job.region, {0, 0, static_cast<std::int32_t>(target.width),
                                            static_cast<std::int32_t>(target.height)});
      if (!cut) continue;
      // The program reads the sharp pixels relative to the region's origin, as it reads the blurs.
      encoder.copy_texture_rect(source.texture, static_cast<std::uint32_t>(cut->x0),
                                static_cast<std::uint32_t>(cut->y0), textures.hold[job.result_slot].texture,
                                static_cast<std::uint32_t>(cut->x0 - job.region.x0),
                                static_cast<std::uint32_t>(cut->y0 - job.region.y0),
                                static_cast<std::uint32_t>(cut->x1 - cut->x0),
                                static_cast<std::uint32_t>(cut->y1 - cut->y0));
    }
  }

  // Turns the pass's output rectangle into a texture of its own: copy it out, then run each blur
  // of the group from one texture of a pair into the other. It must follow the pass's draws, which
  // it reads.
  void produce_result(const UiPass& pass) {
    if (!pass.effect_record || *pass.effect_record >= frame.effect_records.size()) return;
    if (renderer.blurs.size() < 3) return;
    const EffectRecord& record = frame.effect_records[*pass.effect_record];
    const PixelRect& out = record.output;
    // An inverted rectangle gives 0 rather than a negative value, which would wrap to a huge
    // unsigned size.
    const auto w = static_cast<std::uint32_t>(std::max(out.x1 - out.x0, 0));
    const auto h = static_cast<std::uint32_t>(std::max(out.y1 - out.y0, 0));
    ensure_effect_textures(device(), renderer.effects, w, h);
    if (!renderer.effects.pair) return;
    GaussianBlur& blur = renderer.blurs[2];
    const vesk_gpu::TextureViewHandle* current = &renderer.effects.pair->first.view;
    const vesk_gpu::TextureViewHandle* other = &renderer.effects.pair->second.view;
    blur.copy_region(device(), encoder, pass_target(pass).view, *current, out, 1);
    ++stats.render_passes;
    // After the copy the pixels start at the origin, so later steps use local coordinates: output
    // {40, 20, 140, 80} becomes {0, 0, 100, 60}.
    const PixelRect local{0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
    for (const vesk_ui::Effect& effect : record.group.effects) {
      const auto* b = std::get_if<vesk_ui::Effect::Blur>(&effect.value);
      // Other kinds of effect are passed over here. The negated comparison also skips a NaN
      // radius.
      if (!b || !(b->radius > 0.0f)) continue;
      const std::uint32_t f = std::max(record.downsample, 1u);
      const auto [bw, bh] = GaussianBlur::work_size(local, f);
      blur.ensure_work_textures(device(), bw, bh);
      stats.render_passes += blur.run(device(), encoder, *current, local, f, b->radius);
      // The blurred pixels are at reduced size, so the copy takes the factor f to fill the full
      // local rectangle again. It writes to the other texture, leaving the input of the blur
      // untouched.
      blur.copy_region(device(), encoder, blur.work()->a_view, *other, local, f);
      ++stats.render_passes;
      // The texture just written becomes the next input. After two blurs the result is back in the
      // first texture; with none, the plain copy is the result.
      std::swap(current, other);
    }
    results[*pass.effect_record] = *current;
  }

  // Blends the two retained nested scenes into the pass's target. Nothing is drawn unless both
  // sides have a view, so a half-ready transition leaves the target as it was.
  void composite_transition(std::size_t index, const UiPassPlan& plan) {
    const UiPass& pass = frame.passes[index];
    if (!plan.transition || !renderer.layer_composite || !renderer.find_nested_surface_target) return;
    // The dereference holds because plan.transition is set only when the pass carries a
    // transition.
    const UiTransitionRecord& t = *pass.transition;
    auto outgoing = renderer.find_nested_surface_target(t.name, 0);
    auto incoming = renderer.find_nested_surface_target(t.name, 1);
    if (!outgoing || !incoming) return;
    // The white fallback is the mask until a mask image replaces it.
    LayerSet layers{*outgoing, *incoming, renderer.fallback, {}, std::nullopt};
    if (t.mask_image) {
      layers.mask = image_view(t.mask_image->texture_index);
      layers.mask_rect = {static_cast<std::int32_t>(t.mask_image->origin_x),
                          static_cast<std::int32_t>(t.mask_image->origin_y),
                          static_cast<std::int32_t>(t.mask_image->width),
                          static_cast<std::int32_t>(t.mask_image->height)};
    }
    // page_view gives a real page here, since the plan drops a clip-masked transition whose pass
    // has no vector items.
    if (t.clip_mask) layers.clip = ClipPage{page_view(index), t.mask_x, t.mask_y};
    layer_composite_pass(*renderer.layer_composite, device(), encoder, pass_target(pass).view, t.params, layers,
                         t.covered, target.width, target.height);
    // Counts one render pass however many covered rectangles there are, and none when all are
    // empty.
    if (std::ranges::any_of(t.covered, [](const PixelRect& r) { return !r.empty(); })) ++stats.render_passes;
  }
};

// Gathers glyph and clip data in the form the upload takes, runs it, and returns a byte count for
// the statistics. The local vectors must live until the call returns, as the input refers to them.
std::uint64_t upload(UiFrameRenderer& renderer, UiLayerResources& layer, EncodedUiFrame& frame,
                     const UiFrameTarget& target) {
  std::vector<InstanceGlyph> glyphs;
  glyphs.reserve(frame.glyph_keys.size());
  for (const GlyphKeyRef& ref : frame.glyph_keys) glyphs.push_back({ref.instance, ref.key});
  std::vector<ClipRecord> clips;
  clips.reserve(frame.clip_records.size());
  for (const AnalyticClipRecord& record : frame.clip_records) clips.push_back(record.values);
  const FrameUploadInput input{.instances = frame.instances,
                               .glyphs = glyphs,
                               .clips = clips,
                               .frame_uniform = &renderer.frame_uniform,
                               .target_width = target.width,
                               .target_height = target.height};
  const FrameUploadReport report =
      ui_frame_uploads(renderer.context.device, renderer.context.limits.device, renderer.atlases,
                       renderer.glyph_sources, renderer.ramps, renderer.images, layer, input);
  const std::uint64_t clip_texels = std::uint64_t{report.clips.full_rows} * kClipRecordsPerRow * 3 +
                                    report.clips.partial_texels;
  // Adds instances, 16 bytes of frame uniform, ramp rows and clip texels. Two ramp rows add 2048
  // bytes, and two clip records in a partial row add 6 texels, or 96 bytes.
  return frame.instances.size() * kInstanceBytes + 16 + std::uint64_t{report.ramps.row_count} * kRampRowBytes +
         clip_texels * (kClipRecordBytes / 3);
}

}  // namespace

// With a limit of 8192, 0 rows give 256 and 300 give 512. With a limit of 400, 300 rows give 400,
// while 500 rows give 500 because the row count wins over the limit.
std::uint32_t vector_page_height(std::uint32_t rows, std::uint32_t device_limit) {
  const std::uint64_t n = std::max(rows, 1u);
  // The sum is taken in 64 bits, so adding 255 cannot wrap for row counts near the 32-bit maximum.
  const std::uint64_t rounded = (n + 255) / 256 * 256;
  return static_cast<std::uint32_t>(std::max(std::min<std::uint64_t>(rounded, device_limit), n));
}

std::vector<UiPassPlan> plan_ui_passes(const EncodedUiFrame& frame, std::optional<vesk_math::Srgba> clear) {
  std::vector<UiPassPlan> plans(frame.passes.size());
  // Starts as true when no clear is asked for, which also guards the dereference of clear below.
  bool target_cleared = !clear.has_value();
  for (std::size_t i = 0; i < frame.passes.size(); ++i) {
    const UiPass& pass = frame.passes[i];
    UiPassPlan& plan = plans[i];
    // Group passes do not use up the clear. For groups 1, 0, 0 the second pass receives it and the
    // third loads what the second left.
    if (pass.group == 0 && !target_cleared) {
      plan.clear = premultiplied(*clear);
      target_cleared = true;
    }
    plan.render_pass = !pass.batches.empty() || plan.clear.has_value();
    plan.transition = pass.transition.has_value() && !(pass.transition->clip_mask && !has_page(pass));
  }
  return plans;
}

vesk_gpu::BindGroupHandle ui_bind_group(const vesk_gpu::Device& device, const vesk_gpu::BindGroupLayoutHandle& layout,
                                        const UiBindViews& views, std::string_view label,
                                        const vesk_gpu::TextureViewHandle& image,
                                        const vesk_gpu::TextureViewHandle& page) {
  // The numbers must agree with the bind group layout. Callers may put other textures behind a
  // name, as the effect batches do with glyphs, image and page.
  const vesk_gpu::BindEntry entries[] = {
      {0, vesk_gpu::BufferRange{views.frame_uniform}},
      {1, views.glyphs},
      {2, image},
      {3, page},
      {4, views.ramps},
      {5, views.fields},
      {6, views.clip_table},
      {7, views.colors},
  };
  return create_bind_group_from_entries(device, label, layout, entries);
}

std::expected<void, RenderError> ui_encode_frame(UiFrameRenderer& renderer, vesk_gpu::CommandEncoder& encoder,
                                                 UiLayerResources& layer, UiTargetTextures& textures,
                                                 EncodedUiFrame& frame, const UiFrameTarget& target,
                                                 UiFrameStats& stats) {
  // Must come before the views are gathered below, so that they name the textures as the upload
  // left them.
  stats.bytes_uploaded += upload(renderer, layer, frame, target);
  // Bytes, draw calls and render passes are counted for side layers too; these four describe the
  // main layer alone.
  if (target.main_layer) {
    stats.ops_drawn += frame.ops_drawn;
    stats.clip_records += frame.clip_records.size();
    stats.non_analytic_clips += frame.non_analytic_clips;
    stats.instances += frame.instances.size();
  }
  // When this fails, the statistics added so far remain and the encoder may already hold page
  // paint passes.
  if (auto pages = prepare_pages(renderer, encoder, layer, textures, frame, target, stats); !pages) return pages;
  prepare_textures(renderer, textures, frame, target);

  const UiGlyphAtlases& atlases = renderer.atlases;
  // The ramp and clip textures are optional, so the fallback fills their bindings when a frame has
  // none.
  FrameRecorder recorder{
      renderer,
      encoder,
      layer,
      textures,
      frame,
      target,
      stats,
      UiBindViews{renderer.frame_uniform, atlases.glyph_texture.view,
                  renderer.ramps.texture ? renderer.ramps.texture->view : renderer.fallback,
                  atlases.field_texture.view, layer.clips.texture ? layer.clips.texture->view : renderer.fallback,
                  atlases.color_texture.view},
      std::vector<vesk_gpu::TextureViewHandle>(frame.effect_records.size()),
  };
  const std::vector<UiPassPlan> plans = plan_ui_passes(frame, target.clear);
  for (std::size_t i = 0; i < frame.passes.size(); ++i) {
    // Draws come first because the next two steps read them. The transition goes last, so the
    // pass's own blurs and effect result do not contain it, while later passes on the same target
    // do.
    recorder.draw_pass(i, plans[i]);
    recorder.run_jobs(frame.passes[i]);
    recorder.produce_result(frame.passes[i]);
    recorder.composite_transition(i, plans[i]);
  }
  return {};
}

}  // namespace vesk_render
