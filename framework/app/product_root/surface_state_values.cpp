/*
 * Carries the interaction state of elements from frame to frame and turns it into the layers the
 * paint reads. The walk goes parents first; for a node that keeps a state it finds the node whose
 * input counts, works out the current state and takes the old value out of `previous`.
 * advance_surface_state then starts, reverses or settles a transition, and resolve_state_layer
 * gives the progress for the elapsed time. That order matters, because the layer depends on the
 * `from_state` and `elapsed` the advance leaves behind. The mix stored at the end is what a later
 * reversal starts from.
 */
#include "framework/app/product_root/surface_state_values.h"

#include <cmath>

#include "framework/ui/style/element_kind.h"
#include "framework/ui/theme/role_style_apply.h"

namespace vesk_app {
namespace {

// The look of one interaction state; an absent entry reads as a look with nothing set.
vesk_ui::SurfaceState state_entry(const vesk_ui::SurfaceStates& states, std::uint8_t state) {
  const std::optional<vesk_ui::SurfaceState>* entry = nullptr;
  switch (state) {
    case kStateSelected: entry = &states.selected; break;
    case kStateHover: entry = &states.hover; break;
    case kStateFocus: entry = &states.focus_visible; break;
    // A style without a pressed look shows its hover look, so going from hover to pressed then
    // compares equal in states_look_same and starts no transition.
    case kStatePressed: entry = states.active ? &states.active : &states.hover; break;
    case kStateDisabled: entry = &states.disabled; break;
    default: break;
  }
  return entry != nullptr && entry->has_value() ? **entry : vesk_ui::SurfaceState{};
}

bool in_subtree(const vesk_ui::LayoutNode& source, const std::optional<std::string>& key) {
  return key && subtree_has_key(source, *key);
}

// The pointer counts anywhere in the source's subtree, so pressing a label inside a button presses
// the button. A key press counts only when it names the source itself and the source has the
// focus.
bool is_pressed(const vesk_ui::LayoutNode& source, const SurfaceStateInputs& inputs) {
  if (in_subtree(source, inputs.pressed_key)) return true;
  for (const std::string& key : inputs.pressed_keys) {
    if (subtree_has_key(source, key)) return true;
  }
  const std::string_view source_key = vesk_ui::text_of(source.key);
  return inputs.key_pressed_name && *inputs.key_pressed_name == source_key && inputs.focused_key &&
         *inputs.focused_key == source_key;
}

// The style the node resolves its state with: its own, or a private copy marked disabled when
// the source's record is disabled. The tree's style is never written.
vesk_ui::Style resolution_style(const vesk_ui::LayoutNode& node, const vesk_ui::LayoutNode* source) {
  // With no source to ask, the node's own style alone decides whether it is disabled.
  if (source == nullptr) return node.style;
  const auto& source_states = source->style.states();
  if (!source_states || !source_states->disabled) return node.style;
  vesk_ui::Style copy = node.style;
  vesk_ui::Boxed<vesk_ui::UiInteractionStyle>& states = copy.states_mut();
  if (!states) states = vesk_ui::default_interaction_style();
  states->disabled = true;
  return copy;
}

}  // namespace

bool subtree_has_key(const vesk_ui::LayoutNode& node, std::string_view key) {
  if (vesk_ui::text_of(node.key) == key) return true;
  if (const auto* slot = std::get_if<vesk_ui::ElementKind::Slot>(&node.kind.value); slot != nullptr && slot->id == key) {
    return true;
  }
  for (const vesk_ui::LayoutNode& child : node.children) {
    if (subtree_has_key(child, key)) return true;
  }
  return false;
}

bool states_look_same(const std::optional<vesk_ui::SurfaceStates>& states, std::uint8_t a, std::uint8_t b) {
  if (!states) return false;
  // Field by field with the records' own equality: present values must be equal (a NaN never is),
  // an absent field equals only an absent one.
  return state_entry(*states, a) == state_entry(*states, b);
}

void advance_surface_state(SurfaceStateValue& value, std::uint8_t next, const vesk_ui::Style& style,
                           const vesk_ui::theme::Theme& theme) {
  if (next == value.state) return;
  // Setting `from_state` to the new state as well leaves no older look to blend from or to turn
  // back to.
  if (next == kStateDisabled || value.state == kStateDisabled) {
    value.elapsed = kSettledElapsed;
    value.start = 0.0F;
    value.mix = 1.0F;
    value.from_state = next;
  } else {
    const std::optional<vesk_ui::SurfaceStates> states = vesk_ui::resolve_surface_states(style, theme);
    if (!states_look_same(states, value.state, next)) {
      // Turning back to where the running change came from reverses it from where it got to.
      const bool turning_back = next == value.from_state || states_look_same(states, value.from_state, next);
      // When rest to hover got to mix 0.3 and turns back, start becomes 0.7: a picture that is 0.3
      // hover is 0.7 rest, so nothing jumps. The old `from_state` has to be compared before the
      // next line replaces it.
      value.start = turning_back ? 1.0F - value.mix : 0.0F;
      value.from_state = value.state;
      value.elapsed = 0.0;
    }
  }
  value.state = next;
}

vesk_ui::NodeSurfaceState resolve_state_layer(const vesk_ui::Style& style, const vesk_ui::theme::Theme& theme,
                                              std::uint8_t from_state, bool hover, bool pressed, bool focus,
                                              std::uint64_t elapsed_ms, bool reduced_motion) {
  vesk_ui::NodeSurfaceState layer = vesk_ui::NodeSurfaceState::neutral();
  const std::optional<vesk_ui::SurfaceStates> states = vesk_ui::resolve_surface_states(style, theme);
  if (const auto& own = style.states(); own) {
    layer = vesk_ui::surface_state_index(style, *own, hover, pressed, focus, theme, elapsed_ms, reduced_motion);
  } else if (from_state == kStateSelected || style.a11y_state().selected == true) {
    const auto role = style.surface_role();
    const vesk_ui::theme::RoleStyleRef token =
        role ? theme.lookup_class_token(role->text()) : vesk_ui::theme::RoleStyleRef{};
    if (const vesk_ui::theme::RoleStyle* found = token.get(); found != nullptr && found->states) {
      layer = vesk_ui::surface_state_index(style, vesk_ui::default_interaction_style(), hover, pressed, focus, theme,
                                           elapsed_ms, reduced_motion);
    }
  }
  // Set after the calls above, since each of them replaces the whole layer.
  layer.previous_state = from_state;
  layer.reduced_motion = reduced_motion ? 1 : 0;
  // Falling back to a lower state plays the release timing rather than the element's own.
  if (layer.state < from_state && states) {
    // Hover (2) to rest (0) comes here, rest to hover does not. Without a `release` record the
    // general motion and ease tokens give the timing.
    const vesk_ui::TransitionSpec release =
        states->release ? vesk_ui::theme::make_transition("surface.state.release", states->release->duration,
                                                   states->release->curve)
                        : vesk_ui::theme::make_transition("surface.state",
                                                   vesk_ui::MotionDuration{vesk_ui::MotionDuration::Token{states->motion}},
                                                   vesk_ui::EasingValue{vesk_ui::EasingValue::Token{states->ease}});
    layer.progress = vesk_ui::transition_progress(release, theme, elapsed_ms, reduced_motion);
  }
  return layer;
}

std::uint64_t elapsed_milliseconds(double seconds) {
  const double ms = seconds * 1000.0;
  if (!(ms > 0.0)) return 0;
  // Converting a double of 2^64 or more to a 64-bit integer is undefined, so the bound is checked
  // first. The settled elapsed time becomes infinity when multiplied by 1000 and ends here.
  if (ms >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(ms);
}

bool keeps_surface_state(const vesk_ui::Style& style) {
  return style.states() || style.a11y_state().selected == true;
}

bool roots_keep_surface_states(std::span<const vesk_ui::LayoutNode> roots) {
  for (const vesk_ui::LayoutNode& root : roots) {
    if (keeps_surface_state(root.style) || roots_keep_surface_states(root.children)) return true;
  }
  return false;
}

void update_surface_states(const vesk_ui::LayoutNode& node, std::vector<const vesk_ui::LayoutNode*>& ancestors,
                           const SurfaceStateInputs& inputs, double time_step, const vesk_ui::theme::Theme& theme,
                           SurfaceStateMap& previous, SurfaceStateMap& next, StateLayers& layers) {
  ancestors.push_back(&node);
  const auto& own_states = node.style.states();
  if (keeps_surface_state(node.style)) {
    std::size_t levels = 0;
    if (own_states && own_states->look) {
      const vesk_ui::StateSource& source = own_states->look->source;
      if (std::holds_alternative<vesk_ui::StateSource::Parent>(source.value)) levels = 1;
      if (const auto* ancestor = std::get_if<vesk_ui::StateSource::Ancestor>(&source.value)) levels = ancestor->value;
    }
    // The stack ends with the node itself, so level 0 is the node. With root, panel and label on
    // it, level 1 from the label gives index 3 - 1 - 1 = 1, the panel. The size check keeps the
    // unsigned subtraction from wrapping when the levels go past the root.
    const vesk_ui::LayoutNode* source = levels < ancestors.size() ? ancestors[ancestors.size() - 1 - levels] : nullptr;
    const vesk_ui::Style style = resolution_style(node, source);
    bool hover = false;
    bool pressed = false;
    bool focus = false;
    if (source != nullptr) {
      hover = in_subtree(*source, inputs.hover_target);
      pressed = is_pressed(*source, inputs);
      // Unlike hover, focus counts only on the source itself and not on its descendants.
      focus = inputs.focus_visible && inputs.focused_key && *inputs.focused_key == vesk_ui::text_of(source->key);
    }
    const std::uint8_t current =
        vesk_ui::compute_node_surface_state(style, theme, hover, pressed, focus, inputs.reduced_motion).state;

    const std::string key(vesk_ui::text_of(node.key));
    SurfaceStateValue value;
    if (auto found = previous.find(key); found != previous.end()) {
      value = found->second;
      // Since the value is taken out, a second node with the same key starts settled, and its
      // value replaces the first one's in `next`.
      previous.erase(found);
    } else {
      // A new element starts settled in its current state, so one that appears already hovered
      // shows the full look without a transition.
      value.from_state = current;
      value.state = current;
    }
    // Added before the advance, so a transition that starts in this build begins at 0. A zero,
    // negative or NaN step adds nothing.
    if (time_step > 0.0) value.elapsed += time_step;
    advance_surface_state(value, current, style, theme);
    vesk_ui::NodeSurfaceState layer = resolve_state_layer(style, theme, value.from_state, hover, pressed, focus,
                                                          elapsed_milliseconds(value.elapsed), inputs.reduced_motion);
    // Maps the progress onto the way still to go: start 0.7 and progress 0.5 give 0.7 + 0.3 * 0.5
    // = 0.85.
    value.mix = value.start + (1.0F - value.start) * layer.progress;
    layer.progress = value.mix;
    next.insert_or_assign(key, value);
    layers.emplace_back(key, layer);
  }
  for (const vesk_ui::LayoutNode& child : node.children) {
    update_surface_states(child, ancestors, inputs, time_step, theme, previous, next, layers);
  }
  ancestors.pop_back();
}

}  // namespace vesk_app
