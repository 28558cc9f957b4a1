// Typing and Backspace in a 1 MB text through the editor (its gap buffer moves only between edit
// points), beside std::string insert and erase at the same offsets; and grapheme boundaries next
// to the gap, read over the buffer's two halves, beside ICU 72's character BreakIterator over the
// joined UTF-8 text. ICU carries Unicode 15 rules, so this compares speed only.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include "bench/text_editor/megabyte_text.h"
#include "framework/ui/text_editor/text_editor.h"

namespace {

constexpr int edits = 10'000;

// Lines of prose with accents, combining marks and emoji, to 1 MB, cut at a character boundary.
const std::string& megabyte_text() {
  static const std::string text = bench_text_editor::megabyte_of(
      "Dictated notes, r\u00E9sum\u00E9 and cafe\u0301 drafts \U0001F44D\U0001F3FD with a\u0301\u0323 marks; "
      "\u4E2D\u6587\u6587\u672C \U0001F1E9\U0001F1EA ok.\n");
  return text;
}

std::size_t boundary_near(const std::string& text, std::size_t pos) {
  while (pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) --pos;
  return pos;
}

vesk_ui::EditorConfig multiline() {
  vesk_ui::EditorConfig config;
  config.multiline = true;
  return config;
}

// Types `edits` characters at the caret and takes them back with Backspace; the text ends as it
// began, so every iteration starts from the same text.
void type_and_erase(vesk_ui::TextEditor& editor) {
  for (int i = 0; i < edits; ++i) vesk_ui::insert_text(editor, "x", vesk_ui::EditKind::Typing);
  for (int i = 0; i < edits; ++i) {
    vesk_ui::delete_text(editor, vesk_ui::Direction::Backward, vesk_ui::Granularity::Character);
  }
}

void string_type_and_erase(std::string& text, std::size_t at) {
  for (int i = 0; i < edits; ++i) text.insert(at + static_cast<std::size_t>(i), 1, 'x');
  for (int i = edits; i > 0; --i) text.erase(at + static_cast<std::size_t>(i) - 1, 1);
}

void Editor_TypeAndBackspaceMidway(benchmark::State& state) {
  const auto& text = megabyte_text();
  vesk_ui::TextEditor editor = vesk_ui::text_editor_new(text, multiline());
  const std::size_t middle = boundary_near(text, text.size() / 2);
  vesk_ui::set_selection(editor, middle, middle);
  for (auto _ : state) type_and_erase(editor);
  state.SetItemsProcessed(state.iterations() * 2 * edits);
}
BENCHMARK(Editor_TypeAndBackspaceMidway)->Unit(benchmark::kMillisecond);

void String_InsertAndEraseMidway(benchmark::State& state) {
  std::string text = megabyte_text();
  const std::size_t middle = boundary_near(text, text.size() / 2);
  for (auto _ : state) string_type_and_erase(text, middle);
  state.SetItemsProcessed(state.iterations() * 2 * edits);
}
BENCHMARK(String_InsertAndEraseMidway)->Unit(benchmark::kMillisecond);

// Each iteration first jumps the caret between a tenth and nine tenths of the text, so the gap
// travels about 800 KB before the edits.
void Editor_TypeAndBackspaceAfterFarJump(benchmark::State& state) {
  const auto& text = megabyte_text();
  vesk_ui::TextEditor editor = vesk_ui::text_editor_new(text, multiline());
  const std::size_t near = boundary_near(text, text.size() / 10);
  const std::size_t far = boundary_near(text, text.size() * 9 / 10);
  bool at_far = false;
  for (auto _ : state) {
    const std::size_t at = at_far ? near : far;
    at_far = !at_far;
    vesk_ui::set_selection(editor, at, at);
    type_and_erase(editor);
  }
  state.SetItemsProcessed(state.iterations() * 2 * edits);
}
BENCHMARK(Editor_TypeAndBackspaceAfterFarJump)->Unit(benchmark::kMillisecond);

void String_InsertAndEraseAfterFarJump(benchmark::State& state) {
  std::string text = megabyte_text();
  const std::size_t near = boundary_near(text, text.size() / 10);
  const std::size_t far = boundary_near(text, text.size() * 9 / 10);
  bool at_far = false;
  for (auto _ : state) {
    string_type_and_erase(text, at_far ? near : far);
    at_far = !at_far;
  }
  state.SetItemsProcessed(state.iterations() * 2 * edits);
}
BENCHMARK(String_InsertAndEraseAfterFarJump)->Unit(benchmark::kMillisecond);

// 1,000 cluster steps forward and back from 1,000 bytes before the gap, which sits in the middle
// of the text, so every run crosses it twice.
constexpr int cluster_steps = 1'000;

void Buffer_GraphemeStepsAcrossTheGap(benchmark::State& state) {
  const auto& text = megabyte_text();
  vesk_ui::GapBuffer buffer = vesk_ui::gap_buffer_from_text(text);
  const std::size_t middle = boundary_near(text, text.size() / 2);
  vesk_ui::gap_buffer_replace(buffer, middle, middle, "");
  const std::size_t from = vesk_ui::snap_to_grapheme(buffer, middle - 1000);
  for (auto _ : state) {
    std::size_t pos = from;
    for (int i = 0; i < cluster_steps; ++i) pos = vesk_ui::next_grapheme_boundary(buffer, pos);
    for (int i = 0; i < cluster_steps; ++i) pos = vesk_ui::prev_grapheme_boundary(buffer, pos);
    benchmark::DoNotOptimize(pos);
  }
  state.SetItemsProcessed(state.iterations() * 2 * cluster_steps);
}
BENCHMARK(Buffer_GraphemeStepsAcrossTheGap)->Unit(benchmark::kMicrosecond);

void Icu_CharacterStepsOverJoinedText(benchmark::State& state) {
  const auto& text = megabyte_text();
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  std::unique_ptr<icu::BreakIterator> iterator(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  iterator->setText(utext, status);
  if (U_FAILURE(status)) {
    state.SkipWithError("ICU could not open its character break iterator");
    utext_close(utext);
    return;
  }
  const std::size_t middle = boundary_near(text, text.size() / 2);
  const auto from = static_cast<int32_t>(iterator->preceding(static_cast<int32_t>(middle - 1000) + 1));
  for (auto _ : state) {
    int32_t pos = from;
    for (int i = 0; i < cluster_steps; ++i) pos = iterator->following(pos);
    for (int i = 0; i < cluster_steps; ++i) pos = iterator->preceding(pos);
    benchmark::DoNotOptimize(pos);
  }
  state.SetItemsProcessed(state.iterations() * 2 * cluster_steps);
  iterator.reset();
  utext_close(utext);
}
BENCHMARK(Icu_CharacterStepsOverJoinedText)->Unit(benchmark::kMicrosecond);

}  // namespace
