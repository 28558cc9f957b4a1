// The built-in recipe: each of the 87 variants is a short list of steps over the theme's class
// tokens, spacing scale, control size, corner radius and colour roles, applied in order. The steps
// are data, one table, so the look of a control is read off one row.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/ui/element/style_builders.h"
#include "framework/ui/kit/kit_context.h"
#include "framework/ui/theme/role_style_apply.h"
#include "framework/ui/theme/theme.h"

namespace vesk_ui::kit {
namespace {

// Both the size of the lookup array and the guard in `style`. A table row naming a variant of 87
// or more would write past the array, so this has to grow along with the table.
constexpr std::size_t kVariantCount = 87;
constexpr float kDisabledOpacity = 0.5f;

// Which state a step waits for; `Always` for the unconditional steps.
enum class When : std::uint8_t { Always, Active, NotActive, Highlighted, NotHighlighted, ActiveOrHighlighted,
                                 NeitherActiveNorHighlighted, Invalid, NotInvalid };

// The conditions come in opposites, such as `Active` and `NotActive`, so two steps with opposite
// conditions give exactly one that runs for a given state. `Invalid` looks at its own flag only,
// whatever `active` and `highlighted` say.
bool holds(When when, const RecipeState& state) {
  switch (when) {
    case When::Always: return true;
    case When::Active: return state.active;
    case When::NotActive: return !state.active;
    case When::Highlighted: return state.highlighted;
    case When::NotHighlighted: return !state.highlighted;
    case When::ActiveOrHighlighted: return state.active || state.highlighted;
    case When::NeitherActiveNorHighlighted: return !state.active && !state.highlighted;
    case When::Invalid: return state.invalid;
    case When::NotInvalid: return !state.invalid;
  }
  // Reached only by a value outside the enumerators; such a step is skipped.
  return false;
}

// A length in points, or a multiple of the theme's control size or corner radius.
struct Amount {
  // The unit tells `resolve` which theme value, if any, multiplies the factor. The table can
  // therefore be built once and still follow a theme change, because lengths are worked out when a
  // step runs.
  enum class Unit : std::uint8_t { Points, ControlSize, ThemeRadius } unit = Unit::Points;
  float factor = 0.0f;
};
constexpr Amount points(float value) { return {Amount::Unit::Points, value}; }
constexpr Amount control_size(float factor = 1.0f) { return {Amount::Unit::ControlSize, factor}; }
constexpr Amount theme_radius() { return {Amount::Unit::ThemeRadius, 1.0f}; }

// With a control height of 40, `control_size(0.75f)` gives 30 and `control_size()` gives 40, while
// `points(6)` stays 6 under every theme.
float resolve(const Amount& amount, const theme::Theme& theme) {
  switch (amount.unit) {
    case Amount::Unit::Points: return amount.factor;
    case Amount::Unit::ControlSize: return amount.factor * theme.control_height;
    case Amount::Unit::ThemeRadius: return amount.factor * theme.radius_sm;
  }
  return 0.0f;
}

struct TextRole { TextRoleIndex role; };
struct ClassToken { std::string_view name; };
struct Radius { Amount amount; };
struct Background { ColorRole role; };
struct Foreground { ColorRole role; };
struct Border { ColorRole role; float width; };
// Spacing entry i on all four sides; `zero` for a literal padding of 0.
struct Padding { std::size_t space; bool zero = false; };
struct Gap { std::size_t space; };
struct Height { Amount amount; };
struct MinHeight { Amount amount; };
struct Width { Amount amount; };
struct ZIndex { std::int16_t z; };
struct FlexOne {};
// A flex element's main and cross alignment become Center.
struct CenterFlex {};
// Property 79: the progress as a percentage of the container's main axis.
struct ProgressShare {};

using Op = std::variant<TextRole, ClassToken, Radius, Background, Foreground, Border, Padding, Gap, Height,
                        MinHeight, Width, ZIndex, FlexOne, CenterFlex, ProgressShare>;

// A step written in the table without a condition takes `Always`; `either` supplies one
// explicitly.
struct Step {
  Op op;
  When when = When::Always;
};

// Variants that look the same share a row and so the same steps. Changing a row changes every
// variant listed in it; to restyle one alone, take its number out and give it a row of its own.
struct Row {
  std::vector<std::uint8_t> variants;
  std::vector<Step> steps;
};

constexpr TextRoleIndex kApp = TextRoleIndex::App;
constexpr TextRoleIndex kBody = TextRoleIndex::Body;
constexpr TextRoleIndex kLabel = TextRoleIndex::Label;

// Makes a conditional step. The table uses it in pairs with opposite conditions, and the two
// halves need not set the same property: variant 60 sets a width when active and a minimum height
// when not.
Step either(Op op, When when) { return Step{std::move(op), when}; }

// Built on the first call and never changed afterwards, which `steps_by_variant` relies on, since
// it keeps pointers to the step lists inside. Within a row the steps run from left to right, so
// where two of them write the same property the later one stands. Each variant from 0 to 86 needs
// a row, even an empty one such as variant 11's.
const std::vector<Row>& recipe_rows() {
  static const std::vector<Row> rows{
      {{0, 71}, {{TextRole{kBody}}}},
      {{1}, {{ClassToken{"skeleton"}}, {Radius{points(6)}}}},
      {{2}, {{ClassToken{"metric"}}, {Background{ColorRole::Success}}, {Radius{points(6)}}}},
      {{3}, {{ClassToken{"metric"}}, {Background{ColorRole::Info}}, {Radius{points(6)}}}},
      {{4}, {{ClassToken{"metric"}}, {Background{ColorRole::Warning}}, {Radius{points(6)}}}},
      {{5}, {{ClassToken{"metric"}}, {Padding{0, true}}}},
      {{6}, {{TextRole{kApp}}, {ClassToken{"badge"}}}},
      {{7}, {{TextRole{kApp}}, {ClassToken{"chip"}}}},
      {{8}, {{TextRole{kLabel}}, {Padding{1}}, {ClassToken{"banner"}}}},
      {{9},
       {{Height{control_size()}}, either(ClassToken{"btn-secondary"}, When::Active),
        either(ClassToken{"btn-ghost"}, When::NotActive)}},
      {{10}, {{ClassToken{"switch"}}}},
      {{11}, {}},
      {{12}, {{Height{control_size()}}, {Padding{0}}, {Gap{0}}, {ClassToken{"tab"}}}},
      {{13},
       {{FlexOne{}}, {CenterFlex{}}, either(ClassToken{"tab-active"}, When::Active),
        either(ClassToken{"tab"}, When::NotActive)}},
      {{14, 26, 35, 70, 75, 77, 81}, {{TextRole{kLabel}}}},
      {{15}, {{ClassToken{"checkbox"}}}},
      {{16, 37, 85}, {{Gap{0}}}},
      {{17},
       {{Gap{1}}, either(ClassToken{"chip"}, When::Active), either(ClassToken{"list-item"}, When::NotActive)}},
      {{18}, {{MinHeight{control_size(0.75f)}}, {Gap{0}}}},
      {{19, 21}, {{Height{points(6)}}, {Radius{points(3)}}, {ClassToken{"skeleton"}}}},
      {{20, 22},
       {{Height{points(6)}}, {Radius{points(3)}}, {ProgressShare{}}, {ClassToken{"metric"}},
        {Background{ColorRole::Primary}}}},
      {{23, 30},
       {{MinHeight{control_size()}}, either(ClassToken{"field-error"}, When::Invalid),
        either(ClassToken{"input"}, When::NotInvalid)}},
      {{24},
       {either(TextRole{kLabel}, When::Active), either(TextRole{kBody}, When::NotActive),
        {Foreground{ColorRole::OnSurfaceVariant}}}},
      {{25}, {{TextRole{kLabel}}, {Foreground{ColorRole::Danger}}}},
      {{27}, {{Height{control_size()}}, {ClassToken{"select"}}}},
      {{28, 32}, {{Gap{0}}, {Padding{0}}, {ZIndex{20}}, {ClassToken{"menu"}}}},
      {{29}, {{MinHeight{control_size(0.8f)}}, {Padding{0}}, {ClassToken{"menu-item"}}}},
      {{33},
       {{MinHeight{control_size(0.8f)}}, {Padding{0}}, either(ClassToken{"sidebar-item-active"}, When::ActiveOrHighlighted),
        either(ClassToken{"menu-item"}, When::NeitherActiveNorHighlighted)}},
      {{34}, {{Height{points(1)}}, {ClassToken{"separator"}}}},
      {{36, 82}, {{TextRole{kLabel}}, {Foreground{ColorRole::OnSurfaceVariant}}}},
      {{38}, {{Height{control_size(0.8f)}}, {ClassToken{"tab"}}}},
      {{39, 41, 43}, {{Padding{1}}, {Gap{1}}}},
      {{40}, {{Height{control_size()}}, {ClassToken{"btn-ghost"}}}},
      {{44}, {{ZIndex{40}}, {ClassToken{"sheet"}}}},
      {{45}, {{ClassToken{"btn-secondary"}}}},
      {{46}, {{ClassToken{"btn-outline"}}}},
      {{47}, {{Gap{2}}, {Padding{3}}, {ZIndex{41}}, {ClassToken{"dialog"}}}},
      {{48, 55, 66}, {{TextRole{kApp}}}},
      {{49, 56, 67}, {{TextRole{kBody}}, {Foreground{ColorRole::OnSurfaceVariant}}}},
      {{51, 78}, {{Gap{0}}, {Padding{1}}, {ZIndex{30}}, {ClassToken{"popover"}}}},
      {{52}, {{Padding{0}}, {ZIndex{50}}, {ClassToken{"tooltip"}}}},
      {{53}, {{Gap{1}}, {ZIndex{60}}}},
      {{54},
       {{Gap{0}}, {Padding{1}}, either(ClassToken{"field-error"}, When::Invalid),
        either(ClassToken{"toast"}, When::NotInvalid)}},
      {{57, 80}, {{Height{control_size(0.75f)}}, {ClassToken{"btn-ghost"}}}},
      {{58},
       {{MinHeight{control_size()}}, {Padding{1}}, {ClassToken{"input"}}, either(Border{ColorRole::Primary, 2}, When::Active),
        either(Border{ColorRole::Outline, 1}, When::NotActive)}},
      {{59},
       {{Padding{0}}, {Radius{theme_radius()}}, {TextRole{kLabel}}, {Background{ColorRole::Background}},
        {Border{ColorRole::Outline, 1}}}},
      {{60},
       {{Gap{2}}, {Padding{3}}, {ZIndex{41}}, {ClassToken{"sheet"}}, either(Width{points(360)}, When::Active),
        either(MinHeight{points(160)}, When::NotActive)}},
      {{61}, {{Padding{0}}, {ClassToken{"badge"}}}},
      {{62}, {{Padding{0}}, {ClassToken{"badge-secondary"}}}},
      {{63}, {{Padding{0}}, {ClassToken{"badge-outline"}}}},
      {{64}, {{Padding{0}}, {ClassToken{"badge-destructive"}}}},
      {{65}, {{Gap{1}}, {Padding{2}}, {ClassToken{"card"}}}},
      {{68}, {{MinHeight{control_size(0.5f)}}, {Radius{theme_radius()}}, {ClassToken{"skeleton"}}}},
      {{69},
       {{Gap{0}}, {Padding{1}}, either(ClassToken{"field-error"}, When::Invalid),
        either(ClassToken{"banner"}, When::NotInvalid)}},
      {{72}, {{ClassToken{"separator"}}}},
      {{73}, {{Gap{0}}, {ClassToken{"breadcrumb"}}}},
      {{74}, {{Foreground{ColorRole::OnSurfaceVariant}}}},
      {{76}, {{Width{control_size()}}, {Height{control_size()}}, {Radius{control_size(0.5f)}}, {ClassToken{"avatar"}}}},
      {{79}, {{Gap{1}}, {Padding{1}}}},
      {{83},
       {{Height{control_size(0.8f)}}, either(ClassToken{"chip"}, When::Highlighted),
        either(ClassToken{"menu-item"}, When::NotHighlighted)}},
      {{86},
       {{Height{control_size(0.8f)}}, either(ClassToken{"nav-link-active"}, When::Active),
        either(ClassToken{"nav-link"}, When::NotActive)}},
      {{31, 42, 50, 84}, {{Height{control_size()}}, {ClassToken{"btn-outline"}}}},
  };
  return rows;
}

// The steps of each variant, by variant.
const std::array<const std::vector<Step>*, kVariantCount>& steps_by_variant() {
  // Turns the table around once, so that `style` finds its steps by index instead of searching the
  // rows. Entries start as null and are filled from the rows; a variant left out of the table
  // would stay null and be dereferenced in `style`.
  static const std::array<const std::vector<Step>*, kVariantCount> index = [] {
    std::array<const std::vector<Step>*, kVariantCount> out{};
    for (const Row& row : recipe_rows()) {
      // If a variant were listed in two rows, the later row would replace the earlier one; their
      // steps are not joined.
      for (const std::uint8_t variant : row.variants) out[variant] = &row.steps;
    }
    return out;
  }();
  return index;
}

// Progress 0..1 as a share of 0..100; none, and a NaN, give 0.
float progress_percent(const std::optional<float>& progress) {
  // NaN is caught before the clamp because its comparisons are all false, so `std::clamp` would
  // hand it straight back. Otherwise 0.42 gives 42, 1.5 gives 100 and -0.2 gives 0.
  if (!progress || std::isnan(*progress)) return 0.0f;
  return std::clamp(*progress * 100.0f, 0.0f, 100.0f);
}

// The visitor that carries out one step, with one overload for each alternative of `Op`; a new
// alternative without an overload does not compile. It holds references only, so it must not
// outlive the `style` call that makes it. The operators are const yet change the element, which
// they reach through a reference. Most of them move the element into a builder and assign the
// result back.
struct StepRunner {
  Element& element;
  const RecipeState& state;
  const theme::Theme& theme;

