// The material's JSON form on a scene's worth of materials: the text of 10,000 materials with
// every extension read into components and written back to text, each timed beside the value
// tree doing the same text alone (parsing it, writing it), so what the typed forms add to the
// tree's own cost is the ratio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/ours_beside_reference.h"
#include "framework/json/json.h"
#include "framework/render/material/material_json.h"
#include "framework/render/material_content.h"

namespace {

namespace m = vesk_render::material;
using vesk_render::material_content::MaterialIr;

constexpr std::uint32_t kMaterials = 10'000;

// Fills the optional parts of a material as well as the basic ones, so that reading and writing go
// through each extension's fields. The values depend on `n` alone, which makes the text the same
// from run to run.
MaterialIr full_material(std::uint32_t n) {
  // `f` runs from 0 to 96/97 and repeats after 97 materials, so neighbouring materials carry
  // different numbers, many of them with long decimal fractions.
  const float f = static_cast<float>(n % 97) / 97.0f;
  // Slots go from 1 to 19 and each material has a block of 20 numbers, so no two textures share
  // one: material 3 ends at 79 and material 4 starts at 81. A twentieth texture would need a
  // larger factor than 20.
  const auto texture = [&](std::uint32_t slot) {
    return m::MaterialTexture{vesk_render::AssetLease{n * 20 + slot, 1}, slot % 2,
                              m::UvTransform{{f, 0.5f}, 0.25f * f, {2.0f, 2.0f}},
                              slot % 3 == 0 ? m::TextureSampling::Linear : m::TextureSampling::Nearest};
  };
  m::Material x;
  x.base_color = {f, 0.8f, 0.7f, 1.0f};
  x.base_color_texture = texture(1);
  x.metallic = f;
  x.metallic_roughness_texture = texture(2);
  x.normal_texture = texture(3);
  x.occlusion_texture = texture(4);
  x.emissive = {0.1f, f, 0.3f, 1.0f};
  x.emissive_texture = texture(5);
  x.alpha_mode = m::alpha_mode::Mask{0.5f};
  x.specular = m::Specular{0.6f, {0.5f, 0.4f, f, 1.0f}, texture(6), texture(7)};
  x.clearcoat = m::Clearcoat{0.5f, 0.2f, texture(8), texture(9), texture(10), 0.6f};
  x.sheen = m::Sheen{{0.2f, 0.3f, 0.4f, 1.0f}, f, texture(11), texture(12)};
  x.transmission = m::Transmission{0.3f, texture(13)};
  x.volume = m::Volume{0.02f, 2.5f, {0.9f, 0.5f, 0.1f, 1.0f}, texture(14)};
  x.toon = m::Toon{texture(15), {0.4f, 0.4f, 0.5f, 1.0f}, {1.0f, 1.0f, 0.9f, 1.0f}, 0.2f, texture(16), 0.5f,
                   m::ToonThreshold{0.4f, texture(17)}, m::ToonHighlight{0.8f, 0.9f, 16.0f, 0.2f, texture(18)}, true};
  x.outline = m::Outline{{0.1f, 0.1f, 0.1f, 0.5f}, 3.0f};
  x.lightmap = m::Lightmap{texture(19), 0.8f};
  x.procedural = m::ProceduralMaterial{m::procedural_preset::Fire{}, f, 2.0f, {-0.1f, 0.2f}};
  return MaterialIr{"material-" + std::to_string(n), x};
}

// The text is built on the first call and kept for the rest of the process. The benchmarks call
// this before they start timing, so building it is not measured.
const std::string& materials_text() {
  static const std::string text = [] {
    vesk_json::JsonArray all;
    all.reserve(kMaterials);
    for (std::uint32_t n = 0; n < kMaterials; ++n) {
      all.push_back(vesk_render::material_content::material_to_json(full_material(n)));
    }
    vesk_json::JsonWriter out(vesk_json::Layout::compact);
    out.value(vesk_json::JsonValue(std::move(all)));
    return out.take();
  }();
  return text;
}

// Aborts unless the text parses to an array, which lets `read_materials` dereference `as_array()`
// without checking again.
vesk_json::JsonValue parse_or_abort(const std::string& text) {
  auto tree = vesk_json::parse_tree(text);
  if (!tree || !tree->is_array()) std::abort();
  return std::move(*tree);
}

// Goes through the same `parse_or_abort` as the reference side, so the difference between the two
// is the decoding into components. The tree is local, so freeing it is part of the measured time.
std::vector<MaterialIr> read_materials(const std::string& text) {
  vesk_json::JsonValue tree = parse_or_abort(text);
  std::vector<MaterialIr> components;
  components.reserve(tree.size());
  for (vesk_json::JsonValue& entry : *tree.as_array()) {
    // The id is held by MaterialIr beside the material rather than inside it, so it is taken from
    // the entry separately from the decoding.
    auto id = entry.take("id");
    auto material = m::decode_material(entry);
    // One bad entry ends the process, so no time is reported for a partly decoded list.
    if (!id || !id->is_string() || !material) std::abort();
    components.push_back(MaterialIr{*id->as_string(), std::move(*material)});
  }
  return components;
}

// Builds a whole JSON tree from the components first and then writes it with the compact layout
// that `write_tree` also uses. What it adds to the reference is thus the building of the tree.
std::string write_materials(const std::vector<MaterialIr>& components) {
  vesk_json::JsonArray all;
  all.reserve(components.size());
  for (const MaterialIr& component : components) {
    all.push_back(vesk_render::material_content::material_to_json(component));
  }
  vesk_json::JsonWriter out(vesk_json::Layout::compact);
  out.value(vesk_json::JsonValue(std::move(all)));
  return out.take();
}

std::string write_tree(const vesk_json::JsonValue& tree) {
  vesk_json::JsonWriter out(vesk_json::Layout::compact);
  out.value(tree);
  return out.take();
}

// Counts the length of the text once per iteration, also in the benchmark that both reads and
// writes it.
void set_text_bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(materials_text().size()));
  state.counters["text_bytes"] = static_cast<double>(materials_text().size());
}

