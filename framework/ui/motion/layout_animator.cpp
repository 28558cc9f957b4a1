/*
 * Runs one animation frame over a laid-out tree: it collects what the nodes ask for, updates one
 * stored state per key, steps the states by dt and writes the results into the nodes. States move
 * from the previous map into a new one, and those left behind belong to vanished nodes, which
 * either start or continue an exit or are dropped. While a node with an exit is present, a copy of
 * it is refreshed after the write-back, and that copy is what is drawn once the node is gone. The
 * stages share the animator's maps and rely on running in the order given.
 */
#include "framework/ui/motion/layout_animator.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "framework/ui/layout/tree_queries.h"
#include "framework/ui/motion/animator_stages.h"

namespace vesk_ui {

namespace {

using NodeMap = std::map<std::string, NodeMotionState, std::less<>>;

const MotionSpec kSnap{MotionSpec::Snap{}};

// A node's resting values moved by a presence: where it starts entering or ends leaving.
VisualValues presence_values(const VisualValues& rest, const PresenceMotion& presence) {
  // Factors scale and offsets add: a resting opacity of 0.8 with factor 0.5 gives 0.4, a resting x
  // of 10 with offset 20 gives 30. Reveal is left at its resting value.
  VisualValues values = rest;
  values[channel_index(VisualChannel::Opacity)] *= presence.opacity_factor;
  values[channel_index(VisualChannel::Rotation)] += presence.rotation;
  values[channel_index(VisualChannel::Scale)] *= presence.scale_factor;
  values[channel_index(VisualChannel::TranslateX)] += presence.x_offset;
  values[channel_index(VisualChannel::TranslateY)] += presence.y_offset;
  return values;
}

// The two channels hold the distance still to go to the resting place, so 0 means the node is
// drawn where the layout put it.
LayoutOffset resting_offset(const std::array<float, 2>& relative_position) {
  return LayoutOffset{relative_position, MotionChannel::at(0.0f), MotionChannel::at(0.0f)};
}

// Runs carry durations and curves already resolved against a theme, so a theme that differs in
// either makes them stale just as a changed spec does. The answer decides whether the clocks run
// on, since rebuilding starts them again.
bool runs_still_fit(const NodeMotionState& state, const NodeMotionInput& input) {
  if (!state.theme || !input.theme || state.runs.size() != input.keyframes.size()) return false;
  for (std::size_t i = 0; i < state.runs.size(); ++i) {
    if (!(state.runs[i].spec == input.keyframes[i])) return false;
  }
  return theme::durations_eq(*state.theme, *input.theme) && theme::motion_curves_eq(*state.theme, *input.theme);
}

// Step 4 for a node seen for the first time.
NodeMotionState entering_state(NodeMotionInput& input, bool reduce_motion) {
  NodeMotionState state;
  const bool plays_enter = input.motion.enter.has_value() && !reduce_motion;
  const VisualValues start = plays_enter ? presence_values(input.rest, *input.motion.enter) : input.rest;
  for (std::size_t i = 0; i < kVisualChannelCount; ++i) {
    state.channels[i] = MotionChannel::at(start[i]);
    // Only the channels that the enter motion displaces get a transition; the others already stand
    // at their target.
    if (input.rest[i] != start[i]) {
      state.channels[i].retarget(input.rest[i], plays_enter ? input.motion.enter->motion : kSnap, *input.theme);
    }
  }
  state.runs = build_keyframe_runs(input.keyframes, *input.theme, reduce_motion);
  set_external_progress(state.runs, input.progress);
  if (input.has_layout_motion) state.offset = resting_offset(input.relative_position);
  return state;
}

// Step 4 for a node that already has a state.
void update_state(NodeMotionState& state, NodeMotionInput& input, bool reduce_motion) {
  const theme::ThemeFields& theme = *input.theme;
  const ElementMotion& motion = input.motion;
  if (state.exiting) {
    // Coming back while leaving: every channel turns around from wherever it is.
    state.exiting = false;
    // The enter motion is preferred for the way back, then the exit motion, then the layout
    // motion.
    const MotionSpec& back = motion.enter ? motion.enter->motion : motion.exit ? motion.exit->motion : motion.layout;
    for (std::size_t i = 0; i < kVisualChannelCount; ++i) state.channels[i].retarget(input.rest[i], back, theme);
  } else {
    for (std::size_t i = 0; i < kVisualChannelCount; ++i) {
      // A channel already heading for this value is left alone, so a transition under way is not
      // restarted in every frame.
      if (state.channels[i].target != input.rest[i]) state.channels[i].retarget(input.rest[i], motion.layout, theme);
    }
  }

  if (!input.has_layout_motion) {
    state.offset.reset();
  } else if (!state.offset) {
    // There is no earlier place to slide from yet, so the node begins at rest here.
    state.offset = resting_offset(input.relative_position);
  } else {
    // The node stays where it was drawn and slides to where it now rests.
    LayoutOffset& offset = *state.offset;
    MotionChannel* axes[2] = {&offset.x, &offset.y};
    for (std::size_t axis = 0; axis < 2; ++axis) {
      // If the resting place goes from 100 to 140, d is -40. A channel at 0 becomes -40 and the
      // node is drawn at 100 as before, then runs to 140. In mid-slide, d is added to the distance
      // left, so there is no jump either.
      const float d = offset.relative_position[axis] - input.relative_position[axis];
      if (d == 0.0f) continue;
      axes[axis]->current += d;
      axes[axis]->retarget(0.0f, motion.layout, theme);
    }
    // Without this the same difference would be added again in the next frame.
    offset.relative_position = input.relative_position;
  }

  // This compares against the theme and specs of the last frame, so it has to happen before
  // take_input replaces the state's theme.
  if (!runs_still_fit(state, input)) state.runs = build_keyframe_runs(input.keyframes, theme, reduce_motion);
  set_external_progress(state.runs, input.progress);
}

// Called last for each node, because it moves out of the input. What it stores is also what an
// exit works from later, when the node is gone and delivers no input. The key is not moved, as
// views of it are still in use.
void take_input(NodeMotionState& state, NodeMotionInput& input) {
  state.motion = std::move(input.motion);
  state.effects = std::move(input.effects);
  state.theme = std::move(input.theme);
  state.rest = input.rest;
  state.origin = input.origin;
}

// Step 4: the new node map from this frame's inputs. Of two nodes with one key the later enters
// afresh and its state is the one kept.
void update_nodes(NodeMap& previous, NodeMap& next, std::vector<NodeMotionInput>& inputs, bool reduce_motion) {
  for (NodeMotionInput& input : inputs) {
    const std::string_view key = text_of(input.key);
    const auto found = previous.find(key);
    if (found == previous.end()) {
      NodeMotionState state = entering_state(input, reduce_motion);
      take_input(state, input);
      next.insert_or_assign(std::string(key), std::move(state));
      continue;
    }
    // Extracting takes the state out of the previous map, so what remains there after the loop is
    // exactly the set of keys without an input in this frame.
    auto handle = previous.extract(found);
    update_state(handle.mapped(), input, reduce_motion);
    take_input(handle.mapped(), input);
    auto inserted = next.insert(std::move(handle));
    if (!inserted.inserted) inserted.position->second = std::move(inserted.node.mapped());
  }
}

// Step 5: the states whose nodes are gone start their exit, keep exiting, or are dropped.
void handle_vanished(NodeMap& previous, NodeMap& next, bool reduce_motion) {
  while (!previous.empty()) {
    auto handle = previous.extract(previous.begin());
    NodeMotionState& state = handle.mapped();
    if (!state.exiting) {
      // Leaving this iteration destroys the extracted state. An exit needs a motion, a copy to
      // draw and a theme to resolve against, and it does not start under reduce motion.
      if (!state.motion.exit || !state.ghost || reduce_motion || !state.theme) continue;
      // The targets are derived from the last resting values, not from the current ones, so
      // interrupting a transition does not alter where the exit ends.
      const VisualValues targets = presence_values(state.rest, *state.motion.exit);
      for (std::size_t i = 0; i < kVisualChannelCount; ++i) {
        if (state.channels[i].target != targets[i]) {
          state.channels[i].retarget(targets[i], state.motion.exit->motion, *state.theme);
        }
      }
      // The copy was taken after the write-back and already contains the slide offset of that
      // frame.
      state.offset.reset();
      state.exiting = true;
    }
    // A state that was exiting before gets here without a new target and simply continues.
    next.insert(std::move(handle));
  }
}

// Step 6.
void step_states(NodeMap& nodes, float dt, bool reduce_motion) {
  for (auto& [key, state] : nodes) {
    auto each_channel = [&](auto&& action) {
      for (MotionChannel& channel : state.channels) action(channel);
      if (state.offset) {
        action(state.offset->x);
        action(state.offset->y);
      }
    };
    if (reduce_motion) {
      each_channel([](MotionChannel& channel) { channel.finish(); });
    } else {
      each_channel([dt](MotionChannel& channel) { channel.step(dt); });
    }
    advance_keyframe_runs(state.runs, dt, reduce_motion);
  }
  // An exit lasts only as long as its channels move; a keyframe run that is still going does not
  // prolong it.
  std::erase_if(nodes, [](const auto& entry) { return entry.second.exiting && all_idle(entry.second.channels); });
}

MotionUpdate evaluate_state(const NodeMotionState& state, bool reduce_motion) {
  MotionUpdate update;
  update.values = current_values(state.channels);
  // Runs are evaluated on top of the channels, so a keyframe track replaces the transitioned value
  // of the same channel.
  evaluate_keyframe_runs(state.runs, reduce_motion, update.values, update.effect_params);
  update.origin = state.origin;
  if (state.offset) update.offset = {state.offset->x.current, state.offset->y.current};
  return update;
}

// The comparison is with the resting values the node came with. A node that would be drawn just
// the same gets no update, and its style stays untouched.
bool changes_drawing(const NodeMotionState& state, const MotionUpdate& update) {
  return update.values != state.rest || update.offset[0] != 0.0f || update.offset[1] != 0.0f ||
         effect_params_differ(state.effects, update.effect_params);
}

// Sorted by key, as the node map hands them out.
using UpdateList = std::vector<std::pair<std::string_view, MotionUpdate>>;

void write_updates(LayoutNode& node, const UpdateList& updates) {
  const std::string_view key = text_of(node.key);
  // The binary search relies on the map order in which write_back fills the list. The list's keys
  // are views into the node map, which must not change during the walk.
  const auto found = std::lower_bound(updates.begin(), updates.end(), key,
                                      [](const auto& entry, std::string_view wanted) { return entry.first < wanted; });
  if (found != updates.end() && found->first == key) apply_motion_update(node, found->second, true);
  for (LayoutNode& child : node.children) write_updates(child, updates);
}

// Step 7.
void write_back(const NodeMap& nodes, std::vector<LayoutNode>& roots, bool reduce_motion) {
  UpdateList updates;
  for (const auto& [key, state] : nodes) {
    // A leaving node is absent from the roots; insert_ghosts evaluates its state instead.
    if (state.exiting) continue;
    MotionUpdate update = evaluate_state(state, reduce_motion);
    if (changes_drawing(state, update)) updates.emplace_back(key, std::move(update));
  }
  if (updates.empty()) return;
  for (LayoutNode& root : roots) write_updates(root, updates);
}

void snapshot_ghosts(const LayoutNode& node, std::span<const std::string_view> keys, AncestorPath& path,
                     NodeMap& nodes) {
  const std::string_view key = text_of(node.key);
  if (std::binary_search(keys.begin(), keys.end(), key)) {
    if (const auto found = nodes.find(key); found != nodes.end()) found->second.ghost = GhostSnapshot{node.clone(), path};
  }
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    // The path holds the ancestors from the root down, each with the index of the child it leads
    // through, which insert_ghosts uses to find the old place again.
    path.push_back(AncestorStep{node.key, i});
    snapshot_ghosts(node.children[i], keys, path, nodes);
    path.pop_back();
  }
}

// Step 8: the nodes that can leave with an exit are copied as they are drawn this frame.
void refresh_ghosts(NodeMap& nodes, std::vector<std::string_view> exit_keys, const std::vector<LayoutNode>& roots) {
  if (exit_keys.empty()) return;
  // snapshot_ghosts looks its keys up by binary search.
  std::sort(exit_keys.begin(), exit_keys.end());
  AncestorPath path;
  for (const LayoutNode& root : roots) snapshot_ghosts(root, exit_keys, path, nodes);
}

// Step 10: every leaving node is drawn where it hung, under the nearest ancestor still present.
void insert_ghosts(const LayoutAnimator& animator, std::vector<LayoutNode>& roots) {
  for (const auto& [key, state] : animator.nodes) {
    if (!state.exiting || !state.ghost) continue;
    const AncestorPath& ancestors = state.ghost->ancestors;
    // The copy of a leaving ancestor includes this node already, so a ghost of its own would draw
    // it twice. A node below an ancestor that shows a screen transition is left out as well.
    const bool inside_other = std::any_of(ancestors.begin(), ancestors.end(), [&](const AncestorStep& step) {
      const std::string_view ancestor = text_of(step.key);
      const auto found = animator.nodes.find(ancestor);
      return (found != animator.nodes.end() && found->second.exiting) || shows_screen_transition(animator, ancestor);
    });
    if (inside_other) continue;

    // The stored copy stays as it was taken, and each frame of the exit applies its values to a
    // new clone of it.
    LayoutNode ghost = state.ghost->node.clone();
    MotionUpdate update = evaluate_state(state, animator.reduce_motion);
    apply_motion_update(ghost, update, false);
    ghost.style.ensure_motion_ghost();

    bool placed = false;
    // The walk goes from the innermost ancestor outwards and stops at the first one found in the
    // tree.
    for (auto step = ancestors.rbegin(); step != ancestors.rend() && !placed; ++step) {
      LayoutNode* parent = find_in_roots(roots, text_of(step->key));
      if (parent == nullptr) continue;
      // The parent may have lost children since: an index of 4 under a parent with 2 children
      // becomes 2, which appends.
      const std::size_t index = std::min(step->child_index, parent->children.size());
      parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(index), std::move(ghost));
      placed = true;
    }
    // This takes former roots, whose path is empty, and nodes with no ancestor left.
    if (!placed) roots.push_back(std::move(ghost));
  }
}

}  // namespace

