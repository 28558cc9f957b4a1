// Per-call cost of the cleanup that runs without a model: vocabulary, then the text rules (Chinese
// script, English spelling, fillers, punctuation, spacing), on a 2,000-character mixed dictation
// with a 1,000-entry vocabulary. The reference rows run OpenCC and ICU alone over the same text.
//
// Targets: BM_WholePipeline (the text needs Chinese conversion) under 1.2x BM_ReferenceOpenccHk in
// the same run; BM_WholePipelineWithoutChinese (2,000 characters of the same dictation's English
// alone, same options, so no character needs converting) under 400 us.
#include <benchmark/benchmark.h>
#include <opencc/SimpleConverter.hpp>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <string>
#include <vector>

#include "core/rules/text_rules.h"
#include "core/vocab/vocabulary.h"
#include "framework/base/utf8.h"

namespace {

using namespace murmel;

// 2,000 characters of a dictation made of these pieces, in turn.
std::string dictation_of(const std::vector<std::string>& pieces) {
  std::string text;
  for (std::size_t i = 0; vesk::char_count(text) < 2000; ++i) text += pieces[i % pieces.size()];
  return vesk::truncate_chars(text, 2000);
}

std::string mixed_text() {
  return dictation_of({
      "Um, so we deploy to cooper netties today, ",
      "我哋今日去咗开会, 讨论那个新软件. ",
      "the api is 3.14 times faster, you know, ",
      "我是说明天再讲. ",
      "uh my favorite color is gray, ",
      "用iPhone打字好方便! ",
      "scratch that, we meet at 10:30 ",
      "嗯，这个项目需要更多时间。",
  });
}

// The English pieces of the same dictation alone.
std::string english_text() {
  return dictation_of({
      "Um, so we deploy to cooper netties today, ",
      "the api is 3.14 times faster, you know, ",
      "uh my favorite color is gray, ",
      "scratch that, we meet at 10:30 ",
  });
}

std::vector<VocabEntry> vocabulary() {
  std::vector<VocabEntry> entries;
  for (int i = 0; i < 1000; ++i) {
    VocabEntry entry;
    switch (i % 4) {
      case 0:
        entry.term = "Product" + std::to_string(i);
        entry.spoken = {"product " + std::to_string(i), "prod uct " + std::to_string(i)};
        break;
      case 1:
        entry.term = "Name" + std::to_string(i);
        entry.spoken = {"naim " + std::to_string(i)};
        break;
      case 2:
        entry.term = "项目" + std::to_string(i);
        entry.spoken = {"香木" + std::to_string(i)};
        break;
      default:
        entry.term = "team term " + std::to_string(i);
        entry.source = VocabSource::Team;
        break;
    }
    entries.push_back(std::move(entry));
  }
  // A few that occur in the text.
  entries[0] = VocabEntry{"Kubernetes", {"cooper netties"}, std::nullopt, VocabSource::Manual, 0, 1.0f, {}};
  entries[1] = VocabEntry{"API", {}, std::nullopt, VocabSource::Manual, 0, 1.0f, {}};
  entries[2] = VocabEntry{"項目", {"项目"}, std::nullopt, VocabSource::Manual, 0, 1.0f, {}};
  return entries;
}

RulesOptions options() {
  RulesOptions o;
  o.chinese_variant = ChineseVariant::Hk;
  o.english_spelling = EnglishSpelling::Gb;
  o.spacing = Spacing::Add;
  o.chinese_style = ChineseStyle::Written;
  return o;
}

void run_whole_pipeline(benchmark::State& state, const std::string& text) {
  const auto entries = vocabulary();
  const RulesOptions o = options();
  for (auto _ : state) {
    auto result = apply_text_rules(apply_vocabulary(text, entries), o);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_WholePipeline(benchmark::State& state) { run_whole_pipeline(state, mixed_text()); }
BENCHMARK(BM_WholePipeline)->Unit(benchmark::kMicrosecond);

void BM_WholePipelineWithoutChinese(benchmark::State& state) { run_whole_pipeline(state, english_text()); }
BENCHMARK(BM_WholePipelineWithoutChinese)->Unit(benchmark::kMicrosecond);

void BM_ApplyVocabulary(benchmark::State& state) {
  const std::string text = mixed_text();
  const auto entries = vocabulary();
  for (auto _ : state) benchmark::DoNotOptimize(apply_vocabulary(text, entries));
}
BENCHMARK(BM_ApplyVocabulary)->Unit(benchmark::kMicrosecond);

void BM_ApplyTextRules(benchmark::State& state) {
  const std::string text = mixed_text();
  const RulesOptions o = options();
  for (auto _ : state) benchmark::DoNotOptimize(apply_text_rules(text, o));
}
BENCHMARK(BM_ApplyTextRules)->Unit(benchmark::kMicrosecond);

void BM_ApplyTextRulesWithoutConversion(benchmark::State& state) {
  const std::string text = mixed_text();
  RulesOptions o = options();
  o.chinese_variant = ChineseVariant::None;
  o.english_spelling = EnglishSpelling::None;
  for (auto _ : state) benchmark::DoNotOptimize(apply_text_rules(text, o));
}
BENCHMARK(BM_ApplyTextRulesWithoutConversion)->Unit(benchmark::kMicrosecond);

// Reference: OpenCC's Hong Kong conversion of the same text, called directly.
void BM_ReferenceOpenccHk(benchmark::State& state) {
  const std::string text = mixed_text();
  const opencc::SimpleConverter converter("s2hk.json");
  for (auto _ : state) benchmark::DoNotOptimize(converter.Convert(text));
}
BENCHMARK(BM_ReferenceOpenccHk)->Unit(benchmark::kMicrosecond);

// Reference: one ICU full lower-casing of the same text (UTF-8 in and out).
void BM_ReferenceIcuLowerCase(benchmark::State& state) {
  const std::string text = mixed_text();
  for (auto _ : state) {
    auto u = icu::UnicodeString::fromUTF8(text);
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ReferenceIcuLowerCase)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
