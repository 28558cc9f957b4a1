#pragma once
// The stages of the animator's frame that screen transitions and the glyph motion clock fill: the
// collection walk hands them each node, and the frame procedure runs them in their places.
#include <string_view>
#include <vector>

#include "framework/ui/motion/layout_animator.h"

namespace vesk_ui {

// During the collection walk, for every node with the theme in force.
void collect_screen_participant(const LayoutNode& node, const ElementMotion* motion, const ThemeHandle& theme,
                                AnimatorFrame& frame);
void collect_glyph_entry(const LayoutNode& node, AnimatorFrame& frame);

// Updates the screen map and steps the running transitions.
void update_screens(LayoutAnimator& animator, AnimatorFrame& frame, float dt);
// Advances the glyph clocks, reports revealed graphemes and publishes the clocks into the tree.
void run_glyph_motion(LayoutAnimator& animator, AnimatorFrame& frame, std::vector<LayoutNode>& roots, float dt);
// Replaces screen hosts by their transition composites and adds the flights.
void build_screen_composites(LayoutAnimator& animator, std::vector<LayoutNode>& roots);
// Whether the node of `key` currently shows a screen transition: its exiting descendants are not
// given ghosts of their own.
bool shows_screen_transition(const LayoutAnimator& animator, std::string_view key);

// The first node with `key` across the roots, each searched node first, then depth first; null
// when none has it.
LayoutNode* find_in_roots(std::vector<LayoutNode>& roots, std::string_view key);

}  // namespace vesk_ui
