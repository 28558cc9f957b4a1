// Bytes per second of reading and writing JSON, this module beside nlohmann-json; and the compact
// write of the large document with both alternating, printing their time ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "framework/json/json.h"

namespace {

// A settings file of about 2 KB, laid out as the application writes it.
const std::string& settings_text() {
  static const std::string text = [] {
    // In the raw literal, sequences such as \n and \" stay as two characters and reach the parser
    // as JSON escapes.
    auto tree = vesk_json::parse_tree(R"({
  "version": 7,
  "shortcuts": {"dictate": [{"keys": ["fn"], "trigger": "hold"}],
                "translate": [{"keys": ["fn", "left_shift"], "trigger": "hold"}],
                "ask": [{"keys": ["fn", "space"], "trigger": "hold"}],
                "command": [{"keys": ["fn", {"char": "k"}], "trigger": "toggle"}]},
  "interface_language": "en-US", "languages": ["en-US", "zh-HK", "fr-FR"], "spacing": "add",
  "translate_targets": ["en", "zh-TW"],
  "speech": {"mode": "auto", "preview": {"service": "murmel", "model": "soniox/stt-rt-v5"},
             "final_text": {"service": "murmel_file", "model": "gpt-transcribe"},
             "fallback": {"service": "murmel_file", "model": "gpt-transcribe"},
             "segmenter": {"min_silence_ms": 300, "min_segment_ms": 1000, "long_segment_ms": 3000,
                           "short_silence_ms": 200, "max_segment_ms": 12000, "sentence_pause_ms": 700}},
  "cleanup": {"enabled": true, "endpoint": "murmel", "model": "deepseek/deepseek-v4.1-flash"},
  "vocabulary": [
    {"term": "Kubernetes", "spoken": ["cube ernetes", "kubernetis"], "replacement": null, "source": "manual",
     "occurrences": 12, "confidence": 0.95, "app_category": "development"},
    {"term": "PostgreSQL", "spoken": ["postgres q l"], "replacement": "Postgres", "source": "learned_from_edit",
     "occurrences": 3, "confidence": 0.75, "app_category": null},
    {"term": "深圳", "spoken": [], "replacement": null, "source": "context", "occurrences": 0,
     "confidence": 1.0, "app_category": "messaging"},
    {"term": "Zoë \"the\" editor", "spoken": ["zoey"], "replacement": null, "source": "team", "occurrences": 41,
     "confidence": 0.5, "app_category": "mail"}],
  "snippets": [{"trigger": "my address", "expansion": "1 Infinite Loop\nCupertino, CA 95014"},
               {"trigger": "sig", "expansion": "Best regards,\n\tSam"}],
  "app_styles": [{"app_id": "com.apple.mail", "category": "mail", "style": "written"},
                 {"app_id": "com.tinyspeck.slackmacgap", "category": "messaging", "style": "colloquial"},
                 {"app_id": "com.microsoft.VSCode", "category": "development", "style": null}],
  "deadlines": {"final_ms": 3000, "cleanup_ms": 900, "rewrite_ms": 8000, "connect_ms": 3000, "segment_ms": 8000},
  "short_utterance_units": 24, "microphone": "MacBook Pro Microphone", "mic_warm_secs": 60,
  "interaction_sounds": true, "mute_other_audio": false, "appearance": "system", "launch_at_login": true,
  "show_in_dock": false
})");
    // Writing the parsed tree again replaces the literal's hand-made line breaks with the writer's
    // own, so the parse benchmarks read text in the form `write_pretty` gives it.
    return vesk_json::write_pretty(*tree);
  }();
  return text;
}

// About 10 MB of records: strings with escapes and non-ASCII text, integers, floats, nesting.
const std::string& large_text() {
  // Built once, on the first call. The library may enter a benchmark function several times while
  // it settles the iteration count, and each entry gets the same string.
  static const std::string text = [] {
    // The fixed seed repeats the same document from run to run of one build. Several `rng()` calls
    // stand among the arguments of a single format call, where C++ leaves their order open, so
    // another compiler may place the values differently.
    std::mt19937_64 rng(42);
    // These are pasted between quotes as they are, so they must already be valid JSON string
    // content: the fifth entry holds a backslash before its quote, and the sixth a backslash and a
    // t, not a tab character.
    static const char* words[] = {"alpha", "beta", "中文", "naïve", "quote\\\"d", "tab\\t", "emoji 😀", "path/to"};
    std::string out = "[";
    // The size is tested before each record, so the text passes 10,000,000 bytes by less than one
    // record, plus the closing bracket. `i` only decides whether a separator is needed.
    for (int i = 0; out.size() < 10'000'000; ++i) {
      if (i > 0) out += ",\n";
      // Doubled braces are fmt's escape for a literal one. An offset drawn as 0 is written -0,
      // which JSON allows. Since 997 is prime, the score has a fractional part unless its
      // numerator is a multiple of 997.
      out += fmt::format(R"({{"id": {}, "offset": -{}, "score": {}, "name": "{} {}", "tags": [)", rng() % 100000,
                         rng() % 5000, vesk_json::format_f64(static_cast<double>(rng() % 1000000) / 997.0),
                         words[rng() % 8], words[rng() % 8]);
      for (int t = 0; t < 4; ++t) out += fmt::format("{}\"{}\"", t ? ", " : "", words[rng() % 8]);
      // The four closing braces at the end come out as two: one ends `nested`, the other the
      // record.
      out += fmt::format(R"(], "nested": {{"ok": {}, "none": null, "levels": [[1, 2], [3.5e-7]]}}}})",
                         rng() % 2 ? "true" : "false");
    }
    out += "]";
    return out;
  }();
  return text;
}

