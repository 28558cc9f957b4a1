/*
 * Holds the path data of the application's icons as compile-time tables and turns a definition
 * into an element that refers to it by name. Each public definition pairs a registry name with a
 * span over its own table, so path text is copied only when a definition is converted for the
 * registry. icon() locks the shared registry, inserts the converted definition if the name is
 * absent, releases the lock and then builds the element. A new icon needs a table, a definition, a
 * declaration in the header and an entry in icon_set() at its place in name order.
 */
#include "app/ui/icons/icon_set.h"

#include <optional>
#include <string>

namespace murmel_app::ui::icons {
namespace {
// The spine runs from (12,5) to (12,21), the two points where the page outline's arcs meet, so
// both paths have to move together.
constexpr IconPathEntry BOOK_OPEN_PATHS[] = {
    {vesk_ui::IconPath::kStroke, 2.0f, "M12 5L12 21"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M20.001 19A2 2 0 0 0 22 17L22 5A2 2 0 0 0 20.001 3L16 3.002A5 5 0 0 0 12 5 5 5 0 0 0 8 3L4 3A2 2 0 0 0 2 5L2 17A2 2 0 0 0 3.999 19L8 19A5 5 0 0 1 12 21 5 5 0 0 1 16 19Z"},
};
// The y axis grows downward: the three bars start at y 17 and rise to 9, 5 and 14, which makes
// them 8, 12 and 3 units tall.
constexpr IconPathEntry CHART_COLUMN_PATHS[] = {
    {vesk_ui::IconPath::kStroke, 2.0f, "M3 3L3 19A2 2 0 0 0 5 21L21 21"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M18 17L18 9"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M13 17L13 5"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M8 17L8 14"},
};
// Coordinate pairs after an L repeat the command, so this is one stroke through (20,6), (9,17) and
// (4,12), with a joined corner rather than two loose ends.
constexpr IconPathEntry CHECK_PATHS[] = {
    {vesk_ui::IconPath::kStroke, 2.0f, "M20 6L9 17 4 12"},
};
constexpr IconPathEntry CHEVRONS_UP_DOWN_PATHS[] = {
    {vesk_ui::IconPath::kStroke, 2.0f, "M7 15L12 20 17 15"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M7 9L12 4 17 9"},
};
// The ring is two half-circle arcs, because an SVG arc whose start and end coincide draws nothing.
// The last path, 0.01 units long, is the dot of the exclamation mark: its visible size comes from
// the stroke, not from its length.
constexpr IconPathEntry CIRCLE_ALERT_PATHS[] = {
    {vesk_ui::IconPath::kStroke, 2.0f, "M2 12A10 10 0 1 0 22 12 10 10 0 1 0 2 12Z"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M12 8L12 12"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M12 16L12.01 16"},
};
// The shoulder line begins and ends at y 20.662 because (7,20.662) and (17,20.662) lie on the ring
// of radius 10 around (12,12); other values would leave a gap or stick out.
constexpr IconPathEntry CIRCLE_USER_PATHS[] = {
    {vesk_ui::IconPath::kStroke, 2.0f, "M2 12A10 10 0 1 0 22 12 10 10 0 1 0 2 12Z"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M9 10A3 3 0 1 0 15 10 3 3 0 1 0 9 10Z"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M7 20.662L7 19A2 2 0 0 1 9 17L15 17A2 2 0 0 1 17 19L17 20.662"},
};
constexpr IconPathEntry CLIPBOARD_CHECK_PATHS[] = {
    {vesk_ui::IconPath::kStroke, 2.0f, "M9 2L15 2A1 1 0 0 1 16 3L16 5A1 1 0 0 1 15 6L9 6A1 1 0 0 1 8 5L8 3A1 1 0 0 1 9 2Z"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M16 4L18 4A2 2 0 0 1 20 6L20 20A2 2 0 0 1 18 22L6 22A2 2 0 0 1 4 20L4 6A2 2 0 0 1 6 4L8 4"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M9 14L11 16 15 12"},
};
// The front sheet is a closed outline from 8 to 22 on both axes. The back sheet is left open,
// ending at (4,16) and (16,4), so that it looks covered by the front one without any fill.
constexpr IconPathEntry COPY_PATHS[] = {
    {vesk_ui::IconPath::kStroke, 2.0f, "M10 8L20 8A2 2 0 0 1 22 10L22 20A2 2 0 0 1 20 22L10 22A2 2 0 0 1 8 20L8 10A2 2 0 0 1 10 8Z"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M4 16C2.9 16 2 15.1 2 14L2 4C2 2.9 2.9 2 4 2L14 2C15.1 2 16 2.9 16 4"},
};
// Some arc radii here are smaller than their span allows, and SVG then scales them up until they
// fit. The arc from (19,15) to (5,15) is given radius 1 but is drawn with radius 7, as a half
// circle.
constexpr IconPathEntry FLAME_PATHS[] = {
    {vesk_ui::IconPath::kStroke, 2.0f, "M12 3Q13 7 16 9.5 19 12 19 15A1 1 0 0 1 5 15 5 5 0 0 1 6 12 1 1 0 0 0 11 12C11 10 9.5 9 9.5 7Q9.5 5 12 3"},
};
// The first two paths, the turning arrow, equal those of ROTATE_CCW_PATHS; the third adds the
// clock hands. A change to the arrow belongs in both tables.
constexpr IconPathEntry HISTORY_PATHS[] = {
    {vesk_ui::IconPath::kStroke, 2.0f, "M3 12A9 9 0 1 0 12 3 9.75 9.75 0 0 0 5.26 5.74L3 8"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M3 3L3 8 8 8"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M12 7L12 12 16 14"},
};
// Seven 0.01-unit strokes are the keys: four at y 8 (x 6, 10, 14, 18) and three at y 12 (x 8, 12,
// 16), staggered by 2 units. The remaining two paths are the space bar and the frame.
constexpr IconPathEntry KEYBOARD_PATHS[] = {
    {vesk_ui::IconPath::kStroke, 2.0f, "M10 8L10.01 8"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M12 12L12.01 12"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M14 8L14.01 8"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M16 12L16.01 12"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M18 8L18.01 8"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M6 8L6.01 8"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M7 16L17 16"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M8 12L8.01 12"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M4 4L20 4A2 2 0 0 1 22 6L22 18A2 2 0 0 1 20 20L4 20A2 2 0 0 1 2 18L2 6A2 2 0 0 1 4 4Z"},
};
constexpr IconPathEntry LANGUAGES_PATHS[] = {
    {vesk_ui::IconPath::kStroke, 2.0f, "M5 8L11 14"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M4 14L10 8 12 5"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M2 5L14 5"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M7 2L8 2"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M22 22L17 12 12 22"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M14 18L20 18"},
};
// A large arc of radius 9 around (12,12), left open between (14.781,3.44) and (21,12), which is a
// gap of about 72 degrees at the upper right.
constexpr IconPathEntry LOADER_CIRCLE_PATHS[] = {
    {vesk_ui::IconPath::kStroke, 2.0f, "M21 12A9 9 0 1 1 14.781 3.44"},
};
// The capsule is a rectangle 6 units wide with corner radius 3, so its flat top and bottom edges
// shrink to nothing; that is why segments such as "M12 2L12 2" have no length.
constexpr IconPathEntry MIC_PATHS[] = {
    {vesk_ui::IconPath::kStroke, 2.0f, "M12 19L12 22"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M19 10L19 12A7 7 0 0 1 5 12L5 10"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M12 2L12 2A3 3 0 0 1 15 5L15 12A3 3 0 0 1 12 15L12 15A3 3 0 0 1 9 12L9 5A3 3 0 0 1 12 2Z"},
};
constexpr IconPathEntry PLUS_PATHS[] = {
    {vesk_ui::IconPath::kStroke, 2.0f, "M5 12L19 12"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M12 5L12 19"},
};
constexpr IconPathEntry ROTATE_CCW_PATHS[] = {
    {vesk_ui::IconPath::kStroke, 2.0f, "M3 12A9 9 0 1 0 12 3 9.75 9.75 0 0 0 5.26 5.74L3 8"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M3 3L3 8 8 8"},
};
// The gear outline has no closing Z: it ends at (9.669,4.136), 0.002 units from its start, so the
// ends overlap under the stroke.
constexpr IconPathEntry SETTINGS_PATHS[] = {
    {vesk_ui::IconPath::kStroke, 2.0f, "M9.671 4.136A2.34 2.34 0 0 1 14.33 4.136 2.34 2.34 0 0 0 17.649 6.051 2.34 2.34 0 0 1 19.979 10.084 2.34 2.34 0 0 0 19.979 13.915 2.34 2.34 0 0 1 17.649 17.948 2.34 2.34 0 0 0 14.33 19.863 2.34 2.34 0 0 1 9.671 19.863 2.34 2.34 0 0 0 6.351 17.948 2.34 2.34 0 0 1 4.021 13.915 2.34 2.34 0 0 0 4.021 10.084 2.34 2.34 0 0 1 6.35 6.051 2.34 2.34 0 0 0 9.669 4.136"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M9 12A3 3 0 1 0 15 12 3 3 0 1 0 9 12Z"},
};
constexpr IconPathEntry SPARKLES_PATHS[] = {
    {vesk_ui::IconPath::kStroke, 2.0f, "M11.017 2.814A1 1 0 0 1 12.983 2.814L14.034 8.372A2 2 0 0 0 15.628 9.966L21.186 11.017A1 1 0 0 1 21.186 12.983L15.628 14.034A2 2 0 0 0 14.034 15.628L12.983 21.186A1 1 0 0 1 11.017 21.186L9.966 15.628A2 2 0 0 0 8.372 14.034L2.814 12.983A1 1 0 0 1 2.814 11.017L8.372 9.966A2 2 0 0 0 9.966 8.372Z"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M20 2L20 6"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M22 4L18 4"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M2 20A2 2 0 1 0 6 20 2 2 0 1 0 2 20Z"},
};
constexpr IconPathEntry X_PATHS[] = {
    {vesk_ui::IconPath::kStroke, 2.0f, "M18 6L6 18"},
    {vesk_ui::IconPath::kStroke, 2.0f, "M6 6L18 18"},
};
// In "A.5.5" the second point starts a new number, giving radii 0.5 and 0.5, so a parser of this
// data has to accept numbers without a separator.
constexpr IconPathEntry ZAP_PATHS[] = {
    {vesk_ui::IconPath::kStroke, 2.0f, "M15.914 4A1.5 1.5 0 0 0 13.44 2.439L4.44 11.439A1.5 1.5 0 0 0 5.5 14L9.502 14A.5.5 0 0 1 9.973 14.666L8.086 20A1.5 1.5 0 0 0 10.561 21.56L19.561 12.56A1.5 1.5 0 0 0 18.5 10L14.503 10A.5.5 0 0 1 14.031 9.333Z"},
};

}  // namespace

// The header's extern declarations give these constants external linkage, which a namespace-scope
// const would otherwise lack. The names and tables have static storage, so the views inside a
// definition never dangle, and the unlisted members keep their defaults: reserved 0 and a 24 by 24
// view box.
const IconDefinition BOOK_OPEN{"lucide/book-open", BOOK_OPEN_PATHS};
const IconDefinition CHART_COLUMN{"lucide/chart-column", CHART_COLUMN_PATHS};
const IconDefinition CHECK{"lucide/check", CHECK_PATHS};
const IconDefinition CHEVRONS_UP_DOWN{"lucide/chevrons-up-down", CHEVRONS_UP_DOWN_PATHS};
const IconDefinition CIRCLE_ALERT{"lucide/circle-alert", CIRCLE_ALERT_PATHS};
const IconDefinition CIRCLE_USER{"lucide/circle-user", CIRCLE_USER_PATHS};
const IconDefinition CLIPBOARD_CHECK{"lucide/clipboard-check", CLIPBOARD_CHECK_PATHS};
const IconDefinition COPY{"lucide/copy", COPY_PATHS};
const IconDefinition FLAME{"lucide/flame", FLAME_PATHS};
const IconDefinition HISTORY{"lucide/history", HISTORY_PATHS};
const IconDefinition KEYBOARD{"lucide/keyboard", KEYBOARD_PATHS};
const IconDefinition LANGUAGES{"lucide/languages", LANGUAGES_PATHS};
const IconDefinition LOADER_CIRCLE{"lucide/loader-circle", LOADER_CIRCLE_PATHS};
const IconDefinition MIC{"lucide/mic", MIC_PATHS};
const IconDefinition PLUS{"lucide/plus", PLUS_PATHS};
const IconDefinition ROTATE_CCW{"lucide/rotate-ccw", ROTATE_CCW_PATHS};
const IconDefinition SETTINGS{"lucide/settings", SETTINGS_PATHS};
const IconDefinition SPARKLES{"lucide/sparkles", SPARKLES_PATHS};
const IconDefinition X{"lucide/x", X_PATHS};
const IconDefinition ZAP{"lucide/zap", ZAP_PATHS};

std::span<const IconDefinition* const> icon_set() {
  // Static, because the returned span only points at this array and has to stay valid after the
  // call.
  static const IconDefinition* const all[] = {
      &BOOK_OPEN,
      &CHART_COLUMN,
      &CHECK,
      &CHEVRONS_UP_DOWN,
      &CIRCLE_ALERT,
      &CIRCLE_USER,
      &CLIPBOARD_CHECK,
      &COPY,
      &FLAME,
      &HISTORY,
      &KEYBOARD,
      &LANGUAGES,
      &LOADER_CIRCLE,
      &MIC,
      &PLUS,
      &ROTATE_CCW,
      &SETTINGS,
      &SPARKLES,
      &X,
      &ZAP,
  };
  return all;
}

// Copies each path's text into a string of its own, so the result does not depend on the
// definition's views.
vesk_ui::IconDef icon_def(const IconDefinition& definition) {
  vesk_ui::IconDef def;
  def.paths.reserve(definition.paths.size());
  for (const IconPathEntry& entry : definition.paths) {
    // The order differs from IconPathEntry: here the text comes first, then the mode, then the
    // width.
    def.paths.push_back(vesk_ui::IconPath{std::string(entry.data), entry.mode, entry.stroke_width});
  }
  // A definition stores only width and height; the origin is fixed at 0,0, so {24, 24} becomes {0,
  // 0, 24, 24}.
  def.view_box = vesk_ui::ViewBox{0.0f, 0.0f, definition.view_box[0], definition.view_box[1]};
  return def;
}

// The test and the insertion are two separate steps, so the caller needs exclusive access to the
// registry for the whole call, as icon() has through its lock.
bool register_icon_definition(vesk_ui::IconRegistry& registry, const IconDefinition& definition) {
  // Tested before the conversion, so a repeated use costs one lookup and copies no path text.
  if (registry.contains(definition.name)) return false;
  registry.insert(std::string(definition.name), icon_def(definition));
  return true;
}

vesk_ui::Element icon(const IconDefinition& definition, view::Colour colour, float size) {
  {
    // The inner block ends the lock's life before the element is built.
    vesk_ui::SharedIconRegistry::Locked registry = vesk_ui::icon_registry();
    // A registry broken by a failed writer is left alone: the element then draws nothing.
    if (!registry.poisoned) register_icon_definition(*registry.guard, definition);
  }
  vesk_ui::Element element = vesk_ui::Element::icon("", definition.name);
  element.style.set_fg(vesk_ui::ColorValue::fixed(colour));
  // Each helper takes the element by value and returns it, so the result has to be assigned or
  // returned for the size to stick.
  element = vesk_ui::Element::width(std::move(element), size);
  return vesk_ui::Element::height(std::move(element), size);
}

}  // namespace murmel_app::ui::icons
