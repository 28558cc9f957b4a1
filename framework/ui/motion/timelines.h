#pragma once
// Where keyframe progress comes from besides time: the scroll position of the scroll container a
// node lives in, or a node's place within that container's viewport (its own view timeline, or
// one another node names).
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui/layout/layout_node.h"
#include "framework/ui/style/motion.h"

namespace vesk_ui {

// A node that names a view timeline: the band it lives in and its top and bottom edges.
struct TimelineNode {
  ScrollBand band;
  float top = 0.0f;
  float bottom = 0.0f;
  bool operator==(const TimelineNode&) const = default;
};
using TimelineMap = std::map<std::string, TimelineNode, std::less<>>;

// A timeline named on the path from the root down to the node being collected.
struct NamedTimeline {
  std::string_view name;
  TimelineNode node;
};

// The band of a root: not inside a scroll container, the viewport its own top and bottom.
ScrollBand root_band(const LayoutNode& root);
// The band `node` gives its children: a scroll container's own, else the one it lives in.
ScrollBand child_band(const LayoutNode& node, const ScrollBand& band);

// Every named view timeline of the roots; the first node in tree order keeps a name.
TimelineMap collect_timelines(std::span<const LayoutNode> roots);

// The view progress of a node (top y0, bottom y1) in its band for `range`.
float view_progress(const ViewRange& range, const TimelineNode& node);

// The progress a trigger gives a node living in `self`: none for a time trigger and for a name no
// node carries. `path` holds the timelines named from the root down to the node itself.
std::optional<float> trigger_progress(const KeyframeTrigger& trigger, const TimelineNode& self,
                                      std::span<const NamedTimeline> path, const TimelineMap& timelines);

}  // namespace vesk_ui
