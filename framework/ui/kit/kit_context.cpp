/*
 * Finds the recipe a control is built with and packs closures into reactive elements. A recipe put
 * into a context frame is stored under the type identity that the lookup later asks for, so both
 * sides must use RecipeContextValue.
 */
#include "framework/ui/kit/kit_context.h"

#include <utility>

#include "framework/ui/kit/kit_signals.h"

namespace vesk_ui {
// These definitions match the extern template declarations in kit_signals.h, which stop other
// sources from instantiating the classes; a type declared there but left out here can fail to
// link.
template class Signal<std::uint8_t>;
template class Signal<bool>;
template class Signal<std::string>;
template class Signal<std::optional<std::string>>;
template class Signal<std::vector<std::string>>;
template class Signal<std::optional<Anchor>>;
template class Signal<kit::SharedCallback>;
template class Signal<EnvironmentSnapshot>;
}  // namespace vesk_ui

namespace vesk_ui::kit {

vesk::TypeIdentity RecipeContextValue::type_identity() const { return vesk::type_identity<RecipeContextValue>(); }

void provide_recipe(ContextFrame& frame, SharedRecipe recipe) {
  // Providing again in the same frame replaces the earlier recipe.
  frame[vesk::type_identity<RecipeContextValue>()] = std::make_shared<const RecipeContextValue>(std::move(recipe));
}

SharedRecipe kit_context() {
  // A frame whose entry under the recipe's identity reports another identity ends the search, as
  // every typed context lookup does: the built-in recipe stands in.
  if (const std::shared_ptr<const RecipeContextValue> provided = find_context<RecipeContextValue>()) {
    // A provided value may hold a null recipe; it then falls through to the built-in one, so
    // callers can dereference the result.
    if (provided->recipe) return provided->recipe;
  }
  return std::make_shared<const BuiltInRecipe>();
}

SharedRecipe recipe_or_context(SharedRecipe recipe) { return recipe ? std::move(recipe) : kit_context(); }

Element element_with_handlers(std::shared_ptr<const TrackingClosure> tracking,
                              std::shared_ptr<const ElementBuilder> builder) {
  Element element = Element::default_element();
  element.binding_mut() = ElementBinding{nullptr, std::move(tracking), std::move(builder)};
  element.binding_kind = BindingKind::Reactive;
  return element;
}

Element styled_handler_element(std::string name, std::shared_ptr<const TrackingClosure> tracking,
                               std::shared_ptr<const ElementBuilder> builder) {
  return Element::set_name_owned(element_with_handlers(std::move(tracking), std::move(builder)), std::move(name));
}

EnvironmentSnapshot default_environment() { return EnvironmentSnapshot{}; }

LocaleEnvironment default_locale() { return default_environment().locale; }

}  // namespace vesk_ui::kit
