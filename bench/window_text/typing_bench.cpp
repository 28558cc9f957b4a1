// Typing 10,000 characters into the window's bound text field through its key handling (the key
// parsed, applied to the editor and the element's text written back by name each time), beside
// the same keys applied to a text editor alone, which is the floor the field cannot beat.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "framework/app/product_root/ui_host.h"
#include "framework/app/window_text/window_text_input.h"
#include "framework/ui/text_editor/edit_protocol.h"
#include "framework/ui/widgets/text_field.h"

namespace {

constexpr int kTyped = 10'000;

const char* key_at(int i) {
  static const char* const keys[] = {"d", "i", "c", "t", "a", "t", "e", " "};
  return keys[static_cast<std::size_t>(i) % 8];
}

void WindowTextField_TypeThroughKeyDown(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    vesk_app::ProductRoot root = vesk_app::product_root_new("bench");
    vesk_app::ui_host_ensure_built(root);
    std::vector<vesk_ui::Element> children;
    children.push_back(vesk_ui::text_field("field", "", "Notes"));
    vesk_app::UiHost::set_root_element(root.ui_host, vesk_ui::element_with_children(std::move(children)));
    vesk_app::WindowTextField field;
    vesk_app::WindowDocumentState document;
    vesk_app::TextFieldWindow window{root, field, document};
    if (!vesk_app::bind_text_field(window, "field")) {
      state.SkipWithError("the field did not bind");
      break;
    }
    state.ResumeTiming();
    for (int i = 0; i < kTyped; ++i) vesk_app::text_field_key_down(window, key_at(i), {});
    benchmark::DoNotOptimize(root.ui_host.field_texts);
  }
  state.SetItemsProcessed(state.iterations() * kTyped);
}
BENCHMARK(WindowTextField_TypeThroughKeyDown)->Unit(benchmark::kMillisecond);

void TextEditor_TypeTheSameKeys(benchmark::State& state) {
  std::vector<vesk_ui::EditorKey> keys;
  for (int i = 0; i < kTyped; ++i) keys.push_back(*vesk_ui::parse_key_name(key_at(i)));
  std::string clipboard;
  for (auto _ : state) {
    vesk_ui::TextEditor editor = vesk_ui::text_editor_new("", {});
    editor.target = "field";
    for (const vesk_ui::EditorKey& key : keys) {
      benchmark::DoNotOptimize(vesk_ui::key_to_edit_command(editor, key, {}, clipboard));
    }
  }
  state.SetItemsProcessed(state.iterations() * kTyped);
}
BENCHMARK(TextEditor_TypeTheSameKeys)->Unit(benchmark::kMillisecond);

}  // namespace
