// Retained UI surfaces on lavapipe: partial redraws against full redraws of the same lists, the
// nested transition surfaces, a resized surface, and the viewport crop of an enlarged surface
// against the software canvas.
#include "framework/gpu_render/ui_surfaces.h"

#include <gtest/gtest.h>

#include <random>

#include "framework/gpu/scripted_table.h"
#include "framework/gpu_render/tests/ui_frame_rig.h"

namespace vesk_render {
namespace {

using vesk_paint::software::SoftwareCanvas;
using vesk_render_testing::fill;
using vesk_render_testing::UiFrameRig;
using vesk_ui::PaintOp;

// The renderer's per-frame view over a rig, with the renderer's state between frames.
struct SurfaceRig {
  // Held by reference, so the rig must outlive this struct. Its text runs and glyph caches carry
  // over from one frame to the next.
  UiFrameRig& rig;
  RetainedSurfaces surfaces;
  // The renderer writes back through this field: after a diff it tells whether that diff changed
  // the surface. A later diff of another surface overwrites it.
  bool root_changed = true;
  UiDamageStats damage;
  UiFrameStats stats;
  std::optional<UiTextContext> text;
  const vesk_gpu::ScriptedTable* script = nullptr;  // when the device records its calls
  std::size_t diff_calls = 0;                       // of the last diff

  // Builds a fresh view for each frame, while the state it points to stays in this struct. The
  // text context is made once, on the first call that finds a font stack. Without a stack the
  // renderer gets no text context and a fingerprint of 0.
  UiSurfaceRenderer renderer() {
    if (!text && rig.stack()) text.emplace(UiTextContext{rig.runs, rig.caches, *rig.stack()});
    return {.frame = rig.renderer(),
            .text = text ? &*text : nullptr,
            .font_fingerprint = rig.stack() ? rig.stack()->fingerprint() : 0,
            .ui_render_mode = 1,
            .post_bypass_active = false,
            .surfaces = surfaces,
            .root_changed = root_changed,
            .damage_stats = damage,
            .frame_stats = stats};
  }

  // Runs one diff of the surface against the input and submits what it encoded. A failed diff is
  // recorded as a test failure and returned as unchanged, so the calling test goes on to its next
  // checks.
  UiDiffResult diff(RetainedSurface& surface, const UiFrameInput& input) {
    UiSurfaceRenderer r = renderer();
    vesk_gpu::CommandEncoder encoder = rig.context.device.create_command_encoder("ui-damage-test");
    // The two counts bracket the diff alone. Creating the encoder, finishing it and submitting it
    // also reach the device, and counting them would make an unchanged frame look busy.
    const std::size_t before = script ? script->calls().size() : 0;
    const auto result = ui_damage_diff(r, encoder, "", surface, input);
    diff_calls = script ? script->calls().size() - before : 0;
    EXPECT_TRUE(result) << (result ? "" : to_string(result.error()));
    rig.context.device.submit_one(encoder.finish("ui-damage-test"));
    return result.value_or(UiDiffResult::unchanged);
  }

