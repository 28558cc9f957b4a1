/*
 * Tests the `Localizer` in use: choosing a locale, translating by text and context, caching parsed
 * source texts, and sharing one instance between threads, directly or as the process-wide one.
 * `hong_kong` supplies a localizer with one catalog, still set to its English source until a test
 * calls `set_locale`. The global tests change state that outlives them, so they finish by
 * installing a fresh English instance.
 */
#include <gtest/gtest.h>

#include <thread>

#include <fmt/format.h>

#include "framework/locale/catalog.h"
#include "framework/locale/global.h"
#include "framework/locale/message.h"

namespace {

using namespace vesk_locale;

constexpr std::string_view files_source = ".input {$n :number} .match $n one {{one file}} * {{{$n} files}}";

// The raw string leaves both backslashes to JSON, which reads them as one; the key is then `a\|b`,
// the escaped form of the text "a|b". The `{braces}` entry is there to be passed over by a
// verbatim request.
constexpr std::string_view hong_kong_catalog = R"({"locale": "zh-Hant-HK", "source_locale": "en", "messages": {
    "Open": ["打開"],
    "Open|menu": ["開啟"],
    "Save": ["儲存"],
    "a\\|b": ["甲或乙"],
    "{braces}": ["not for verbatim"]
}})";

// The load result is checked here, so a broken catalog is reported with its own message before the
// translations that depend on it fail.
std::shared_ptr<Localizer> hong_kong() {
  auto localizer = std::make_shared<Localizer>("en");
  const auto loaded = load_catalog(*localizer, "zh-Hant-HK", hong_kong_catalog);
  EXPECT_TRUE(loaded) << (loaded ? "" : fmt_catalog_error(loaded.error()));
  return localizer;
}

TEST(Localizer, LocaleFallsBackAlongTheTagToACatalogOrTheSource) {
  const auto localizer = hong_kong();
  EXPECT_EQ(localizer->locale(), "en");
  // Underscores are read as hyphens, and subtags are dropped from the end until a catalog fits:
  // "zh-Hant-HK-u-x" reaches "zh-Hant-HK". The search goes only towards shorter tags, so "zh" does
  // not find the longer one, and letter case must match.
  struct Case {
    std::string_view requested, selected;
  } cases[] = {
      {"zh_Hant_HK", "zh-Hant-HK"}, {"zh-Hant-HK", "zh-Hant-HK"}, {"zh-Hant-HK-u-x", "zh-Hant-HK"},
      {"zh-Hans", "en"},            {"zh", "en"},                 {"en-US", "en"},
      {"en_GB", "en"},              {"zh-hant-hk", "en"},         {"ZH-Hant-HK", "en"},
      {"fr", "en"},                 {"", "en"},                   {"-", "en"},
  };
  for (const auto& c : cases) {
    // One localizer serves all rows, so "zh-Hans" also shows that a failed search goes back to the
    // source locale instead of keeping the previous choice.
    localizer->set_locale(c.requested);
    EXPECT_EQ(localizer->locale(), c.selected) << c.requested;
  }
}

TEST(Localizer, TranslatesByKeyAndContextElseFormatsTheSource) {
  const auto localizer = hong_kong();
  localizer->set_locale("zh-Hant-HK");
  // Missing entries are formatted with the rules of the source locale. Under the Chinese rules 1
  // would be `other` and the first `files_source` row would read "1 files".
  struct Case {
    MessageRequest request;
    std::string_view out;
  } cases[] = {
      {MessageRequest::message("Open"), "打開"},
      {MessageRequest::in_context("Open", "menu"), "開啟"},
      // A context finds only its own key, and the source fallback ignores it.
      {MessageRequest::in_context("Save", "menu"), "Save"},
      {MessageRequest::in_context("Open", "toolbar"), "Open"},
      {MessageRequest::message("a|b"), "甲或乙"},
      {MessageRequest::verbatim_text("{braces}"), "{braces}"},
      {MessageRequest::verbatim_text("a } b {$x"), "a } b {$x"},
      // Missing from the catalog: the source text, with English plural rules.
      {MessageRequest::message(std::string(files_source), {MessageArg::integer("n", 1)}), "one file"},
      {MessageRequest::message(std::string(files_source), {MessageArg::integer("n", 3)}), "3 files"},
  };
  for (const auto& c : cases) EXPECT_EQ(translate_message(c.request, *localizer), c.out) << c.request.text;
}

