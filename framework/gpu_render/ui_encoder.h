#pragma once
// The UI encoder: drawing operations become UI instances, grouped into batches (one draw each)
// and batches into passes (one render pass each, with its own vector page). Every instance is
// cut to the target regions being redrawn and clipped by a scissor, by an analytic rounded
// rectangle evaluated in the fragment stage, or by a clip mask rasterised into the pass's vector
// page. A finished pass gets depths, draws its opaque rectangles front to back and culls what they
// hide. All of this runs on the CPU; the frame it produces is drawn by `draw_ui_pass`.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/gpu_render/blur_sizing.h"
#include "framework/gpu_render/clip_stack.h"
#include "framework/gpu_render/shelf_packer.h"
#include "framework/gpu_render/ui_batch.h"
#include "framework/gpu_render/ui_shape_encoding.h"
#include "framework/gpu_render/vector_queue.h"
#include "framework/paint/software/transition_composite.h"
#include "framework/ui/paint/paint_op.h"

namespace vesk_render {

struct GlyphKeyRef {
  std::uint32_t instance = 0;  // index into the region's, later the frame's, instances
  vesk_paint::software::GlyphKey key;
  bool operator==(const GlyphKeyRef&) const = default;
};

// One open effect group; the scope operations fill these.
struct EffectScope {
  ClipEntry saved_clip;
  vesk_ui::EffectGroup group;
  std::vector<PixelRect> saved_regions;
  std::uint64_t blend_floor = 0;  // blend stack length at the push
  std::uint64_t clip_floor = 0;   // clip stack length at the push, lowered by pops below it
  std::optional<PixelRect> content_bounds;
  std::uint8_t saved_blend = 0;
};

struct EffectRecord {
  vesk_ui::EffectGroup group;
  std::vector<BlurJob> jobs;
  std::uint64_t scope_index = 0;
  PixelRect output;
  std::uint32_t downsample = 1;
};

// A transition to composite after a pass's draws: its two scenes are nested surfaces drawn
// elsewhere, found by the transition's name.
struct UiTransitionRecord {
  std::string name;
  std::vector<PixelRect> covered;  // each region cut to the clip and the transition's rectangle
  std::optional<ImagePlacement> mask_image;
  bool clip_mask = false;  // the composite is multiplied by the pass's page at the mask offset
  std::int32_t mask_x = 0, mask_y = 0;
  vesk_paint::software::TransitionParams params;
};

struct UiPass {
  std::uint64_t group = 0;  // the pass draws an effect group's content
  std::uint64_t scope_index = 0;
  std::optional<std::uint64_t> effect_record;  // produced after this pass
  vesk_vector::VectorItems vector_items;       // the pass's vector page
  std::vector<UiBatch> batches;
  std::vector<BlurJob> blur_jobs;
  std::optional<UiTransitionRecord> transition;
  std::uint32_t page_rows = 0;  // rows of the vector page in use
};

struct EncodedUiFrame {
  std::vector<UiInstance> instances;
  std::vector<UiPass> passes;
  std::vector<GlyphKeyRef> glyph_keys;
  std::vector<EffectRecord> effect_records;
  std::vector<AnalyticClipRecord> clip_records;
  std::uint32_t ops_drawn = 0;
  std::uint32_t non_analytic_clips = 0;
};

// One region's output of the current pass.
struct RegionList {
  std::vector<UiInstance> instances;
  std::vector<UiBatch> batches;
  std::vector<GlyphKeyRef> glyph_keys;
};

struct ClipState {
  std::uint32_t flags = 0, z = 0, w = 0;
  bool operator==(const ClipState&) const = default;
};

struct UiEncoderSetup {
  std::int32_t target_w = 0, target_h = 0;
  std::int32_t device_limit = 8192;  // the largest 2D texture side
  std::vector<PixelRect> regions;
  std::optional<std::array<float, 4>> clear_color;  // one K_CLEAR per region when set
  bool emissive = false;                            // encoding the emissive layer
  std::uint8_t mode = 0;
  std::uint32_t downsample = 1;
};

class UiEncoder final : public UiEmission {
 public:
  explicit UiEncoder(const UiEncoderSetup& setup);

