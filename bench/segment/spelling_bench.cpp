// convert_script_and_spelling per call, beside the same OpenCC conversion called directly, on a
// dictation-sized mixed text; and the paths that never reach OpenCC.
#include <benchmark/benchmark.h>

#include <SimpleConverter.hpp>

#include <string>

#include "core/spelling/spelling.h"

namespace {

// Whole passages are added until the text reaches 2,000 bytes, not characters, so it ends a little
// above that and never inside a UTF-8 character.
std::string mixed_text() {
  std::string t;
  while (t.size() < 2000) {
    t += "我哋今日去睇戲，这个软件的颜色好靓。The color of the theater was gray, and we organized "
         "a meeting at the center. 台湾的朋友话里面好热闹。";
  }
  return t;
}

std::string latin_text() {
  std::string t;
  while (t.size() < 2000) t += "My favorite color is gray; we traveled to the theater and canceled the dialog. ";
  return t;
}

void BM_ConvertScriptAndSpelling(benchmark::State& state) {
  const std::string text = mixed_text();
  // An untimed call with the same Chinese variant, so that anything set up on first use is not
  // counted in the loop.
  murmel::convert_script_and_spelling("预热", murmel::ChineseVariant::Hk, murmel::EnglishSpelling::None);
  for (auto _ : state) {
    // This also asks for British spelling, which the direct conversion below does not do, so the
    // difference between the two includes that work.
    benchmark::DoNotOptimize(
        murmel::convert_script_and_spelling(text, murmel::ChineseVariant::Hk, murmel::EnglishSpelling::Gb));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ConvertScriptAndSpelling);

void BM_OpenccDirect(benchmark::State& state) {
  const std::string text = mixed_text();
  // Loading the configuration and its dictionaries happens once, here; the loop times Convert
  // alone.
  const opencc::SimpleConverter converter("s2hk.json");
  for (auto _ : state) benchmark::DoNotOptimize(converter.Convert(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_OpenccDirect);

// Passes the same arguments as the mixed benchmark, but the text has no Chinese characters, which
// leaves the spelling work on words such as "color" and "traveled".
void BM_SpellingOnlyLatin(benchmark::State& state) {
  const std::string text = latin_text();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        murmel::convert_script_and_spelling(text, murmel::ChineseVariant::Hk, murmel::EnglishSpelling::Gb));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SpellingOnlyLatin);

}  // namespace
