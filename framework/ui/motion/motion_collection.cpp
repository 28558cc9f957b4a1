// The collection step of the animator's frame: one depth-first walk over every root that finds the
// nodes taking part in motion, with the theme, the scroll band, the keyframe specs handed down and
// the named timelines in force at each.
#include <utility>

#include "framework/ui/motion/animator_stages.h"
#include "framework/ui/motion/layout_animator.h"

namespace vesk_ui {

namespace {

struct CollectionWalk {
  AnimatorFrame& frame;
  // The ancestors of the node being visited, each with the index of the next node on the path.
  std::vector<std::pair<const LayoutNode*, std::size_t>> path;
  std::vector<NamedTimeline> named;
};

AncestorPath ancestor_path(const CollectionWalk& walk) {
  AncestorPath ancestors;
  ancestors.reserve(walk.path.size());
  for (const auto& [node, index] : walk.path) ancestors.push_back(AncestorStep{node->key, index});
  return ancestors;
}

VisualValues resting_values(const Style& style) {
  const Transform2d& transform = style.transform();
  return VisualValues{style.opacity().value_or(1.0f), transform.rotation, transform.scale,
                      transform.translate[0], transform.translate[1], 1.0f};
}

void collect_node(const LayoutNode& node, const ThemeHandle& parent_theme, const ScrollBand& band,
                  std::vector<KeyframeSpec> inherited, std::optional<std::array<float, 2>> layout_anchor,
                  CollectionWalk& walk) {
  const ThemeHandle& own_theme = node.style.theme();
  const ThemeHandle& theme = own_theme ? own_theme : parent_theme;
  // Read through the node's own style, which outlives the walk; the summary's copy goes into the
  // input.
  const ElementMotion* motion = element_motion_of(node.style);
  collect_screen_participant(node, motion, theme, walk.frame);
  collect_glyph_entry(node, walk.frame);

  const TimelineNode self{band, node.y0, node.y1};
  const bool names_timeline = motion != nullptr && motion->timeline_name.has_value();
  if (names_timeline) walk.named.push_back(NamedTimeline{*motion->timeline_name, self});

  std::vector<KeyframeSpec> child_specs;
  std::vector<KeyframeSpec> effective;
  if (motion != nullptr) {
    for (const KeyframeSpec& spec : motion->keyframes) (is_child_spec(spec) ? child_specs : effective).push_back(spec);
  }
  const bool has_layout_motion = motion != nullptr && motion->has_layout_motion();
  if (motion != nullptr || !inherited.empty()) {
    std::optional<MotionEntrySummary> summary = motion_entry_summary(node);
    for (KeyframeSpec& spec : inherited) effective.push_back(std::move(spec));
    NodeMotionInput input;
    input.key = node.key;
    if (summary) input.motion = std::move(summary->motion);
    input.progress.reserve(effective.size());
    for (const KeyframeSpec& spec : effective) {
      input.progress.push_back(trigger_progress(spec.trigger, self, walk.named, walk.frame.timelines));
    }
    input.keyframes = std::move(effective);
    input.effects = node.style.effects();
    if (input.motion.exit) input.ancestors = ancestor_path(walk);
    input.theme = theme;
    input.rest = resting_values(node.style);
    input.origin = node.style.transform().origin;
    input.has_layout_motion = has_layout_motion;
    if (has_layout_motion) {
      input.relative_position = layout_anchor ? std::array{node.x0 - (*layout_anchor)[0], node.y0 - (*layout_anchor)[1]}
                                              : std::array{node.x0, node.y0};
    }
    walk.frame.inputs.push_back(std::move(input));
  }

  if (!node.children.empty()) {
    const ScrollBand inner = child_band(node, band);
    const std::optional<std::array<float, 2>> anchor =
        has_layout_motion ? std::optional(std::array{node.x0, node.y0}) : layout_anchor;
    for (std::size_t i = 0; i < node.children.size(); ++i) {
      std::vector<KeyframeSpec> handed;
      append_staggered_copies(child_specs, i, handed);
      walk.path.emplace_back(&node, i);
      collect_node(node.children[i], theme, inner, std::move(handed), anchor, walk);
      walk.path.pop_back();
    }
  }
  if (names_timeline) walk.named.pop_back();
}

}  // namespace

void collect_motion_inputs(std::span<const LayoutNode> roots, AnimatorFrame& frame) {
  const ThemeHandle surface_theme = theme::theme_or_default();
  CollectionWalk walk{frame, {}, {}};
  for (const LayoutNode& root : roots) collect_node(root, surface_theme, root_band(root), {}, std::nullopt, walk);
}

}  // namespace vesk_ui