LayoutAnimator::LayoutAnimator() { install_element_motion_factory(); }

LayoutNode* find_in_roots(std::vector<LayoutNode>& roots, std::string_view key) {
  for (LayoutNode& root : roots) {
    if (LayoutNode* found = find_layout_node_by_key(root, key)) return found;
  }
  return nullptr;
}

void apply_motion_update(LayoutNode& node, const MotionUpdate& update, bool move) {
  if (move && (update.offset[0] != 0.0f || update.offset[1] != 0.0f)) {
    node.offset_subtree(update.offset[0], update.offset[1]);
  }
  Style& style = node.style;
  const VisualValues& values = update.values;
  const float opacity = values[channel_index(VisualChannel::Opacity)];
  // Each property is compared before it is set, so a style that already matches is not written. A
  // missing opacity counts as 1.
  if (style.opacity().value_or(1.0f) != opacity) style.set_prop_64(opacity);
  const Transform2d transform{{values[channel_index(VisualChannel::TranslateX)], values[channel_index(VisualChannel::TranslateY)]},
                              update.origin,
                              values[channel_index(VisualChannel::Rotation)],
                              values[channel_index(VisualChannel::Scale)]};
  if (!(style.transform() == transform)) style.set_prop_89(transform);
  const float reveal = values[channel_index(VisualChannel::Reveal)];
  // A reveal of 1 or more means no clipping, so the property is removed rather than stored. Values
  // below 0 are stored as 0.
  if (reveal < 1.0f) {
    const OptionalFloat clipped = std::max(reveal, 0.0f);
    if (style.prop_92() != clipped) style.put<92>(clipped);
  } else if (style.prop_92()) {
    style.put<92>(std::nullopt);
  }
  write_effect_params(style, update.effect_params);
}

