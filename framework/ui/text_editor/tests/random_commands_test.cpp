// Seeded runs of random editor commands, checking after every step what every command promises:
// the text is UTF-8, the selection and any composition lie inside it on character boundaries, the
// composition still holds the marked text, and the history undoes and redoes back to the same text.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "framework/base/utf8.h"
#include "framework/ui/text_editor/text_editor.h"

namespace vesk_ui {
namespace {

constexpr std::array<std::string_view, 11> kPieces = {
    "a", "\xC3\xA9", "e\xCC\x81", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", "\n", "\xE5\xAD\x97",
    "ab c", "", "\xFF", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", "xyz\xC3\xA9\xC3\xA9"};

bool on_char_boundary(std::string_view text, std::size_t offset) {
  return offset == text.size() || (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80);
}

class CommandRun {
 public:
  CommandRun(std::uint32_t seed, EditorConfig config) : random_(seed), editor_(text_editor_new("start", config)) {}

  // One random command; true when it was a marked-text call, the one command that opens or changes
  // a composition.
  bool step() {
    const std::size_t piece_index = pick(kPieces.size());
    const std::string_view piece = kPieces[piece_index];
    const auto offset = [&] { return pick(gap_buffer_len(editor_.buffer) + 3); };
    const auto direction = [&] { return pick(2) == 0 ? Direction::Backward : Direction::Forward; };
    const auto granularity = [&] { return static_cast<Granularity>(pick(5)); };
    const std::size_t command = pick(16);
    // The last commands as command/piece numbers, for a failure's trace.
    history_ += std::to_string(command) + "/" + std::to_string(piece_index) + " ";
    if (history_.size() > 240) history_.erase(0, history_.size() - 240);
    switch (command) {
      case 0: insert_text(editor_, piece, EditKind::Typing); break;
      case 1: insert_text(editor_, piece, EditKind::Other); break;
      case 2: delete_text(editor_, direction(), granularity()); break;
      case 3: move_cursor(editor_, direction(), granularity(), pick(2) == 0); break;
      case 4: set_selection(editor_, offset(), offset()); break;
      case 5: select_all(editor_); break;
      case 6: cut_selection(editor_, clipboard_); break;
      case 7: paste_text(editor_, pick(2) == 0 ? std::string_view(clipboard_) : piece); break;
      case 8: undo(editor_); break;
      case 9: redo(editor_); break;
      case 10:
      case 11: {
        std::optional<TextRange> selected;
        if (pick(2) == 0) selected = TextRange{pick(piece.size() + 2), pick(piece.size() + 2)};
        set_marked_text(editor_, piece, selected);
        return true;
      }
      case 12: commit_text(editor_, piece); break;
      case 13: cancel_composition(editor_); break;
      case 14: insert_unmerged(editor_, piece); break;
      default:
        if (pick(8) == 0) set_text(editor_, piece);
        break;
    }
    return false;
  }

  // The text of the open composition, if any.
  std::optional<std::string> marked() const {
    if (!editor_.composition) return std::nullopt;
    return gap_buffer_slice(editor_.buffer, editor_.composition->start, editor_.composition->end);
  }

  // `marked_then` is the composition's text before the step when the step was no marked-text call:
  // any other command either keeps the composition as it was or ends it.
  void expect_invariants(const std::optional<std::string>& marked_then, std::size_t step_number) {
    SCOPED_TRACE(::testing::Message() << "step " << step_number << " after ..." << history_);
    const std::string text = editor_text(editor_);
    ASSERT_TRUE(vesk::is_valid_utf8(text));
    ASSERT_LE(editor_.anchor, text.size());
    ASSERT_LE(editor_.cursor, text.size());
    ASSERT_TRUE(on_char_boundary(text, editor_.anchor));
    ASSERT_TRUE(on_char_boundary(text, editor_.cursor));
    if (editor_.composition) {
      const TextRange marked = *editor_.composition;
      ASSERT_LE(marked.start, marked.end);
      ASSERT_LE(marked.end, text.size());
      ASSERT_TRUE(on_char_boundary(text, marked.start));
      ASSERT_TRUE(on_char_boundary(text, marked.end));
      ASSERT_TRUE(marked_then.has_value() || marking_) << "a command other than marking opened a composition";
      if (!marking_) {
        ASSERT_EQ(text.substr(marked.start, marked.end - marked.start), *marked_then);
      }
      return;
    }
    // Without a composition, one undo and one redo land on the same text, and so does undoing the
    // whole history and redoing as much of it.
    TextEditor copy = editor_;
    const bool undone = undo(copy);
    ASSERT_EQ(undone, !editor_.undo.empty() && !editor_.config.read_only);
    if (undone) {
      ASSERT_TRUE(redo(copy));
      ASSERT_EQ(editor_text(copy), text);
    }
    if (step_number % 64 == 0) {
      std::size_t undone_groups = 0;
      for (; undo(copy); ++undone_groups) ASSERT_TRUE(vesk::is_valid_utf8(editor_text(copy)));
      // The redo list may hold groups undone before this step: redo as many as were undone here.
      for (std::size_t i = 0; i < undone_groups; ++i) ASSERT_TRUE(redo(copy));
      ASSERT_EQ(editor_text(copy), text);
    }
  }

  void run_step() {
    const std::optional<std::string> before = marked();
    marking_ = step();
    marked_then_ = before;
  }
  const std::optional<std::string>& marked_then() const { return marked_then_; }

 private:
  std::size_t pick(std::size_t bound) { return bound == 0 ? 0 : random_() % bound; }

  std::mt19937 random_;
  TextEditor editor_;
  std::string clipboard_;
  std::string history_;
  std::optional<std::string> marked_then_;
  bool marking_ = false;
};

struct RunCase {
  const char* name;
  EditorConfig config;
};

TEST(TextEditorRandomCommands, EveryStepKeepsTheEditorsInvariants) {
  EditorConfig limited;
  limited.max_graphemes = 12;
  EditorConfig lines;
  lines.multiline = true;
  const std::array<RunCase, 3> cases = {{{"plain", {}}, {"at most 12 clusters", limited}, {"multiline", lines}}};
  for (const RunCase& run_case : cases) {
    for (std::uint32_t seed = 1; seed <= 2; ++seed) {
      SCOPED_TRACE(::testing::Message() << run_case.name << ", seed " << seed);
      CommandRun run(seed, run_case.config);
      for (std::size_t step = 1; step <= 2500; ++step) {
        run.run_step();
        run.expect_invariants(run.marked_then(), step);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace vesk_ui
