/*
 * Shows the user's vocabulary with a search field, a form for adding words and a list split into
 * learned words awaiting approval and words in use. Buttons and the Enter key go through add_word,
 * keep_word and remove_word, which edit the shared vocabulary signal and never touch the rows. A
 * key computed from the search text and the vocabulary then has the list region rebuild itself.
 * Entries are identified by their exact term throughout, in the edits as well as in the element
 * names of the row buttons.
 */
#include "app/ui/settings/dictionary_page.h"

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "app/ui/icons/icon_set.h"
#include "app/ui/settings/general_blocks.h"
#include "app/ui/settings/remove_button.h"
#include "app/ui/settings/settings_controls.h"
#include "app/ui/view/style_operations.h"
#include "app/ui/widgets/buttons.h"
#include "app/ui/widgets/section_card.h"
#include "app/ui/widgets/text_input.h"
#include "app/ui/widgets/text_widgets.h"
#include "app/i18n/interface_language.h"
#include "core/rules/char_classes.h"
#include "core/settings/settings_json.h"
#include "framework/base/white_space.h"
#include "framework/ui/element/handler_events.h"
#include "framework/json/json.h"

namespace murmel_app::ui::settings {

using murmel::VocabEntry;
using murmel::VocabSource;
using vesk_ui::Element;

namespace {

constexpr std::string_view FULL_WIDTH_COMMA = "\xEF\xBC\x8C";

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Two forms "jay son" and "jason" give "Heard as jay son, jason" in English; only the heading is
// localized.
std::string heard_as_line(const VocabEntry& entry, std::uint8_t language) {
  std::string line = ui_text(language, "Heard as");
  line += ' ';
  for (std::size_t index = 0; index < entry.spoken.size(); ++index) {
    if (index != 0) line += ", ";
    line += entry.spoken[index];
  }
  return line;
}

// The heard-as text cut at ASCII and full-width commas, each piece trimmed, empty pieces dropped.
std::vector<std::string> spoken_forms(std::string_view text) {
  std::vector<std::string> forms;
  std::size_t start = 0;
  // The bound includes text.size(), where substr is still valid, so text that ends in a comma gets
  // one last empty piece, which is dropped. "a, b,,c" is cut at offsets 1, 4 and 5 and gives a, b
  // and c.
  while (start <= text.size()) {
    const std::size_t ascii = text.find(',', start);
    const std::size_t wide = text.find(FULL_WIDTH_COMMA, start);
    // npos is the largest size_t, so the minimum is the nearer comma and equals npos only when
    // neither kind is left.
    const std::size_t cut = std::min(ascii, wide);
    const std::string_view piece = vesk::trim_white_space(text.substr(start, cut == std::string_view::npos ? text.size() - start : cut - start));
    if (!piece.empty()) forms.emplace_back(piece);
    if (cut == std::string_view::npos) break;
    // The full-width comma takes three bytes in UTF-8; stepping over just one would leave the
    // other two at the start of the next piece.
    start = cut + (cut == wide ? FULL_WIDTH_COMMA.size() : 1);
  }
  return forms;
}

// Returns the English word, which word_row localizes. Words learned from an edit and from context
// share one label, and badge_colour groups the sources the same way, so a new source needs a case
// in both.
std::string badge_label(VocabSource source) {
  switch (source) {
    case VocabSource::Manual: return "added";
    case VocabSource::LearnedFromEdit:
    case VocabSource::Context: return "learned";
    case VocabSource::Team: return "team";
  }
  // Reached only by a value that no case names, which is then labelled like a manual word.
  return "added";
}

view::Colour badge_colour(VocabSource source, const view::WindowPalette& palette) {
  switch (source) {
    case VocabSource::Manual: return palette.text_muted;
    case VocabSource::LearnedFromEdit:
    case VocabSource::Context: return highlight_colour(palette);
    case VocabSource::Team: return palette.warning;
  }
  return palette.text_muted;
}

// Row for a word in use. The remove action keeps its own copy of the term, because the entry is
// only borrowed while the row is built and the press comes later.
Element word_row(const VocabEntry& entry, const vesk_ui::Signal<Vocabulary>& vocabulary,
                 const view::WindowPalette& palette, std::uint8_t language) {
  std::vector<Element> trailing;
  trailing.push_back(badge(i18n::localize_ui_text(language, badge_label(entry.source)),
                           badge_colour(entry.source, palette), palette.dark != 0));
  trailing.push_back(remove_button("vocab.remove." + entry.term, ui_text(language, "Remove"),
                                   widgets::press_action([vocabulary, term = entry.term] { remove_word(vocabulary, term); }),
                                   palette));
  std::optional<std::string> subtitle;
  // Without spoken forms the subtitle stays unset, which avoids a heading with nothing after it.
  if (!entry.spoken.empty()) subtitle = heard_as_line(entry, language);
  return widgets::list_row(std::nullopt, entry.term, std::move(subtitle), view::row(std::move(trailing), 8.0f), palette);
}

// Row for a learned word that still needs an answer. Keep raises its confidence so that it moves
// to the Words card, while Not now erases the entry exactly as Remove does for a word in use.
Element waiting_row(const VocabEntry& entry, const vesk_ui::Signal<Vocabulary>& vocabulary,
                    const view::WindowPalette& palette, std::uint8_t language) {
  std::vector<Element> buttons;
  buttons.push_back(widgets::button(ui_text(language, "Not now"), "vocab.not-now." + entry.term,
                                    widgets::press_action([vocabulary, term = entry.term] { remove_word(vocabulary, term); }),
                                    widgets::ButtonColouring::Plain, palette));
  buttons.push_back(widgets::fill_button(ui_text(language, "Keep"), "vocab.keep." + entry.term,
                                         widgets::press_action([vocabulary, term = entry.term] { keep_word(vocabulary, term); }),
                                         palette));
  return widgets::list_row(icons::icon(icons::SPARKLES, highlight_colour(palette), 16.0f), entry.term,
                           heard_as_line(entry, language), view::row(std::move(buttons), 4.0f), palette);
}

}  // namespace

// Covers both things the list depends on: the search text and the whole vocabulary written as
// compact JSON. An edit to an entry that changes its JSON therefore changes the key even if the
// number of words stays the same.
std::string vocabulary_list_key(std::string_view search, const Vocabulary& vocabulary) {
  vesk_json::JsonWriter writer(vesk_json::Layout::compact);
  writer.write(vocabulary);
  std::string key(search);
  // The control character marks where the typed search text ends and the JSON begins.
  key += '\x01';
  key += writer.text();
  return key;
}

// A manual word never waits, whatever its confidence. A learned word at 0.6 waits, and once
// keep_word has set it to 1.0 it no longer does.
bool waits_for_yes(const VocabEntry& entry) { return entry.source != VocabSource::Manual && entry.confidence < 1.0f; }

// The caller must pass the query already in lower case, since only the entry's side is lowered
// here. It matches anywhere inside the term or one of its spoken forms, and an empty query matches
// every entry.
bool matches_search(const VocabEntry& entry, std::string_view lowered_query) {
  if (lowered_query.empty() || contains(murmel::lower_case(entry.term), lowered_query)) return true;
  for (const std::string& form : entry.spoken) {
    if (contains(murmel::lower_case(form), lowered_query)) return true;
  }
  return false;
}

// Reads both inputs untracked, as this runs in answer to a press or a key and must not subscribe
// anything to the fields.
void add_word(const vesk_ui::Signal<Vocabulary>& vocabulary, const DictionaryInputs& inputs) {
  const std::string term(vesk::trim_white_space(inputs.term.get_untracked()));
  // A blank term changes nothing and leaves the heard-as text in its field.
  if (term.empty()) return;
  VocabEntry entry{term, spoken_forms(inputs.spoken.get_untracked()), std::nullopt, VocabSource::Manual, 0, 1.0f,
                   std::nullopt};
  vocabulary.update([&](Vocabulary& entries) {
    // Adding a term that is already held replaces it: the old entry goes with its spoken forms and
    // source, and the new one joins at the end. The comparison is exact, so "Json" and "JSON"
    // remain two entries.
    std::erase_if(entries, [&](const VocabEntry& held) { return held.term == term; });
    entries.push_back(std::move(entry));
  });
  // Cleared only after the entry was stored, which leaves the form ready for the next word.
  inputs.term.set("");
  inputs.spoken.set("");
}

// Full confidence is what ends the wait in waits_for_yes. The source stays as it was, so the word
// still carries its learned or team badge in the Words card. A term that is no longer held changes
// nothing.
void keep_word(const vesk_ui::Signal<Vocabulary>& vocabulary, const std::string& term) {
  vocabulary.update([&](Vocabulary& entries) {
    for (VocabEntry& entry : entries) {
      if (entry.term == term) entry.confidence = 1.0f;
    }
  });
}

// Erases every entry with exactly this term; if there is none, the vocabulary keeps its content.
void remove_word(const vesk_ui::Signal<Vocabulary>& vocabulary, const std::string& term) {
  vocabulary.update([&](Vocabulary& entries) { std::erase_if(entries, [&](const VocabEntry& held) { return held.term == term; }); });
}

// Takes the vocabulary twice for different purposes: entries is the snapshot that is drawn, and
// the signal is what the row buttons edit later. Rows keep the order of the entries, so a newly
// added word comes last.
Element vocabulary_list(std::string_view search, const Vocabulary& entries, vesk_ui::Signal<Vocabulary> vocabulary,
                        const view::WindowPalette& palette, std::uint8_t language) {
  // Lowered once here, as matches_search requires.
  const std::string query = murmel::lower_case(search);
  std::vector<Element> waiting;
  std::vector<Element> words;
  for (const VocabEntry& entry : entries) {
    if (!matches_search(entry, query)) continue;
    if (waits_for_yes(entry)) {
      waiting.push_back(waiting_row(entry, vocabulary, palette, language));
    } else {
      words.push_back(word_row(entry, vocabulary, palette, language));
    }
  }
  // The Words card always gets at least one row, whereas the waiting card is left out entirely
  // when it would be empty.
  if (words.empty()) {
    words.push_back(widgets::list_row(std::nullopt, ui_text(language, "No words yet"),
                                      ui_text(language, "Names, products and jargon you add here are spelled right."),
                                      Element::default_element(), palette));
  }
  std::vector<Element> sections;
  if (!waiting.empty()) {
    sections.push_back(widgets::section_card(ui_text(language, "Learned, waiting for a yes"), std::move(waiting), palette));
  }
  sections.push_back(widgets::section_card(ui_text(language, "Words"), std::move(words), palette));
  return widgets::column(std::move(sections), 20.0f);
}

namespace {

// The form writes through the same input signals that add_word reads and clears, so emptying them
// there also empties the fields.
Element add_card(const vesk_ui::Signal<Vocabulary>& vocabulary, const DictionaryInputs& inputs,
                 const view::WindowPalette& palette, std::uint8_t language) {
  const std::string word = ui_text(language, "Word");
  const std::string heard_as = ui_text(language, "Heard as");
  std::vector<Element> parts;
  parts.push_back(widgets::TextInput("vocab.term", inputs.term, word, WORD_INPUT_WIDTH, word, {}, palette).element());
  parts.push_back(
      widgets::TextInput("vocab.spoken", inputs.spoken, heard_as, WORD_INPUT_WIDTH, heard_as, {}, palette).element());
  parts.push_back(widgets::button(ui_text(language, "Add"), "vocab.add",
                                  widgets::press_action([vocabulary, inputs] { add_word(vocabulary, inputs); }),
                                  widgets::ButtonColouring::Primary, palette));
  Element fields = view::padding(view::row(std::move(parts), 8.0f), 12.0f, 12.0f);
  // Enter in either field adds the word, as the Add button does.
  fields.handlers_mut().key = std::make_shared<const vesk_ui::KeyHandler>([vocabulary, inputs](const vesk_ui::KeyEvent& event) {
    // Enter with a modifier is passed on, as are all other keys. Plain Enter counts as handled
    // even when the term is blank and add_word does nothing.
    if (!event.is_key<vesk_ui::editor_key::Enter>() || event.any_modifier()) return vesk_ui::HandlerResponse::not_handled();
    add_word(vocabulary, inputs);
    return vesk_ui::HandlerResponse::handled_response();
  });
  std::vector<Element> rows;
  rows.push_back(std::move(fields));
  return widgets::section_card(ui_text(language, "Add a word"), std::move(rows), palette);
}

}  // namespace

// Only the list sits in the keyed region. The search field and the add form stay outside it, so
// typing a search or adding a word does not rebuild the fields the user is working in.
Element dictionary_body(const PageContext& context, const DictionaryInputs& inputs) {
  const std::uint8_t language = context.language;
  const view::WindowPalette& palette = context.palette;
  const vesk_ui::Signal<Vocabulary> vocabulary = context.edits.vocabulary;
  // Reading the search text and the vocabulary with tracking makes the key follow both, so either
  // one can refresh the list.
  const vesk_ui::Signal<std::string> list_key = vesk_ui::computed([vocabulary, search = inputs.search] {
    const std::string text = search.get();
    return vocabulary.with([&](const Vocabulary& entries) { return vocabulary_list_key(text, entries); });
  });
  const std::string search_label = ui_text(language, "Search");
  std::vector<Element> search_row;
  search_row.push_back(
      widgets::TextInput("vocab.search", inputs.search, search_label, SEARCH_INPUT_WIDTH, search_label, {}, palette)
          .element());
  std::vector<Element> children;
  children.push_back(view::row(std::move(search_row), 0.0f));
  children.push_back(add_card(vocabulary, inputs, palette, language));
  // By the time this runs the key has already reported the change, so both values are read
  // untracked and the key remains the single trigger.
  children.push_back(key_region("vocab.list", list_key, [vocabulary, inputs, palette, language](const std::string&) {
    return vocabulary_list(inputs.search.get_untracked(), vocabulary.get_untracked(), vocabulary, palette, language);
  }));
  return page_frame(ui_text(language, "Dictionary"), ui_text(language, "Words Murmel should always spell your way."),
                    palette, std::move(children));
}

Element dictionary_page(const PageContext& context) {
  Element host = Element::with_name("Dictionary");
  // The context is captured by value, because the component's body may run after this function has
  // returned.
  host.component_mut() = vesk_ui::ComponentPart{DICTIONARY_TYPE_NAME, [context] {
    // Made inside the component so they are disposed with the page: coming back starts empty.
    const DictionaryInputs inputs{vesk_ui::Signal<std::string>(std::string()),
                                  vesk_ui::Signal<std::string>(std::string()),
                                  vesk_ui::Signal<std::string>(std::string())};
    return dictionary_body(context, inputs);
  }};
  return host;
}

}  // namespace murmel_app::ui::settings
