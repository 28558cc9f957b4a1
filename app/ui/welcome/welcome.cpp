/*
 * Builds the welcome flow: permissions, sign-in, a trial dictation and a summary, one step at a
 * time. A step signal, turned into a string key, decides which step the outer region builds, and
 * the footer buttons move on by writing that signal. Inside a step, the parts that depend on the
 * shared state sit in regions of their own, each with a string key computed from just the state it
 * shows, so a key must cover whatever its builder reads. Leaving the flow is a message to the
 * service, not a step. The functions at the end turn the state into those keys and texts without
 * touching any element.
 */
#include "app/ui/welcome/welcome.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "app/i18n/interface_language.h"
#include "app/service/service_event.h"
#include "app/shortcut_keys/key_texts.h"
#include "app/ui/icons/icon_set.h"
#include "app/ui/settings/account_page.h"
#include "app/ui/settings/general_blocks.h"
#include "app/ui/settings/menu_bar_texts.h"
#include "app/ui/settings/permission_row.h"
#include "app/ui/settings/settings_controls.h"
#include "app/ui/view/style_operations.h"
#include "app/ui/widgets/buttons.h"
#include "app/ui/widgets/keycap_row.h"
#include "app/ui/widgets/section_card.h"
#include "app/ui/widgets/step_header.h"
#include "app/ui/widgets/text_input.h"
#include "app/ui/widgets/text_widgets.h"