// The tree is a local of the loop body, so the time includes destroying it as well as building it;
// `parse_nlohmann` does the same.
void parse_vesk(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto tree = vesk_json::parse_tree(text);
    benchmark::DoNotOptimize(tree);
  }
  // The rate is over input bytes: 1,000 iterations of a 2,000-byte text count as 2,000,000 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void parse_nlohmann(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto tree = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The text is parsed once, outside the timed loop. Each iteration starts a new writer, so growing
// its output buffer is part of the measured cost.
void write_vesk(benchmark::State& state, const std::string& text, vesk_json::Layout layout) {
  const auto tree = *vesk_json::parse_tree(text);
  std::size_t bytes = 0;
  for (auto _ : state) {
    vesk_json::JsonWriter out(layout);
    out.value(tree);
    // Counts the bytes produced, not those parsed: the large text has spaces and line breaks
    // between its tokens, so its length is not that of the compact output.
    bytes += out.text().size();
    benchmark::DoNotOptimize(out.text().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// `indent` goes straight to `dump`: 2 puts members on their own lines, two spaces per level, and
// -1 gives the compact form. nlohmann::json sorts object members by key, so its output can order
// them differently from the input.
void write_nlohmann(benchmark::State& state, const std::string& text, int indent) {
  const auto tree = nlohmann::json::parse(text);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = tree.dump(indent);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_ParseSettings_Vesk(benchmark::State& s) { parse_vesk(s, settings_text()); }
void BM_ParseSettings_Nlohmann(benchmark::State& s) { parse_nlohmann(s, settings_text()); }
void BM_WritePrettySettings_Vesk(benchmark::State& s) { write_vesk(s, settings_text(), vesk_json::Layout::pretty); }
void BM_WritePrettySettings_Nlohmann(benchmark::State& s) { write_nlohmann(s, settings_text(), 2); }
void BM_Parse10MB_Vesk(benchmark::State& s) { parse_vesk(s, large_text()); }
void BM_Parse10MB_Nlohmann(benchmark::State& s) { parse_nlohmann(s, large_text()); }
void BM_WriteCompact10MB_Vesk(benchmark::State& s) { write_vesk(s, large_text(), vesk_json::Layout::compact); }
void BM_WriteCompact10MB_Nlohmann(benchmark::State& s) { write_nlohmann(s, large_text(), -1); }

// Takes its own copy because sorting reorders it. An odd count gives the middle element, an even
// one the mean of the middle two: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives 2.5. There must be at
// least one value, since `middle - 1` wraps round for an empty vector.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// The compact write of the 10 MB tree, ours and nlohmann's alternating within each iteration so
// that a loaded machine slows both alike; the medians and their time ratio, ours_over_reference.
void BM_WriteCompact10MB_VeskBesideNlohmann(benchmark::State& state) {
  // Both trees come from the same text and are built before the loop, so only writing is timed.
  const auto ours_tree = *vesk_json::parse_tree(large_text());
  const auto reference_tree = nlohmann::json::parse(large_text());
  std::vector<double> ours_ms;
  std::vector<double> reference_ms;
  // Runs the callable once and returns the milliseconds it took. The writer and the string are
  // locals of the callables passed in, so releasing their buffers falls inside the measured span.
  const auto timed_ms = [](auto&& write) {
    const auto begin = std::chrono::steady_clock::now();
    write();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  };
  for (auto _ : state) {
    ours_ms.push_back(timed_ms([&] {
      vesk_json::JsonWriter out(vesk_json::Layout::compact);
      out.value(ours_tree);
      benchmark::DoNotOptimize(out.text().data());
    }));
    reference_ms.push_back(timed_ms([&] {
      const std::string out = reference_tree.dump(-1);
      benchmark::DoNotOptimize(out.data());
    }));
  }
  // Each median is taken over its own series, so the ratio compares two medians and is not the
  // median of per-iteration ratios. Medians of 8 ms and 10 ms give 0.8; below 1 means our writer
  // took less time.
  const double ours = median(ours_ms);
  const double reference = median(reference_ms);
  // The row's ordinary time column covers both writes of an iteration together; these counters
  // tell them apart.
  state.counters["ours_ms"] = ours;
  state.counters["nlohmann_ms"] = reference;
  state.counters["ours_over_reference"] = ours / reference;
}

}  // namespace

// The fixed count gives 15 samples a side, so each median is a measured value, the eighth in
// sorted order.
BENCHMARK(BM_WriteCompact10MB_VeskBesideNlohmann)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_ParseSettings_Vesk);
BENCHMARK(BM_ParseSettings_Nlohmann);
BENCHMARK(BM_WritePrettySettings_Vesk);
BENCHMARK(BM_WritePrettySettings_Nlohmann);
BENCHMARK(BM_Parse10MB_Vesk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse10MB_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCompact10MB_Vesk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCompact10MB_Nlohmann)->Unit(benchmark::kMillisecond);
