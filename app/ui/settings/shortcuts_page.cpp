/*
 * Builds the page that edits which key chords start each mode. Two computed texts, one from the
 * registration problems and one from the shortcuts, decide when their regions are rebuilt. A
 * button or picker writes the shortcuts Signal, which changes the sections' text, so the rows come
 * back with fresh indexes and the pickers with fresh options. The handlers act by list position or
 * chord id.
 */
#include "app/ui/settings/shortcuts_page.h"

#include <algorithm>
#include <utility>

#include "app/i18n/interface_language.h"
#include "app/shortcut_keys/key_texts.h"
#include "app/shortcut_keys/shortcut_chord.h"
#include "app/ui/icons/icon_set.h"
#include "app/ui/settings/add_picker.h"
#include "app/ui/settings/general_blocks.h"
#include "app/ui/settings/remove_button.h"
#include "app/ui/view/style_operations.h"
#include "app/ui/widgets/buttons.h"
#include "app/ui/widgets/keycap_row.h"
#include "app/ui/widgets/notice_banner.h"
#include "app/ui/widgets/section_card.h"
#include "app/ui/widgets/text_widgets.h"
#include "core/settings/settings_json.h"
#include "framework/json/json.h"

namespace murmel_app::ui::settings {

using murmel::NamedKey;
using murmel::Shortcut;
using murmel::Shortcuts;
using murmel::Trigger;
using vesk_ui::Element;
using ShortcutList = std::vector<Shortcut>;

// The press handlers keep references to these elements, so the table needs static storage. The
// member pointers let one set of edit functions serve all the modes.
const std::array<ShortcutMode, 4> SHORTCUT_MODES = {{
    {"Dictate", "Hold and speak; let go to insert.", &Shortcuts::dictate},
    {"Translate", "Speak in one language, insert another.", &Shortcuts::translate},
    {"Ask anything", "Ask a question; the answer is inserted.", &Shortcuts::ask},
    {"Command", "Select text and say how to change it.", &Shortcuts::command},
}};

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The ids link a picked option back to its keys in `add_shortcut`, so they must be unique.
const std::vector<OfferedChord>& offered_chords() {
  static const std::vector<OfferedChord> chords{
      {"fn", {NamedKey::Fn}},
      {"fn-lshift", {NamedKey::Fn, NamedKey::LeftShift}},
      {"fn-space", {NamedKey::Fn, NamedKey::Space}},
      {"ropt", {NamedKey::RightOption}},
      {"rcmd", {NamedKey::RightCommand}},
      {"rctrl", {NamedKey::RightControl}},
      {"ctrl-shift-space", {NamedKey::LeftControl, NamedKey::LeftShift, NamedKey::Space}},
      {"opt-space", {NamedKey::LeftOption, NamedKey::Space}},
  };
  return chords;
}

namespace {

// Keys are compared in order and the trigger is ignored: a chord listed as a toggle still counts
// as listed, so it is not offered again as a hold.
bool holds_keys(const ShortcutList& list, const std::vector<murmel::ShortcutKey>& keys) {
  return std::any_of(list.begin(), list.end(), [&](const Shortcut& shortcut) { return shortcut.keys == keys; });
}

std::string chord_label(const std::vector<murmel::ShortcutKey>& keys) {
  std::string label;
  for (const murmel::ShortcutKey& key : keys) {
    if (!label.empty()) label += ' ';
    label += key_glyph(key);
  }
  return label;
}

Element shortcut_row(const Shortcut& shortcut, std::size_t index, const ShortcutMode& mode,
                     const vesk_ui::Signal<Shortcuts>& shortcuts, const view::WindowPalette& palette,
                     std::uint8_t language) {
  std::vector<std::uint32_t> values;
  for (const murmel::ShortcutKey& key : shortcut.keys) values.push_back(key_value(key));
  Element caps = widgets::keycap_row(values, language, palette);
  // A chord the listener cannot take stays listed, dimmed, so it can still be fixed or removed.
  caps = Element::opacity(std::move(caps), shortcut_to_chord(shortcut).has_value() ? 1.0f : 0.5f);
  // The first Dictate row is "shortcut.Dictate.0", and its parts add ".keys", ".mode" or
  // ".remove". The untranslated heading keeps these names the same in every interface language.
  const std::string name = "shortcut." + std::string(mode.heading) + "." + std::to_string(index);
  caps = Element::set_name_owned(std::move(caps), name + ".keys");

  const std::string mode_label =
      ui_text(language, shortcut.trigger == Trigger::Hold ? "Hold to talk" : "Tap to toggle");
  // `index` is copied and `mode` refers to the static table, so the handler outlives this call.
  // The index fits the list this row was built from; after an edit the rebuilt rows carry new
  // ones.
  Element trigger = widgets::button(mode_label, name + ".mode",
                                    widgets::press_action([shortcuts, &mode, index] {
                                      toggle_shortcut_trigger(shortcuts, mode, index);
                                    }),
                                    widgets::ButtonColouring::Plain, palette);

  Element remove = remove_button(name + ".remove", ui_text(language, "Remove"), widgets::press_action([shortcuts, &mode, index] {
                                   remove_shortcut(shortcuts, mode, index);
                                 }),
                                 palette);

  std::vector<Element> parts;
  parts.push_back(std::move(caps));
  parts.push_back(Element::spacer());
  parts.push_back(std::move(trigger));
  parts.push_back(std::move(remove));
  Element row = view::padding(view::row(std::move(parts), 4.0f), 12.0f, 0.0f);
  return Element::set_name_owned(Element::height(std::move(row), SHORTCUT_ROW_HEIGHT), name);
}

}  // namespace

std::vector<SelectOption> chord_options(const ShortcutList& listed) {
  std::vector<SelectOption> options;
  for (const OfferedChord& chord : offered_chords()) {
    // Only this mode's own list is checked, so a chord used by one mode is still offered to the
    // others.
    if (!holds_keys(listed, chord.keys)) options.push_back({std::string(chord.id), chord_label(chord.keys)});
  }
  return options;
}

void toggle_shortcut_trigger(const vesk_ui::Signal<Shortcuts>& shortcuts, const ShortcutMode& mode, std::size_t index) {
  shortcuts.update([&](Shortcuts& all) {
    ShortcutList& list = all.*mode.list;
    // The bound check covers a press from a row whose list has since become shorter.
    if (index < list.size()) list[index].trigger = list[index].trigger == Trigger::Hold ? Trigger::Toggle : Trigger::Hold;
  });
}

void remove_shortcut(const vesk_ui::Signal<Shortcuts>& shortcuts, const ShortcutMode& mode, std::size_t index) {
  shortcuts.update([&](Shortcuts& all) {
    ShortcutList& list = all.*mode.list;
    if (index < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  });
}

void add_shortcut(const vesk_ui::Signal<Shortcuts>& shortcuts, const ShortcutMode& mode, std::string_view id) {
  const auto& chords = offered_chords();
  const auto chord = std::find_if(chords.begin(), chords.end(), [&](const OfferedChord& c) { return c.id == id; });
  // `chord` is dereferenced below, so an id that matches no offered chord has to stop here.
  if (chord == chords.end()) return;
  shortcuts.update([&](Shortcuts& all) {
    ShortcutList& list = all.*mode.list;
    // Checked again at the time of the write, because the picker's options were worked out when
    // the section was built. A new chord starts as hold to talk.
    if (!holds_keys(list, chord->keys)) list.push_back(Shortcut{chord->keys, Trigger::Hold});
  });
}

// Joins the list into one text that can serve as a region key: "a" and "b" give "a\nb", and an
// empty list gives an empty key, which shows no banner.
std::string shortcut_problems_key(const std::vector<std::string>& problems) {
  std::string key;
  for (std::size_t index = 0; index < problems.size(); ++index) {
    if (index != 0) key += '\n';
    key += problems[index];
  }
  return key;
}

Element shortcut_problems_block(std::string_view key, const view::WindowPalette& palette, std::uint8_t language) {
  if (key.empty()) return Element::default_element();
  std::string message = ui_text(language, "These shortcuts cannot be used yet:");
  message += ' ';
  // Turns the key back into one sentence: "a\nb" is shown as "a; b" after the heading. The problem
  // texts themselves are not translated.
  for (const char c : key) {
    if (c == '\n') {
      message += "; ";
    } else {
      message += c;
    }
  }
  return widgets::notice_banner(std::move(message), std::nullopt, palette);
}

// `shown` is the snapshot the rows are drawn from, while `shortcuts` is the live Signal that the
// handlers write to.
Element shortcut_sections(const Shortcuts& shown, vesk_ui::Signal<Shortcuts> shortcuts,
                          const view::WindowPalette& palette, std::uint8_t language) {
  std::vector<Element> sections;
  for (const ShortcutMode& mode : SHORTCUT_MODES) {
    const ShortcutList& list = shown.*mode.list;
    std::vector<Element> rows;
    for (std::size_t index = 0; index < list.size(); ++index) {
      rows.push_back(shortcut_row(list[index], index, mode, shortcuts, palette, language));
    }
    // The picker comes after the rows, so a mode with no shortcuts still has a way to add one. Its
    // handler gets the option's id, which is the offered chord's id.
    rows.push_back(add_picker("add." + std::string(mode.heading), ui_text(language, "Add another"), chord_options(list),
                              [shortcuts, &mode](const std::string& id) { add_shortcut(shortcuts, mode, id); },
                              palette));
    sections.push_back(widgets::section_card(i18n::localize_ui_text(language, mode.heading), std::move(rows), palette));
  }
  return widgets::column(std::move(sections), 20.0f);
}

Element shortcuts_page(const PageContext& context) {
  const std::uint8_t language = context.language;
  const view::WindowPalette& palette = context.palette;
  const vesk_ui::Signal<state::UiState> ui_state = context.ui_state;
  // Narrows the whole UI state to the problems text, so a state change that leaves the problems
  // alone gives the same key.
  const vesk_ui::Signal<std::string> problems_key = vesk_ui::computed(
      [ui_state] { return ui_state.with([](const state::UiState& shown) { return shortcut_problems_key(shown.shortcut_problems); }); });
  const vesk_ui::Signal<Shortcuts> shortcuts = context.edits.shortcuts;
  // The compact JSON of all the shortcuts is the key, so a changed trigger counts as much as an
  // added or removed chord.
  const vesk_ui::Signal<std::string> sections_key = vesk_ui::computed([shortcuts] {
    return shortcuts.with([](const Shortcuts& shown) {
      vesk_json::JsonWriter writer(vesk_json::Layout::compact);
      writer.write(shown);
      return writer.take();
    });
  });
  std::vector<Element> children;
  // `palette` is a reference into the context, but capturing it by value copies the palette, so
  // the builder can run after this function has returned.
  children.push_back(key_region("shortcuts.problems", problems_key, [palette, language](const std::string& key) {
    return shortcut_problems_block(key, palette, language);
  }));
  children.push_back(key_region("shortcuts.modes", sections_key, [shortcuts, palette, language](const std::string&) {
    // The region already follows the shortcuts through `sections_key`, so the read here is
    // untracked and adds no second dependency.
    return shortcut_sections(shortcuts.get_untracked(), shortcuts, palette, language);
  }));
  return page_frame(ui_text(language, "Shortcuts"), ui_text(language, "Hold a shortcut in any app to start."), palette,
                    std::move(children));
}

}  // namespace murmel_app::ui::settings
