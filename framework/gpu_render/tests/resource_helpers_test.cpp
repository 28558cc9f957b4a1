/*
 * Checks the helpers for samplers, bind groups, pipeline layouts, render passes and viewports in
 * two ways. The first test replaces four entries of a scripted function table with hooks that
 * record the descriptor and then forward to the real library, so it can inspect what a helper
 * passed down on the Null backend. The other two tests draw into a 64 by 4 target on Vulkan, copy
 * a texture back and compare it texel by texel. The hooks record into static state, so an
 * expectation must follow the call it examines and come before the next call that overwrites the
 * record.
 */
#include "framework/gpu_render/resource_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/gpu/scripted_table.h"
#include "framework/gpu_render/pipeline_cache.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using vesk_gpu::Backend;
using vesk_gpu::ScriptedTable;
namespace c = vesk_gpu::c;
using vesk_render_testing::make_context;
using vesk_render_testing::real_library;
using vesk_render_testing::rgba8;
using vesk_render_testing::shared_context;

// What the helpers handed to the library, seen through the scripted table.
struct Seen {
  // Static, because the table holds plain function pointers that carry no object. The copy is
  // shallow: the label pointer in it belongs to the caller and may dangle after the call, which is
  // why the text is kept separately.
  static inline c::WGPUSamplerDescriptor sampler{};
  static inline std::string sampler_label;
  // 99 is a value that no expectation accepts (2 groups and 0 bytes are expected), so a hook that
  // never ran shows up as a failure.
  static inline std::size_t layout_groups = 99;
  static inline std::uint32_t immediate_size = 99;
  static inline std::vector<std::uint32_t> bindings;
  static inline bool pass_had_depth = false;
  static inline bool pass_had_extras = false;
  static inline c::WGPURenderPassDepthStencilAttachment depth{};

  // Like the other hooks, this forwards to the real entry, so the caller gets a genuine handle
  // that later calls can use. It finds the real table through ScriptedTable::active(), so a script
  // has to be alive while it runs.
  static c::WGPUSampler create_sampler(c::WGPUDevice device, const c::WGPUSamplerDescriptor* d) {
    sampler = *d;
    sampler_label.assign(d->label.data, d->label.length);
    return ScriptedTable::active().real().device_create_sampler(device, d);
  }
  static c::WGPUPipelineLayout create_layout(c::WGPUDevice device, const c::WGPUPipelineLayoutDescriptor* d) {
    layout_groups = d->bindGroupLayoutCount;
    immediate_size = d->immediateSize;
    return ScriptedTable::active().real().device_create_pipeline_layout(device, d);
  }
  static c::WGPUBindGroup create_bind_group(c::WGPUDevice device, const c::WGPUBindGroupDescriptor* d) {
    // Cleared first, so that a group with no entries leaves an empty list instead of the bindings
    // of the group before it.
    bindings.clear();
    for (std::size_t i = 0; i < d->entryCount; ++i) bindings.push_back(d->entries[i].binding);
    return ScriptedTable::active().real().device_create_bind_group(device, d);
  }
  static c::WGPURenderPassEncoder begin_pass(c::WGPUCommandEncoder encoder, const c::WGPURenderPassDescriptor* d) {
    pass_had_depth = d->depthStencilAttachment != nullptr;
    pass_had_extras = d->timestampWrites != nullptr || d->occlusionQuerySet != nullptr;
    // Written only for a pass with a depth attachment. After a pass without one it still holds
    // older values, so pass_had_depth has to be checked before reading it.
    if (pass_had_depth) depth = *static_cast<const c::WGPURenderPassDepthStencilAttachment*>(d->depthStencilAttachment);
    return ScriptedTable::active().real().command_encoder_begin_render_pass(encoder, d);
  }
};

// Runs `work` between the push and the pop of a validation scope and waits for the result; an
// empty optional means no validation error was caught. WebGPU reports such errors through scopes
// instead of return values, so a call has to happen inside `work` to be covered.
std::optional<ScopeError> validation_of(const vesk_gpu::Device& device, const auto& work) {
  device.push_error_scope(vesk_gpu::ErrorFilter::validation);
  work();
  return vesk_gpu::block_on(pop_error_scope_boxed(device));
}