  // Reads the texture back and flattens it to RGBA bytes, four per pixel, the same layout the
  // software canvas is compared in.
  std::vector<std::uint8_t> pixels(const TextureWithView& texture, std::uint32_t w, std::uint32_t h) const {
    std::vector<std::uint8_t> bytes;
    for (const auto& t : vesk_render_testing::texels_of(rig.context, texture.texture,
                                                        vesk_gpu::c::WGPUTextureFormat::RGBA8Unorm, w, h)) {
      // Rounding matters here: a stored byte of 128 may come back as a float whose product with
      // 255 is just under 128, and truncation would turn it into 127.
      for (const float v : t) bytes.push_back(static_cast<std::uint8_t>(std::lround(v * 255.0f)));
    }
    return bytes;
  }
};

PaintOp haloed_text(std::string text, float x, float y, vesk_math::Srgba colour) {
  PaintOp::Text t;
  t.x = x, t.y = y, t.size = 14, t.text = std::move(text), t.color = colour;
  // A plain shadow: the bounds must hold the halo drawn under the glyphs, moved by its offset.
  t.text_paint = vesk_ui::TextMaterial{.halo_kind = 1, .halo_color = {0, 0, 0, 0.6f}, .halo_offset = {0.08f, 0.1f},
                                       .halo_width = 0.1f, .top_color = {1, 1, 1, 1}, .bottom_color = {1, 1, 1, 1}};
  return t;
}

// A 160 x 120 list that mixes shapes, text, a clip, a blur group, a shadow and a backdrop blur.
// The first op is the background that covers the whole surface, and edit() relies on it staying
// first. The gradient spans x 84 to 156 and y 4 to 64, so the clip of x 88 to 152 and y 8 to 58
// cuts it on all four sides.
std::vector<PaintOp> ui_like_list() {
  const std::vector<vesk_ui::GradientStop> stops{{0.0f, {0.9f, 0.3f, 0.2f, 1}}, {1.0f, {0.2f, 0.3f, 0.9f, 1}}};
  return {
      fill(0, 0, 160, 120, {0.95f, 0.95f, 0.96f, 1}),
      fill(8, 8, 70, 44, {1, 1, 1, 1}, 6),
      haloed_text("Settings", 14, 30, {0.1f, 0.1f, 0.15f, 1}),
      PaintOp::StrokeRect{8, 8, 70, 44, 6, 1, {0.7f, 0.7f, 0.75f, 1}},
      PaintOp::ClipPush{88, 8, 64, 50, 0},
      PaintOp::GradientRect{84, 4, 72, 60, 4, 84, 4, 156, 64, 0, stops},
      PaintOp::Line{90, 50, 150, 10, 2, {0.1f, 0.6f, 0.3f, 1}, {}},
      PaintOp::ClipPop{},
      PaintOp::effect_push(vesk_ui::EffectGroup::blur(0, 0, 160, 120, 2)),
      fill(20, 66, 30, 20, {0.2f, 0.5f, 0.9f, 1}, 4),
      PaintOp::EffectPop{},
      PaintOp::Elevation{90, 70, 50, 24, 4, 2, 4, 1, {0, 0, 0, 0.5f}},
      fill(90, 70, 50, 24, {1, 1, 1, 1}, 4),
      haloed_text("Ok", 104, 88, {0.2f, 0.2f, 0.6f, 1}),
      PaintOp::BackdropBlur{10, 95, 60, 20, 4, 3},
  };
}

// One small edit of the kind an interface makes between frames; sometimes none.
void edit(std::vector<PaintOp>& ops, std::mt19937& random) {
  // Gives an index from 0 to n - 1. The count must not be 0, because n - 1 would wrap to the
  // largest size.
  const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  const float shade = static_cast<float>(pick(256)) / 255.0f;
  // The values 0 to 4 pick an edit and 5 falls to the default, which leaves the list alone. That
  // gives the test its unchanged frames, along with edits that find nothing to act on.
  switch (pick(6)) {
    case 0: {  // a colour
      // Random picks may land on ops of other types, so the search is capped at 32 tries and may
      // end with no edit.
      for (std::size_t tries = 0; tries < 32; ++tries) {
        PaintOp& op = ops[pick(ops.size())];
        if (auto* f = std::get_if<PaintOp::FillRect>(&op.value)) { f->color.r = shade; return; }
        if (auto* t = std::get_if<PaintOp::Text>(&op.value)) { t->color.g = shade; return; }
      }
      return;
    }
    case 1: {  // a move
      for (std::size_t tries = 0; tries < 32; ++tries) {
        PaintOp& op = ops[pick(ops.size())];
        // The step is 1, 2 or 3 pixels in either direction.
        const float d = static_cast<float>(pick(3) + 1) * (pick(2) == 0 ? -1.0f : 1.0f);
        // The width test keeps the 160 pixel background in place, so the surface stays fully
        // covered while the narrower fills may move.
        if (auto* f = std::get_if<PaintOp::FillRect>(&op.value); f && f->w < 100) { f->x += d; return; }
        if (auto* t = std::get_if<PaintOp::Text>(&op.value)) { t->y += d; return; }
      }
      return;
    }
    case 2:  // a label
      // The first text op in the list is the one that toggles, from "Settings" to "Sound" and
      // back. The new label has a different width, so both the old and the new extent need
      // redrawing.
      for (PaintOp& op : ops) {
        if (auto* t = std::get_if<PaintOp::Text>(&op.value)) {
          t->text = t->text == "Sound" ? "Settings" : "Sound";
          return;
        }
      }
      return;
    case 3:  // a badge appears
      // The index runs from 1 to size - 1, so a badge goes above the background and below the last
      // op, possibly inside the clip or the blur group. Its far corner is at most 139 + 12 = 151
      // by 99 + 8 = 107, inside the surface.
      ops.insert(ops.begin() + static_cast<std::ptrdiff_t>(1 + pick(ops.size() - 1)),
                 fill(static_cast<float>(pick(140)), static_cast<float>(pick(100)), 12, 8, {shade, 0.2f, 0.2f, 1}, 3));
      return;
    case 4:  // a badge goes
      for (std::size_t i = 1; i < ops.size(); ++i) {
        // A width of 12 is what marks a badge. The starting list has fills 160, 70, 30 and 50
        // wide, so none of them is taken for one; a new fill in that list must avoid this width.
        if (auto* f = std::get_if<PaintOp::FillRect>(&ops[i].value); f && f->w == 12) {
          ops.erase(ops.begin() + static_cast<std::ptrdiff_t>(i));
          return;
        }
      }
      return;
    default:
      return;
  }
}

// Feeds the same edited list to two surfaces each frame. One keeps its previous frame and may
// redraw in part, while the other is made to redraw in full, and their pixels must be identical.
// Any damage rectangle that is too small leaves stale pixels in the first and shows up as a
// difference.
TEST(UiDamageOnLavapipe, PartialRedrawsEqualAFullRedrawByteForByte) {
  auto library = vesk_render_testing::real_library();
  VESK_END_TEST_WITHOUT(library);
  // The whole device through the recording table, so the unchanged frames can be counted.
  vesk_gpu::ScriptedTable script(*library);
  auto context = vesk_render_testing::make_context(script.library(), vesk_gpu::Backend::vulkan);
  VESK_END_TEST_WITHOUT(context);
  std::unique_ptr<UiFrameRig> made = vesk_render_testing::make_ui_frame_rig(**context);
  ASSERT_NE(made, nullptr);
  // The values follow the order of the fields in SurfaceRig, so a field added there in the middle
  // shifts the ones after it here.
  SurfaceRig s{*made, {}, true, {}, {}, std::nullopt, &script, 0};
  ASSERT_NE(s.rig.stack(), nullptr) << "the test's fonts are installed";
  constexpr std::uint32_t W = 160, H = 120;
  RetainedSurface retained = new_retained_surface((*context)->device, (*context)->limits.device);
  RetainedSurface reference = new_retained_surface((*context)->device, (*context)->limits.device);
  // A fixed seed replays the same edits on each run with a given standard library.
  std::mt19937 random(1234);
  std::vector<PaintOp> ops = ui_like_list();
  std::map<UiDiffResult, int> seen;
  for (int frame = 0; frame < 30; ++frame) {
    SCOPED_TRACE(frame);
    // Frame 0 draws the starting list as it is, since there is no earlier frame to compare with.
    if (frame > 0) edit(ops, random);
    const UiFrameInput input{ops, {0.2f, 0.4f, 0.6f, 1.0f}, W, H, 1.0f};
    const UiDiffResult result = s.diff(retained, input);
    ++seen[result];
    // These checks must come before the reference is drawn, because that diff goes through the
    // same rig and overwrites both root_changed and diff_calls.
    EXPECT_EQ(s.root_changed, result != UiDiffResult::unchanged);
    if (result == UiDiffResult::unchanged) {
      EXPECT_EQ(s.diff_calls, 0u) << "an unchanged frame makes no GPU call";
    } else {
      EXPECT_GT(s.diff_calls, 0u);
    }
    // Forgetting the remembered frame leaves the diff nothing to compare with, which forces the
    // full redraw expected on the next line.
    reference.frame.reset();
    EXPECT_EQ(s.diff(reference, input), UiDiffResult::full);
    EXPECT_EQ(s.pixels(*retained.target, W, H), s.pixels(*reference.target, W, H)) << "after a "
        << (result == UiDiffResult::partial ? "partial" : result == UiDiffResult::full ? "full" : "skipped")
        << " redraw";
  }
  // Without these counts the test could pass while proving nothing: a diff that redrew in full on
  // each frame would also match the reference byte for byte.
  EXPECT_GT(seen[UiDiffResult::partial], 10);
  EXPECT_GT(seen[UiDiffResult::unchanged], 0);
}

// The largest channel difference between two RGBA8 images of the same size.
int largest_byte_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  EXPECT_EQ(a.size(), b.size());
  int worst = 0;
  // A difference in length has already failed the check above; the loop stops at the shorter image
  // so that it reads neither past its end.
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::abs(int{a[i]} - int{b[i]}));
  return worst;
}

