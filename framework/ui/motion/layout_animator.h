#pragma once
// The layout motion animator: once per frame and surface, after layout and before painting, it
// shows the difference between where and how nodes were drawn and where they now rest. Per keyed
// node it keeps the channels of the six visual values, a slide between layout positions and the
// keyframe runs; nodes entering play their enter motion, nodes leaving stay in the tree as ghosts
// until their exit motion has run. Results are written into the laid-out nodes, so painting needs
// to know nothing about motion.
#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/ui/layout/layout_node.h"
#include "framework/ui/motion/effect_params.h"
#include "framework/ui/motion/element_motion.h"
#include "framework/ui/motion/glyph_records.h"
#include "framework/ui/motion/keyframe_run.h"
#include "framework/ui/motion/motion_channel.h"
#include "framework/ui/motion/screen_records.h"
#include "framework/ui/motion/timelines.h"

namespace vesk_ui {

// One ancestor of a node, from the root down: its key and the index of the next node of the path
// among its children.
struct AncestorStep {
  SharedText key;
  std::size_t child_index = 0;
};
using AncestorPath = std::vector<AncestorStep>;

// A participating node as this frame's collection finds it, in tree order.
struct NodeMotionInput {
  SharedText key;
  ElementMotion motion;
  std::vector<KeyframeSpec> keyframes;           // own, then those handed down by the parent
  std::vector<std::optional<float>> progress;    // one per keyframe spec
  EffectList effects;
  AncestorPath ancestors;  // only for a node with an exit member
  ThemeHandle theme;
  VisualValues rest{};
  std::array<float, 2> origin{0.5f, 0.5f};
  bool has_layout_motion = false;
  // The top-left corner relative to the nearest ancestor with layout motion (else absolute).
  std::array<float, 2> relative_position{};
};

// The slide from where a node was drawn to where it rests: both channels run toward 0.
struct LayoutOffset {
  std::array<float, 2> relative_position{};
  MotionChannel x;
  MotionChannel y;
};

// A deep copy of a node's subtree taken while it still exists, and where it hung.
struct GhostSnapshot {
  LayoutNode node;
  AncestorPath ancestors;
};

struct NodeMotionState {
  ElementMotion motion;
  std::vector<KeyframeRun> runs;
  EffectList effects;
  ThemeHandle theme;
  VisualValues rest{};
  std::array<float, 2> origin{0.5f, 0.5f};
  VisualChannels channels;
  std::optional<LayoutOffset> offset;
  std::optional<GhostSnapshot> ghost;
  bool exiting = false;
};

// What a node whose drawing changes this frame receives.
struct MotionUpdate {
  AnimatedEffectParams effect_params;
  VisualValues values{};
  std::array<float, 2> origin{0.5f, 0.5f};
  std::array<float, 2> offset{};
};

// One per surface. The host keeps `reduce_motion` equal to the desktop's setting.
struct LayoutAnimator {
  // Installs the motion record factory, so the elements of an animated surface get ElementMotion.
  LayoutAnimator();

  std::vector<GlyphEvent> glyph_events;
  GlyphMap glyphs;
  std::map<std::string, NodeMotionState, std::less<>> nodes;
  ScreenMap screens;
  bool reduce_motion = false;
};

// What one frame collects before the states are updated.
struct AnimatorFrame {
  TimelineMap timelines;
  std::vector<NodeMotionInput> inputs;
  std::vector<ScreenParticipant> screen_participants;
  std::vector<GlyphMotionEntry> glyph_entries;
};

// Whether the animator keeps anything from earlier frames: node states (leaving ones among them),
// screens or glyph clocks.
bool animator_holds_motion(const LayoutAnimator& animator);
// Whether any node of the roots takes part in motion: it carries an ElementMotion record or glyph
// motion. Over roots that carry none, a frame of an animator that holds none changes nothing but
// emptying the glyph events.
bool roots_carry_motion(std::span<const LayoutNode> roots);
// That frame, for a caller that knows the roots carry no motion: the roots are not walked.
void run_still_animator_frame(LayoutAnimator& animator);

// Runs one frame over the surface's laid-out roots, `dt` seconds after the previous one: styles
// are written, subtrees moved and ghosts inserted in place.
void run_animator(LayoutAnimator& animator, std::vector<LayoutNode>& roots, float dt);

// The walk of the collection step: timelines must already be in `frame`.
void collect_motion_inputs(std::span<const LayoutNode> roots, AnimatorFrame& frame);

// Writes an update into one node: the offset moves its subtree (when `move`), then opacity,
// transform, reveal fraction and effect parameters, each only when it changes.
void apply_motion_update(LayoutNode& node, const MotionUpdate& update, bool move);

}  // namespace vesk_ui
