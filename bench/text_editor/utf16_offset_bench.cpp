// The UTF-16 offset of the end of a 1 MB mixed-script text, as the edit protocol reports it to
// the platform, beside ICU's UTF-16 length preflight of the same UTF-8 (u_strFromUTF8 into no
// buffer), same run.
#include <benchmark/benchmark.h>

#include <string>

#include <unicode/ustring.h>

#include "bench/text_editor/megabyte_text.h"
#include "framework/ui/text_editor/edit_protocol.h"
#include "framework/ui/text_editor/text_editor.h"

namespace {

// Latin, Cyrillic, Greek, CJK, Devanagari and emoji (above U+FFFF) lines to 1 MB.
const std::string& mixed_script_megabyte() {
  static const std::string text = bench_text_editor::megabyte_of(
      "Notes r\u00E9sum\u00E9 \u041F\u0440\u0438\u0432\u0435\u0442 \u03BA\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 "
      "\u4E2D\u6587\u6587\u672C \u0928\u092E\u0938\u094D\u0924\u0947 \U0001F44D\U0001F3FD\U0001F600 ok.\n");
  return text;
}

void BM_EditorUtf16OffsetAtEnd(benchmark::State& state) {
  vesk_ui::EditorConfig config;
  config.multiline = true;
  const vesk_ui::TextEditor editor = vesk_ui::text_editor_new(mixed_script_megabyte(), config);
  const std::size_t end = mixed_script_megabyte().size();
  for (auto _ : state) benchmark::DoNotOptimize(vesk_ui::utf16_offset(editor, end));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(end));
}
BENCHMARK(BM_EditorUtf16OffsetAtEnd);

void BM_IcuUtf16LengthPreflight(benchmark::State& state) {
  const std::string& text = mixed_script_megabyte();
  for (auto _ : state) {
    std::int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<std::int32_t>(text.size()), &error);
    benchmark::DoNotOptimize(length);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_IcuUtf16LengthPreflight);

}  // namespace