TEST(ResourceHelpers, FillTheFixedDefaults) {
  auto real = real_library();
  VESK_END_TEST_WITHOUT(real);
  ScriptedTable script(*real);
  script.scripted.device_create_sampler = &Seen::create_sampler;
  script.scripted.device_create_pipeline_layout = &Seen::create_layout;
  script.scripted.device_create_bind_group = &Seen::create_bind_group;
  script.scripted.command_encoder_begin_render_pass = &Seen::begin_pass;
  // Built from the script's library, so that device calls reach the hooks. It is declared after
  // `script` and is therefore destroyed before it.
  auto made = make_context(script.library(), Backend::null);
  VESK_END_TEST_WITHOUT(made);
  const vesk_gpu::Device& device = (*made)->device;

  EXPECT_TRUE(create_sampler_labeled(device, "post"));
  EXPECT_EQ(Seen::sampler.addressModeU, c::WGPUAddressMode::ClampToEdge);
  EXPECT_EQ(Seen::sampler.addressModeV, c::WGPUAddressMode::ClampToEdge);
  EXPECT_EQ(Seen::sampler.addressModeW, c::WGPUAddressMode::ClampToEdge);
  EXPECT_EQ(Seen::sampler.magFilter, c::WGPUFilterMode::Linear);
  EXPECT_EQ(Seen::sampler.minFilter, c::WGPUFilterMode::Linear);
  EXPECT_EQ(Seen::sampler.mipmapFilter, c::WGPUMipmapFilterMode::Linear);
  EXPECT_EQ(Seen::sampler.lodMinClamp, 0.0f);
  EXPECT_EQ(Seen::sampler.lodMaxClamp, 32.0f);
  // Undefined keeps this an ordinary sampler; a compare function would turn it into a comparison
  // sampler, which does not fit a filtering sampler binding such as the one used below.
  EXPECT_EQ(Seen::sampler.compare, c::WGPUCompareFunction::Undefined);
  // WebGPU requires at least 1 here, so a field left at zero would be a validation error.
  EXPECT_EQ(Seen::sampler.maxAnisotropy, 1);
  EXPECT_EQ(Seen::sampler_label, "post");

  // An empty entry list for a layout without bindings; then entries kept in the given order.
  const auto empty = device.create_bind_group_layout({"empty", {}});
  auto error = validation_of(device, [&] { (void)create_bind_group_from_entries(device, "nothing", empty, {}); });
  EXPECT_FALSE(error) << error->message;
  EXPECT_TRUE(Seen::bindings.empty());
  const auto two = device.create_bind_group_layout(
      {"two",
       {{0, c::shader_stage::Fragment, vesk_gpu::BindingKind::uniform_buffer},
        {1, c::shader_stage::Fragment, vesk_gpu::BindingKind::filtering_sampler}}});
  auto buffer = device.create_buffer({"fx", c::buffer_usage::Uniform, 256});
  ASSERT_TRUE(buffer);
  // Binding 1 is listed before binding 0 on purpose. WebGPU accepts entries in any order, and the
  // recorded {1, 0} shows that the helper does not sort them.
  const vesk_gpu::BindEntry entries[] = {{1, create_sampler_labeled(device, "s")},
                                         {0, vesk_gpu::BufferRange{*buffer, 0, 256}}};
  error = validation_of(device, [&] { (void)create_bind_group_from_entries(device, "two", two, entries); });
  EXPECT_FALSE(error) << error->message;
  EXPECT_EQ(Seen::bindings, (std::vector<std::uint32_t>{1, 0}));

  const vesk_gpu::BindGroupLayoutHandle layouts[] = {empty, two};
  EXPECT_TRUE(create_pipeline_layout_for(device, "pair", layouts));
  EXPECT_EQ(Seen::layout_groups, 2u);
  EXPECT_EQ(Seen::immediate_size, 0u);

  const auto colour = device.create_texture({"c", c::texture_usage::RenderAttachment, 4, 4});
  const auto depth = device.create_texture(
      {"d", c::texture_usage::RenderAttachment, 4, 4, c::WGPUTextureFormat::Depth24Plus});
  const vesk_gpu::ColorAttachment colours[] = {{.view = vesk_gpu::create_view(colour)}};
  // Both passes go into one encoder. Each sits in its own block so that it ends before the next
  // begins, since an encoder can have only one open pass and cannot be finished while one is open.
  vesk_gpu::CommandEncoder encoder = device.create_command_encoder("passes");
  { vesk_gpu::RenderPass pass = begin_render_pass_labelled(encoder, "flat", colours, std::nullopt); }
  EXPECT_FALSE(Seen::pass_had_depth);
  EXPECT_FALSE(Seen::pass_had_extras);
  {
    vesk_gpu::RenderPass pass = begin_render_pass_labelled(
        encoder, "deep", colours, vesk_gpu::DepthAttachment{vesk_gpu::create_view(depth), 1.0f, false});
  }
  // Stops the test here on failure, because the checks below would otherwise read an attachment
  // that was never recorded.
  ASSERT_TRUE(Seen::pass_had_depth);
  EXPECT_FALSE(Seen::pass_had_extras);
  EXPECT_EQ(Seen::depth.depthLoadOp, c::WGPULoadOp::Clear);
  EXPECT_EQ(Seen::depth.depthStoreOp, c::WGPUStoreOp::Discard);
  EXPECT_EQ(Seen::depth.depthClearValue, 1.0f);
  // Depth24Plus has no stencil aspect, and WebGPU demands that both stencil operations stay
  // undefined for such a format.
  EXPECT_EQ(Seen::depth.stencilLoadOp, c::WGPULoadOp::Undefined);
  EXPECT_EQ(Seen::depth.stencilStoreOp, c::WGPUStoreOp::Undefined);
  // finish() is called inside the scope as well, since mistakes made while recording the passes
  // are reported when the encoder is finished.
  error = validation_of(device, [&] { device.submit_one(encoder.finish("passes")); });
  EXPECT_FALSE(error) << error->message;
}