// Text to components and back to text, beside text to tree and back to text.
void BM_MaterialsReadAndWriteBesideTree(benchmark::State& state) {
  const std::string& text = materials_text();
  // The temporaries die at the end of each lambda's statement, so both sides also pay for freeing
  // what they built.
  bench_common::time_ours_beside_reference(
      state, [&] { benchmark::DoNotOptimize(write_materials(read_materials(text))); },
      [&] { benchmark::DoNotOptimize(write_tree(parse_or_abort(text))); }, bench_common::kMilliseconds);
  set_text_bytes(state);
}
// With manual time the library reports the durations it is given instead of its own clock, which
// would lump both lambdas of an iteration together.
BENCHMARK(BM_MaterialsReadAndWriteBesideTree)->UseManualTime()->Unit(benchmark::kMillisecond);

// Text to components beside text to tree.
void BM_MaterialsReadBesideParse(benchmark::State& state) {
  const std::string& text = materials_text();
  bench_common::time_ours_beside_reference(
      state, [&] { benchmark::DoNotOptimize(read_materials(text)); },
      [&] { benchmark::DoNotOptimize(parse_or_abort(text)); }, bench_common::kMilliseconds);
  set_text_bytes(state);
}
BENCHMARK(BM_MaterialsReadBesideParse)->UseManualTime()->Unit(benchmark::kMillisecond);

// Components to text beside the tree of the same text to text.
void BM_MaterialsWriteBesideTreeWrite(benchmark::State& state) {
  // Components and tree come from the same text and are prepared before timing. Both lambdas just
  // read them, so each iteration writes the same content.
  const std::vector<MaterialIr> components = read_materials(materials_text());
  const vesk_json::JsonValue tree = parse_or_abort(materials_text());
  bench_common::time_ours_beside_reference(
      state, [&] { benchmark::DoNotOptimize(write_materials(components)); },
      [&] { benchmark::DoNotOptimize(write_tree(tree)); }, bench_common::kMilliseconds);
  set_text_bytes(state);
}
BENCHMARK(BM_MaterialsWriteBesideTreeWrite)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
