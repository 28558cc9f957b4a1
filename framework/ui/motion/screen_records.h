#pragma once
// The records of screen transitions and shared-element flights as the layout animator holds them:
// per screen name the node that hosts it, what was drawn for it last frame, the host's own latest
// layout and the transition that is running, if any.
#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "framework/ui/layout/layout_node.h"
#include "framework/ui/motion/element_motion.h"
#include "framework/ui/motion/motion_channel.h"

namespace vesk_ui {

// A running transition between two drawings of one screen. A missing side stands for the live
// host node; progress 0 shows side 0, progress 1 side 1. (The style's property-93 record, the mode
// with a plain progress number, is ScreenTransition.)
struct ScreenTransitionRun {
  MotionChannel progress;  // runs between 0 and 1
  TransitionMode mode;
  std::optional<LayoutNode> side0;
  std::optional<LayoutNode> side1;
  bool flights_allowed = true;
};

// What the animator keeps per screen name between frames.
struct ScreenState {
  std::string host_key;
  // What was drawn for the screen last frame: the host node, or the composite while a transition
  // runs.
  std::optional<LayoutNode> rendered;
  // The host node's own latest layout.
  std::optional<LayoutNode> content;
  std::optional<ScreenTransitionRun> transition;
};

// A node that hosts a screen, as the collection walk finds it, in tree order.
struct ScreenParticipant {
  SharedText key;
  ScreenSpec spec;
  ThemeHandle theme;
};

using ScreenMap = std::map<std::string, ScreenState, std::less<>>;

// 0 for a node without property 93, else 1 + the deepest of its children (1 without children).
std::size_t composite_depth(const LayoutNode& node);

}  // namespace vesk_ui
