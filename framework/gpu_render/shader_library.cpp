/*
 * Serves WGSL module texts by exact name from a constant table whose entries hold either the
 * address of a fixed text or a generator function. A lookup turns the name into a table index, and
 * that same index picks the slot holding a generated text, so the table and the slot array run in
 * parallel and must keep the same length. A generated text is made under its slot's once flag and
 * then kept for the rest of the process. The public name list is derived from the table at compile
 * time, so the two cannot drift apart.
 */
#include "framework/gpu_render/shader_library.h"

#include <array>
#include <atomic>
#include <mutex>

#include <fmt/format.h>

#include "framework/gpu_render/scene_shader_modules.h"
#include "framework/gpu_render/ui_instance_kind.h"
#include "framework/math/pigment.h"
#include "framework/random/noise/wgsl.h"

namespace vesk_render {
namespace {

// The three weights add up to 1, so a grey input keeps its value: (0.5, 0.5, 0.5) gives 0.5.
constexpr std::string_view color_module = R"wgsl(// Rec. 709 luminance of a linear colour.
fn vesk_luminance(c: vec3<f32>) -> f32 {
  return dot(c, vec3<f32>(0.2126, 0.7152, 0.0722));
}
)wgsl";

// Vertex index 0, 1, 2 gives (-1, -1), (3, -1), (-1, 3): one triangle over the whole target, uv
// from the top-left texel.
constexpr std::string_view fullscreen_module = R"wgsl(struct FullscreenOut {
  @builtin(position) clip: vec4<f32>,
  @location(0) uv: vec2<f32>,
};

@vertex
fn vs_fullscreen(@builtin(vertex_index) i: u32) -> FullscreenOut {
  let p = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u)) * 2.0 - 1.0;
  var out: FullscreenOut;
  out.clip = vec4<f32>(p, 0.0, 1.0);
  out.uv = vec2<f32>(0.5 * p.x + 0.5, 0.5 - 0.5 * p.y);
  return out;
}
)wgsl";

// The prelude of the UI effect-group programs. `Fx` is 256 bytes in the uniform layout: a 0,
// b 16, c 32, color 48, p 64, box_rect 80, q 96, m 112 (five rows), stops 192 (four).
constexpr std::string_view ui_group_module = R"wgsl(struct Fx {
  a: vec4<i32>,
  b: vec4<i32>,
  c: vec4<i32>,
  color: vec4<f32>,
  p: vec4<f32>,
  box_rect: vec4<f32>,
  q: vec4<f32>,
  m: array<vec4<f32>, 5>,
  stops: array<vec4<f32>, 4>,
};

@group(0) @binding(0) var<uniform> fx: Fx;
@group(0) @binding(1) var src: texture_2d<f32>;
@group(0) @binding(2) var aux: texture_2d<f32>;

@vertex
fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
  let p = vec2<f32>(f32((i << 1u) & 2u), f32(i & 2u)) * 2.0 - 1.0;
  return vec4<f32>(p, 0.0, 1.0);
}

// Whether region pixel `p` lies inside the region (fx.a.zw pixels).
fn inside(p: vec2<i32>) -> bool {
  return all(p >= vec2<i32>(0)) && all(p < fx.a.zw);
}

// The auxiliary image's texel for region pixel `p` (the image starts at fx.c.xy in `aux` and is
// fx.c.zw pixels); zero outside the region or the image.
fn aux_at(p: vec2<i32>) -> vec4<f32> {
  if (!inside(p) || any(p >= fx.c.zw)) {
    return vec4<f32>(0.0);
  }
  return textureLoad(aux, fx.c.xy + p, 0);
}
)wgsl";

// The small constants keep the divisions finite. With r = 0 and n_dot_h = 1, vesk_d_ggx has a2 = 0
// and d = 0, and the 1e-7 turns 0/0 into 0. vesk_v_smith returns early when either cosine clamps
// to 0, and its roughness floor of 0.04 keeps a2 above 0. The sRGB pair clamps first because
// `select` evaluates both branches, and `pow` needs a base that is not negative.
constexpr std::string_view brdf_module = R"wgsl(const VESK_PI: f32 = 3.14159265;

// GGX (Trowbridge-Reitz) distribution of perceptual roughness r.
fn vesk_d_ggx(n_dot_h: f32, r: f32) -> f32 {
  let alpha = r * r;
  let a2 = alpha * alpha;
  let d = n_dot_h * n_dot_h * (a2 - 1.0) + 1.0;
  return a2 / (VESK_PI * d * d + 1e-7);
}