// Draws the list on a new software canvas as the expected image. No font stack is set on it, so
// the lists passed here hold shapes and effects but no text.
std::vector<std::uint8_t> canvas_of(const std::vector<PaintOp>& ops, std::uint32_t w, std::uint32_t h) {
  SoftwareCanvas canvas = SoftwareCanvas::make(w, h);
  canvas.draw_ops(ops);
  return canvas.pixels;
}

// Builds a crossfade. Progress 0 shows the outgoing list and 1 the incoming one, and the name
// becomes part of the keys of the surfaces that hold the two lists.
PaintOp transition(std::string name, std::vector<PaintOp> outgoing, std::vector<PaintOp> incoming, float progress,
                   float w, float h) {
  vesk_ui::TransitionOp t;
  t.name = std::move(name);
  t.outgoing = std::move(outgoing);
  t.incoming = std::move(incoming);
  t.mode = vesk_ui::TransitionMode{vesk_ui::TransitionMode::Crossfade{}};
  t.w = w, t.h = h, t.progress = progress;
  return PaintOp::transition(std::move(t));
}

// The blocks share one set of retained surfaces and run in order, so each starts from what the one
// before left behind. The expected diff results depend on that order.
TEST(UiSurfacesOnLavapipe, NestedSurfacesResizesAndTheViewportCrop) {
  const auto& made = vesk_render_testing::shared_context(vesk_gpu::Backend::vulkan);
  VESK_END_TEST_WITHOUT(made);
  UiFrameRig* rig = vesk_render_testing::ui_frame_rig();
  ASSERT_NE(rig, nullptr);
  SurfaceRig s{*rig, {}, true, {}, {}, std::nullopt, nullptr, 0};
  const GpuContext& context = **made;
  const vesk_math::Srgba red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
  // Plays one whole frame: encode the surfaces, drop those the list no longer names, bring the
  // crop up to date, then submit. All of the GPU work goes into one encoder, so it must be
  // finished after the crop is encoded.
  const auto frame = [&](const UiFrameInput& input, const EffectMargins& margins) {
    UiSurfaceRenderer r = s.renderer();
    vesk_gpu::CommandEncoder encoder = context.device.create_command_encoder("ui-surfaces-test");
    auto drawn = encode_surface(r, encoder, "", input);
    EXPECT_TRUE(drawn) << (drawn ? "" : to_string(drawn.error()));
    prune_surfaces(s.surfaces, input.ops);
    // The crop size is the surface less its margins on both sides. With zero margins it equals the
    // surface, and no crop is kept.
    update_viewport_crop(s.surfaces.at(""), context.device, encoder, input.width - margins.left - margins.right,
                         input.height - margins.top - margins.bottom, margins);
    context.device.submit_one(encoder.finish("ui-surfaces-test"));
    return drawn.value_or(UiDiffResult::unchanged);
  };
  constexpr std::uint32_t W = 48, H = 36;
  {
    SCOPED_TRACE("a resized surface: a new target and a full redraw");
    const std::vector<PaintOp> ops{fill(0, 0, 48, 36, blue), fill(4, 4, 10, 10, red)};
    // The list is the same in all three calls. The second is unchanged because the size matches
    // too, while the third must redraw in full for its new size alone.
    EXPECT_EQ(frame({ops, {0, 0, 0, 0}, 40, 30, 1.0f}, {}), UiDiffResult::full);
    EXPECT_EQ(frame({ops, {0, 0, 0, 0}, 40, 30, 1.0f}, {}), UiDiffResult::unchanged);
    EXPECT_EQ(frame({ops, {0, 0, 0, 0}, W, H, 1.0f}, {}), UiDiffResult::full);
    const RetainedSurface& root = s.surfaces.at("");
    EXPECT_EQ(std::pair(root.width, root.height), std::pair(W, H));
    EXPECT_EQ(s.pixels(*root.target, W, H), canvas_of(ops, W, H));
  }
  {
    SCOPED_TRACE("b inside a's outgoing list is drawn before a's outgoing surface");
    // At progress 0, a shows its outgoing list, which is b; at progress 1, b shows its incoming
    // list, which is red. So the root must be red, and it can be so in this first frame only if
    // b's surfaces are filled before a's.
    const std::vector<PaintOp> ops{
        fill(0, 0, 48, 36, blue),
        transition("a", {transition("b", {fill(0, 0, 48, 36, blue)}, {fill(0, 0, 48, 36, red)}, 1.0f, 48, 36)},
                   {fill(0, 0, 48, 36, green)}, 0.0f, 48, 36)};
    frame({ops, {0, 0, 0, 0}, W, H, 1.0f}, {});
    std::set<std::string> keys;
    for (const auto& [key, surface] : s.surfaces) keys.insert(key);
    // A key is the parent's key, then the transition's name, then the side: b sits in the outgoing
    // list of a, which gives "/a/out/b/in". The root has the empty key.
    EXPECT_EQ(keys, (std::set<std::string>{"", "/a/in", "/a/out", "/a/out/b/in", "/a/out/b/out"}));
    const std::vector<std::uint8_t> root = s.pixels(*s.surfaces.at("").target, W, H);
    EXPECT_LE(largest_byte_difference(root, canvas_of(ops, W, H)), 1);
    EXPECT_EQ(std::vector(root.begin(), root.begin() + 4), (std::vector<std::uint8_t>{255, 0, 0, 255}));
    SCOPED_TRACE("the transition removed: its surfaces go at the end of that frame");
    frame({std::vector<PaintOp>{fill(0, 0, 48, 36, blue)}, {0, 0, 0, 0}, W, H, 1.0f}, {});
    EXPECT_EQ(s.surfaces.size(), 1u);
  }
  {
    SCOPED_TRACE("a blur 2 px from the left edge: the enlarged surface's crop equals the canvas");
    // The red fill starts at x = 2, closer to the edge than the blur reaches, so the capture has
    // to enlarge the surface for the blur to see what lies outside the viewport.
    const std::vector<PaintOp> ops{fill(0, 0, 48, 36, {1, 1, 1, 1}),
                                   PaintOp::effect_push(vesk_ui::EffectGroup::blur(0, 0, 48, 36, 3)),
                                   fill(2, 8, 20, 16, red), PaintOp::EffectPop{}};
    auto captured = capture_input({.ops = ops,
                                   .viewport_width = W,
                                   .viewport_height = H,
                                   .device_limit = context.limits.device.max_texture_dimension_2d,
                                   .atlases = &rig->atlases});
    ASSERT_TRUE(captured);
    ASSERT_TRUE(captured->margins.any());
    EXPECT_EQ(frame(captured->input, captured->margins), UiDiffResult::full);
    const RetainedSurface& root = s.surfaces.at("");
    ASSERT_TRUE(root.crop);
    EXPECT_EQ(std::pair(root.crop->width, root.crop->height), std::pair(W, H));
    // While a crop exists the output is the crop and not the enlarged target; the last check of
    // this block covers the other case, where the target itself is the output.
    EXPECT_EQ(surface_output_view(root)->get(), root.crop->texture.view.get());
    EXPECT_LE(largest_byte_difference(s.pixels(root.crop->texture, W, H), canvas_of(ops, W, H)), 1);
    SCOPED_TRACE("a frame without margins drops the crop");
    frame({std::vector<PaintOp>{fill(0, 0, 48, 36, blue)}, {0, 0, 0, 0}, W, H, 1.0f}, {});
    EXPECT_FALSE(s.surfaces.at("").crop);
    EXPECT_EQ(surface_output_view(s.surfaces.at(""))->get(), s.surfaces.at("").target->view.get());
  }
}

}  // namespace
}  // namespace vesk_render
