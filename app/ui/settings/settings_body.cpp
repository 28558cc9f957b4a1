/*
 * Builds the settings side of the main window as an element tree that reacts to one shared UI
 * state. settings_body seeds the edit signals once, starts the watch on them, and sets two regions
 * side by side, the sidebar and the page, both keyed on the page id. A press on a sidebar tab
 * writes an index into the shared state; page_id_signal turns it back into an id, and the two
 * regions rebuild through settings_sidebar and build_settings_page. The edits belong to the
 * component and not to a page, so a rebuilt page binds to the same signals as before.
 * main_window_size is a component of its own that follows the same state to size the window.
 */
#include "app/ui/settings/settings_body.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/service/service_event.h"
#include "app/state/ui_changes.h"
#include "app/ui/settings/account_page.h"
#include "app/ui/settings/dictionary_page.h"
#include "app/ui/settings/general_blocks.h"
#include "app/ui/settings/history_page.h"
#include "app/ui/settings/insights_page.h"
#include "app/ui/settings/languages_page.h"
#include "app/ui/settings/menu_bar_texts.h"
#include "app/ui/settings/settings_controls.h"
#include "app/ui/settings/settings_watch.h"
#include "app/ui/settings/shortcuts_page.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/theme/control_skin.h"
#include "app/ui/view/style_operations.h"
#include "app/ui/widgets/buttons.h"
#include "app/ui/widgets/notice_banner.h"
#include "app/ui/widgets/section_card.h"
#include "app/ui/widgets/text_widgets.h"
#include "core/history/journal.h"
#include "framework/ui/component/setup_primitives.h"
#include "framework/ui/factory_build.h"
#include "framework/ui/kit/controls.h"
#include "framework/ui/scheduled_effect.h"
#include "framework/ui/style/style_schema.h"