TEST(Localizer, ParsesASourceTextOnceAndReturnsNonMessagesUnchanged) {
  const Localizer localizer("en");
  const auto request = MessageRequest::message("{$n :integer} words", {MessageArg::integer("n", 1200)});
  // Nothing is cached until the text is first translated; translating then fills the cache even
  // through a const localizer.
  EXPECT_EQ(localizer.cached_source(request.text), nullptr);
  EXPECT_EQ(translate_message(request, localizer), "1,200 words");
  const auto first = localizer.cached_source(request.text);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(translate_message(request, localizer), "1,200 words");
  // Comparing the pointers, not the contents, is what shows that the parsed message was reused.
  EXPECT_EQ(localizer.cached_source(request.text), first) << "a second parse would have replaced the entry";

  const auto broken = MessageRequest::message("a } b {", {MessageArg::integer("n", 1)});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(translate_message(broken, localizer), "a } b {");
  // A text that fails to parse leaves no cache entry, however often it is asked for.
  EXPECT_EQ(localizer.cached_source(broken.text), nullptr);
}

TEST(Localizer, ThreadsShareOneLocalizerAndItsCache) {
  const auto localizer = hong_kong();
  localizer->set_locale("zh-Hant-HK");
  constexpr int threads = 4;
  constexpr int rounds = 200;
  // Sized before the threads start, so that each worker writes only its own slot and needs no
  // lock; the slots are read after the joins.
  std::vector<std::string> failures(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < rounds; ++i) {
        const auto n = static_cast<std::int64_t>(i % 7);
        // The doubled braces give a literal `{$n}`. The 13 texts are shared by all workers, so
        // they compete to fill the same cache entries, and 200 rounds cover all 91 pairs of number
        // and text.
        const std::string text = fmt::format("{{$n}} of {}", i % 13);
        const auto got = translate_message(MessageRequest::message(text, {MessageArg::integer("n", n)}), *localizer);
        if (got != fmt::format("{} of {}", n, i % 13)) failures[t] = got;
        if (translate_message(MessageRequest::message("Open"), *localizer) != "打開") failures[t] = "Open";
      }
    });
  }
  for (auto& w : workers) w.join();
  for (const auto& f : failures) EXPECT_EQ(f, "");
  // Every one of the 13 texts must have ended up in the cache despite the competition.
  for (int k = 0; k < 13; ++k) EXPECT_NE(localizer->cached_source(fmt::format("{{$n}} of {}", k)), nullptr);
}

TEST(GlobalLocalizer, StartsAsEnglishAndSwapsWithoutDisturbingHolders) {
  std::string out = "> ";
  // The output is appended to what `out` already holds, which is why the later calls clear it
  // first.
  format_message_global(MessageRequest::message("{$n :integer} words", {MessageArg::integer("n", 1200)}), out);
  EXPECT_EQ(out, "> 1,200 words");
  EXPECT_EQ(global_localizer()->source_locale(), "en");
  EXPECT_EQ(global_localizer()->locale(), "en");

  // This shared pointer keeps the old instance alive after another one is installed.
  const auto before = global_localizer();
  auto installed = hong_kong();
  installed->set_locale("zh-Hant-HK");
  install_localizer(installed);

  out.clear();
  format_message_global(MessageRequest::in_context("Open", "menu"), out);
  EXPECT_EQ(out, "開啟");
  // A holder of the previous instance keeps translating with it.
  EXPECT_EQ(translate_message(MessageRequest::in_context("Open", "menu"), *before), "Open");
  EXPECT_EQ(global_localizer(), installed);

  // Puts an English localizer back, since the global one is shared by the tests that run later in
  // this process.
  install_localizer(std::make_shared<const Localizer>("en"));
  out.clear();
  format_message_global(MessageRequest::message("Open"), out);
  EXPECT_EQ(out, "Open");
}

TEST(GlobalLocalizer, InstallingWhileOthersTranslateKeepsEveryAnswerWhole) {
  const auto chinese = hong_kong();
  chinese->set_locale("zh-Hant-HK");
  const auto english = std::make_shared<const Localizer>("en");
  std::atomic<bool> done = false;
  // Written only by the reader and looked at after `join`, so it needs no lock; `done` is read
  // while the other thread sets it and has to be atomic.
  std::string failure;
  std::thread reader([&] {
    while (!done.load()) {
      std::string out;
      format_message_global(MessageRequest::message("Open"), out);
      // Either answer is right, depending on which instance was current; anything else would mean
      // a mixture of the two.
      if (out != "Open" && out != "打開") failure = out;
    }
  });
  for (int i = 0; i < 500; ++i) install_localizer(i % 2 == 0 ? std::shared_ptr<const Localizer>(chinese) : english);
  done = true;
  reader.join();
  EXPECT_EQ(failure, "");
  install_localizer(std::make_shared<const Localizer>("en"));
}

TEST(GlobalLocalizerDeathTest, InstallingNothingIsAProgrammingError) {
  // The statement runs in a child process that is expected to die with this text on stderr, so the
  // global localizer of the test process stays as it was.
  EXPECT_DEATH(install_localizer(nullptr), "vesk_locale: install_localizer needs a Localizer");
}

}  // namespace
