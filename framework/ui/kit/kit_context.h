#pragma once
// What the kit's controls and the application's views take from the UI runtime while they are set
// up: the recipe that decides how every control looks (provided through the context frames, else
// the built-in one), the making of reactive elements, and the default environment of a surface.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/base/type_identity.h"
#include "framework/ui/element/element.h"
#include "framework/ui/element/reactive_binding.h"
#include "framework/ui/environment/environment_change.h"
#include "framework/ui/setup_context.h"

namespace vesk_ui::kit {

// What a control tells its recipe about itself; which control state `active` stands for (checked,
// selected, open, on or focused) depends on the control.
struct RecipeState {
  std::optional<float> progress;  // 0..1, for the progress variants
  bool active = false;
  bool highlighted = false;  // a second emphasis (variants 33 and 83)
  bool disabled = false;     // drawn at half opacity
  bool invalid = false;      // shows an error
};

// How the kit's controls look. The application may provide its own through a context frame; the
// controls never assume the built-in one.
class KitRecipe {
 public:
  virtual ~KitRecipe() = default;
  // Called by the tracking closures of the switch, the radio group and the form field before they
  // read the control's Signals, so a recipe that reads Signals of its own is tracked with them.
  virtual void hook() const = 0;
  // `element` restyled as `variant` (0 to 86) in `state`.
  virtual Element style(std::uint8_t variant, const RecipeState& state, Element element) const = 0;
  // The visual part of a switch named `name`, on while `state.active`.
  virtual Element switch_visual(std::string name, const RecipeState& state) const = 0;
};

using SharedRecipe = std::shared_ptr<const KitRecipe>;

// The recipe of the theme's class tokens, spacing, control size and colour roles. It has no data:
// every instance looks the same.
class BuiltInRecipe final : public KitRecipe {
 public:
  void hook() const override {}
  Element style(std::uint8_t variant, const RecipeState& state, Element element) const override;
  // The theme's switch element, then variant 10.
  Element switch_visual(std::string name, const RecipeState& state) const override;
};

// The recipe as a context value: stored under its own type identity.
struct RecipeContextValue final : ContextValue {
  explicit RecipeContextValue(SharedRecipe shared) : recipe(std::move(shared)) {}
  vesk::TypeIdentity type_identity() const override;
  SharedRecipe recipe;
};

// Puts `recipe` into `frame`, so that everything set up beneath the frame is built with it.
void provide_recipe(ContextFrame& frame, SharedRecipe recipe);

// The recipe of the innermost context frame that provides one; else a new built-in recipe, made
// afresh for each call.
SharedRecipe kit_context();
// `recipe` when given, else the recipe in force.
SharedRecipe recipe_or_context(SharedRecipe recipe);

// ---- Reactive elements (see reactive_binding.h). ----
using vesk_ui::ElementBuilder;
using vesk_ui::TrackingClosure;
using vesk_ui::build_reactive;
using vesk_ui::builder_of;
using vesk_ui::tracking_of;

// A default element whose binding slot holds the two closures, binding kind Reactive.
Element element_with_handlers(std::shared_ptr<const TrackingClosure> tracking,
                              std::shared_ptr<const ElementBuilder> builder);
// The same, named `name`.
Element styled_handler_element(std::string name, std::shared_ptr<const TrackingClosure> tracking,
                               std::shared_ptr<const ElementBuilder> builder);

// ---- The default environment. ----
// Locale "und", "ZZ", "iso8601", "latn"; a 1280 x 720 viewport at scale 1.0 and 1.0; the
// preference "no_preference"; the input modalities at the record's own default (Pointer); every
// other field empty or zero.
EnvironmentSnapshot default_environment();
LocaleEnvironment default_locale();

}  // namespace vesk_ui::kit

template <>
struct vesk::TypeName<vesk_ui::kit::RecipeContextValue> : vesk::NamedAs<"vesk_ui::kit::KitRecipe"> {};