  void operator()(const TextRole& step) const { element = Element::with_theme_role(std::move(element), step.role); }
  void operator()(const ClassToken& step) const { theme::apply_class_token(element, step.name); }
  void operator()(const Radius& step) const { element = Element::radius(std::move(element), resolve(step.amount, theme)); }
  void operator()(const Background& step) const {
    element = Element::background_token(std::move(element), step.role);
  }
  void operator()(const Foreground& step) const { element = Element::fg_role(std::move(element), step.role); }
  void operator()(const Border& step) const { element = Element::border(std::move(element), step.role, step.width); }
  void operator()(const Padding& step) const {
    if (step.zero) {
      // Writes literal zero edges. `Padding{0}` without the flag takes the other branch and uses
      // entry 0 of the spacing scale instead.
      element.style.update_padding(Edges{});
    } else {
      element = Element::padding_token(std::move(element), step.space);
    }
  }
  void operator()(const Gap& step) const { element = Element::gap_token(std::move(element), step.space); }
  void operator()(const Height& step) const { element = Element::height(std::move(element), resolve(step.amount, theme)); }
  void operator()(const MinHeight& step) const {
    element = Element::min_height(std::move(element), resolve(step.amount, theme));
  }
  void operator()(const Width& step) const { element = Element::width(std::move(element), resolve(step.amount, theme)); }
  void operator()(const ZIndex& step) const { element = Element::z_index(std::move(element), step.z); }
  void operator()(const FlexOne&) const { element = Element::flex_one(std::move(element)); }
  void operator()(const CenterFlex&) const {
    // An element of another kind has no such alignment, so the step passes over it without effect.
    if (auto* flex = std::get_if<ElementKind::Flex>(&element.kind.value)) {
      flex->main = Justify::Center;
      flex->cross = AlignItems::Center;
    }
  }
  void operator()(const ProgressShare&) const {
    // Missing progress becomes a share of 0 rather than an unset one, so a bar without progress
    // gets an explicit basis of zero.
    const OptionalFloat share = progress_percent(state.progress);
    // The property is written only when the value differs, so running the step again with the same
    // progress does not touch the style.
    if (element.style.basis_percent() != share) element.style.put<79>(share);
  }
};

}  // namespace

// Looks up the variant's steps, runs those whose condition holds for `state`, then dims the
// element if it is disabled. Each step sees the result of the ones before it, so the table order
// is the order of application. The element is taken by value and handed back, so callers move
// theirs in and use the returned one.
Element BuiltInRecipe::style(std::uint8_t variant, const RecipeState& state, Element element) const {
  // The handle is kept in a local for the whole call because the runner holds a reference to the
  // theme behind it.
  const ThemeHandle theme = theme::current_theme();
  // A `std::uint8_t` reaches 255, beyond the table. Variants from 87 up get no steps, but the
  // disabled dimming below still applies to them.
  if (variant < kVariantCount) {
    const StepRunner runner{element, state, *theme};
    for (const Step& step : *steps_by_variant()[variant]) {
      if (holds(step.when, state)) std::visit(runner, step.op);
    }
  }
  // Runs after the steps and for every variant, so no row needs a disabled step of its own.
  if (state.disabled) element = Element::opacity(std::move(element), kDisabledOpacity);
  return element;
}

// The row for variant 10 has no conditional step, so on and off differ only through the `active`
// flag given to `build_switch`. The whole state still goes to `style`, which lets a disabled
// switch be dimmed like other controls.
Element BuiltInRecipe::switch_visual(std::string name, const RecipeState& state) const {
  return style(10, state, build_switch(name, state.active));
}

}  // namespace vesk_ui::kit
