#pragma once
// The application's icons: outlines stroked 2 units wide on a 24-unit grid, scaled with the icon
// to its size. An icon element registers its definition in the framework's process-wide icon
// registry the first time the name is used and afterwards refers to it by name only, so a page
// full of icons parses no path data.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "app/ui/view/window_palette.h"
#include "framework/ui/element/element.h"
#include "framework/ui/style/icon_def.h"
#include "framework/ui/style/icon_registry.h"

namespace murmel_app::ui::icons {

struct IconPathEntry {
  std::uint32_t mode = vesk_ui::IconPath::kStroke;  // 0 fill, 1 stroke, 2 fill and stroke
  float stroke_width = 2.0f;                       // in view-box units
  std::string_view data;                           // SVG path data
};

struct IconDefinition {
  std::string_view name;
  std::span<const IconPathEntry> paths;  // in drawing order
  std::uint32_t reserved = 0;            // always 0
  std::array<float, 2> view_box{24.0f, 24.0f};
};

extern const IconDefinition BOOK_OPEN;
extern const IconDefinition CHART_COLUMN;
extern const IconDefinition CHECK;
extern const IconDefinition CHEVRONS_UP_DOWN;
extern const IconDefinition CIRCLE_ALERT;
extern const IconDefinition CIRCLE_USER;
extern const IconDefinition CLIPBOARD_CHECK;
extern const IconDefinition COPY;
extern const IconDefinition FLAME;
extern const IconDefinition HISTORY;
extern const IconDefinition KEYBOARD;
extern const IconDefinition LANGUAGES;
extern const IconDefinition LOADER_CIRCLE;
extern const IconDefinition MIC;
extern const IconDefinition PLUS;
extern const IconDefinition ROTATE_CCW;
extern const IconDefinition SETTINGS;
extern const IconDefinition SPARKLES;
extern const IconDefinition X;
extern const IconDefinition ZAP;

// The whole set, in name order.
std::span<const IconDefinition* const> icon_set();

// The registry's form of a definition.
vesk_ui::IconDef icon_def(const IconDefinition& definition);
// Puts the definition into `registry` unless its name is there already, so a name keeps its first
// definition. True when it was inserted.
bool register_icon_definition(vesk_ui::IconRegistry& registry, const IconDefinition& definition);

// An icon element naming the registered icon (registering it on first use), drawn in `colour`
// at `size` points square.
vesk_ui::Element icon(const IconDefinition& definition, view::Colour colour, float size);

}  // namespace murmel_app::ui::icons
