#pragma once
// The part of a product root's host that the UI toolkit works on directly: the root Owner of the
// window's UI, the root element, the text context with its revision, the theme the host applies,
// the logical size and the safe-area insets.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "framework/app/product_root/host_render_inputs.h"
#include "framework/app/product_root/ui_frame_state.h"
#include "framework/app/window_input/input_interaction.h"
#include "framework/text/fonts/font_stack.h"
#include "framework/ui/environment/environment_change.h"
#include "framework/ui/input/surface_interaction.h"
#include "framework/ui/element/element.h"
#include "framework/ui/owner_arena.h"
#include "framework/ui/style/style_schema.h"

namespace vesk_app {

struct ProductRoot;
struct MountAttempt;

// Layout direction as the environment gives it.
inline constexpr std::uint8_t kDirectionLeftToRight = 0;
inline constexpr std::uint8_t kDirectionRightToLeft = 1;
inline constexpr std::uint8_t kDirectionNotSet = 2;

// The pointer and dispatch state: the toolkit's focus and gesture records of the surface, and the
// layout direction the host writes itself, which survives the state's resets. A direction the tree
// set on its root wins over the environment's and is recorded here.
struct InteractionState {
  vesk_ui::SurfaceInteraction surface;
  // The window input dispatch's own records.
  HostInputInteraction input;
  std::uint8_t layout_direction = kDirectionNotSet;
};

// The direction the environment asks for: right to left or left to right for a known locale, not
// set while the locale is still undetermined (so the layout engine's own default stays in force).
std::uint8_t environment_layout_direction(const vesk_ui::LocaleEnvironment& locale);

struct UiHostState {
  InteractionState interaction;
  // The remembered focused text input, with the flag beside it.
  std::optional<std::string> focused_text_input_key;
  std::uint8_t focused_text_input_flag = 0;
  // "shell.present", id (0, 1), mounted; never disposed while the state lives.
  vesk_ui::Owner root_owner{"shell.present"};
  std::optional<vesk_ui::Element> root_element;
  std::string first_text;
  std::string second_text;
  bool text_context_changed = false;
  vesk_text::FontStack text_context = vesk_text::FontStack::make_default();
  // The renderer's fonts and the environment block of every host frame (none: not set), both
  // copied from the product root when the host is built.
  SharedFontHandles font_handles;
  std::optional<RenderEnvironment> render_environment;
  float width = 1.0F;
  float height = 1.0F;
  vesk_ui::ThemeHandle theme;
  vesk_ui::ThemeHandle applied_theme;
  std::array<float, 4> insets{};
  std::uint64_t text_context_revision = 0;
  std::array<std::uint8_t, 2> invalidation_markers{};
  std::uint8_t layout_direction = kDirectionNotSet;
  std::uint8_t written_direction = kDirectionNotSet;
  // The reduced-motion byte of the surface's motion state.
  std::uint8_t reduced_motion = 0;
  // What the frame build keeps between builds.
  UiFrameState frame;
  // The latest text the host wrote into each text field by name, and every name it wrote.
  std::map<std::string, std::string, std::less<>> field_texts;
  std::set<std::string, std::less<>> written_field_names;
};

// A logical extent raised to at least 1.0; NaN becomes 1.0.
float at_least_one_point(float value);

// Width and height each raised to at least 1.0 (NaN too).
UiHostState ui_host_state_new(float width, float height);

// Depth first: whether any element of the tree is named `key`.
bool element_tree_has_name(const vesk_ui::Element& element, std::string_view key);

struct UiHost {
  // The product root's frame: its text context and run seed current, then `update` (root_mount.h).
  static void sync_frame(ProductRoot& root);
  // Mounted: the host's values go into the hosted worlds. Otherwise a pending root element is
  // mounted, all or nothing.
  static void update(const vesk_text::FontStack& text_context, ProductRoot& root);
  // Undoes whatever the mount attempt made so far, newest work first.
  static void rollback_mount(ProductRoot& root, MountAttempt& attempt);
  // Replaces the root slot, brings the theme and the root Owner's registry in step with it,
  // forgets a remembered focus key the new tree no longer names and marks the remembered text input
  // focused again in the new tree.
  static void set_root_element(UiHostState& state, std::optional<vesk_ui::Element> element);
  // The text inputs' focus flags follow the focused element: with a text input named `key` in the
  // tree, exactly the inputs of that name are focused; without one, none is. Nothing without a root
  // element. The remembered focus key is the dispatch code's and is left alone.
  static void focus_text_input(UiHostState& state, std::string_view key);
  // Writes `text` into the first element of the tree named `key` (depth first, the element itself
  // first) when that element is a text input; an unchanged value keeps the element's kind record
  // and its shared widget. False, with the text dropped, when the first element of that name is not
  // a text input or there is none.
  static bool write_field_text(vesk_ui::Element& element, std::string_view key, std::string text);
  // Marks the remembered text input focused, as focus_text_input does, when the root holds a text
  // input of that name; otherwise nothing changes.
  static void restore_text_input_focus(UiHostState& state);
  static void set_theme(UiHostState& state, vesk_ui::ThemeHandle theme);
  // Writes the current theme into the root's style, unless the root brought a theme of its own or
  // already holds this one; true when it wrote.
  static bool apply_theme_to_root(UiHostState& state);
  // Root present: "ui_root" is registered in the root Owner. Root absent: the event log is
  // discarded and, when the registry holds entries, they are removed and one "owner:clear" event
  // is logged.
  static void sync_root_registration(UiHostState& state);
  // Writes the host's layout direction into the root's style when the tree does not set its own
  // and the root does not already hold it, then re-registers the root. A value the tree set itself
  // (one the host did not write) is recorded in the interaction state and left alone.
  static void write_root_direction(UiHostState& state);
  // Turns the mounted tree into a frame inside the window's text context: style writes, document
  // layout with the scroll offsets clamped, surface states, layout motion, paint operations with
  // the focus ring, display items, focusables and the frame report. None without a root element.
  static std::optional<UiFrame> build_frame(UiHostState& state);
  // The focusable nodes of the last build; the frame is built once when none is cached. None
  // without a root element.
  static std::optional<vesk_ui::FocusCandidates> focusable_nodes(UiHostState& state);
};

}  // namespace vesk_app