namespace murmel_app::ui::settings {

using vesk_ui::Element;

// Each id does several jobs: routed_page compares it, ui_text translates it, and element names are
// made from it. An id changed here but not in routed_page would open General. General has to stay
// first, because settings_page_index and page_id_signal both fall back on entry 0.
const std::array<SettingsPage, state::SETTINGS_PAGE_COUNT> SETTINGS_PAGES = {{
    {"General", &icons::SETTINGS},
    {"Shortcuts", &icons::KEYBOARD},
    {"Languages", &icons::LANGUAGES},
    {"Dictionary", &icons::BOOK_OPEN},
    {"History", &icons::HISTORY},
    {"Insights", &icons::CHART_COLUMN},
    {"Account", &icons::CIRCLE_USER},
}};

namespace {

constexpr std::uint8_t TAB_ROLE = 37;
constexpr std::uint8_t NAVIGATION_ROLE = 18;

// The login item's last problem, empty when there is none.
vesk_ui::Signal<std::string> login_item_problem_signal(vesk_ui::Signal<state::UiState> ui_state) {
  // No problem and an empty problem give the same empty text, which general_page takes as "no note
  // under the switch".
  return vesk_ui::computed([ui_state] {
    return ui_state.with([](const state::UiState& s) { return s.login_item_problem.value_or(std::string()); });
  });
}

// A region rebuilt by `build` whenever the page id changes.
Element page_id_region(std::string name, vesk_ui::Signal<std::string> page_id,
                       std::function<Element(const std::string&)> build) {
  return key_region(std::move(name), std::move(page_id), std::move(build));
}

// One factory-build frame around the page, closed on every way out.
class FactoryBuildFrame {
 public:
  FactoryBuildFrame() { vesk_ui::push_factory_build(); }
  ~FactoryBuildFrame() { vesk_ui::end_factory_build(); }
  // A copy would end the frame a second time for a single push, so copying is ruled out.
  FactoryBuildFrame(const FactoryBuildFrame&) = delete;
  FactoryBuildFrame& operator=(const FactoryBuildFrame&) = delete;
};

Element in_card(Element row, const view::WindowPalette& palette) {
  std::vector<Element> rows;
  rows.push_back(std::move(row));
  return widgets::section_card(std::nullopt, std::move(rows), palette);
}

Element appearance_row(const PageContext& context) {
  const std::uint8_t language = context.language;
  // The three values are the texts appearance_text returns, so the seeded signal matches one of
  // the options from the start. A value added here also needs a case in appearance_from_text,
  // which reads unknown text as System.
  vesk_ui::kit::RadioGroupSpec spec{"appearance",
                                    ui_text(language, "Appearance"),
                                    {{"system", ui_text(language, "Auto")},
                                     {"light", ui_text(language, "Light")},
                                     {"dark", ui_text(language, "Dark")}},
                                    vesk_ui::Axis::Horizontal,
                                    true,
                                    nullptr,
                                    context.edits.appearance};
  Element group = Element::width(vesk_ui::kit::radio_group(std::move(spec)), 252.0f);
  return widgets::list_row(std::nullopt, ui_text(language, "Appearance"), std::nullopt, std::move(group), context.palette);
}

Element account_settings_page(const PageContext& context) {
  const std::uint8_t language = context.language;
  std::vector<Element> children;
  children.push_back(account_region(context));
  children.push_back(weekly_region(context));
  // Bound to the edit that seed_settings_edits fills from settings.cleanup.enabled; the row sits
  // on the Account page, but the value is an ordinary setting.
  children.push_back(in_card(toggle_row(ui_text(language, "Tidy up with AI"), "tidy-up", context.edits.tidy_up,
                                        ui_text(language, "Removes filler words and fixes punctuation."), context.palette),
                             context.palette));
  return page_frame(ui_text(language, "Account"),
                    ui_text(language, "Your Murmel account and the speech service it signs you in to."), context.palette,
                    std::move(children));
}

// General has no test of its own: it is what remains when no id matches. An unknown id therefore
// shows General, and the sidebar agrees, since settings_page_index gives 0 for the same id.
Element routed_page(std::string_view page_id, const PageContext& context) {
  const auto is = [page_id](std::string_view id) {
    return page_id.size() == id.size() && page_id == id;
  };
  // The clock is passed as a function and not called here, so the page can ask for the time when
  // it needs it and is not tied to the moment of this call.
  if (is("History")) return history_page(context, murmel::now_unix_ms);
  if (is("Dictionary")) return dictionary_page(context);
  if (is("Shortcuts")) return shortcuts_page(context);
  if (is("Languages")) return languages_page(context);
  if (is("Insights")) return insights_page(context, murmel::now_unix_ms);
  if (is("Account")) return account_settings_page(context);
  return general_page(context);
}

}  // namespace

std::size_t settings_page_index(std::string_view id) {
  // The match is exact and case-sensitive: "History" gives 4, while "history" and the empty text
  // give 0. A caller can't tell an unknown id from "General" by the result.
  for (std::size_t index = 0; index < SETTINGS_PAGES.size(); ++index) {
    if (SETTINGS_PAGES[index].id == id) return index;
  }
  return 0;
}

vesk_ui::Signal<std::string> page_id_signal(vesk_ui::Signal<state::UiState> ui_state) {
  return vesk_ui::computed([ui_state] {
    // The byte is checked before it indexes the table. With seven pages, 4 gives "History", while
    // 7 or more gives "General" instead of reading past the end.
    const std::uint8_t page = ui_state.with([](const state::UiState& shown) { return shown.page; });
    return std::string(page < SETTINGS_PAGES.size() ? SETTINGS_PAGES[page].id : SETTINGS_PAGES[0].id);
  });
}

view::Colour highlight_colour(const view::WindowPalette& palette) {
  // A dark palette uses its own accent. Any other gets a fixed opaque teal, which is 0, 128, 111
  // in 8-bit steps, whatever accent the palette holds.
  return palette.dark != 0 ? palette.accent : view::Colour{0.0f, 0.5019608f, 0.4352941f, 1.0f};
}

Element settings_sidebar(const PageContext& context, std::string_view page_id) {
  // Going through the index, not comparing ids in the loop, makes exactly one item current even
  // for an unknown id. The tab order below relies on that: with no current item, each tab would
  // have index -1 and the keyboard could not enter the list.
  const std::size_t current = settings_page_index(page_id);
  std::vector<Element> items;
  for (std::size_t index = 0; index < SETTINGS_PAGES.size(); ++index) {
    const bool is_current = index == current;
    const view::WindowPalette& palette = context.palette;
    const std::string label = ui_text(context.language, SETTINGS_PAGES[index].id);
    std::vector<Element> parts;
    parts.push_back(icons::icon(*SETTINGS_PAGES[index].icon, is_current ? highlight_colour(palette) : palette.text_muted, 16.0f));
    parts.push_back(widgets::one_line(widgets::styled_text(label, view::BODY_TEXT, palette.text)));
    Element item = view::padding(view::row(std::move(parts), 8.0f), 8.0f, 0.0f);
    item = Element::radius(Element::height(std::move(item), 28.0f), 6.0f);
    // The label is the translated text also shown in the row, so assistive technology reads out
    // the same word the user sees.
    item = Element::label(Element::role(std::move(item), TAB_ROLE), label);
    // Written for each item, also when false, so a tab that is not current says so explicitly.
    item.style.a11y_state_mut().selected = is_current;
    if (is_current) item = view::background(std::move(item), palette.fill_hover);
    // The name is made from the untranslated id, for example "sidebar.History", so it stays the
    // same in every interface language.
    item = Element::set_name_owned(std::move(item), "sidebar." + std::string(SETTINGS_PAGES[index].id));
    // One tab stop for the whole list, on the page shown; the arrows move between the tabs.
    item = Element::tab_index(std::move(item), is_current ? 0 : -1);
    // The index is captured by value because the press comes long after the loop has ended.
    // Without a shared state the press does nothing. Otherwise it only writes the page number; the
    // highlight and the page follow when the regions see the new id.
    item = widgets::on_press(std::move(item), widgets::press_action([shared = context.handle.state, index] {
                               if (shared) state::select_settings_page(*shared, static_cast<std::uint8_t>(index));
                             }));
    items.push_back(std::move(item));
  }
  Element column = view::padding(widgets::column(std::move(items), 2.0f), 12.0f, 24.0f);
  column = Element::role(Element::width(std::move(column), 180.0f), NAVIGATION_ROLE);
  column = Element::roving(std::move(column), vesk_ui::Axis::Vertical);
  return Element::set_name(view::background(std::move(column), context.palette.surface_sunken), "sidebar");
}

Element build_settings_page(std::string_view page_id, const PageContext& context) {
  // Must come before routed_page runs, so that what the page creates falls inside this frame. The
  // destructor closes it after the return value is made, and also when a builder throws.
  const FactoryBuildFrame frame;
  Element page = view::padding(routed_page(page_id, context), 24.0f, 24.0f);
  // Named after the page, so the scroll container starts each page at its top.
  if (page.name_text().empty()) page = Element::set_name_owned(std::move(page), "settings.page." + std::string(page_id));
  // The container keeps one name for all pages, while the page inside it has a name that differs
  // from page to page.
  Element scroll = Element::new_element(vesk_ui::ElementKind{vesk_ui::ElementKind::Scroll{}}, "settings.page");
  // A thin bar shows how much of the page is out of view and can be dragged.
  vesk_ui::ComputedStyle computed = vesk_ui::ComputedStyle::from_style(scroll.style.entries());
  // The style is unpacked, changed in this one field and packed again, so what the new element
  // already carried is kept.
  computed.box_style.scrollbar = vesk_ui::Scrollbar{vesk_ui::ScrollbarWidth::Thin, std::nullopt, std::nullopt};
  scroll.style = vesk_ui::Style::new_style_arc(vesk_ui::ComputedStyle::to_style(std::move(computed)));
  scroll = Element::child(std::move(scroll), std::move(page));
  return Element::flex_one(std::move(scroll));
}

std::string login_item_answer_key(const state::UiState& shown) {
  // The counter makes two answers differ even when the setting does not. If the switch is pressed
  // and the system refuses, the key goes from "3:off" to "4:off", and that change is what lets
  // follow_login_item set the switch back.
  return std::to_string(shown.login_item_answers) + (shown.settings.launch_at_login ? ":on" : ":off");
}

void follow_login_item(vesk_ui::Signal<state::UiState> ui_state, const SettingsEdits& edits) {
  const vesk_ui::Signal<std::string> answer =
      vesk_ui::computed([ui_state] { return ui_state.with(&login_item_answer_key); });
  // The switch was seeded from the settings, which may be older than the service's answer; and an
  // answer that refused the press changes nothing else, so each answer is taken back as it comes.
  // The record sent last takes it too: the watch then sends no save for it.
  (void)vesk_ui::effect([answer, edits] {
    // Only the ending is read, so the counter in front doesn't matter: "4:off" gives false and
    // "5:on" gives true. The endings must stay in step with login_item_answer_key.
    const bool on = answer.get().ends_with(":on");
    // Written before the signal is set, because the set can wake the watch at once; in the other
    // order the watch could still find the old value in the record and take the answer for a
    // user's edit. The captured edits are a copy, but last_sent is a shared pointer, so the record
    // itself is the common one.
    edits.last_sent->launch_at_login = on;
    edits.launch_at_login.set(on);
  });
}

Element general_page(const PageContext& context) {
  // Nothing is waited for here. The page is built from the microphones known now, and the region
  // "general.microphone" below rebuilds when its key changes.
  send_service_event(context.handle.inbox, ServiceEvent{ServiceEvent::RefreshMicrophones{}});
  const std::uint8_t language = context.language;
  const view::WindowPalette& palette = context.palette;
  // Each region below has its own key, so a change to the permissions, say, rebuilds that block
  // and leaves the rest of the page standing.
  const GeneralKeys keys = general_keys(context.ui_state);
  const SettingsEdits& edits = context.edits;

  // Empty when there is nothing to explain. The top of the page and the Quit card both follow this
  // one signal, so the notice and the longer closing text appear and go together.
  const vesk_ui::Signal<std::string> menu_bar = menu_bar_signal(context.ui_state);

  std::vector<Element> children;
  // Without a menu-bar item the window is the only way in, so why stands first, in view; the
  // region holds the page's first control too, so that no empty slot takes a gap when all is well.
  children.push_back(key_region("general.top", menu_bar, [handle = context.handle, palette, language](const std::string& key) {
    Element guide = widgets::fill_button(ui_text(language, "How to dictate…"), std::string("dictation-guide"),
                                         widgets::press_action([handle] {
                                           // The guide is opened in the state before the window is
                                           // asked to show. The window is shown even when there is
                                           // no state to write to.
                                           if (handle.state) state::open_dictation_guide(*handle.state);
                                           handle.show_main_window();
                                         }),
                                         palette);
    if (key.empty()) return guide;
    std::vector<Element> top;
    top.push_back(menu_bar_notice(key, palette));
    top.push_back(std::move(guide));
    // The same 20-point gap that page_frame puts between the page's children, so the notice and
    // the button look like two separate children although they share a region.
    return widgets::column(std::move(top), 20.0f);
  }));

  std::vector<Element> switches;
  // Keyed on the problem text, so a note can come or go without the other switches being rebuilt.
  // The switch keeps its value across this, because the signal it shows is captured from the edits
  // and lives outside the region.
  switches.push_back(key_region("general.launch-at-login", login_item_problem_signal(context.ui_state),
                                [on = edits.launch_at_login, palette, language](const std::string& problem) {
                                  Element row = toggle_row(ui_text(language, "Launch at login"), "launch-at-login", on,
                                                           std::nullopt, palette);
                                  if (problem.empty()) return row;
                                  std::vector<Element> parts;
                                  parts.push_back(std::move(row));
                                  parts.push_back(row_note(problem, palette));
                                  return widgets::column(std::move(parts), 0.0f);
                                }));
  switches.push_back(toggle_row(ui_text(language, "Show in taskbar"), "show-in-dock", edits.show_in_dock, std::nullopt, palette));
  switches.push_back(
      toggle_row(ui_text(language, "Interaction sounds"), "interaction-sounds", edits.interaction_sounds, std::nullopt, palette));
  switches.push_back(toggle_row(ui_text(language, "Mute other audio while dictating"), "mute-other-audio",
                                edits.mute_other_audio, std::nullopt, palette));
  children.push_back(widgets::section_card(std::nullopt, std::move(switches), palette));

  std::vector<Element> sound_and_look;
  // The chosen microphone is passed as the edit's signal and is not part of the key, so the block
  // can both show and write the choice.
  sound_and_look.push_back(key_region("general.microphone", keys.microphones,
                                      [microphone = edits.microphone, level = keys.level, palette, language](const std::string& key) {
                                        return microphone_block(key, microphone, level, palette, language);
                                      }));
  sound_and_look.push_back(appearance_row(context));
  children.push_back(widgets::section_card(std::nullopt, std::move(sound_and_look), palette));

  children.push_back(key_region("general.permissions", keys.permissions,
                                [ui_state = context.ui_state, palette, language, handle = context.handle](const std::string&) {
                                  // The key only says when to rebuild; the content comes from the
                                  // whole state. Reading it untracked keeps the region tied to the
                                  // key, where a tracked read would rebuild the block on every
                                  // change of the state.
                                  return permissions_block(ui_state.get_untracked(), palette, language, handle);
                                }));
  children.push_back(key_region("general.notices", keys.notices, [palette, language](const std::string& key) {
    return notices_block(key, palette, language);
  }));

  children.push_back(key_region("general.quit", menu_bar, [handle = context.handle, palette, language](const std::string& key) {
    Element quit = widgets::fill_button(ui_text(language, "Quit"), std::string("quit"),
                                        widgets::press_action([handle] { request_quit(handle); }), palette);
    // With an empty key the closing text fits in the row as its description. With any other key
    // the row gets no description and the text follows as a note, so it is never shown twice.
    if (key.empty()) {
      return in_card(widgets::list_row(std::nullopt, ui_text(language, "Quit Murmel"), closing_window_text(key, language),
                                       std::move(quit), palette),
                     palette);
    }
    // The longer text of a run without a menu-bar item is wrapped under the row, not cut.
    std::vector<Element> parts;
    parts.push_back(widgets::list_row(std::nullopt, ui_text(language, "Quit Murmel"), std::nullopt, std::move(quit), palette));
    parts.push_back(row_note(closing_window_text(key, language), palette));
    return in_card(widgets::column(std::move(parts), 0.0f), palette);
  }));
  return page_frame(ui_text(language, "General"), ui_text(language, "How Murmel starts, sounds and looks."), palette,
                    std::move(children));
}

// `shown` is a snapshot taken by value. It only seeds the edits and the watch; what the page
// displays from the live state comes through ui_state.
Element settings_body(UiHandle handle, vesk_ui::Signal<state::UiState> ui_state, view::WindowPalette palette,
                      std::uint8_t language, state::UiState shown) {
  Element host = Element::with_name("SettingsBody");
  host.component_mut() = vesk_ui::ComponentPart{
      SETTINGS_BODY_TYPE_NAME, [handle = std::move(handle), ui_state, palette, language, shown = std::move(shown)] {
        // The theme and the control skin are provided before any element below is made, so the
        // controls built under this component can find them.
        vesk_ui::provide_context(std::make_shared<const vesk_ui::theme::Theme>(theme::app_theme(palette)));
        (void)theme::provide_control_skin(theme::ControlSkinRecord{0, 0.0f, 0.0f, palette});
        // Made once per run of the component and copied into both region closures. The copies
        // share their signals, so an edit made on one page is still there after a visit to
        // another.
        const PageContext context{handle, ui_state, palette, language, seed_settings_edits(shown.settings)};
        // Gets the same settings the edits were just seeded from, so the watch starts with nothing
        // that differs.
        const vesk_ui::Signal<std::string> watch = settings_watch(shown.settings, context.edits, handle);
        follow_login_item(ui_state, context.edits);
        // Renders nothing; reading the watch keeps it live, and its value never changes.
        Element watcher = Element::with_name("settings.watch");
        watcher.region_mut() = vesk_ui::RegionPart{0, [watch] { watch.with([](const std::string&) {}); },
                                             [] { return Element::default_element(); }};

        // One signal keys both regions, so the highlighted tab and the page shown change on the
        // same event.
        const vesk_ui::Signal<std::string> page_id = page_id_signal(ui_state);
        Element sidebar = page_id_region("settings.sidebar", page_id,
                                         [context](const std::string& id) { return settings_sidebar(context, id); });
        Element pages = page_id_region("settings.pages", page_id,
                                       [context](const std::string& id) { return build_settings_page(id, context); });
        // The margin is a box's around the region: a style set on the region itself would be written
        // over its content's own, and take the banner's padding away.
        const auto account_page = static_cast<std::uint8_t>(settings_page_index("Account"));
        // The prompt is given the Account page's index, 6 in the present table. Because it is
        // looked up by id, it stays right when pages are reordered, but a changed id would quietly
        // give 0, General.
        Element prompt =
            view::padding(view::stack(widgets::sign_in_prompt(ui_state, handle, language, palette, account_page)), 24.0f, 0.0f);

        // Only the width is set; the body's Stretch alignment gives the line its full height.
        Element divider = view::background(Element::width(Element::default_element(), 1.0f), palette.hairline);
        // The sidebar has a fixed 180 points and this side takes the rest: in a window 720 wide,
        // 720 - 180 - 1 leaves 539. Inside it, the pages take what the prompt doesn't use.
        Element right = view::background(Element::flex_one(view::stack(std::move(prompt), Element::flex_one(std::move(pages)))),
                                         palette.background);
        // The order here is the order from left to right. The watcher draws nothing, but it has to
        // be in the tree for its region to stay alive.
        std::vector<Element> parts;
        parts.push_back(std::move(watcher));
        parts.push_back(std::move(sidebar));
        parts.push_back(std::move(divider));
        parts.push_back(std::move(right));
        // The sidebar and the page side take the window's whole height.
        Element body(vesk_ui::ElementKind{
            vesk_ui::ElementKind::Flex{vesk_ui::Axis::Horizontal, vesk_ui::Justify::Start, vesk_ui::AlignItems::Stretch}});
        body.children = std::move(parts);
        return Element::flex_one(Element::set_name(std::move(body), "settings.body"));
      }};
  return host;
}

WindowSize main_window_size_for(bool welcome) { return welcome ? WindowSize{560, 440} : WindowSize{720, 520}; }

Element main_window_size(UiHandle handle, vesk_ui::Signal<state::UiState> ui_state) {
  Element host = Element::with_name("MainWindowSize");
  host.component_mut() = vesk_ui::ComponentPart{MAIN_WINDOW_SIZE_TYPE_NAME, [handle = std::move(handle), ui_state] {
                                            // Starts at 0 × 0, which matches neither size
                                            // main_window_size_for returns, so the first run
                                            // always asks. It is shared so that the value lasts
                                            // from one run of the effect to the next.
                                            auto asked = std::make_shared<WindowSize>();
                                            (void)vesk_ui::effect([handle, ui_state, asked] {
                                              // Reading ui_state here ties the effect to the whole
                                              // state, so it also runs for changes that have
                                              // nothing to do with the welcome flow.
                                              const WindowSize wanted = main_window_size_for(
                                                  ui_state.with([](const state::UiState& s) { return s.welcome; }));
                                              // Stops those runs: a toggled setting again gives
                                              // 720 × 520, equal to the last request, and nothing
                                              // is sent. Without this, a window the user had
                                              // resized could jump back at any change of the
                                              // state.
                                              if (wanted == *asked) return;
                                              *asked = wanted;
                                              handle.resize_main_window(wanted.width, wanted.height);
                                            });
                                            // The component exists for its effect and shows an
                                            // empty element.
                                            return Element::default_element();
                                          }};
  return host;
}

}  // namespace murmel_app::ui::settings