// Height-correlated Smith visibility: G / (4 n.v n.l).
fn vesk_v_smith(n_dot_v: f32, n_dot_l: f32, r: f32) -> f32 {
  let v = clamp(n_dot_v, 0.0, 1.0);
  let l = clamp(n_dot_l, 0.0, 1.0);
  if (v == 0.0 || l == 0.0) {
    return 0.0;
  }
  let alpha = clamp(r, 0.04, 1.0) * clamp(r, 0.04, 1.0);
  let a2 = alpha * alpha;
  let gv = l * sqrt(a2 + (1.0 - a2) * v * v);
  let gl = v * sqrt(a2 + (1.0 - a2) * l * l);
  return 0.5 / (gv + gl);
}

// Schlick's Fresnel with an f90 term.
fn vesk_fresnel(f0: vec3<f32>, f90: vec3<f32>, v_dot_h: f32) -> vec3<f32> {
  return f0 + (f90 - f0) * pow(1.0 - clamp(v_dot_h, 0.0, 1.0), 5.0);
}

// A Kulla-Conty energy-compensation lobe from the directional albedos ev, el and their average.
fn vesk_multiscatter(f0: vec3<f32>, f90: vec3<f32>, ev: f32, el: f32, average: f32) -> vec3<f32> {
  let favg = f0 + (f90 - f0) / 21.0;
  let e = clamp(average, 0.0, 1.0);
  let shape = (1.0 - clamp(ev, 0.0, 1.0)) * (1.0 - clamp(el, 0.0, 1.0)) / (VESK_PI * max(1.0 - e, 1e-6));
  return shape * favg * favg * e / max(vec3<f32>(1.0) - favg * (1.0 - e), vec3<f32>(1e-6));
}

// Charlie sheen distribution.
fn vesk_d_charlie(n_dot_h: f32, r: f32) -> f32 {
  let alpha = max(r * r, 1e-4);
  let sin2 = max(1.0 - n_dot_h * n_dot_h, 0.0078125);
  return (2.0 + 1.0 / alpha) * pow(sin2, 0.5 / alpha) / (2.0 * VESK_PI);
}

// Neubelt's sheen visibility.
fn vesk_v_neubelt(n_dot_v: f32, n_dot_l: f32) -> f32 {
  return clamp(1.0 / (4.0 * (n_dot_l + n_dot_v - n_dot_l * n_dot_v) + 1e-5), 0.0, 1.0);
}

fn vesk_max3(v: vec3<f32>) -> f32 {
  return max(v.x, max(v.y, v.z));
}

// The sRGB transfer functions, on values clamped to [0, 1].
fn vesk_srgb_decode(c: vec3<f32>) -> vec3<f32> {
  let x = clamp(c, vec3<f32>(0.0), vec3<f32>(1.0));
  return select(pow((x + 0.055) / 1.055, vec3<f32>(2.4)), x / 12.92, x <= vec3<f32>(0.04045));
}

fn vesk_srgb_encode(c: vec3<f32>) -> vec3<f32> {
  let x = clamp(c, vec3<f32>(0.0), vec3<f32>(1.0));
  return select(1.055 * pow(x, vec3<f32>(1.0 / 2.4)) - 0.055, x * 12.92, x <= vec3<f32>(0.0031308));
}
)wgsl";

// A generated module: its text made once, at the first lookup.
struct Generated {
  // Guards the writes to `text`. A caller that returns from call_once sees the finished text, so
  // `text` itself needs no atomic.
  std::once_flag once;
  // A view only: the characters belong to the generator's own storage and must stay valid for the
  // rest of the process, since callers are handed this view.
  std::string_view text;
  // Atomic because shader_library_builds reads it without passing through `once`, possibly while
  // another thread is building.
  std::atomic<std::size_t> builds{0};
};

// Each entry sets exactly one of `fixed` and `generate`. The lookup tests `generate` and otherwise
// dereferences `fixed`, so an entry with neither would dereference null.
struct Module {
  std::string_view name;
  // The text of a fixed module; held by address, so that the registry is a constant table even
  // for the texts of other files.
  const std::string_view* fixed = nullptr;
  std::string_view (*generate)() = nullptr;  // set for a generated module
};