// 64 texels of 4 bytes make rows of 256 bytes, exactly the row alignment WebGPU asks of texture to
// buffer copies. The whole image is 64 * 4 * 4 = 1024 bytes, without padding between rows.
constexpr std::uint32_t width = 64;
constexpr std::uint32_t height = 4;

// The left half of the target at depth 0.5, red.
constexpr const char* half_wgsl = R"wgsl(@vertex
fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
  var corners = array<vec2<f32>, 6>(vec2(-1.0, -1.0), vec2(0.0, -1.0), vec2(-1.0, 1.0),
                                     vec2(-1.0, 1.0), vec2(0.0, -1.0), vec2(0.0, 1.0));
  return vec4<f32>(corners[i], 0.5, 1.0);
}
@fragment
fn fs_main() -> @location(0) vec4<f32> {
  return vec4<f32>(1.0, 0.0, 0.0, 1.0);
}
)wgsl";

// The import line is not WGSL and has to be resolved before compilation. It supplies FullscreenOut
// and the vertex entry point, as this source has only a fragment function.
constexpr const char* full_wgsl = R"wgsl(#import vesk::fullscreen
@fragment
fn fs_main(in: FullscreenOut) -> @location(0) vec4<f32> {
  return vec4<f32>(1.0);
}
)wgsl";

// Unlike Depth24Plus, this format can be copied to a buffer, and it gives one 4-byte float per
// texel that can be compared directly.
constexpr vesk_gpu::TextureFormat depth32{vesk_gpu::FormatKind::depth32_float};

// Copies a width by height texture back and waits for the bytes. A failure is recorded and yields
// an empty vector, so callers must assert the size before they index. The texture needs the
// CopySrc usage.
std::vector<std::byte> read_back(const GpuContext& context, const vesk_gpu::TextureHandle& texture) {
  auto pending = gpu_readback_copy(context, ReadbackRequest{.texture = texture, .width = width, .height = height});
  EXPECT_TRUE(pending);
  if (!pending) return {};
  auto bytes = vesk_render_testing::wait_for_readback(*pending);
  EXPECT_TRUE(bytes);
  return bytes ? *bytes : std::vector<std::byte>();
}

// One pass of `vertices` vertices into a fresh RGBA8 target (returned) and, when given, `depth`.
vesk_gpu::TextureHandle draw_probe(const GpuContext& context, const RenderPipelineRequest& request,
                                   std::uint32_t vertices, const vesk_gpu::TextureHandle* depth,
                                   const std::optional<ViewportRect>& rect) {
  auto pipeline = vesk_gpu::block_on(create_pipeline_checked(device_pipeline_cache(context), context.device, request));
  // The message is only evaluated when the expectation fails, so error() is not called on a
  // pipeline that exists.
  EXPECT_TRUE(pipeline) << pipeline.error().message;
  const auto colour = context.device.create_texture(
      {"colour", c::texture_usage::RenderAttachment | c::texture_usage::CopySrc, width, height});
  // Without a pipeline nothing is drawn, but the caller still gets a valid handle to read from.
  if (!pipeline) return colour;
  vesk_gpu::CommandEncoder encoder = context.device.create_command_encoder(request.key.label);
  {
    const vesk_gpu::ColorAttachment colours[] = {{.view = vesk_gpu::create_view(colour)}};
    std::optional<vesk_gpu::DepthAttachment> depth_attachment;
    // Depth is cleared to 1.0, the far end, so texels that no triangle covers read back as 1.0.
    if (depth != nullptr) depth_attachment = vesk_gpu::DepthAttachment{vesk_gpu::create_view(*depth), 1.0f};
    vesk_gpu::RenderPass pass = begin_render_pass_labelled(encoder, request.key.label, colours, depth_attachment);
    pass.set_pipeline(*pipeline);
    set_pass_viewport(pass, rect);
    pass.draw(vertices);
  }
  context.device.submit_one(encoder.finish(request.key.label));
  return colour;
}