  std::vector<PixelRect> regions;
  std::vector<RegionList> region_lists;
  // The frame's instances (filled as passes finish), passes (the last is current), glyph keys,
  // effect records, analytic clip slots (at most 1024) and counters.
  EncodedUiFrame frame;
  ShelfPacker page_allocator;
  std::vector<ClipEntry> clip_stack;
  std::vector<ClipPathRecord> clip_paths;
  PendingVectorItems pending_vector;  // the items and their bounds
  std::vector<std::uint8_t> blend_stack;
  std::vector<EffectScope> scopes;
  std::optional<std::vector<float>> emissive_stack;
  std::int32_t target_w = 0, target_h = 0;
  PixelRect union_rect;
  std::uint64_t skip_depth = 0;
  // effect_pushes past the depth cap (vesk_ui::kMaxEffectDepth) whose pops are still to come: they
  // open no scope, so their content is drawn into the scope around them.
  std::uint64_t flattened_groups = 0;
  std::int32_t page_w = 0, page_h = 0;
  std::uint32_t downsample = 1;
  std::int32_t bypass_depth = 0;
  std::uint8_t mode = 0;

  void set_regions(std::vector<PixelRect> new_regions);
  ClipEntry current_clip() const;
  std::optional<PixelRect> current_scissor() const;
  void push_rect_clip(float x, float y, float w, float h);
  void push_path_clip(vesk_ui::ClipPath clip);
  // clip_push: a rounded rectangle of radius above 0.5 is a path clip that keeps its rectangle for
  // the analytic form; anything squarer is a scissor.
  void push_rounded_clip(float x, float y, float w, float h, float radius);
  void pop_clip();
  // The clip operations (clip_push, clip_path, clip_pop and the soft clips, which clip as hard
  // rectangles); false for any other operation.
  bool encode_clip_op(const vesk_ui::PaintOp& op);
  // A drawing operation at device scale, through draw_op. Paths and icons wait in the vector
  // batch, which every other operation flushes first; under a blend mode other than normal a path
  // or icon is flushed on its own, since the page is composited with the batch's one mode.
  void encode_draw_op(UiRampRows& ramps, const vesk_ui::PaintOp& op);
  ClipState instance_clip_state(bool force_mask);

  void emit_instance(const UiInstance& instance, bool needs_image, std::uint32_t image_id,
                     std::optional<vesk_paint::software::GlyphKey> glyph_key) override;
  // An instance without clip or emissive bits in a batch of its own per region; the batch kind
  // says whether it draws with the replace pipeline.
  void emit_in_regions(const UiInstance& instance, PixelRect rect, UiBatchKind batch_kind) override;
  // A replace-pipeline instance per region it meets, each in a batch of `kind` (0 backdrop,
  // 1 tilt-shift, 2 instances) of its own.
  void emit_replace(const UiInstance& instance, PixelRect rect, std::uint64_t kind);
  void queue_vector_item(vesk_vector::VectorItem item) override;
  void flush_vector_batch() override;
  std::uint32_t target_width() const override;
  std::uint32_t target_height() const override;

  // The blend mode and post flag new batches take.
  std::uint8_t blend_in_force() const;
  std::uint8_t post_in_force() const;

  void begin_pass(std::uint64_t group_flag, std::uint64_t scope_index);
  void break_pass();
  void finish_pass_order();
  // Flushes the vector batch, finishes the last pass and hands the frame over (the other lists
  // are dropped).
  EncodedUiFrame finish();

 private:
  // One copy per region it meets, cut to it, each opening a batch of its own.
  void emit_alone(const UiInstance& instance, PixelRect rect, std::uint64_t kind, bool replace);
  void append_alone(std::size_t region, const UiInstance& instance, PixelRect part, std::uint64_t kind, bool replace);
  std::optional<ShelfCell> allocate_page(std::uint32_t w, std::uint32_t h);
};

// What the draw of a frame's batches needs of the GPU; ui_encode_frame implements it, tests record.
enum class UiPipelineChoice : std::uint8_t { replace, post, blend };
struct UiPipelineId {
  UiPipelineChoice choice = UiPipelineChoice::blend;
  std::uint8_t blend = 0;
  bool operator==(const UiPipelineId&) const = default;
};
class UiDrawTarget {
 public:
  virtual ~UiDrawTarget() = default;
  virtual void set_pipeline(UiPipelineId pipeline) = 0;
  virtual void set_scissor(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) = 0;
  virtual void set_bind_group(const UiBatch& batch) = 0;
  virtual void draw(std::uint32_t vertices, std::uint32_t first_instance, std::uint32_t instance_count) = 0;
};
// Draws the pass's batches in order; the pipeline is set only when it changes.
void draw_ui_pass(UiDrawTarget& target, const UiPass& pass, bool has_post_pipeline);

}  // namespace vesk_render
