/*
 * Copies scene frames out of the hosted worlds, walks laid-out UI trees for scene image names and
 * slot rectangles, and sorts the layers into embedded and placed ones. Gathering and tree walking
 * are independent; split_scene_layers joins their results by comparing layer names exactly.
 */
#include "framework/app/scene_layers/scene_layers.h"

#include <fmt/format.h>

#include "framework/app/product_root/product_root.h"

namespace vesk_app {
namespace {

constexpr std::string_view kScenePrefix = "scene:";

// Appends a node before its children; the order matters because the split takes the first usable
// slot of a name.
void collect_slots(const vesk_ui::LayoutNode& node, std::vector<SlotRect>& slots) {
  if (const auto* slot = std::get_if<vesk_ui::ElementKind::Slot>(&node.kind.value)) {
    slots.push_back(SlotRect{slot->id, {node.x0, node.y0, node.x1, node.y1}});
  }
  for (const vesk_ui::LayoutNode& child : node.children) collect_slots(child, slots);
}

}  // namespace

std::vector<SceneLayer> gather_scene_layers(ProductRoot& root, bool attachment_required) {
  std::vector<SceneLayer> layers;
  if (attachment_required) return layers;
  for_each_host_app(root, [&](HostAppGuard& guard) {
    const vesk_ecs::World& world = guard.world();
    const SceneFrame* frame = world.get_resource<SceneFrame>();
    if (frame == nullptr) return;
    const SceneRevision* revision = world.get_resource<SceneRevision>();
    // The copy lets the layer be used after this visit to the world has ended.
    layers.push_back(SceneLayer{fmt::format("{}:scene", guard.app().name()), std::make_shared<const SceneFrame>(*frame),
                                revision != nullptr ? revision->value : 0});
  });
  return layers;
}

void collect_scene_names(const vesk_ui::LayoutNode& node, SceneNames& names) {
  if (const auto* image = std::get_if<vesk_ui::ElementKind::Image>(&node.kind.value)) {
    const std::string_view source = image->src;
    // Only the leading prefix is cut, so "scene:app:scene" yields "app:scene".
    if (source.starts_with(kScenePrefix)) names.emplace(source.substr(kScenePrefix.size()));
  }
  for (const vesk_ui::LayoutNode& child : node.children) collect_scene_names(child, names);
}

std::vector<SlotRect> collect_slot_rects(std::span<const vesk_ui::LayoutNode> roots) {
  std::vector<SlotRect> slots;
  for (const vesk_ui::LayoutNode& root : roots) collect_slots(root, slots);
  return slots;
}

SplitSceneLayers split_scene_layers(std::vector<SceneLayer> layers, const SceneNames& names,
                                    std::span<const SlotRect> slots, float width, float height) {
  SplitSceneLayers split;
  for (SceneLayer& layer : layers) {
    // Embedding wins: a layer named by an Image is not placed, even if a Slot has its name.
    if (names.contains(layer.name)) {
      split.embedded.push_back(std::move(layer));
      continue;
    }
    LayerRect rect{0.0F, 0.0F, width, height};
    for (const SlotRect& slot : slots) {
      // A slot under 1 point in either direction is passed over and the search goes on, so a later
      // slot of the same name can still be used.
      if (slot.name == layer.name && slot.rect[2] - slot.rect[0] >= 1.0F && slot.rect[3] - slot.rect[1] >= 1.0F) {
        rect = slot.rect;
        break;
      }
    }
    split.placed.push_back(PlacedSceneLayer{std::move(layer), rect});
  }
  return split;
}

}  // namespace vesk_app