// The generator hands out a view, so the string behind it must persist. It is allocated once and
// never deleted; a local string would leave the view dangling on return, and a static string
// object would be destroyed at exit.
std::string_view make_ui_instance_kind() {
  static const std::string* const text = new std::string(ui_instance_kind_module());
  return *text;
}
// The result is stored in the slot as a view with no copy made here, so the noise source must keep
// its text alive. The same holds for the pigment text below.
std::string_view make_noise() { return vesk_random::noise_wgsl_source(); }
std::string_view make_pigment() { return vesk_math::pigment_wgsl_source(); }

// In the order of the library's table: the UI and foundation modules, then the scene modules.
constexpr std::array<Module, 24> modules{{
    {"vesk::color", &color_module},
    {"vesk::fullscreen", &fullscreen_module},
    {"vesk::octahedral", &scene_modules::octahedral},
    {"vesk::ui_instance_kind", {}, &make_ui_instance_kind},
    {"vesk::ui_group", &ui_group_module},
    {"vesk::pigment", {}, &make_pigment},
    {"vesk::noise", {}, &make_noise},
    {"vesk::brdf", &brdf_module},
    {"vesk::atmosphere", &scene_modules::atmosphere},
    {"vesk::stylised_sky", &scene_modules::stylised_sky},
    {"vesk::lut_pack", &scene_modules::lut_pack},
    {"vesk::scene_view", &scene_modules::scene_view},
    {"vesk::scene_table", &scene_modules::scene_table},
    {"vesk::instance", &scene_modules::instance},
    {"vesk::material", &scene_modules::material},
    {"vesk::procedural_material", &scene_modules::procedural_material},
    {"vesk::vertex_pack", &scene_modules::vertex_pack},
    {"vesk::morph", &scene_modules::morph},
    {"vesk::skin_palette", &scene_modules::skin_palette},
    {"vesk::lights", &scene_modules::lights},
    {"vesk::shadows", &scene_modules::shadows},
    {"vesk::scene_depth", &scene_modules::scene_depth},
    {"vesk::hiz", &scene_modules::hiz},
    {"vesk::ddgi", &scene_modules::ddgi},
}};

// Filled by a lambda run at compile time. The array has static storage, so the span that
// shader_library_names returns stays valid.
constexpr std::array<std::string_view, modules.size()> module_names = [] {
  std::array<std::string_view, modules.size()> names{};
  for (std::size_t i = 0; i < modules.size(); ++i) names[i] = modules[i].name;
  return names;
}();

// One slot per registry entry; never freed, so the texts outlive every caller.
std::array<Generated, modules.size()>& generated_slots() {
  // The language runs this initialisation once even when first calls race. The slots are
  // constructed in place, as a once_flag can be neither copied nor moved.
  static auto* const slots = new std::array<Generated, modules.size()>();
  return *slots;
}

// Gives the position rather than the entry, because the caller also needs it to pick the slot. The
// scan stops at the first match, so a second entry with the same name would never be reached.
std::optional<std::size_t> index_of(std::string_view name) {
  for (std::size_t i = 0; i < modules.size(); ++i) {
    const std::string_view candidate = modules[i].name;
    if (candidate.size() == name.size() && candidate == name) return i;
  }
  return std::nullopt;
}

}  // namespace

// Makes a fresh string on each call and does not touch the build count; shader_library serves the
// kept copy instead. A kind named K_A with value 3 would give `const K_A: u32 = 3u;`.
std::string ui_instance_kind_module() {
  std::string text;
  for (const UiInstanceKind& kind : ui_instance_kinds) {
    text += fmt::format("const {}: u32 = {}u;\n", kind.name, kind.value);
  }
  return text;
}

std::optional<std::string_view> shader_library(std::string_view name) {
  const std::optional<std::size_t> index = index_of(name);
  if (!index) return std::nullopt;
  const Module& module = modules[*index];
  // Fixed modules leave here before any slot is touched, which is why their build count stays 0.
  if (module.generate == nullptr) return *module.fixed;
  Generated& slot = generated_slots()[*index];
  // Racing first callers wait here until the one build ends. If the generator throws, the flag
  // stays unset, the exception reaches the caller and the next lookup tries again; the count rises
  // only after a finished build.
  std::call_once(slot.once, [&] {
    slot.text = module.generate();
    slot.builds.fetch_add(1);
  });
  return slot.text;
}

std::span<const std::string_view> shader_library_names() { return module_names; }

// Only reads the counter, so asking never triggers a build. An unknown name gives 0 too, the same
// answer as a generated module not looked up yet.
std::size_t shader_library_builds(std::string_view name) {
  const std::optional<std::size_t> index = index_of(name);
  return index ? generated_slots()[*index].builds.load() : 0;
}

}  // namespace vesk_render
