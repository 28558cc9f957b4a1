/*
 * Turns scroll offsets and node positions into progress for keyframes. A band, the viewport and
 * scroll state a node lives in, is passed down the layout tree and replaced at each scroll
 * container; named nodes are recorded together with the band they were met in. A trigger is then
 * answered from the band's scroll offset or from a node's edges within its band. No state is kept
 * between calls, so collected timelines describe the layout they were built from.
 */
#include "framework/ui/motion/timelines.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/base/overloaded.h"
#include "framework/ui/layout/scroll_progress.h"
#include "framework/ui/motion/element_motion.h"

namespace vesk_ui {

namespace {

// Percent ranges narrower than this count as a single point, which keeps scroll_progress from
// dividing by zero.
constexpr float kFlatRange = std::numeric_limits<float>::epsilon();

// std::clamp would pass NaN through, so it is turned into 0 first.
float clamp_unit(float value) { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }

void collect_from(const LayoutNode& node, const ScrollBand& band, TimelineMap& timelines) {
  const ElementMotion* motion = element_motion_of(node.style);
  if (motion != nullptr && motion->timeline_name) {
    // A parent is recorded before its children, and try_emplace keeps the first holder of a name.
    // The band stored is the one around the node, even when the node is a scroll container itself.
    timelines.try_emplace(*motion->timeline_name, TimelineNode{band, node.y0, node.y1});
  }
  if (node.children.empty()) return;
  const ScrollBand inner = child_band(node, band);
  for (const LayoutNode& child : node.children) collect_from(child, inner, timelines);
}

float scroll_progress(const KeyframeTrigger::ScrollRange& range, const ScrollBand& band) {
  // Content that fits has a range of 0 and stays at 0 percent; the negated comparison catches a
  // NaN range as well.
  const float pct = band.inside_scroll == 0 || !(band.range > 0.0f)
                        ? 0.0f
                        : clamp_unit(band.offset / band.range) * 100.0f;
  // A flat range acts as a switch: with start and end both 50, 49 percent gives 0 and 50 percent
  // gives 1.
  if (std::fabs(range.end - range.start) < kFlatRange) return pct >= range.end ? 1.0f : 0.0f;
  // An offset of 100 in a range of 250 is 40 percent, which is 0.5 between 20 and 60. A reversed
  // range works too, since both differences change sign.
  return clamp_unit((pct - range.start) / (range.end - range.start));
}

}  // namespace

ScrollBand root_band(const LayoutNode& root) { return ScrollBand{0, 0.0f, 0.0f, root.y0, root.y1}; }

ScrollBand child_band(const LayoutNode& node, const ScrollBand& band) {
  const auto* scroll = std::get_if<ElementKind::Scroll>(&node.kind.value);
  if (scroll == nullptr) return band;
  float content_bottom = node.y0;
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    // The first child's bottom replaces the initial value because scrolled children may all end
    // above the container's top.
    content_bottom = i == 0 ? node.children[i].y1 : std::max(content_bottom, node.children[i].y1);
  }
  const float offset = scroll->offset_y;
  // Adding the offset back undoes the scroll shift in the children's edges. For a container from 0
  // to 100 scrolled by 50 with its last child ending at 250, the range is 250 + 50 - 100 = 200.
  return ScrollBand{1, std::max(offset, 0.0f), std::max(content_bottom + offset - node.y1, 0.0f), node.y0, node.y1};
}

TimelineMap collect_timelines(std::span<const LayoutNode> roots) {
  TimelineMap timelines;
  for (const LayoutNode& root : roots) collect_from(root, root_band(root), timelines);
  return timelines;
}

float view_progress(const ViewRange& range, const TimelineNode& node) {
  return scroll_range_progress(range, node.top, node.bottom, node.band.top, node.band.bottom);
}

std::optional<float> trigger_progress(const KeyframeTrigger& trigger, const TimelineNode& self,
                                      std::span<const NamedTimeline> path, const TimelineMap& timelines) {
  return std::visit(vesk::Overloaded{
                        [](const KeyframeTrigger::Time&) -> std::optional<float> { return std::nullopt; },
                        [&](const KeyframeTrigger::ScrollRange& range) -> std::optional<float> {
                          return scroll_progress(range, self.band);
                        },
                        [&](const KeyframeTrigger::View& view) -> std::optional<float> {
                          return view_progress(view.value, self);
                        },
                        [&](const KeyframeTrigger::Named& named) -> std::optional<float> {
                          // Walking the path backwards lets the nearest node with the name win,
                          // starting with the node itself. The collected map is asked only when
                          // nothing on the path matches.
                          for (auto it = path.rbegin(); it != path.rend(); ++it) {
                            if (it->name == named.timeline) return view_progress(named.range, it->node);
                          }
                          const auto found = timelines.find(named.timeline);
                          if (found == timelines.end()) return std::nullopt;
                          return view_progress(named.range, found->second);
                        },
                    },
                    trigger.value);
}

}  // namespace vesk_ui
