// Screen transitions and shared-element flights in the animator's frame. When a screen name moves
// to another host node, what was drawn for it last frame becomes the outgoing side of a transition
// whose progress the animator runs; the host is then drawn as a composite of the two sides, with a
// flight node above them for every flight key both sides carry.
#include <algorithm>
#include <string_view>
#include <utility>

#include "framework/ui/motion/animator_stages.h"

namespace vesk_ui {

namespace {

// A new transition starts from the drawn composite only while that is nested fewer levels deep
// than this; from there on the host's plain content is used, so nesting stays bounded however fast
// the user navigates.
constexpr std::size_t kMaxNestedComposites = 3;

// Back to the drawing a running transition left: the transition turns around toward the live host
// from its current progress. False when the participant is not that drawing's host.
bool reverse_transition(ScreenState& state, const ScreenParticipant& participant) {
  if (!state.transition) return false;
  ScreenTransitionRun& run = *state.transition;
  const std::optional<LayoutNode>& stored = run.side0 ? run.side0 : run.side1;
  if (!stored || text_of(stored->key) != text_of(participant.key)) return false;
  float live_side = 0.0f;
  if (run.side1) {
    run.side0 = state.content->clone();
    run.side1.reset();
    live_side = 1.0f;
  } else {
    run.side1 = state.content->clone();
    run.side0.reset();
  }
  if (run.progress.target != live_side) run.progress.retarget(live_side, participant.spec.motion, *participant.theme);
  return true;
}

// The screen moved to another host: the last drawing runs out toward the live host.
void start_transition(ScreenState& state, const ScreenParticipant& participant, bool reduce_motion) {
  const bool too_deep = state.transition && composite_depth(*state.rendered) >= kMaxNestedComposites;
  ScreenTransitionRun run;
  run.side0 = (too_deep ? *state.content : *state.rendered).clone();
  run.progress = MotionChannel::at(0.0f);
  run.progress.retarget(1.0f, participant.spec.motion, *participant.theme);
  run.mode = reduce_motion ? TransitionMode{} : participant.spec.mode;
  run.flights_allowed = !reduce_motion;
  state.transition = std::move(run);
}

// ---- Composites and flights ----

struct NodeRect {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
};

void set_node_rect(LayoutNode& node, const NodeRect& rect) {
  node.x0 = rect.x0;
  node.y0 = rect.y0;
  node.x1 = rect.x1;
  node.y1 = rect.y1;
  node.origin_x = rect.x0;
  node.origin_y = rect.y0;
}

const std::string* flight_key_of(const LayoutNode& node) {
  const ElementMotion* motion = element_motion_of(node.style);
  return motion != nullptr && motion->flight_key ? &*motion->flight_key : nullptr;
}

void collect_flight_keys(const LayoutNode& node, std::vector<std::string>& keys) {
  if (const std::string* key = flight_key_of(node); key && std::find(keys.begin(), keys.end(), *key) == keys.end()) {
    keys.push_back(*key);
  }
  for (const LayoutNode& child : node.children) collect_flight_keys(child, keys);
}

LayoutNode* find_flight(LayoutNode& node, std::string_view key) {
  if (const std::string* own = flight_key_of(node); own && *own == key) return &node;
  for (LayoutNode& child : node.children) {
    if (LayoutNode* found = find_flight(child, key)) return found;
  }
  return nullptr;
}

float mix(float a, float b, float p) { return a + (b - a) * p; }

ColorValue flight_background(const ColorValue& a, const ColorValue& b, float p) {
  const auto* from = std::get_if<ColorValue::Fixed>(&a.value);
  const auto* to = std::get_if<ColorValue::Fixed>(&b.value);
  if (from == nullptr || to == nullptr) return p < 0.5f ? a : b;
  const Srgba& x = from->value;
  const Srgba& y = to->value;
  return ColorValue::fixed({mix(x.r, y.r, p), mix(x.g, y.g, p), mix(x.b, y.b, p), mix(x.a, y.a, p)});
}

// A copy of an endpoint drawn inside the flight rectangle at `weight`: moved and scaled onto the
// flight's top-left corner and width, without its own fill, and no longer matched as a flight.
LayoutNode fitted_copy(const LayoutNode& node, float weight, const NodeRect& flight) {
  LayoutNode copy = node.clone();
  Style& style = copy.style;
  style.set_background(ColorValue{});
  style.set_prop_30(0.0f);
  style.set_prop_64(weight);
  // A node narrower than one pixel scales as if it were one wide, never by a huge or infinite factor.
  const float scale = (flight.x1 - flight.x0) / std::max(node.width(), 1.0f);
  style.set_prop_89(Transform2d{{flight.x0 - node.x0, flight.y0 - node.y0}, {0.0f, 0.0f}, 0.0f, scale});
  if (ElementMotion* motion = element_motion_mut(style)) motion->flight_key.reset();
  return copy;
}

// The flight nodes of a composite at progress p; both endpoints of each are hidden in their sides.
std::vector<LayoutNode> build_flights(LayoutNode& side0, LayoutNode& side1, float p) {
  // Copies: writing the endpoints' styles below must not pull the keys from under the loop.
  std::vector<std::string> keys;
  collect_flight_keys(side1, keys);
  std::vector<LayoutNode> flights;
  const float q = 1.0f - p;
  for (const std::string& key : keys) {
    LayoutNode* a = find_flight(side0, key);
    LayoutNode* b = find_flight(side1, key);
    if (a == nullptr || b == nullptr) continue;
    const NodeRect rect{a->x0 * q + b->x0 * p, a->y0 * q + b->y0 * p, a->x1 * q + b->x1 * p, a->y1 * q + b->y1 * p};
    LayoutNode flight;
    flight.key = make_shared_text(key + "#flight");
    set_node_rect(flight, rect);
    Style& style = flight.style;
    style.set_background(flight_background(a->style.background(), b->style.background(), p));
    style.set_radius(mix(a->style.radius(), b->style.radius(), p));
    style.set_prop_64(mix(a->style.opacity().value_or(1.0f), b->style.opacity().value_or(1.0f), p));
    style.set_clip(true);
    style.set_prop_91();
    flight.children.push_back(fitted_copy(*a, q, rect));
    flight.children.push_back(fitted_copy(*b, p, rect));
    flights.push_back(std::move(flight));
    // The flight draws the element once, above both screens.
    a->style.set_prop_64(0.0f);
    b->style.set_prop_64(0.0f);
  }
  return flights;
}

LayoutNode stored_side(const std::optional<LayoutNode>& snapshot, const LayoutNode& host) {
  if (!snapshot) return host.clone();
  LayoutNode side = snapshot->clone();
  side.style.ensure_motion_ghost();
  return side;
}

LayoutNode composite_of(const std::string& name, const ScreenTransitionRun& run, const LayoutNode& host) {
  LayoutNode side0 = stored_side(run.side0, host);
  LayoutNode side1 = stored_side(run.side1, host);
  const float p = std::clamp(run.progress.current, 0.0f, 1.0f);
  std::vector<LayoutNode> flights;
  if (run.flights_allowed && composite_depth(side0) == 0 && composite_depth(side1) == 0) {
    flights = build_flights(side0, side1, p);
  }
  LayoutNode composite;
  composite.key = make_shared_text(name + "#screen");
  composite.style = Style::new_style_arc({EntryRef::make(StyleProperty::make<93>(ScreenTransition{run.mode, p}))});
  set_node_rect(composite, NodeRect{std::min(side0.x0, side1.x0), std::min(side0.y0, side1.y0),
                                    std::max(side0.x1, side1.x1), std::max(side0.y1, side1.y1)});
  composite.children.reserve(2 + flights.size());
  composite.children.push_back(std::move(side0));
  composite.children.push_back(std::move(side1));
  for (LayoutNode& flight : flights) composite.children.push_back(std::move(flight));
  return composite;
}

}  // namespace

std::size_t composite_depth(const LayoutNode& node) {
  if (!node.style.screen_transition()) return 0;
  std::size_t deepest = 0;
  for (const LayoutNode& child : node.children) deepest = std::max(deepest, composite_depth(child));
  return 1 + deepest;
}

void collect_screen_participant(const LayoutNode& node, const ElementMotion* motion, const ThemeHandle& theme,
                                AnimatorFrame& frame) {
  if (motion == nullptr || !motion->screen) return;
  frame.screen_participants.push_back(ScreenParticipant{node.key, *motion->screen, theme});
}

void update_screens(LayoutAnimator& animator, AnimatorFrame& frame, float dt) {
  ScreenMap previous = std::move(animator.screens);
  ScreenMap next;
  for (const ScreenParticipant& participant : frame.screen_participants) {
    const std::string& name = participant.spec.name;
    if (next.contains(name)) continue;  // the first host in tree order wins
    const std::string_view key = text_of(participant.key);
    ScreenState state;
    if (auto found = previous.find(name); found != previous.end()) {
      ScreenState& entry = found->second;
      if (entry.rendered && entry.content) {
        state = std::move(entry);
        if (state.host_key != key && !reverse_transition(state, participant)) {
          start_transition(state, participant, animator.reduce_motion);
        }
      }
      previous.erase(found);
    }
    state.host_key = key;
    next.emplace(name, std::move(state));
  }
  // Progress runs by its motion even under reduce motion: the crossfade a reduced transition
  // becomes is then still drawn instead of jumping to its end.
  for (auto& [name, state] : next) {
    if (!state.transition) continue;
    state.transition->progress.step(dt);
    if (state.transition->progress.idle()) state.transition.reset();
  }
  animator.screens = std::move(next);
}

void build_screen_composites(LayoutAnimator& animator, std::vector<LayoutNode>& roots) {
  for (auto& [name, state] : animator.screens) {
    LayoutNode* host = find_in_roots(roots, state.host_key);
    if (host == nullptr) continue;
    state.content = host->clone();
    if (!state.transition) {
      state.rendered = host->clone();
      continue;
    }
    *host = composite_of(name, *state.transition, *host);
    state.rendered = host->clone();
  }
}

bool shows_screen_transition(const LayoutAnimator& animator, std::string_view key) {
  return std::any_of(animator.screens.begin(), animator.screens.end(), [key](const auto& entry) {
    return entry.second.transition.has_value() && entry.second.host_key == key;
  });
}

}  // namespace vesk_ui
