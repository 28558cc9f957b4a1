// Reading a generated glTF document of about 5 MB into the document records, beside nlohmann-json
// parsing the same text into its untyped tree; and the JSON module's own value tree of that text
// beside the same reference, which shows what the typed records add. The counters hold both
// medians and their ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include <fmt/format.h>

#include "bench/common/ours_beside_reference.h"
#include "framework/assets/gltf/data.h"

namespace {

// Many nodes, meshes, accessors, materials and animations, as an exported scene has them.
const std::string& document_text() {
  // Built on the first call and then shared, so both benchmarks parse the same bytes. They call
  // this before they start timing, which keeps the generation out of the measurements.
  static const std::string text = [] {
    // A fixed seed makes the generator give the same sequence in every run, so sizes and times
    // stay comparable between runs.
    std::mt19937 rng(7);
    // Values run from 0 to 99999 / 997, about 100.3. Dividing by 997 mostly gives long fractions,
    // so the parsers have many digits to convert per number.
    auto number = [&] { return fmt::format("{}", static_cast<double>(rng() % 100000) / 997.0); };
    std::string out = R"({"asset":{"version":"2.0","generator":"bench"},"scene":0,"scenes":[{"nodes":[0]}])";
    const int count = 3000;
    out += R"(,"nodes":[)";
    for (int i = 0; i < count; ++i) {
      if (i > 0) out += ',';
      // Children are numbered as in a binary heap: node 0 gets 1 and 2, node 1499 gets 2999 and 0,
      // and from node 1500 on both entries are 0, so each index stays below count. Doubled braces
      // are fmt's escape for a single one; the pieces appended without fmt::format use single
      // braces.
      out += fmt::format(
          R"({{"name":"node_{}","mesh":{},"children":[{},{}],"translation":[{},{},{}],"rotation":[0,0,{},1],"scale":[1,1,1],"extras":{{"tag":"x"}}}})",
          i, i, 2 * i + 1 < count ? 2 * i + 1 : 0, 2 * i + 2 < count ? 2 * i + 2 : 0, number(), number(), number(),
          number());
    }
    out += R"(],"meshes":[)";
    for (int i = 0; i < count; ++i) {
      if (i > 0) out += ',';
      // Each mesh takes four accessors in a row, the last one 11996 to 11999, which is why the
      // accessor loop runs to 4 * count. The modulus of 64 has to match the number of materials
      // written below.
      out += fmt::format(
          R"({{"name":"mesh_{}","primitives":[{{"attributes":{{"POSITION":{},"NORMAL":{},"TEXCOORD_0":{}}},"indices":{},"material":{},"mode":4}}],"extras":{{"targetNames":["a","b"]}}}})",
          i, 4 * i, 4 * i + 1, 4 * i + 2, 4 * i + 3, i % 64);
    }
    out += R"(],"accessors":[)";
    for (int i = 0; i < 4 * count; ++i) {
      if (i > 0) out += ',';
      out += fmt::format(
          R"({{"bufferView":{},"byteOffset":{},"componentType":5126,"count":{},"type":"VEC3","min":[{},{},{}],"max":[{},{},{}]}})",
          i, (i % 7) * 12, 100 + i % 900, number(), number(), number(), number(), number(), number());
    }
    out += R"(],"bufferViews":[)";
    // One view for each accessor, laid end to end: the last ends at 12000 * 1200 = 14,400,000
    // bytes, inside the buffer length declared at the end of the document.
    for (int i = 0; i < 4 * count; ++i) {
      if (i > 0) out += ',';
      out += fmt::format(R"({{"buffer":0,"byteOffset":{},"byteLength":{},"target":34962}})", i * 1200, 1200);
    }
    out += R"(],"materials":[)";
    for (int i = 0; i < 64; ++i) {
      if (i > 0) out += ',';
      out += fmt::format(
          R"({{"name":"mat_{}","pbrMetallicRoughness":{{"baseColorFactor":[{},{},{},1],"baseColorTexture":{{"index":{}}},"metallicFactor":0.5}},"normalTexture":{{"index":{},"scale":1}},"extensions":{{"KHR_materials_ior":{{"ior":1.4}}}}}})",
          i, number(), number(), number(), i, i);
    }
    out += R"(],"animations":[{"channels":[)";
    for (int i = 0; i < count; ++i) {
      if (i > 0) out += ',';
      out += fmt::format(R"({{"sampler":{},"target":{{"node":{},"path":"rotation"}}}})", i, i);
    }
    out += R"(],"samplers":[)";
    // Channel i names sampler i, so this loop must run as often as the one above. The highest
    // output is accessor 3000, well within the 12000 written.
    for (int i = 0; i < count; ++i) {
      if (i > 0) out += ',';
      out += fmt::format(R"({{"input":{},"output":{},"interpolation":"LINEAR"}})", i, i + 1);
    }
    out += R"(]}],"buffers":[{"uri":"scene.bin","byteLength":100000000}]})";
    return out;
  }();
  return text;
}

void read_root_beside_nlohmann(benchmark::State& state) {
  const std::string& text = document_text();
  // Reads the document once before timing, so that a rejected document is reported instead of its
  // early exit being timed as a fast read.
  if (auto check = vesk_assets::gltf::read_gltf_root(text); !check) {
    state.SkipWithError(vesk_json::to_string(check.error()).c_str());
    return;
  }
  bench_common::time_ours_beside_reference(
      state,
      [&] {
        // The result is destroyed when the lambda returns, so releasing the records belongs to the
        // call, just as releasing the tree does on the reference side.
        auto root = vesk_assets::gltf::read_gltf_root(text);
        benchmark::DoNotOptimize(root);
      },
      [&] {
        auto tree = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(tree);
      },
      bench_common::kMilliseconds);
  state.counters["document_mb"] = static_cast<double>(text.size()) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(read_root_beside_nlohmann)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The share of the untyped tree in the read: the JSON module's value tree of the same text.
void value_tree_beside_nlohmann(benchmark::State& state) {
  // The text and the reference parse are the same as in read_root_beside_nlohmann, so the two
  // ratios can be set against each other.
  const std::string& text = document_text();
  bench_common::time_ours_beside_reference(
      state,
      [&] {
        auto tree = vesk_json::parse_tree(text);
        benchmark::DoNotOptimize(tree);
      },
      [&] {
        auto tree = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(tree);
      },
      bench_common::kMilliseconds);
}
BENCHMARK(value_tree_beside_nlohmann)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
