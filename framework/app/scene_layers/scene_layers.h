#pragma once
// The 3D scenes a window's UI shows: each hosted world that holds an extracted scene frame gives
// one layer per surface frame, either embedded (an Image whose source is "scene:" and the layer's
// name) or placed into the Slot of that name, or over the whole frame when there is none.
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "framework/base/type_identity.h"
#include "framework/render/scene/frame.h"
#include "framework/ui/layout/layout_node.h"

namespace vesk_app {

struct ProductRoot;

// A hosted world's extracted scene frame, the scene model's record; a layer keeps its own copy
// (the copy constructor is the copy operation), which shares the assets the frame holds.
using SceneFrame = vesk_render::scene::SceneFrame;

// Counted up by the scene extraction each time it inserts a new SceneFrame; absent reads as 0.
struct SceneRevision {
  std::uint64_t value = 0;
};

struct SceneLayer {
  // The hosted application's name followed by ":scene".
  std::string name;
  std::shared_ptr<const SceneFrame> frame;
  std::uint64_t revision = 0;
};

// Logical points: x0, y0, x1, y1.
using LayerRect = std::array<float, 4>;

struct PlacedSceneLayer {
  SceneLayer layer;
  LayerRect rect{};
};

// A laid-out Slot's name (its id) and rectangle, in depth-first tree order.
struct SlotRect {
  std::string name;
  LayerRect rect{};
  bool operator==(const SlotRect&) const = default;
};

struct SplitSceneLayers {
  std::vector<SceneLayer> embedded;
  std::vector<PlacedSceneLayer> placed;
};

// What the GPU presenter draws the layers with.
struct SceneLayerView {
  std::span<const PlacedSceneLayer> placed;
  std::span<const SceneLayer> embedded;
  std::array<float, 4> background{};
  // At least 0.1.
  float scale = 1.0F;
  bool has_ops = false;
};

using SceneNames = std::set<std::string, std::less<>>;

// One layer per hosted world that holds a SceneFrame, in the hosted-application visiting order.
// No scene-layer attachment type exists yet, so a caller that requires one gets nothing.
std::vector<SceneLayer> gather_scene_layers(ProductRoot& root, bool attachment_required);

// The texts after "scene:" in the sources of the tree's Image nodes (possibly empty).
void collect_scene_names(const vesk_ui::LayoutNode& node, SceneNames& names);

// The Slot rectangles of the roots, node before children, roots in order.
std::vector<SlotRect> collect_slot_rects(std::span<const vesk_ui::LayoutNode> roots);

// Named layers are embedded; the others are placed in the first slot of their name at least 1 x 1,
// else over (0, 0, width, height).
SplitSceneLayers split_scene_layers(std::vector<SceneLayer> layers, const SceneNames& names,
                                    std::span<const SlotRect> slots, float width, float height);

}  // namespace vesk_app

template <>
struct vesk::TypeName<vesk_app::SceneRevision> : vesk::NamedAs<"vesk_app::scene_render::SceneRevision"> {};
