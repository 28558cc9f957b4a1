/*
 * Turns the shared state into short key texts and those texts into elements, so that a rebuild
 * follows a change of text and not each change of state. general_keys derives four computed
 * signals, and key_region ties such a signal to a builder. The microphone, level and notice
 * builders parse their key, so the writer and the reader of each format must change together;
 * permissions_block takes the state itself instead. The level meter is a region of its own inside
 * the microphone pop-up.
 */
#include "app/ui/settings/general_blocks.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "app/i18n/interface_language.h"
#include "app/ui/icons/icon_set.h"
#include "app/ui/settings/permission_row.h"
#include "app/ui/view/level_bars.h"
#include "app/ui/view/style_operations.h"
#include "app/ui/widgets/section_card.h"

namespace murmel_app::ui::settings {

using vesk_ui::Element;

namespace {

// The views point into `text`, so the caller's string must outlive them. A newline at the end adds
// no empty line: "a\nb\n" gives "a" and "b", while "a\n\nb" keeps the empty line in the middle.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The rows' texts from the service, one line each: a change to one redraws the rows.
std::string help_key(const state::Permissions& permissions) {
  // A row without help still adds its "-" line, so a help text that moves from one row to another
  // changes the key.
  std::string key;
  for (const auto& help : permissions.help) key += "\n" + help.value_or("-");
  return key;
}

}  // namespace

std::string level_key(float level) {
  // Small movements within one tenth leave the key as it is: 0.26 and 0.31 both give "3", and 0.04
  // gives "0".
  const double tenths = std::round(static_cast<double>(level) * 10.0);
  if (!(tenths > 0.0)) return "0";  // NaN as well
  // The value is held to the range before the cast, because converting an out-of-range double to
  // an integer is undefined behaviour. Infinity ends at the highest value too.
  constexpr double highest = std::numeric_limits<std::uint32_t>::max();
  return std::to_string(static_cast<std::uint32_t>(tenths < highest ? tenths : highest));
}

std::string notices_key(const state::UiState& shown) {
  std::string key;
  for (const std::string& notice : shown.notices) {
    // The page shows that one at its top already.
    if (notice == shown.no_menu_bar_item) continue;
    // The separator is written only between notices, so a state without notices leaves the empty
    // key for which notices_block shows nothing.
    if (!key.empty()) key += '\n';
    key += notice;
  }
  return key;
}

std::string permission_key(const state::UiState& shown) {
  const state::Permissions& permissions = shown.permissions;
  return std::string("accessibility=") + (permissions.accessibility ? "true" : "false") +
         " input_monitoring=" + (permissions.input_monitoring ? "true" : "false") +
         " microphone=" + std::to_string(static_cast<int>(permissions.microphone)) + " " +
         (shown.microphone_test_running ? "true" : "false") + help_key(permissions);
}

std::string microphone_key(const state::UiState& shown) {
  std::string key;
  for (const auto& device : shown.microphones) key += device.id + '\t' + device.name + '\n';
  return key;
}

GeneralKeys general_keys(vesk_ui::Signal<state::UiState> ui_state) {
  // The signal and the plain function pointer are captured by value, so the computed signals hold
  // no reference to this call's locals.
  const auto key_of = [ui_state](std::string (*read)(const state::UiState&)) {
    return vesk_ui::computed([ui_state, read] { return ui_state.with(read); });
  };
  return GeneralKeys{
      .level = vesk_ui::computed([ui_state] { return ui_state.with([](const state::UiState& s) { return level_key(s.level); }); }),
      .notices = key_of(&notices_key),
      .permissions = key_of(&permission_key),
      .microphones = key_of(&microphone_key),
  };
}

Element key_region(std::string name, vesk_ui::Signal<std::string> key, std::function<Element(const std::string&)> build) {
  Element region = Element::with_name(std::move(name));
  // The first function reads the key only to depend on it. The second builds from an untracked
  // read, so building adds no dependency on the key.
  region.region_mut() = vesk_ui::RegionPart{0, [key] { key.with([](const std::string&) {}); },
                                      [key, build = std::move(build)] { return build(key.get_untracked()); }};
  return region;
}

std::vector<SelectOption> microphone_options(std::string_view key, std::uint8_t language) {
  std::vector<SelectOption> options{{"", ui_text(language, "System default")}};
  for (const std::string_view line : lines_of(key)) {
    // The split is at the first tab, so a further tab in a device name stays in the label.
    const std::size_t tab = line.find('\t');
    if (line.empty() || tab == std::string_view::npos) continue;
    options.push_back({std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))});
  }
  return options;
}

Element level_meter(std::string_view key, const view::WindowPalette& palette) {
  // A key that is empty or no number leaves 0 here, which draws nothing; "7" becomes the level
  // 0.7.
  std::uint32_t tenths = 0;
  (void)std::from_chars(key.data(), key.data() + key.size(), tenths);
  const float level = static_cast<float>(tenths) / 10.0f;
  if (level <= 0.0f) return Element::default_element();
  const view::Colour colour = level > 0.02f ? palette.accent : palette.text_muted;
  std::vector<Element> bars;
  for (const float height : view::bar_heights(level)) {
    // The floor of 2 keeps the bars visible at low levels.
    Element bar = Element::height(Element::width(Element::default_element(), 2.0f), std::max(0.6f * height, 2.0f));
    bars.push_back(view::background(Element::radius(std::move(bar), 1.0f), colour));
  }
  Element meter = view::row(std::move(bars), 1.5f);
  return Element::set_name(Element::height(Element::width(std::move(meter), 20.0f), 16.0f), "mic.level");
}

Element microphone_block(std::string_view key, vesk_ui::Signal<std::string> microphone, vesk_ui::Signal<std::string> level,
                         const view::WindowPalette& palette, std::uint8_t language) {
  // The level goes to a nested region, so the meter can be redrawn without building the list of
  // devices again.
  Element meter = key_region("mic.meter", std::move(level),
                             [palette](const std::string& level_text) { return level_meter(level_text, palette); });
  return popup_select("mic", ui_text(language, "Microphone"), microphone_options(key, language), std::move(microphone),
                      std::move(meter), palette);
}

Element permissions_block(const state::UiState& shown, const view::WindowPalette& palette, std::uint8_t language,
                          const UiHandle& handle) {
  std::vector<Element> rows;
  for (const PermissionKind kind :
       {PermissionKind::Accessibility, PermissionKind::InputMonitoring, PermissionKind::Microphone}) {
    rows.push_back(permission_row(shown, kind, language, palette, handle));
  }
  return widgets::section_card(ui_text(language, "Permissions"), std::move(rows), palette);
}

Element notices_block(std::string_view key, const view::WindowPalette& palette, std::uint8_t language) {
  if (key.empty()) return Element::default_element();
  std::vector<Element> rows;
  for (const std::string_view notice : lines_of(key)) {
    // The key can hold more notices than are shown; as the newest come first, stopping here drops
    // the oldest.
    if (rows.size() == NOTICES_SHOWN) break;
    rows.push_back(widgets::list_row(icons::icon(icons::CIRCLE_ALERT, palette.warning, 16.0f), std::string(notice),
                                     std::nullopt, Element::default_element(), palette));
  }
  return widgets::section_card(ui_text(language, "Notices"), std::move(rows), palette);
}

}  // namespace murmel_app::ui::settings