namespace murmel_app::ui::welcome {

using settings::key_region;
using settings::ui_text;
using state::UiState;
using vesk_ui::Element;
using widgets::ButtonColouring;

namespace {

using Step = vesk_ui::Signal<std::size_t>;
using Context = view::WelcomeViewContext;

// An empty element that takes the spare room: in a column it pushes the footer to the bottom, in a
// footer it pushes what follows to the far end.
Element spacer() { return Element::flex_one(Element::default_element()); }

Element muted_text(std::string text, const view::WindowPalette& palette) {
  return widgets::styled_text(std::move(text), view::BODY_TEXT, palette.text_muted);
}

// The press writes the step signal, and the outer region then replaces the whole step. The closure
// holds its own copy of the signal handle, so it does not depend on the builder's arguments, which
// are gone by the time of the press.
Element go_to(std::string label, std::string name, Step step, std::size_t target, ButtonColouring colouring,
              const view::WindowPalette& palette) {
  return widgets::button(std::move(label), std::move(name), widgets::press_action([step, target] { step.set(target); }),
                         colouring, palette);
}

// Only sends the event; the step shown stays as it is. The inbox is copied into the closure
// because `context` is a reference that may not outlive the call.
Element finish(std::string label, std::string name, ButtonColouring colouring, const Context& context) {
  return widgets::button(std::move(label), std::move(name), widgets::press_action([inbox = context.handle.inbox] {
                           send_service_event(inbox, ServiceEvent{ServiceEvent::FinishWelcome{}});
                         }),
                         colouring, context.palette);
}

Element footer(std::vector<Element> parts) { return view::row(std::move(parts), 12.0f); }

// A region on a yes-or-no Signal written as "true" or "false".
Element flag_region(std::string name, std::function<bool(const UiState&)> test, const Context& context,
                    std::function<Element(bool)> build) {
  // Reducing the state to two strings gives a key that differs only when the answer flips. A new
  // history item, for example, leaves a sign-in flag at "true", so the region has no new key to
  // build for.
  const vesk_ui::Signal<std::string> flag = vesk_ui::computed([ui_state = context.ui_state, test = std::move(test)] {
    return ui_state.with([&test](const UiState& shown) { return std::string(test(shown) ? "true" : "false"); });
  });
  return key_region(std::move(name), flag, [build = std::move(build)](const std::string& value) { return build(value == "true"); });
}

using ModeList = std::vector<murmel::Shortcut> murmel::Shortcuts::*;
// The name is a view, so it must refer to text that outlives the regions; the callers pass
// literals. The list is a member pointer and not a copy of the chords, so each rebuild looks the
// chords up in the settings of that moment.
struct ShownMode {
  std::string_view name;
  ModeList list;
};

Element mode_row(const ShownMode& mode, const std::optional<murmel::Shortcut>& working, const Context& context) {
  Element trailing = widgets::caption(ui_text(context.language, "No working shortcut"), context.palette);
  // The caption is the fallback and is replaced only when a chord works.
  if (working) {
    std::vector<std::uint32_t> values;
    for (const murmel::ShortcutKey& key : working->keys) values.push_back(murmel_app::key_value(key));
    trailing = widgets::keycap_row(values, context.language, context.palette);
  }
  return widgets::list_row(std::nullopt, i18n::localize_ui_text(context.language, mode.name), std::nullopt,
                           std::move(trailing), context.palette);
}

// A card of the modes' working chords, and where to set one when a mode has none; rebuilt when the
// listener's last pass or the settings change what works.
Element chord_card(std::string name, std::vector<ShownMode> modes, const Context& context) {
  // The key covers all three modes even for a card that shows one, so a change to Ask also
  // rebuilds the Dictate card of the try step. It goes through `working_shortcut`, as the rows do,
  // so key and rows cannot disagree about what works.
  const vesk_ui::Signal<std::string> key = vesk_ui::computed([ui_state = context.ui_state] {
    return ui_state.with([](const UiState& shown) { return working_shortcuts_key(shown); });
  });
  return key_region(std::move(name), key, [context, modes = std::move(modes)](const std::string&) {
    // Read untracked, which leaves the key as the one thing that triggers a rebuild; a tracked
    // read would tie the card to the entire state.
    const UiState shown = context.ui_state.get_untracked();
    std::vector<Element> rows;
    bool missing = false;
    for (const ShownMode& mode : modes) {
      // `mode.list` is evaluated before `.*`, so this picks the mode's list out of the current
      // shortcuts.
      const std::optional<murmel::Shortcut> working = working_shortcut(shown.settings.shortcuts.*mode.list, shown);
      // One missing mode is enough, and several still give a single hint below the card.
      missing = missing || !working;
      rows.push_back(mode_row(mode, working, context));
    }
    std::vector<Element> children;
    children.push_back(widgets::section_card(std::nullopt, std::move(rows), context.palette));
    if (missing) {
      children.push_back(Element::wrap(
          widgets::caption(ui_text(context.language, "Choose one on the Shortcuts page of Settings."), context.palette)));
    }
    return widgets::column(std::move(children), 8.0f);
  });
}

// Stretches the column over the height it is given; without that, the spacer above a footer would
// have no room to take.
Element step_stack(std::vector<Element> children) {
  return Element::flex_one(widgets::column(std::move(children), 20.0f));
}

// The rows and the footer are separate regions with different keys. Allowing the first of three
// missing permissions changes the rows, but the footer's flag stays "false" until the last one is
// allowed.
Element permissions_step(const Context& context, Step step) {
  const std::uint8_t language = context.language;
  const vesk_ui::Signal<std::string> key = vesk_ui::computed([ui_state = context.ui_state, language] {
    return ui_state.with([language](const UiState& shown) { return permissions_key(shown, language); });
  });
  std::vector<Element> children;
  children.push_back(widgets::step_header(ui_text(language, "Welcome to Murmel"),
                                          ui_text(language, "Murmel needs three permissions to type for you."), 0,
                                          context.palette));
  children.push_back(key_region("welcome.permissions", key, [context](const std::string&) {
    const UiState shown = context.ui_state.get_untracked();
    std::vector<Element> rows;
    for (settings::PermissionKind kind : settings::PERMISSION_ORDER) {
      rows.push_back(settings::permission_row(shown, kind, context.language, context.palette, context.handle));
    }
    return widgets::section_card(std::nullopt, std::move(rows), context.palette);
  }));
  children.push_back(spacer());
  children.push_back(flag_region("welcome.permissions-footer", [](const UiState& s) { return all_allowed(s.permissions); },
                                 context, [context, step](bool allowed) {
                                   std::vector<Element> parts;
                                   // Built in both cases, so the flow can be left with permissions
                                   // still missing.
                                   parts.push_back(finish(ui_text(context.language, "Later"), "welcome.later",
                                                          ButtonColouring::Plain, context));
                                   parts.push_back(spacer());
                                   // Continue does not exist until all are allowed, rather than
                                   // being shown disabled; until then the hint takes its place.
                                   parts.push_back(allowed ? go_to(ui_text(context.language, "Continue"), "welcome.continue",
                                                                   step, 1, ButtonColouring::Primary, context.palette)
                                                           : muted_text(ui_text(context.language,
                                                                                "Each step ticks itself once allowed."),
                                                                        context.palette));
                                   return footer(std::move(parts));
                                 }));
  return step_stack(std::move(children));
}

// Has the same shape as the permissions step: one region follows the account in detail, while the
// footer follows only whether the user is signed in.
Element sign_in_step(const Context& context, Step step) {
  const std::uint8_t language = context.language;
  const vesk_ui::Signal<std::string> key = vesk_ui::computed([ui_state = context.ui_state] {
    return ui_state.with([](const UiState& shown) { return settings::account_key(shown.account); });
  });
  std::vector<Element> children;
  children.push_back(widgets::step_header(ui_text(language, "Sign in"),
                                          ui_text(language, "Sign in to use Murmel's speech service."), 1, context.palette));
  children.push_back(key_region("welcome.account", key, [context](const std::string&) {
    const state::AccountView account = context.ui_state.get_untracked().account;
    std::vector<Element> rows;
    // The signed-in case gets a plain confirmation row; the account page, with its own controls,
    // is used only for the other states.
    if (std::holds_alternative<state::SignedIn>(account.status)) {
      rows.push_back(widgets::list_row(icons::icon(icons::CHECK, context.palette.accent, 16.0f),
                                       ui_text(context.language, "Signed in"), std::nullopt, Element::default_element(),
                                       context.palette));
    } else {
      rows = settings::account_page(account, context.language, context.palette, context.handle);
    }
    return widgets::section_card(std::nullopt, std::move(rows), context.palette);
  }));
  children.push_back(spacer());
  children.push_back(flag_region(
      "welcome.account-footer", [](const UiState& s) { return std::holds_alternative<state::SignedIn>(s.account.status); },
      context, [context, step](bool signed_in) {
        std::vector<Element> parts;
        parts.push_back(go_to(ui_text(context.language, "Back"), "welcome.back", step, 0, ButtonColouring::Plain, context.palette));
        parts.push_back(spacer());
        parts.push_back(signed_in ? go_to(ui_text(context.language, "Continue"), "welcome.continue", step, 2,
                                          ButtonColouring::Primary, context.palette)
                                  : muted_text(ui_text(context.language, "Sign in to continue."), context.palette));
        return footer(std::move(parts));
      }));
  return step_stack(std::move(children));
}

Element try_step(const Context& context, Step step) {
  const std::uint8_t language = context.language;
  // Read once and untracked, then copied into the closures below, so it stays fixed while the step
  // is open. With newest id 4, a dictation with id 5 counts and the old one does not. Going back
  // and returning builds the step again with a new baseline, so an earlier trial no longer counts.
  const std::int64_t baseline = newest_history_id(context.ui_state.get_untracked());
  const vesk_ui::Signal<std::string> status = vesk_ui::computed([ui_state = context.ui_state, baseline, language] {
    return ui_state.with([baseline, language](const UiState& shown) { return try_status(shown, baseline, language); });
  });
  // Created with the step, so each visit starts with an empty field.
  const vesk_ui::Signal<std::string> try_text{std::string()};
  std::vector<Element> children;
  children.push_back(widgets::step_header(ui_text(language, "Try it"),
                                          ui_text(language, "Hold your shortcut, speak, and let go. The text appears where your cursor is."),
                                          2, context.palette));
  children.push_back(chord_card("welcome.try-shortcut", {{"Dictate", &murmel::Shortcuts::dictate}}, context));
  children.push_back(widgets::TextInput("welcome.try", try_text, ui_text(language, "Click here, hold your shortcut, and say something."),
                                        512.0f, ui_text(language, "Try it here"), widgets::TextInputOptions{{}, {}, true},
                                        context.palette)
                         .element());
  std::vector<Element> parts;
  parts.push_back(go_to(ui_text(language, "Back"), "welcome.back", step, 1, ButtonColouring::Plain, context.palette));
  parts.push_back(spacer());
  // Bound to the signal, so the text changes in place without a region, and the name stays
  // findable while the text is empty.
  parts.push_back(Element::set_name(widgets::bound_text(status, view::BODY_TEXT, context.palette.text_muted), "welcome.status"));
  // Continue is offered either way, since a trial is not required; a finished dictation only
  // raises it from quiet to primary.
  parts.push_back(flag_region("welcome.tried", [baseline](const UiState& s) { return tried_since(s, baseline); }, context,
                              [context, step](bool tried) {
                                return go_to(ui_text(context.language, "Continue"), "welcome.continue", step, 3,
                                             tried ? ButtonColouring::Primary : ButtonColouring::Quiet, context.palette);
                              }));
  children.push_back(footer(std::move(parts)));
  return step_stack(std::move(children));
}

// Takes no step signal because it is the end of the flow: its one button finishes, and there is no
// way back from here.
Element summary_step(const Context& context) {
  const std::uint8_t language = context.language;
  const vesk_ui::Signal<std::string> menu_bar = settings::menu_bar_signal(context.ui_state);
  std::vector<Element> children;
  // The tray's answer comes within the run's first moments, long before a user reaches this step.
  children.push_back(widgets::step_header(ui_text(language, "You're ready"),
                                          settings::ready_text(settings::menu_bar_key(context.ui_state.get_untracked()), language),
                                          3, context.palette));
  children.push_back(chord_card("welcome.shortcuts",
                                {{"Dictate", &murmel::Shortcuts::dictate},
                                 {"Translate", &murmel::Shortcuts::translate},
                                 {"Ask", &murmel::Shortcuts::ask}},
                                context));
  // The text is made from the key alone, so nothing is read from the state again, and an answer
  // about the menu bar that changes later is still followed.
  children.push_back(key_region("welcome.closing", menu_bar, [language, palette = context.palette](const std::string& key) {
    return Element::wrap(widgets::caption(settings::closing_window_text(key, language), palette));
  }));
  children.push_back(spacer());
  std::vector<Element> parts;
  parts.push_back(spacer());
  parts.push_back(finish(ui_text(language, "Done"), "welcome.done", ButtonColouring::Primary, context));
  children.push_back(footer(std::move(parts)));
  return step_stack(std::move(children));
}

}  // namespace

// Adds to the settings page's key the two further values the rows may depend on, giving an ending
// such as " welcome=1 language=0". `to_string` promotes the byte to an integer, so it is written
// as a number and not as a character.
std::string permissions_key(const UiState& shown, std::uint8_t language) {
  return settings::permission_key(shown) + " welcome=" + (shown.welcome ? "1" : "0") + " language=" + std::to_string(language);
}

// Walks the same list the rows are built from, so Continue cannot appear while one of the rows
// shown is still not allowed.
bool all_allowed(const state::Permissions& permissions) {
  for (settings::PermissionKind kind : settings::PERMISSION_ORDER) {
    if (!settings::permission_allowed(permissions, kind)) return false;
  }
  return true;
}

// Gives the chord to show for a mode, or nothing if none works. An empty list gives nothing in
// every case.
std::optional<murmel::Shortcut> working_shortcut(const std::vector<murmel::Shortcut>& list, const UiState& shown) {
  // The listener has not reported yet, so the first chord is presumed to work; otherwise the steps
  // would claim that no shortcut works until its first pass. A reported but empty list is
  // different: it goes through the loop below and finds nothing.
  if (!shown.registered_shortcut_keys) {
    if (list.empty()) return std::nullopt;
    return list.front();
  }
  const auto& taken = *shown.registered_shortcut_keys;
  // The order of the settings decides, not the order in which the listener took the chords. Keys
  // are compared as whole sequences, so the same keys in another order, or only some of them, do
  // not match.
  for (const murmel::Shortcut& shortcut : list) {
    if (std::find(taken.begin(), taken.end(), shortcut.keys) != taken.end()) return shortcut;
  }
  return std::nullopt;
}

// Writes each mode's keys as numbers, each followed by a comma, and closes each mode with a
// semicolon. If Dictate works with keys 1 and 2 and the others have nothing, the result is
// "1,2,;none;none;". The separators matter: without them keys 1 and 2 would read like key 12, and
// a chord moving from one mode to another could leave the key unchanged.
std::string working_shortcuts_key(const UiState& shown) {
  std::string key;
  for (const auto* list : {&shown.settings.shortcuts.dictate, &shown.settings.shortcuts.translate, &shown.settings.shortcuts.ask}) {
    const std::optional<murmel::Shortcut> working = working_shortcut(*list, shown);
    if (working) {
      for (const murmel::ShortcutKey& key_of : working->keys) key += std::to_string(murmel_app::key_value(key_of)) + ",";
    } else {
      key += "none";
    }
    key += ';';
  }
  return key;
}

// Relies on the newest item being at the front. An empty history gives 0, so the first dictation
// counts as new only if its id is above 0.
std::int64_t newest_history_id(const UiState& shown) { return shown.history.empty() ? 0 : shown.history.front().id; }

// Compares ids and not the length of the history, so removing older items does not affect the
// answer.
bool tried_since(const UiState& shown, std::int64_t baseline) {
  return !shown.history.empty() && shown.history.front().id > baseline;
}

// The order of the checks matters: a dictation in progress comes before any result, so a second
// trial shows that it is listening and not the time of the first.
std::string try_status(const UiState& shown, std::int64_t baseline, std::uint8_t language) {
  if (shown.phase == state::OverlayPhase::Listening || shown.phase == state::OverlayPhase::Finishing) {
    return ui_text(language, "Listening…");
  }
  // Empty rather than a placeholder, so the footer stays quiet until something newer than the
  // baseline arrives.
  if (!tried_since(shown, baseline)) return "";
  const murmel::HistoryItem& newest = shown.history.front();
  // A recorded time of 850 gives "850 ms"; the localised word stands in when the item has no time.
  if (newest.total_ms) return std::to_string(*newest.total_ms) + " ms";
  return ui_text(language, "Done");
}

// Keys are the step number in decimal. What is not "0", "1" or "2" becomes the summary, so a start
// step beyond the last one still shows a page. A new step needs its own line here and new targets
// in the neighbouring footers.
Element welcome_view(std::string_view key, const view::WelcomeViewContext& context, vesk_ui::Signal<std::size_t> step) {
  if (key == "0") return permissions_step(context, step);
  if (key == "1") return sign_in_step(context, step);
  if (key == "2") return try_step(context, step);
  return summary_step(context);
}

// Returns a host whose content is made by the component's closure. The closure owns the context,
// so the caller's copy need not live on.
Element Welcome(view::WelcomeViewContext context) {
  Element host = Element::with_name("Welcome");
  host.component_mut() = vesk_ui::ComponentPart{WELCOME_TYPE_NAME, [context = std::move(context)] {
    // Created outside the region, so it survives the rebuild that each change of step causes;
    // inside, every rebuild would start again at `start_step`.
    const Step step{context.start_step};
    // The tracked read is what links a button's write to the region: setting the signal to 2 makes
    // the key "2", and the try step is built.
    const vesk_ui::Signal<std::string> key = vesk_ui::computed([step] { return std::to_string(step.get()); });
    Element region = key_region("welcome.step", key, [context, step](const std::string& shown_key) {
      return welcome_view(shown_key, context, step);
    });
    Element root = view::padding(view::stack(std::move(region)), 24.0f, 24.0f);
    return Element::flex_one(view::background(std::move(root), context.palette.background));
  }};
  return host;
}

}  // namespace murmel_app::ui::welcome
