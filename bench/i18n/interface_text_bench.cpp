// localize_ui_text over every key of the embedded catalog, one key per iteration: Hong Kong beside
// a std::unordered_map of the same keys and texts, and Taiwan beside OpenCC's own "hk2t" then
// "t2tw" conversion of the Hong Kong texts.
#include <benchmark/benchmark.h>

#include <opencc/opencc.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "app/i18n/embedded_catalog.h"
#include "app/i18n/interface_language.h"
#include "framework/locale/catalog_file.h"

namespace {

using namespace murmel_app::i18n;

// Both members are filled from the same keys, so a lookup in `hong_kong` by an element of `keys`
// finds an entry.
struct CatalogTexts {
  std::vector<std::string> keys;
  std::unordered_map<std::string, std::string> hong_kong;
};

// Built on the first call and kept for the whole run. The benchmarks call it ahead of their timed
// loops, so reading the catalog is not measured.
const CatalogTexts& catalog_texts() {
  static const CatalogTexts texts = [] {
    CatalogTexts made;
    const auto file = vesk_locale::read_catalog_file(embedded_catalog_text()).value();
    for (const auto& [key, entry] : file.messages) {
      made.keys.push_back(key);
      made.hong_kong.emplace(key, *catalog_lookup(key));
    }
    return made;
  }();
  return texts;
}

void LocalizeUiText(benchmark::State& state, std::uint8_t language) {
  const auto& keys = catalog_texts().keys;
  std::size_t i = 0;
  for (auto _ : state) {
    // The index wraps round the keys: with 3 keys, five iterations read 0, 1, 2, 0, 1. The catalog
    // must hold at least one key, as the remainder by zero is undefined.
    std::string text = localize_ui_text(language, keys[i++ % keys.size()]);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK_CAPTURE(LocalizeUiText, HongKong, std::uint8_t{2});

void UnorderedMap_HongKong(benchmark::State& state) {
  const auto& texts = catalog_texts();
  std::size_t i = 0;
  for (auto _ : state) {
    // Copied into a new string, so that this loop also ends each iteration with an owned string.
    std::string text = texts.hong_kong.find(texts.keys[i++ % texts.keys.size()])->second;
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(UnorderedMap_HongKong);

BENCHMARK_CAPTURE(LocalizeUiText, Taiwan, std::uint8_t{3});

void Opencc_Taiwan(benchmark::State& state) {
  const auto& texts = catalog_texts();
  const opencc::SimpleConverter hk2t("hk2t.json");
  const opencc::SimpleConverter t2tw("t2tw.json");
  std::vector<const std::string*> hong_kong;
  // Pointers into the static map, which no longer changes, so the timed loop converts without
  // hashing a key first.
  for (const auto& key : texts.keys) hong_kong.push_back(&texts.hong_kong.at(key));
  std::size_t i = 0;
  for (auto _ : state) {
    std::string text = t2tw.Convert(hk2t.Convert(*hong_kong[i++ % hong_kong.size()]));
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(Opencc_Taiwan);

}  // namespace
