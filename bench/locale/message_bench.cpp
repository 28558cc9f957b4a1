// A plural message formatted per call: ours from the parse cache or a loaded catalog, beside ICU's
// MessageFormat formatting the equivalent pattern it parsed once. Both give UTF-8 text.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <unicode/locid.h>
#include <unicode/msgfmt.h>
#include <unicode/unistr.h>

#include "framework/locale/catalog.h"
#include "framework/locale/message.h"

namespace {

using namespace vesk_locale;

constexpr std::string_view source = ".input {$n :integer} .match $n one {{{$n} file left}} * {{{$n} files left}}";

// The source message for counts from 0 to 1999, one per iteration.
void translate_counts(benchmark::State& state, const Localizer& localizer) {
  // The request is built once, so copying the source string stays outside the timed loop. The
  // initial 0 is a placeholder, but it must be an integer argument, because the loop reaches into
  // it with `std::get<IntegerValue>`, which throws for another alternative.
  MessageRequest request = MessageRequest::message(std::string(source), {MessageArg::integer("n", 0)});
  std::int64_t n = 0;
  for (auto _ : state) {
    std::get<IntegerValue>(request.args[0].value).value = n++ % 2000;
    std::string text = translate_message(request, localizer);
    benchmark::DoNotOptimize(text);
  }
}

void Localizer_CachedSourcePlural(benchmark::State& state) { translate_counts(state, Localizer("en")); }
BENCHMARK(Localizer_CachedSourcePlural);

// The catalog key repeats the text of `source`, which is what `translate_counts` asks for, so the
// two have to be edited together. In Russian 21 takes `one`, 22 takes `few`, and 25 falls to `*`.
void Localizer_CatalogPlural(benchmark::State& state) {
  Localizer localizer("en");
  const auto loaded = load_catalog(localizer, "ru", R"({"locale": "ru", "source_locale": "en", "messages": {
      ".input {$n :integer} .match $n one {{{$n} file left}} * {{{$n} files left}}":
        [".input {$n :integer} .match $n one {{остался {$n} файл}} few {{осталось {$n} файла}} * {{осталось {$n} файлов}}"]
  }})");
  if (!loaded) {
    state.SkipWithError(fmt_catalog_error(loaded.error()).c_str());
    return;
  }
  // The localizer starts in "en", the catalog's source locale; switching to "ru" is what brings
  // the translated variants into use.
  localizer.set_locale("ru");
  translate_counts(state, localizer);
}
BENCHMARK(Localizer_CatalogPlural);

void Icu_MessageFormatPlural(benchmark::State& state, const char* locale, const char* pattern) {
  UErrorCode status = U_ZERO_ERROR;
  // The constructor parses the pattern, so keeping it ahead of the loop leaves just the formatting
  // to be timed.
  const icu::MessageFormat format(icu::UnicodeString::fromUTF8(pattern), icu::Locale(locale), status);
  if (U_FAILURE(status)) {
    state.SkipWithError(u_errorName(status));
    return;
  }
  const icu::UnicodeString names[] = {"n"};
  std::int64_t n = 0;
  for (auto _ : state) {
    const icu::Formattable values[] = {icu::Formattable(static_cast<int64_t>(n++ % 2000))};
    icu::UnicodeString out;
    // ICU functions return without doing anything when handed a status that already holds a
    // failure, so it is reset before each call.
    status = U_ZERO_ERROR;
    format.format(names, values, 1, out, status);
    std::string text;
    // `format` yields UTF-16; the conversion is timed too, so that both sides end with a UTF-8
    // `std::string`.
    out.toUTF8String(text);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK_CAPTURE(Icu_MessageFormatPlural, en, "en", "{n, plural, one {# file left} other {# files left}}");
BENCHMARK_CAPTURE(Icu_MessageFormatPlural, ru, "ru",
                  "{n, plural, one {остался # файл} few {осталось # файла} other {осталось # файлов}}");

}  // namespace
