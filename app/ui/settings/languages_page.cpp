#include "app/ui/settings/languages_page.h"

#include <algorithm>
#include <utility>

#include "app/i18n/interface_language.h"
#include "app/ui/icons/icon_set.h"
#include "app/ui/settings/add_picker.h"
#include "app/ui/settings/general_blocks.h"
#include "app/ui/settings/settings_controls.h"
#include "app/ui/view/style_operations.h"
#include "app/ui/widgets/buttons.h"
#include "app/ui/widgets/section_card.h"
#include "app/ui/widgets/text_widgets.h"
#include "core/settings/languages.h"

namespace murmel_app::ui::settings {

using vesk_ui::Element;
using Targets = std::vector<std::string>;

const std::array<TranslateLanguage, 9> TRANSLATE_LANGUAGES = {{
    {"en", "English"},
    {"zh-Hant-HK", "繁體中文（香港）"},
    {"zh-Hant-TW", "繁體中文（台灣）"},
    {"zh-Hans", "简体中文"},
    {"ja", "日本語"},
    {"ko", "한국어"},
    {"fr", "Français"},
    {"de", "Deutsch"},
    {"es", "Español"},
}};

namespace {

bool listed(const Targets& targets, std::string_view code) {
  return std::find(targets.begin(), targets.end(), code) != targets.end();
}

Element target_chip(const std::string& code, const vesk_ui::Signal<Targets>& targets, const view::WindowPalette& palette,
                    std::uint8_t language) {
  const std::string name = translate_language_name(code, language);
  Element remove = view::center_box(icons::icon(icons::X, palette.text_muted, 12.0f));
  remove = Element::height(Element::width(std::move(remove), 14.0f), 14.0f);
  // The button's label is built here, not looked up: it carries the name already shown.
  remove = Element::label(Element::role(std::move(remove), view::BUTTON_ROLE), "Remove " + name);
  remove = Element::set_name_owned(std::move(remove), "translate.remove." + code);
  remove = widgets::on_press(std::move(remove),
                             widgets::press_action([targets, code] { remove_translate_target(targets, code); }));
  std::vector<Element> parts;
  parts.push_back(widgets::styled_text(name, view::BODY_TEXT, palette.text));
  parts.push_back(std::move(remove));
  Element chip = view::padding(view::row(std::move(parts), 4.0f), 8.0f, 0.0f);
  chip = Element::radius(Element::height(std::move(chip), 22.0f), 999.0f);
  return view::background(std::move(chip), palette.fill);
}

}  // namespace

std::string translate_language_name(std::string_view code, std::uint8_t language) {
  for (const TranslateLanguage& entry : TRANSLATE_LANGUAGES) {
    if (entry.code == code) return i18n::localize_ui_text(language, entry.name);
  }
  return std::string(code);
}

std::vector<SelectOption> translate_options(const Targets& shown, std::uint8_t language) {
  std::vector<SelectOption> options;
  for (const TranslateLanguage& entry : TRANSLATE_LANGUAGES) {
    if (!listed(shown, entry.code)) options.push_back({std::string(entry.code), i18n::localize_ui_text(language, entry.name)});
  }
  return options;
}

void add_translate_target(const vesk_ui::Signal<Targets>& targets, const std::string& code) {
  targets.update([&](Targets& list) {
    if (!listed(list, code) && list.size() < MAX_TRANSLATE_TARGETS) list.push_back(code);
  });
}

void remove_translate_target(const vesk_ui::Signal<Targets>& targets, const std::string& code) {
  targets.update([&](Targets& list) { std::erase(list, code); });
}

Element translate_targets_block(const Targets& shown, vesk_ui::Signal<Targets> targets, const view::WindowPalette& palette,
                                std::uint8_t language) {
  std::vector<Element> rows;
  if (shown.empty()) {
    rows.push_back(widgets::list_row(std::nullopt, ui_text(language, "No languages yet"), std::nullopt,
                                     Element::default_element(), palette));
  } else {
    std::vector<Element> chips;
    for (const std::string& code : shown) chips.push_back(target_chip(code, targets, palette, language));
    rows.push_back(view::padding(Element::wrap(view::row(std::move(chips), 8.0f)), 12.0f, 12.0f));
  }
  if (shown.size() < MAX_TRANSLATE_TARGETS) {
    rows.push_back(add_picker("translate.add", ui_text(language, "Add a language"), translate_options(shown, language),
                              [targets](const std::string& code) { add_translate_target(targets, code); }, palette));
  }
  return widgets::column(std::move(rows), 0.0f);
}

Element languages_page(const PageContext& context) {
  const std::uint8_t language = context.language;
  const view::WindowPalette& palette = context.palette;
  std::vector<SelectOption> interface_options;
  for (const auto& [value, label] : {std::pair{"en-GB", "English (UK)"}, std::pair{"en-US", "English (US)"},
                                     std::pair{"zh-HK", "繁體中文（香港）"}, std::pair{"zh-TW", "繁體中文（台灣）"},
                                     std::pair{"zh-CN", "简体中文"}}) {
    interface_options.push_back({value, i18n::localize_ui_text(language, label)});
  }
  std::vector<Element> interface_rows;
  interface_rows.push_back(popup_select("interface-language", ui_text(language, "Interface language"),
                                        std::move(interface_options), context.edits.interface_language, std::nullopt,
                                        palette));

  std::vector<Element> spoken_rows;
  for (std::size_t index = 0; index < murmel::SPEECH_LANGUAGES.size(); ++index) {
    const murmel::SpeechLanguage& entry = murmel::SPEECH_LANGUAGES[index];
    spoken_rows.push_back(toggle_row(i18n::localize_ui_text(language, entry.name), "spoken-" + entry.tag,
                                     context.edits.languages[index], std::nullopt, palette));
  }

  const vesk_ui::Signal<Targets> targets = context.edits.translate_targets;
  const vesk_ui::Signal<std::string> targets_key = vesk_ui::computed([targets] {
    return targets.with([](const Targets& list) {
      std::string key;
      for (std::size_t index = 0; index < list.size(); ++index) key += (index == 0 ? "" : ",") + list[index];
      return key;
    });
  });
  std::vector<Element> target_rows;
  target_rows.push_back(key_region("translate.targets", targets_key, [targets, palette, language](const std::string&) {
    return translate_targets_block(targets.get_untracked(), targets, palette, language);
  }));

  std::vector<Element> children;
  children.push_back(widgets::section_card(std::nullopt, std::move(interface_rows), palette));
  children.push_back(widgets::section_card(ui_text(language, "Languages you speak"), std::move(spoken_rows), palette));
  children.push_back(widgets::section_card(ui_text(language, "Translate into"), std::move(target_rows), palette));
  return page_frame(ui_text(language, "Languages"), ui_text(language, "Turn on every language you dictate in; you can mix them."),
                    palette, std::move(children));
}

}  // namespace murmel_app::ui::settings