// A state can outlive its node, for example during an exit, so the frame has to run even if no
// root carries motion any more.
bool animator_holds_motion(const LayoutAnimator& animator) {
  return !animator.nodes.empty() || !animator.screens.empty() || !animator.glyphs.empty();
}

bool roots_carry_motion(std::span<const LayoutNode> roots) {
  for (const LayoutNode& root : roots) {
    if (element_motion_of(root.style) != nullptr || root.style.text_motion() || roots_carry_motion(root.children)) {
      return true;
    }
  }
  return false;
}

void run_still_animator_frame(LayoutAnimator& animator) {
  // No glyph clock runs, so this frame reveals nothing.
  animator.glyph_events.clear();
}

void run_animator(LayoutAnimator& animator, std::vector<LayoutNode>& roots, float dt) {
  // A still surface: nothing to collect, step or write, so one light walk replaces the stages'.
  if (!animator_holds_motion(animator) && !roots_carry_motion(roots)) {
    run_still_animator_frame(animator);
    return;
  }
  const bool reduce_motion = animator.reduce_motion;
  AnimatorFrame frame;
  frame.timelines = collect_timelines(roots);                 // 1. timelines
  collect_motion_inputs(roots, frame);                         // 2. collection
  update_screens(animator, frame, dt);                         // 3. screens

  // Gathered before step 4, which moves the motions out of the inputs. The views refer to the keys
  // in frame.inputs, so the inputs must stay in place until step 8.
  std::vector<std::string_view> exit_keys;
  for (const NodeMotionInput& input : frame.inputs) {
    if (input.motion.exit) exit_keys.push_back(text_of(input.key));
  }
  NodeMap previous = std::move(animator.nodes);
  // A moved-from map has no guaranteed content, so it is emptied before step 4 fills it.
  animator.nodes.clear();
  update_nodes(previous, animator.nodes, frame.inputs, reduce_motion);  // 4. nodes
  handle_vanished(previous, animator.nodes, reduce_motion);             // 5. vanished nodes
  step_states(animator.nodes, dt, reduce_motion);                       // 6. step
  write_back(animator.nodes, roots, reduce_motion);                     // 7. evaluate and write back
  // Placed after step 7 so that the copies show the values drawn in this frame, and before step 10
  // so that ghosts are not copied themselves.
  refresh_ghosts(animator.nodes, std::move(exit_keys), roots);          // 8. ghost snapshots
  run_glyph_motion(animator, frame, roots, dt);                         // 9. glyph motion
  insert_ghosts(animator, roots);                                       // 10. ghosts
  build_screen_composites(animator, roots);                             // 11. composites and flights
}

}  // namespace vesk_ui
