/*
 * Checks the built-in shader modules from lookup to compilation. The first tests cover lookup:
 * names match exactly, generated texts are built once even under concurrent use, and imports land
 * in dependency order without repeats. The rest builds a list of programs, one per module plus
 * some that combine modules or call their functions, and pairs each with the define sets to try.
 * The last test expands every pair with `preprocess_shader` and hands the text to a device on the
 * null backend, where an error scope catches what the WGSL compiler rejects.
 */
#include "framework/gpu_render/shader_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "framework/gpu_render/shader_defs.h"
#include "framework/gpu_render/ui_program.h"
#include "framework/random/noise/wgsl.h"
#include "framework/gpu_render/tests/compute_kernel.h"
#include "framework/gpu_render/tests/render_gpu.h"

namespace {

using namespace vesk_render;
using vesk_gpu::Backend;

TEST(ShaderLibrary, ConcurrentFirstLookupsBuildOneText) {
  constexpr int threads = 8;
  // The latch holds each thread until all eight have arrived, so the lookups overlap instead of
  // the first finishing before the last begins.
  std::latch start(threads);
  // Each thread writes only its own slot, and the vector is not resized meanwhile, so no lock is
  // needed.
  std::vector<const char*> seen(threads, nullptr);
  {
    // The inner block matters: leaving it destroys the `jthread`s, which joins them, so every slot
    // is written before the loop below reads it.
    std::vector<std::jthread> lookups;
    for (int i = 0; i < threads; ++i) {
      lookups.emplace_back([&, i] {
        start.arrive_and_wait();
        seen[i] = shader_library("vesk::noise")->data();
      });
    }
  }
  for (const char* text : seen) EXPECT_EQ(text, seen[0]);
  EXPECT_EQ(shader_library_builds("vesk::noise"), 1u);
  // Only the start pointer was kept, so making a view from it relies on the text ending in a zero
  // byte.
  EXPECT_NE(std::string_view(seen[0]).find("vesk_noise_perlin_2d"), std::string_view::npos);
}

TEST(ShaderLibrary, TheKindModuleIsGeneratedOnceFromTheKindTable) {
  const std::optional<std::string_view> first = shader_library("vesk::ui_instance_kind");
  const std::optional<std::string_view> again = shader_library("vesk::ui_instance_kind");
  ASSERT_TRUE(first && again);
  // Equal pointers, not just equal contents, show that the second lookup returned the stored text.
  EXPECT_EQ(first->data(), again->data());
  EXPECT_EQ(*first, ui_instance_kind_module());
  // One line per kind, numbered 0 to 15, gives 16 line feeds. A new kind changes this count and
  // the expected ending below.
  EXPECT_EQ(std::count(first->begin(), first->end(), '\n'), 16);
  EXPECT_TRUE(first->starts_with("const K_RECT: u32 = 0u;\nconst K_STROKE: u32 = 1u;\n"));
  EXPECT_TRUE(first->ends_with("const K_EFFECT: u32 = 14u;\nconst K_COLOR: u32 = 15u;\n"));
  EXPECT_EQ(shader_library_builds("vesk::ui_instance_kind"), 1u);
  // No build is counted for this module, in contrast to the generated one above.
  EXPECT_EQ(shader_library_builds("vesk::color"), 0u);
}

TEST(ShaderLibrary, LookupIsExact) {
  // Adding or removing a library module means changing this number.
  EXPECT_EQ(shader_library_names().size(), 24u);
  for (const std::string_view name : shader_library_names()) EXPECT_TRUE(shader_library(name)) << name;
  for (const char* name : {"vesk::Color", "VESK::color", "vesk::color ", " vesk::color", "vesk::colo", "vesk::",
                           "", "vesk::brdf\n"}) {
    EXPECT_FALSE(shader_library(name)) << '"' << name << '"';
  }
  EXPECT_EQ(shader_library("vesk::noise"), vesk_random::noise_wgsl_source());
}

TEST(ShaderLibrary, AnImportedModulesOwnImportComesFirstAndOnce) {
  auto expanded = preprocess_shader("// before\n#import vesk::instance\n// after\n", ShaderDefs());
  ASSERT_TRUE(expanded) << to_string(expanded.error());
  const std::size_t before = expanded->find("// before");
  const std::size_t table = expanded->find("var vesk_material_table");
  const std::size_t instance = expanded->find("fn vesk_instance_extra");
  const std::size_t after = expanded->find("// after");
  // Checking this one position covers all four. `npos` is the largest `size_t`, so once `after` is
  // a real position, the strict order below can hold only if the other three texts were found as
  // well.
  ASSERT_NE(after, std::string::npos);
  EXPECT_LT(before, table);
  EXPECT_LT(table, instance);
  EXPECT_LT(instance, after);

  auto both = preprocess_shader("#import vesk::scene_view\n#import vesk::brdf\n#import vesk::instance\n"
                                "#import vesk::material\n",
                                ShaderDefs());
  ASSERT_TRUE(both) << to_string(both.error());
  const std::string_view declaration = "@group(0) @binding(8) var vesk_material_table";
  const std::size_t first = both->find(declaration);
  ASSERT_NE(first, std::string::npos);
  // Searching again from one past the first match finds a second declaration if there is one. WGSL
  // rejects a module-scope name declared twice, so the imports must share a single copy.
  EXPECT_EQ(both->find(declaration, first + 1), std::string::npos);
  EXPECT_NE(both->find("fn vesk_material_load"), std::string::npos);
}

// Every program text of the renderer, with each define set it is built with: it must expand and
// compile. Later passes add their programs here.
struct Program {
  const char* label;
  std::string wgsl;
  // The default is one empty define set, not an empty list, so a program given without variants is
  // still compiled once.
  std::vector<ShaderDefs> variants = {ShaderDefs()};
};

// What a module needs imported (or declared) before it, for it to compile alone.
std::string prerequisites(std::string_view name) {
  if (name == "vesk::material") return "#import vesk::scene_view\n#import vesk::brdf\n";
  if (name == "vesk::procedural_material") {
    return "#import vesk::scene_view\n#import vesk::brdf\n#import vesk::material\n";
  }
  if (name == "vesk::lights" || name == "vesk::shadows") return "#import vesk::scene_view\n";
  // This module gets declarations as literal text where the others get imports, so the prelude
  // must also open each combined program that imports it.
  if (name == "vesk::ddgi") return std::string(vesk_render_testing::probe_grid_prelude);
  return {};
}

// The define sets each module names.
std::vector<ShaderDefs> variants_of(std::string_view name) {
  const ShaderDefs none;
  if (name == "vesk::scene_view") return {none, none.with("CLUSTERED")};
  if (name == "vesk::lights") {
    // There is no bare set here: each one defines either `CLUSTER_RECORD_WORDS` or
    // `CLUSTER_UNIFORM_LIGHTS`. Expansion fails on a splice whose name has no value.
    return {none.with("CLUSTERED").with_value("CLUSTER_RECORD_WORDS", 32),
            none.with_value("CLUSTER_UNIFORM_LIGHTS", 8), none.with_value("CLUSTER_UNIFORM_LIGHTS", 1)};
  }
  if (name == "vesk::shadows") return {none, none.with("PCSS")};
  if (name == "vesk::scene_depth") return {none, none.with("DEPTH_FLOAT")};
  if (name == "vesk::lut_pack") return {none, none.with("ENCODED_LUTS")};
  if (name == "vesk::skin_palette") return {none, none.with("MORPH"), none.with("SKIN_PALETTE_TEXTURE")};
  if (name == "vesk::material" || name == "vesk::procedural_material") {
    const ShaderDefs block =
        none.with("BLOCK_TEXTURES").with_value("BLOCK_HANDLE_BASE", 2048).with_value("BLOCK_LAYERS_MAX", 64);
    // The last set starts from `block`, where `BLOCK_LAYERS_MAX` is 64, and replaces that with 0,
    // so the zero-layer case is compiled too.
    return {none, block, none.with("LINEAR_COLOUR"), block.with("LINEAR_COLOUR"),
            block.with_value("BLOCK_LAYERS_MAX", 0).with("LINEAR_COLOUR")};
  }
  return {none};
}

std::vector<Program> programs() {
  std::vector<Program> list;
  for (const std::string_view name : shader_library_names()) {
    // For `vesk::lights` the text is `#import vesk::scene_view`, then `#import vesk::lights`. The
    // label is a bare pointer into the library's name, so that name must end in a zero byte and
    // outlive the list.
    list.push_back({name.data(), prerequisites(name) + "#import " + std::string(name) + "\n", variants_of(name)});
  }
  // All together, but for `vesk::hiz`, whose `vesk_linear_depth` is `vesk::scene_depth`'s name
  // with other parameters: none declares a name another also declares.
  std::string all = prerequisites("vesk::ddgi");
  // The library's own order will do: WGSL lets module-scope declarations refer to later ones, and
  // a module already pulled in by another is not emitted again.
  for (const std::string_view name : shader_library_names()) {
    if (name != "vesk::hiz") all += "#import " + std::string(name) + "\n";
  }
  // Two sets stand in for all combinations: uniform lights with the options off, then clustered
  // lights with many options on at once. `MORPH` is in neither and is compiled through the entry
  // for `vesk::skin_palette`.
  list.push_back({"every module", all,
                  {ShaderDefs().with_value("CLUSTER_UNIFORM_LIGHTS", 4),
                   ShaderDefs()
                       .with("CLUSTERED")
                       .with_value("CLUSTER_RECORD_WORDS", 16)
                       .with("PCSS")
                       .with("ENCODED_LUTS")
                       .with("DEPTH_FLOAT")
                       .with("SKIN_PALETTE_TEXTURE")
                       .with("BLOCK_TEXTURES")
                       .with_value("BLOCK_HANDLE_BASE", 4096)
                       .with_value("BLOCK_LAYERS_MAX", 16)
                       .with("LINEAR_COLOUR")}});
  // The functions used, so their signatures are checked against real calls.
  list.push_back({"callers", R"wgsl(#import vesk::fullscreen
#import vesk::color
#import vesk::brdf
#import vesk::ui_instance_kind
@fragment
fn fs_main(in: FullscreenOut) -> @location(0) vec4<f32> {
  let f = vesk_fresnel(vec3<f32>(0.04), vec3<f32>(1.0), 0.5);
  let spec = vesk_d_ggx(0.9, 0.5) * vesk_v_smith(0.8, 0.7, 0.5) * f;
  let sheen = vesk_d_charlie(0.9, 0.5) * vesk_v_neubelt(0.8, 0.7);
  let ms = vesk_multiscatter(vec3<f32>(0.04), vec3<f32>(1.0), 0.9, 0.8, 0.85);
  let c = vesk_srgb_encode(vesk_srgb_decode(spec + ms + vec3<f32>(sheen)));
  let k = f32(K_COLOR - K_RECT) / 15.0;
  return vec4<f32>(c * vesk_luminance(c), vesk_max3(c) * k + in.uv.x);
}
)wgsl"});
  // A lit scene fragment calling the scene modules the way the renderer's programs do.
  const ShaderDefs clustered = ShaderDefs().with("CLUSTERED").with_value("CLUSTER_RECORD_WORDS", 32);
  // The probe grid prelude comes first because `vesk::ddgi` is among the imports. `vesk::hiz` is
  // imported and `vesk::scene_depth` left out, since both declare `vesk_linear_depth`. The entry
  // point is a fragment shader, the stage where WGSL allows `dpdx` and `dpdy`.
  list.push_back({"scene callers", std::string(vesk_render_testing::probe_grid_prelude) + R"wgsl(#import vesk::scene_view
#import vesk::brdf
#import vesk::instance
#import vesk::material
#import vesk::procedural_material
#import vesk::vertex_pack
#import vesk::skin_palette
#import vesk::lights
#import vesk::shadows
#import vesk::ddgi
#import vesk::atmosphere
#import vesk::stylised_sky
#import vesk::lut_pack
#import vesk::hiz
@group(1) @binding(2) var<uniform> sky_block: VeskStylisedSky;
@group(1) @binding(3) var depth_pyramid: texture_2d<f32>;
@fragment
fn fs_main(@builtin(position) frag: vec4<f32>, @location(0) world: vec3<f32>, @location(1) uv0: vec2<f32>,
           @location(2) @interpolate(flat) entry: u32) -> @location(0) vec4<f32> {
  let extra = vesk_instance_extra(vesk_uniform_u32(entry));
  let model = vesk_instance_model(vec4<f32>(1.0), vec4<f32>(0.0), vec4<f32>(0.0));
  let tint = vesk_instance_tint(vec4<f32>(0.5), extra.params.w);
  let m = vesk_material_load(extra.ids.x);
  var uv: VeskUv;
  uv.uv0 = uv0;
  uv.dx0 = dpdx(uv0);
  uv.dy0 = dpdy(uv0);
  let base = vesk_material_map(m, VESK_MAP_BASE, uv) * m.base_color * tint;
  let data = vesk_material_data_uv(m, VESK_MAP_METALLIC_ROUGHNESS, uv);
  let surface = vesk_procedural(m, uv0, uv0, world, vec3<f32>(0.0, 1.0, 0.0), 0.5, base.rgb);
  let frame = vesk_unpack_frame(vec2<f32>(1.0, 0.0));
  let n = vesk_procedural_normal(vesk_oct_unpack(vec2<f32>(0.1, 0.2)), mat3x3<f32>(), surface.slope) * frame.handed;
  let skin = vesk_skin_matrix(vec4<u32>(0u), vec4<u32>(0u), vec4<f32>(1.0, 0.0, 0.0, 0.0)) * model;
  let range = vesk_light_range(frag.xy, world);
  var lit = vec3<f32>(0.0);
  for (var k = 0u; k < range.count; k = k + 1u) {
    let light = vesk_light_at(range, k);
    let incident = vesk_cluster_light(light, world);
    let shadow = vesk_local_shadow(k, light.outer_kind.y > 0.5, light.position_range.xyz, world, n);
    lit = lit + incident.radiance * max(dot(n, incident.direction), 0.0) * shadow;
  }
  let decal = vesk_decal_row(range, 0u);
  let key = vesk_key_shadow(world, n) * u.key_color.rgb * vesk_d_ggx(0.5, data.g);
  let gi = vesk_ddgi_sample(world, n);
  let sky = vesk_sky_stylised(sky_block, vesk_oct_decode(uv0));
  let trace = vesk_hiz_trace(depth_pyramid, u.view_proj, u.inv_view_proj, world, n, 10.0, 0.1, 32u);
  let back = vesk_reproject(u.prev_view_proj, vesk_world_at(u.inv_view_proj, uv0, 0.5));
  let phase = vesk_henyey_greenstein(0.5, 0.7) * vesk_phase_rayleigh(0.5);
  let packed = vesk_volume_pack(vec4<f32>(lit + key + gi, phase), frag.xy);
  let clip = vesk_jittered(u.view_proj * skin * vec4<f32>(vesk_bend(world), 1.0));
  return vec4<f32>(packed.rgb + sky + surface.emissive + vec3<f32>(select(0.0, back.x, trace.hit)),
                   vesk_uniform_f32(clip.w + f32(decal)));
}
)wgsl",
                  {clustered, clustered.with("PCSS").with("ENCODED_LUTS").with("LINEAR_COLOUR")}});
  const ShaderDefs plain;
  // Two independent switches give four sets, so both are also compiled together.
  list.push_back({"ui", std::string(ui_program_wgsl()),
                  {plain, plain.with("REPLACE"), plain.with("EMISSIVE"), plain.with("REPLACE").with("EMISSIVE")}});
  return list;
}

TEST(ShaderPrograms, EveryProgramExpandsAndCompilesInEachVariant) {
  const auto& made = vesk_render_testing::shared_context(Backend::null);
  VESK_END_TEST_WITHOUT(made);
  const GpuContext& context = **made;
  for (const Program& program : programs()) {
    for (const ShaderDefs& defs : program.variants) {
      SCOPED_TRACE(program.label);
      auto expanded = preprocess_shader(program.wgsl, defs);
      // This exit comes before the error scope is pushed, so a failed expansion leaves no scope
      // open on the shared device.
      ASSERT_TRUE(expanded) << to_string(expanded.error());
      // Module creation does not return a compile error; the device reports it to the innermost
      // matching scope. The scope must therefore be open before the call and popped after it, once
      // per variant, so an error is charged to the right text.
      context.device.push_error_scope(vesk_gpu::ErrorFilter::validation);
      context.device.create_shader_module({program.label, *expanded});
      const std::optional<ScopeError> error = vesk_gpu::block_on(pop_error_scope_boxed(context.device));
      // The message is read only when the check fails, which is when `error` holds a value. EXPECT
      // lets the remaining programs compile, so one run lists every rejected variant.
      EXPECT_FALSE(error) << error->message;
    }
  }
}

}  // namespace
