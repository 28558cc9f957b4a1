/*
 * Checks which hosted worlds give a scene layer and in what order, then how names and slots found
 * in a hand-built layout tree decide where each layer goes. The second test follows the functions
 * in their order of use: collect names, collect slots, split.
 */
#include <gtest/gtest.h>

#include "framework/app/product_root/product_root.h"
#include "framework/app/product_root/tests/foreign_app.h"
#include "framework/app/scene_layers/scene_layers.h"

namespace vesk_app {
namespace {

using vesk_ui::ElementKind;
using vesk_ui::LayoutNode;

using testing::ForeignApp;

// The scene and the revision are set independently, so a world can hold a revision without a
// frame, or a frame without a revision.
std::unique_ptr<HostedApp> app_with(std::string name, bool scene, std::optional<std::uint64_t> revision) {
  vesk_ecs::World world;
  if (scene) world.insert_resource(SceneFrame{});
  if (revision) world.insert_resource(SceneRevision{*revision});
  return std::make_unique<HostApp>(std::move(name), std::move(world));
}

TEST(SceneLayers, GatheredInVisitingOrderFromWorldsWithASceneFrame) {
  ProductRoot root = product_root_new("scenes");
  root.runtime_views.push_back({app_with("first", true, 4), {}});
  // Has revision 9 but no frame, which must not be enough to give a layer.
  root.runtime_views.push_back({app_with("plain", false, 9), {}});
  root.runtime_views.push_back({std::make_unique<ForeignApp>(), {}});
  RegionOutput panel;
  panel.name = "panel";
  root.region_outputs.push_back(std::move(panel));
  // Sits in a region rather than at the root, and is expected after the root's own views.
  root.region_outputs.back().runtime_views.push_back({app_with("in region", true, std::nullopt), {}});

  const std::vector<SceneLayer> layers = gather_scene_layers(root, false);
  ASSERT_EQ(layers.size(), 2U) << "a world without a SceneFrame contributes nothing, whatever else it holds";
  EXPECT_EQ(layers[0].name, "first:scene");
  EXPECT_EQ(layers[0].revision, 4U);
  EXPECT_EQ(layers[1].name, "in region:scene");
  EXPECT_EQ(layers[1].revision, 0U) << "no SceneRevision reads as 0";
  ASSERT_NE(layers[0].frame, nullptr);
  // The cast relies on the first view being the HostApp that app_with made.
  auto& host = static_cast<HostApp&>(*root.runtime_views[0].app);
  EXPECT_NE(layers[0].frame.get(), host.world().get_resource<SceneFrame>()) << "the layer holds its own copy";

  EXPECT_TRUE(gather_scene_layers(root, true).empty()) << "no world carries a scene-layer attachment";
}

// Takes two corners, not a position and a size: 20, 30, 220, 130 is 200 wide and 100 high.
LayoutNode placed_node(ElementKind kind, float x0, float y0, float x1, float y1, std::vector<LayoutNode> children = {}) {
  LayoutNode made;
  made.kind = std::move(kind);
  made.x0 = x0;
  made.y0 = y0;
  made.x1 = x1;
  made.y1 = y1;
  made.children = std::move(children);
  return made;
}

ElementKind image(std::string source) {
  ElementKind::Image kind;
  kind.src = std::move(source);
  return ElementKind{kind};
}

ElementKind slot(std::string id) {
  ElementKind::Slot kind;
  kind.id = std::move(id);
  return ElementKind{kind};
}

TEST(SceneLayers, NamesSlotsAndTheSplit) {
  std::vector<LayoutNode> roots;
  // "scenery.png" and "scene" lack the full "scene:" prefix and must add no name. The
  // "placed:scene" slot has a child, to show that nested slots are found too.
  roots.push_back(placed_node(
      ElementKind{ElementKind::Box{}}, 0, 0, 400, 300,
      {placed_node(image("scene:app:scene"), 0, 0, 10, 10), placed_node(image("scene:"), 0, 0, 10, 10),
       placed_node(image("scenery.png"), 0, 0, 10, 10), placed_node(image("scene"), 0, 0, 10, 10),
       placed_node(slot("thin:scene"), 10, 10, 10.5F, 110),
       placed_node(slot("placed:scene"), 20, 30, 220, 130, {placed_node(slot("inner"), 0, 0, 5, 5)})}));
  // Repeats a slot name in a second root, so the split has two candidates and must keep the
  // earlier one.
  roots.push_back(placed_node(slot("placed:scene"), 0, 0, 50, 50));

  SceneNames names;
  for (const LayoutNode& root : roots) collect_scene_names(root, names);
  EXPECT_EQ(names, (SceneNames{"", "app:scene"})) << "\"scene:\" alone adds the empty name";

  const std::vector<SlotRect> slots = collect_slot_rects(roots);
  ASSERT_EQ(slots.size(), 4U);
  EXPECT_EQ(slots[0].name, "thin:scene");
  EXPECT_EQ(slots[1].name, "placed:scene");
  EXPECT_EQ(slots[2].name, "inner") << "a node before its children, roots in order";
  // Checked by rectangle, because the name alone would not tell it from the second entry.
  EXPECT_EQ(slots[3].rect, (LayerRect{0, 0, 50, 50}));

  std::vector<SceneLayer> layers;
  // Null frames will do, since the split reads only the names.
  for (const char* name : {"app:scene", "placed:scene", "thin:scene", "loose:scene"}) layers.push_back({name, nullptr, 0});
  const SplitSceneLayers split = split_scene_layers(std::move(layers), names, slots, 400.0F, 300.0F);
  ASSERT_EQ(split.embedded.size(), 1U);
  EXPECT_EQ(split.embedded[0].name, "app:scene");
  ASSERT_EQ(split.placed.size(), 3U);
  EXPECT_EQ(split.placed[0].rect, (LayerRect{20, 30, 220, 130})) << "the first slot of its name, 200 x 100";
  // The slot runs from 10 to 10.5 across, so its height of 100 does not save it.
  EXPECT_EQ(split.placed[1].rect, (LayerRect{0, 0, 400, 300})) << "a slot 0.5 wide is ignored";
  EXPECT_EQ(split.placed[2].rect, (LayerRect{0, 0, 400, 300})) << "no slot: the whole frame";
}

}  // namespace
}  // namespace vesk_app
