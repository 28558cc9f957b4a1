#pragma once
// The Dictionary page: the user's vocabulary listed, searched, added to, confirmed and pruned.
// It writes only the window's vocabulary edit; the settings watch saves the result.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui/settings/settings_body.h"
#include "app/ui/view/window_palette.h"
#include "core/settings/settings.h"
#include "framework/ui/element/element.h"
#include "framework/ui/signal.h"

namespace murmel_app::ui::settings {

inline constexpr std::string_view DICTIONARY_TYPE_NAME = "murmel_app::ui::settings::Dictionary";
inline constexpr float SEARCH_INPUT_WIDTH = 491.0f;
inline constexpr float WORD_INPUT_WIDTH = 183.5f;

using Vocabulary = std::vector<murmel::VocabEntry>;

// The search text, U+0001 and the vocabulary as compact JSON: the list is rebuilt exactly when
// this text changes.
std::string vocabulary_list_key(std::string_view search, const Vocabulary& vocabulary);

// A learned word the user has not confirmed yet (a NaN confidence counts as confirmed).
bool waits_for_yes(const murmel::VocabEntry& entry);

// The entry's term or one of its heard-as forms holds `lowered_query`, itself lower-cased.
bool matches_search(const murmel::VocabEntry& entry, std::string_view lowered_query);

// The page's own texts, created empty with every build of the page.
struct DictionaryInputs {
  vesk_ui::Signal<std::string> search;
  vesk_ui::Signal<std::string> term;
  vesk_ui::Signal<std::string> spoken;
};

// Replaces the entries of the trimmed word with one manual entry at the end and empties both
// inputs; a blank word changes nothing.
void add_word(const vesk_ui::Signal<Vocabulary>& vocabulary, const DictionaryInputs& inputs);
// Confirms every entry of `term`; notifies even when there is none.
void keep_word(const vesk_ui::Signal<Vocabulary>& vocabulary, const std::string& term);
// Removes every entry of `term`; notifies even when there is none.
void remove_word(const vesk_ui::Signal<Vocabulary>& vocabulary, const std::string& term);

// The waiting card (when any entry waits) and the Words card for the entries matching `search`.
vesk_ui::Element vocabulary_list(std::string_view search, const Vocabulary& entries,
                                 vesk_ui::Signal<Vocabulary> vocabulary, const view::WindowPalette& palette,
                                 std::uint8_t language);

// The page frame over the search, the "Add a word" card and the list, on the given inputs.
vesk_ui::Element dictionary_body(const PageContext& context, const DictionaryInputs& inputs);

// The page's component element; each mount starts with empty inputs and search.
vesk_ui::Element dictionary_page(const PageContext& context);

}  // namespace murmel_app::ui::settings
