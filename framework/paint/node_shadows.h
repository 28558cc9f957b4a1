#pragma once
// A node's depth: the shadows of its surface role, an elevation that follows its surface states,
// and a lip that keeps its lower edge put while the node moves or scales; and how those shadows
// become ops that never darken the inside of the node (outer) or leak out of its padding box (inset).
#include <optional>
#include <vector>

#include "framework/paint/paint_pass.h"

namespace vesk_paint {

// Elevation amount from the node's property 30, blended between the states' levels.
float node_elevation(const vesk_ui::LayoutNode& node, const std::optional<NodeVisualState>& state);
// How far the lip hangs below the box so that its lower edge stays where the resting node has it.
float lip_drop(const vesk_ui::LayoutNode& node, const std::optional<NodeVisualState>& state, float offset);

// The theme's list for level 1 to 4, unscaled; absent when the theme has none.
std::optional<std::vector<vesk_ui::ShadowSpec>> theme_elevation_shadows(const vesk_ui::theme::Theme& theme, int level);
// The built-in shadow of level 1 to 4, scaled by 0.9 under `reduced_shadows`.
vesk_ui::ShadowSpec default_elevation_shadow(int level, bool reduced_shadows);

struct NodeShadows {
  std::vector<vesk_ui::ShadowSpec> list;          // drawing order
  std::optional<vesk_ui::ShadowSpec> elevation;  // a default shadow, drawn as one elevation op
};
NodeShadows node_shadows(const vesk_ui::LayoutNode& node, const vesk_ui::theme::Theme& theme,
                         const std::optional<NodeVisualState>& state, float elevation, float alpha);

// The outer pass (`inset` false) or the inset pass of the node's shadows.
void paint_shadows(const vesk_ui::LayoutNode& node, const NodeShadows& shadows, bool inset,
                   std::vector<vesk_ui::PaintOp>& ops);

}  // namespace vesk_paint
