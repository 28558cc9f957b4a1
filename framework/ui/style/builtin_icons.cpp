// The built-in icon set: a static table copied into owned values when the registry is built.
// Every drawing sits in the 24 x 24 view box and strokes 2.0 wide; names in one row share one
// drawing.
#include <array>
#include <initializer_list>
#include <span>
#include <string_view>

#include "framework/ui/style/icon_registry.h"

namespace vesk_ui {
namespace {

// S strokes a path's outline and leaves the inside unfilled. Each path in the table below carries
// either this style or FS.
constexpr std::uint32_t S = IconPath::kStroke;
// FS fills the shape and strokes its edge as well. The rows favorite and favorite_fill hold the
// same path data and differ in this style alone.
constexpr std::uint32_t FS = IconPath::kFillAndStroke;

// One path of a drawing, as the table spells it. It has no width member because one constant
// serves the whole table; a path of another width needs a member here and its use in
// build_builtin_icons.
struct StaticPath {
  std::uint32_t style;
  // Views a string literal, which lives until the program ends, so the table itself owns no text.
  std::string_view data;
};

struct StaticIcon {
  // The names of a row rank equally: each becomes a full registry entry of its own, and none
  // refers to another.
  std::initializer_list<std::string_view> names;
  std::initializer_list<StaticPath> paths;
};

// A dot of radius r centred at (x, y), drawn as two half arcs.
#define VESK_UI_DOT(x, y, r, d) "M" x " " y " m-" r " 0 a" r " " r " 0 1 0 " d " 0 a" r " " r " 0 1 0 -" d " 0"

// Adjacent literals join with nothing between them, so path data split over two lines needs a
// space at the break: in heart, 10 and 19.5 would otherwise fuse into 1019.5. The last argument of
// a dot must be twice its radius, since the arcs are relative: the first dot of more starts at x =
// 12 - 1.5 = 10.5, arcs 3 across to 13.5, then 3 back to close the circle.
const std::initializer_list<StaticIcon> kIcons = {
    {{"clear", "close", "x"}, {{S, "M6 6 L18 18 M18 6 L6 18"}}},
    {{"check"}, {{S, "M5 12 L10 17 L19 6"}}},
    {{"back"}, {{S, "M14 6 L8 12 L14 18"}}},
    {{"more", "overflow"},
     {{FS, VESK_UI_DOT("12", "7", "1.5", "3")},
      {FS, VESK_UI_DOT("12", "12", "1.5", "3")},
      {FS, VESK_UI_DOT("12", "17", "1.5", "3")}}},
    {{"settings"},
     {{S, "M12 8.5 A3.5 3.5 0 1 0 12 15.5 A3.5 3.5 0 1 0 12 8.5"},
      {S, "M12 3 L12 6 M12 18 L12 21 M3 12 L6 12 M18 12 L21 12 M5.6 5.6 L7.8 7.8 M16.2 16.2 L18.4 18.4 "
          "M18.4 5.6 L16.2 7.8 M7.8 16.2 L5.6 18.4"}}},
    {{"segment", "pair", "ab"},
     {{S, "M5 16 L19 8"}, {FS, VESK_UI_DOT("5", "16", "2", "4")}, {FS, VESK_UI_DOT("19", "8", "2", "4")}}},
    {{"path", "polyline"}, {{S, "M4 18 L9 7 L14 14 L20 5"}}},
    {{"units", "measure"}, {{S, "M6 4 L6 20 L20 20"}, {S, "M6 9 L10 9 M6 14 L12 14"}}},
    {{"undo"}, {{S, "M9 7 L4 12 L9 17"}, {S, "M4 12 L14 12 C17.5 12 20 14 20 17"}}},
    {{"capture", "camera"},
     {{S, "M4 8 L8 8 L10 5 L14 5 L16 8 L20 8 L20 19 L4 19 Z"}, {S, VESK_UI_DOT("12", "10", "3", "6")}}},
    {{"level"},
     {{S, "M3 12 L21 12"}, {S, "M7 9 L7 15 M17 9 L17 15"}, {FS, VESK_UI_DOT("12", "9", "2.2", "4.4")}}},
    {{"heart"},
     {{FS, "M12 20 L4.5 12.5 C2 10 2 6.5 5 4.8 C7.2 3.5 9.6 4.2 12 6.5 C14.4 4.2 16.8 3.5 19 4.8 C22 6.5 22 10 "
           "19.5 12.5 Z"}}},
    {{"heart_empty"},
     {{S, "M12 20 L4.5 12.5 C2 10 2 6.5 5 4.8 C7.2 3.5 9.6 4.2 12 6.5 C14.4 4.2 16.8 3.5 19 4.8 C22 6.5 22 10 "
          "19.5 12.5 Z M12 8.2 C10.2 6.2 8.2 5.6 6.7 6.5 C5 7.5 5 9.6 6.4 11.2 L12 17 L17.6 11.2 C19 9.6 19 7.5 "
          "17.3 6.5 C15.8 5.6 13.8 6.2 12 8.2 Z"}}},
    {{"food"},
     {{FS, "M7 3 L7 12 L9 12 L9 21 L11 21 L11 12 L13 12 L13 3 Z"},
      {FS, "M16 4 L16 21 L18 21 L18 11 C20 11 21 9.5 21 7.5 C21 5.5 19.5 4 16 4 Z"}}},
    {{"food_empty"},
     {{S, "M7.5 3.5 L7.5 11.5 L9.5 11.5 L9.5 20.5"},
      {S, "M16.5 4.5 L16.5 20.5"},
      {S, "M16.5 4.5 C19 4.5 20.5 6 20.5 7.8 C20.5 9.6 19.2 10.8 17.5 10.8"}}},
    {{"armor"}, {{FS, "M12 3 L4 6 L4 11 C4 16 7.5 19.5 12 21 C16.5 19.5 20 16 20 11 L20 6 Z"}}},
    {{"bubble"}, {{S, "M12 5 A7 7 0 1 0 12 19 A7 7 0 1 0 12 5"}, {FS, VESK_UI_DOT("9", "9", "1", "2")}}},
    {{"crosshair"},
     {{S, "M12 3 L12 9 M12 15 L12 21 M3 12 L9 12 M15 12 L21 12"}, {FS, VESK_UI_DOT("12", "10.5", "1.5", "3")}}},
    {{"daily"}, {{S, "M5 4 H19 V20 H5 Z M5 9 H19 M9 4 V9 M15 4 V9"}}},
    {{"daily_fill"}, {{FS, "M5 4 H19 V20 H5 Z M5 9 H19"}}},
    {{"search"},
     {{S, "M10 5 L10 5 M15 15 L20 20"}, {S, "M10.5 4.5 L16.5 4.5 L16.5 10.5 L10.5 16.5 L4.5 10.5 L4.5 4.5 Z"}}},
    {{"search_fill"}, {{FS, "M10.5 4.5 L16.5 4.5 L16.5 10.5 L10.5 16.5 L4.5 10.5 L4.5 4.5 Z M15 15 L20 20"}}},
    {{"favorite"}, {{S, "M12 20 L4 12 L7 7 L12 10 L17 7 L20 12 Z"}}},
    {{"favorite_fill"}, {{FS, "M12 20 L4 12 L7 7 L12 10 L17 7 L20 12 Z"}}},
    {{"edit"}, {{S, "M4 20 L8 19 L19 8 L16 5 L5 16 Z M14 7 L17 10"}}},
    {{"edit_fill"}, {{FS, "M4 20 L8 19 L19 8 L16 5 L5 16 Z"}}},
    {{"more_fill"},
     {{FS, "M6 11 L8 11 L8 13 L6 13 Z M11 11 L13 11 L13 13 L11 13 Z M16 11 L18 11 L18 13 L16 13 Z"}}},
    {{"folder"}, {{S, "M3 7 H10 L12 9 H21 V19 H3 Z"}}},
    {{"history"}, {{S, "M12 5 L12 12 L16 14 M7 7 L5 12 L9 11 M6 12 L7 18 L12 19 L17 18 L18 12 L16 7 L12 5 L8 6 Z"}}},
    {{"share"}, {{S, "M14 6 L20 12 L14 18 M20 12 H9 L6 15 L6 17"}}},
    {{"download"}, {{S, "M12 4 V15 M8 12 L12 16 L16 12 M5 19 H19"}}},
    {{"book"}, {{S, "M5 4 H12 V20 H5 Z M12 4 H19 V20 H12 M8 8 H10 M8 12 H10"}}},
    {{"copy"}, {{S, "M8 7 H19 V20 H8 Z M5 4 H15 V7"}}},
    {{"print"}, {{S, "M7 4 H17 V8 H7 Z M5 8 H19 V15 H15 V12 H9 V15 H5 Z M9 15 H15 V20 H9 Z"}}},
    {{"listen"}, {{S, "M6 10 V14 M10 7 V17 M14 9 V15 M18 11 V13"}}},
    {{"link"}, {{S, "M8 12 H16 M7 9 H12 M12 15 H17 M6 12 L8 8 M6 12 L8 16 M18 12 L16 8 M18 12 L16 16"}}},
    {{"next"}, {{S, "M9 6 L15 12 L9 18"}}},
    {{"prev"}, {{S, "M15 6 L9 12 L15 18"}}},
    {{"focus"}, {{S, "M5 9 V5 H9 M15 5 H19 V9 M19 15 V19 H15 M9 19 H5 V15"}}},
};

#undef VESK_UI_DOT

constexpr float kBuiltinWidth = 2.0f;

}  // namespace

// Builds a new registry on each call and shares nothing between calls. A row of three names, such
// as clear, close and x, yields three entries with equal paths.
IconRegistry build_builtin_icons() {
  IconRegistry registry;
  // Entries are counted by name, not by row: the 39 rows of the table give 47 names.
  registry.reserve(kBuiltinIconCount);
  for (const StaticIcon& icon : kIcons) {
    for (const std::string_view name : icon.names) {
      // The definition is made afresh for each name because the insert below moves it away; built
      // once per row, it would reach the second name already emptied.
      IconDef def;
      def.paths.reserve(icon.paths.size());
      // Copies the literal into an owned string, so an entry does not depend on the table. The
      // braces fill the path by position: data, style, width.
      for (const StaticPath& path : icon.paths) def.paths.push_back({std::string(path.data), path.style, kBuiltinWidth});
      registry.insert(std::string(name), std::move(def));
    }
  }
  return registry;
}

// Lists the names in table order, with the names of one row side by side: clear, close, x, check
// and so on. The views point at literals, so they stay valid after the vector is gone.
std::vector<std::string_view> builtin_icon_names() {
  std::vector<std::string_view> names;
  // This only sets capacity; a count that differs from the number of names would change
  // allocations, not the result.
  names.reserve(kBuiltinIconCount);
  for (const StaticIcon& icon : kIcons) names.insert(names.end(), icon.names.begin(), icon.names.end());
  return names;
}

}  // namespace vesk_ui