// Fills in what both probes share. The colour format stands in the key and in the target state,
// and the two have to agree with each other and with the texture that draw_probe creates.
RenderPipelineRequest probe_request(std::string label, std::string wgsl) {
  RenderPipelineRequest request;
  request.key = {.color_formats = {rgba8}, .label = std::move(label)};
  request.wgsl = std::move(wgsl);
  request.targets = {vesk_gpu::ColorTargetState{.format = rgba8}};
  return request;
}

TEST(ResourceHelpers, DepthIsClearedAndKeepsWhatThePassDraws) {
  const auto& made = shared_context(Backend::vulkan);
  VESK_END_TEST_WITHOUT(made);
  const GpuContext& context = **made;
  RenderPipelineRequest request = probe_request("depth-probe", half_wgsl);
  request.key.depth_format = depth32;
  // Less lets the triangles at 0.5 pass against the cleared 1.0, and the write flag makes 0.5
  // replace it. The format repeats the one in the key.
  request.depth_stencil = vesk_gpu::DepthStencilState{
      .format = depth32, .depth_write_enabled = true, .depth_compare = c::WGPUCompareFunction::Less};
  const auto depth = context.device.create_texture({"depth",
                                                    c::texture_usage::RenderAttachment | c::texture_usage::CopySrc,
                                                    width, height, c::WGPUTextureFormat::Depth32Float});
  draw_probe(context, request, 6, &depth, std::nullopt);
  const std::vector<std::byte> bytes = read_back(context, depth);
  ASSERT_EQ(bytes.size(), std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      float value = 0;
      // Copied out instead of cast, since a byte buffer may not be read through a float pointer.
      // For x = 10, y = 2 the offset is (2 * 64 + 10) * 4 = 552.
      std::memcpy(&value, bytes.data() + (y * width + x) * 4, 4);
      // Clip x from -1 to 0 covers pixels 0 to 31: the centre 31.5 lies left of the edge at 32,
      // the centre 32.5 does not. Both depths are exact in binary, so plain equality works.
      EXPECT_EQ(value, x < width / 2 ? 0.5f : 1.0f) << x << ", " << y;
    }
  }
}

TEST(ResourceHelpers, AViewportRectangleBoundsViewportAndScissorAlike) {
  const auto& made = shared_context(Backend::vulkan);
  VESK_END_TEST_WITHOUT(made);
  const GpuContext& context = **made;
  RenderPipelineRequest request = probe_request("viewport-probe", full_wgsl);
  request.vertex_entry = "vs_fullscreen";
  // No rectangle means the whole target. The second one covers columns 8 to 23 and rows 1 to 2, so
  // 16 * 2 = 32 texels turn white and the rest keep the clear value.
  const std::optional<ViewportRect> rects[] = {std::nullopt, ViewportRect{8, 1, 16, 2}};
  for (const std::optional<ViewportRect>& rect : rects) {
    const vesk_gpu::TextureHandle colour = draw_probe(context, request, 3, nullptr, rect);
    const std::vector<std::byte> bytes = read_back(context, colour);
    ASSERT_EQ(bytes.size(), std::size_t{width} * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        const bool inside = !rect || (x >= rect->x && x < rect->x + rect->width && y >= rect->y &&
                                      y < rect->y + rect->height);
        // Only the red byte is compared: 255 where the white triangle was drawn, 0 where the clear
        // remains.
        EXPECT_EQ(std::to_integer<int>(bytes[(y * width + x) * 4]), inside ? 255 : 0) << x << ", " << y;
      }
    }
  }
}

}  // namespace
