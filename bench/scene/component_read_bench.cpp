// Scene component reads: the full registry read against the typed decode alone.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "framework/json/json.h"
#include "framework/scene/scene_component_json.h"
#include "framework/scene/scene_component_registry.h"

namespace {

constexpr int kValues = 10000;

// Parsing the texts happens here, ahead of the timed loops, so the benchmarks measure reading from
// finished trees and not text parsing.
std::vector<vesk_json::JsonValue> parsed(const std::vector<std::string>& texts) {
  std::vector<vesk_json::JsonValue> out;
  out.reserve(texts.size());
  for (const std::string& text : texts) out.push_back(*vesk_json::parse_tree(text));
  return out;
}

// The static is filled on the first call and then shared, so both transform benchmarks read the
// same trees.
const std::vector<vesk_json::JsonValue>& transforms() {
  static const std::vector<vesk_json::JsonValue> values = [] {
    std::vector<std::string> texts;
    for (int i = 0; i < kValues; ++i) {
      const double angle = 0.001 * i;
      // Doubled braces print as single ones. For i = 20 the translation is [10, -5, 3] and the
      // scale [1, 3, 1]; the sine and cosine keep the rotation at unit length for every i.
      texts.push_back(fmt::format(R"({{"translation": [{}, {}, {}], "rotation": [0, {}, 0, {}], "scale": [1, {}, 1]}})",
                                  i * 0.5, -i * 0.25, i % 17, std::sin(angle), std::cos(angle), 1 + i % 3));
    }
    return parsed(texts);
  }();
  return values;
}

// The values mix two spellings: every third light has an object for its kind and its colour, the
// others a plain string and an array. So i = 3 is a spot, 4 a point and 5 a directional light.
const std::vector<vesk_json::JsonValue>& lights() {
  static const std::vector<vesk_json::JsonValue> values = [] {
    std::vector<std::string> texts;
    for (int i = 0; i < kValues; ++i) {
      if (i % 3 == 0) {
        texts.push_back(fmt::format(
            R"({{"name": "spot{}", "kind": {{"Spot": {{"inner_cone_angle": 0.1, "outer_cone_angle": 0.7}}}}, "color": {{"r": 1, "g": 0.5, "b": 0.25, "a": 1}}, "intensity": {}, "range": {}}})",
            i, i * 0.1, 5 + i % 7));
      } else {
        texts.push_back(fmt::format(R"({{"kind": "{}", "color": [1, 1, 1, 1], "intensity": {}}})",
                                    i % 3 == 1 ? "Point" : "Directional", i * 0.1));
      }
    }
    return parsed(texts);
  }();
  return values;
}

void read_full(benchmark::State& state, const char* key, const std::vector<vesk_json::JsonValue>& values) {
  const auto registry = vesk_scene::registry::build_component_registry();
  // The lookup by key is done once, outside the loop, and at() throws if the key is not
  // registered.
  const auto& registration = registry.at(key);
  for (auto _ : state) {
    for (const vesk_json::JsonValue& value : values) {
      auto planned = registration.read(value);
      if (!planned) state.SkipWithError("a value was refused");
      benchmark::DoNotOptimize(planned);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

// The same loop as read_full with the decoder called directly, so the gap between the two is what
// going through the registration adds.
template <class Decode>
void decode_only(benchmark::State& state, Decode decode, const std::vector<vesk_json::JsonValue>& values) {
  for (auto _ : state) {
    for (const vesk_json::JsonValue& value : values) {
      auto decoded = decode(value);
      if (!decoded) state.SkipWithError("a value was refused");
      benchmark::DoNotOptimize(decoded);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

void BM_TransformRegistryRead(benchmark::State& state) { read_full(state, "transform", transforms()); }
void BM_TransformDecodeOnly(benchmark::State& state) {
  decode_only(state, vesk_scene::registry::decode_transform, transforms());
}
void BM_LightRegistryRead(benchmark::State& state) { read_full(state, "light", lights()); }
void BM_LightDecodeOnly(benchmark::State& state) {
  decode_only(state, vesk_scene::registry::decode_punctual_light, lights());
}

BENCHMARK(BM_TransformRegistryRead)->Unit(benchmark::kMillisecond);
// Each pair shares its input and its unit, so the rows can be compared directly.
BENCHMARK(BM_TransformDecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LightRegistryRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LightDecodeOnly)->Unit(benchmark::kMillisecond);

}  // namespace
