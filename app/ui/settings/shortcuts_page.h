#pragma once
// The Shortcuts page: for each of the four modes the chords that start it, held or tapped, and the
// chords the shortcut thread could not register. It writes only the window's shortcuts edit.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui/settings/settings_body.h"
#include "app/ui/settings/settings_controls.h"
#include "core/settings/settings.h"
#include "framework/ui/element/element.h"
#include "framework/ui/signal.h"

namespace murmel_app::ui::settings {

inline constexpr float SHORTCUT_ROW_HEIGHT = 44.0f;

// One mode's section: its English heading, its description and where its list lives.
struct ShortcutMode {
  std::string_view heading;
  std::string_view description;
  std::vector<murmel::Shortcut> murmel::Shortcuts::*list;
};
extern const std::array<ShortcutMode, 4> SHORTCUT_MODES;

struct OfferedChord {
  std::string_view id;
  std::vector<murmel::ShortcutKey> keys;
};
// The chords the add pickers offer, in the order they are offered.
const std::vector<OfferedChord>& offered_chords();

// The offered chords not yet in `listed`, each labelled with its keys' short labels.
std::vector<SelectOption> chord_options(const std::vector<murmel::Shortcut>& listed);

// Each edit notifies the Signal in every case, so the watch always runs; an index outside the
// list or an unknown chord id changes nothing, and a chord already listed is not added twice.
void toggle_shortcut_trigger(const vesk_ui::Signal<murmel::Shortcuts>& shortcuts, const ShortcutMode& mode,
                             std::size_t index);
void remove_shortcut(const vesk_ui::Signal<murmel::Shortcuts>& shortcuts, const ShortcutMode& mode, std::size_t index);
void add_shortcut(const vesk_ui::Signal<murmel::Shortcuts>& shortcuts, const ShortcutMode& mode, std::string_view id);

// The registration problems one a line; the banner's region is rebuilt when it changes.
std::string shortcut_problems_key(const std::vector<std::string>& problems);
// The banner over the problems of `key`, one a line; nothing when there are none.
vesk_ui::Element shortcut_problems_block(std::string_view key, const view::WindowPalette& palette,
                                         std::uint8_t language);

// The four mode sections for `shown`, 20 points apart.
vesk_ui::Element shortcut_sections(const murmel::Shortcuts& shown, vesk_ui::Signal<murmel::Shortcuts> shortcuts,
                                   const view::WindowPalette& palette, std::uint8_t language);

// The whole page in its frame.
vesk_ui::Element shortcuts_page(const PageContext& context);

}  // namespace murmel_app::ui::settings
