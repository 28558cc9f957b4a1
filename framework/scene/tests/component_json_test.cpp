// Reading component values through a registration: decode with its position, write back, refuse
// keys the written form lacks, check, and the planned component that results.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/scene/component_json.h"
#include "framework/scene/component_registry.h"
#include "framework/scene/tests/scene_test_components.h"
#include "framework/scene/tests/scene_test_documents.h"

namespace {

using scene_test::json;
using vesk_scene::registry::ComponentJsonError;
using vesk_scene::registry::find_extra_json_key;

// Each case pairs an input with what a writer produced from it and names the path of the first
// input key the writer dropped, or nullopt when nothing was lost. The search runs one way only, so
// keys that exist just in the written value, such as defaults filled in, are never reported.
TEST(FindExtraJsonKey, ReportsTheFirstKeyTheWrittenValueLacks) {
  struct Case {
    const char* input;
    const char* written;
    std::optional<std::string> found;
  };
  // In the first row the walk enters "a" and then "b" on both sides, matches "c", finds "x" only
  // in the input and so returns "$.a.b.x". Array steps add an index in brackets without a dot,
  // which gives "$[1].y" for the second element of a root array.
  const std::vector<Case> cases = {
      {R"({"a":{"b":{"c":1,"x":2}}})", R"({"a":{"b":{"c":1}}})", "$.a.b.x"},
      {R"([{"x":1},{"y":2}])", R"([{"x":1},{}])", "$[1].y"},
      {R"({"a":[{"b":[1,{"z":0}]}]})", R"({"a":[{"b":[1,{}]}]})", "$.a[0].b[1].z"},
      // Keys in order: an earlier key's subtree is searched before a later missing key.
      {R"({"a":{"z":1},"b":1})", R"({"a":{}})", "$.a.z"},
      {R"({"a":{"z":1},"b":1})", R"({"a":{"z":1}})", "$.b"},
      {R"({"a":1})", R"({"a":1,"b":2})", std::nullopt},
      // Arrays of different lengths, empty arrays and different kinds are not compared.
      {R"({"a":[{"x":1}]})", R"({"a":[{},{}]})", std::nullopt},
      {R"({"a":[]})", R"({"a":[]})", std::nullopt},
      {R"({"a":{"x":1}})", R"({"a":[1]})", std::nullopt},
      {R"({"x":1})", R"(null)", std::nullopt},
      {R"(3)", R"("3")", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_extra_json_key(json(c.input), json(c.written), "$"), c.found) << c.input << " / " << c.written;
  }
  // The third argument is the prefix the found path is built on, so a search that starts inside a
  // larger document still reports a full path: "$.skin" plus the key "x" gives "$.skin.x".
  EXPECT_EQ(find_extra_json_key(json(R"({"x":1})"), json("{}"), "$.skin"), "$.skin.x");
}

// Refusals from every stage share one error type, so the rows cover the extra-key search, the
// decoder and the component's own check. A check on the whole value, like the one for scale, has
// no single field to point to and reports the root "$".
TEST(ReadComponentJson, RefusalsCarryPathAndMessage) {
  const auto registry = scene_test::test_registry();
  struct Case {
    const char* key;
    const char* input;
    ComponentJsonError error;
  };
  // A record may also be given as an array of its fields in order, as the last row does. There the
  // position follows a dot, "$.[1]", unlike the "$.joints[1]" of an array held by a named field.
  const std::vector<Case> cases = {
      // The decoder skips the key; the written form lacks it.
      {"transform", R"({"translation":[0,0,0],"extra":1})", {"$.extra", "unknown field"}},
      {"transform", R"({"translation":[0,"x",0]})", {"$.translation[1]", "invalid type: string \"x\", expected f32"}},
      {"transform", R"({"scale":-1})", {"$", "scale must be positive"}},
      {"mesh", R"({})", {"$", "missing field `asset`"}},
      {"skin", R"({"joints":[1,-2]})", {"$.joints[1]", "invalid value: integer `-2`, expected u32"}},
      {"transform", R"([[0,0,0],"big"])", {"$.[1]", "invalid type: string \"big\", expected f32"}},
  };
  for (const Case& c : cases) {
    const auto read = registry.at(c.key).read(json(c.input));
    // The assertion has to stop the test here, since error() may only be called on a result that
    // holds no value.
    ASSERT_FALSE(read) << c.input;
    EXPECT_EQ(read.error(), c.error) << c.input;
  }
}

// A value can decode well and still be refused, because reading includes writing the value back to
// look for dropped keys. When that writing fails there is no field to blame, so the writer's own
// message is reported at "$".
TEST(ReadComponentJson, AWriterThatFailsIsRefusedAtTheRoot) {
  using namespace vesk_scene::registry;
  // The form is assembled by hand from a decoder, a writer and a check. The decoder and the check
  // both let the input through, which leaves the writer as the only possible cause of the refusal.
  const ComponentForm<scene_test::Lens> form{
      decode_json_record<scene_test::Lens>,
      [](const scene_test::Lens&) -> std::expected<vesk_json::JsonValue, std::string> {
        return std::unexpected(std::string("lens has no form"));
      },
      accept_any_component<scene_test::Lens>};
  const auto read = read_component_json(json(R"({"fov":2})"), form);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), (ComponentJsonError{"$", "lens has no form"}));
}

// Guards the writers of the registered components: one that left out a field it can read would
// make valid input fail as an "unknown field".
TEST(ReadComponentJson, WritingBackKeepsEveryInputKey) {
  const auto registry = scene_test::test_registry();
  struct Case {
    const char* key;
    const char* input;
  };
  const std::vector<Case> cases = {
      {"transform", R"({})"},
      {"transform", R"({"scale":2})"},
      {"transform", R"({"translation":[1,2,3],"scale":0.5})"},
      {"mesh", R"({"asset":"lamp.glb"})"},
      {"camera", R"({"fov":0.7})"},
      {"skin", R"({"joints":[4,5]})"},
  };
  for (const Case& c : cases) {
    const vesk_json::JsonValue input = json(c.input);
    const auto read = registry.at(c.key).read(input);
    ASSERT_TRUE(read) << c.input << ": " << read.error().path << " " << read.error().message;
    const vesk_json::JsonValue written = (*read)->to_json();
    ASSERT_TRUE(written.is_object());
    // Only the presence of top-level keys is compared, not their values, because a number may come
    // back in another form, such as 2 as 2.0.
    for (const auto& [key, value] : *input.as_object()) EXPECT_TRUE(written.contains(key)) << c.input << " " << key;
  }
  // The written form is complete: the translation missing from the input appears with its default
  // of three zeros.
  EXPECT_EQ(registry.at("transform").read(json(R"({"scale":2})")).value()->to_json(),
            json(R"({"scale":2.0,"translation":[0.0,0.0,0.0]})"));
}

// Counts the references it is asked about and shifts each by 100.
class ShiftingMapper final : public vesk_scene::registry::EntityMapper {
 public:
  vesk_ecs::EntityId operator()(vesk_ecs::EntityId reference) override {
    ++calls;
    // The generation passes through unchanged, so a remapped reference differs from its source in
    // the index alone.
    return {reference.index + 100, reference.generation};
  }
  int calls = 0;
};

// Remapping is safe to call on any planned value: the skin, which holds references, passes them to
// the mapper, while the mesh has no hook and stays as it was.
TEST(PlannedComponent, OnlyAHookedValueSeesTheMapper) {
  const auto registry = scene_test::test_registry();
  auto skin = registry.at("skin").read(json(R"({"joints":[2,0,2]})")).value();
  auto mesh = registry.at("mesh").read(json(R"({"asset":"a"})")).value();
  ShiftingMapper mapper;
  skin->remap_entities(mapper);
  mesh->remap_entities(mapper);
  // Joint 2 is listed twice and is asked about twice, so the three calls come from the skin alone.
  // References are not deduplicated, and their order is kept: 2, 0, 2 becomes 102, 100, 102.
  EXPECT_EQ(mapper.calls, 3);
  EXPECT_EQ(skin->to_json(), json(R"({"joints":[102,100,102]})"));
  EXPECT_EQ(mesh->to_json(), json(R"({"asset":"a"})"));
}

// Follows one component through both directions, from JSON into the world and from the world back
// to a planned value, including what happens when the entity already has the component or lacks
// it.
TEST(PlannedComponent, InsertReplacesAndCaptureCopiesBack) {
  const auto registry = scene_test::test_registry();
  vesk_ecs::World world;
  const vesk_ecs::EntityId entity = world.spawn();
  const vesk_ecs::EntityId bare = world.spawn();
  std::vector<vesk_ecs::HookEvent> events;
  // The callback takes the event by value, because the loop variable is gone by the time the hook
  // runs, and the list by reference, so both hooks record into one sequence.
  for (const auto event : {vesk_ecs::HookEvent::added, vesk_ecs::HookEvent::replaced}) {
    world.add_hook<scene_test::MeshRef>(
        event, vesk_ecs::HookHandler::callback([&events, event](vesk_ecs::World&, std::uint32_t, std::uint32_t) {
          events.push_back(event);
        }));
  }
  insert_planned(registry.at("mesh").read(json(R"({"asset":"a"})")).value(), world, entity);
  insert_planned(registry.at("mesh").read(json(R"({"asset":"b"})")).value(), world, entity);
  // The second insert must fire "replaced" and not a second "added"; code that hooks these events
  // relies on the difference to tell a new component from a changed one.
  EXPECT_EQ(events, (std::vector{vesk_ecs::HookEvent::added, vesk_ecs::HookEvent::replaced}));
  ASSERT_NE(world.get<scene_test::MeshRef>(entity), nullptr);
  EXPECT_EQ(world.get<scene_test::MeshRef>(entity)->asset, "b");

  const auto captured = registry.at("mesh").capture(world, entity);
  ASSERT_NE(captured, nullptr);
  EXPECT_EQ(captured->to_json(), json(R"({"asset":"b"})"));
  // Capturing a component the entity does not have gives a null pointer and no error, so callers
  // must test the result before using it.
  EXPECT_EQ(registry.at("mesh").capture(world, bare), nullptr);
  EXPECT_EQ(registry.at("skin").capture(world, entity), nullptr);

  // A captured value keeps its registration's remap hook, and is a copy.
  (void)world.insert(entity, scene_test::Joints{{{4, 0}}});
  auto skin = registry.at("skin").capture(world, entity);
  ASSERT_NE(skin, nullptr);
  ShiftingMapper mapper;
  skin->remap_entities(mapper);
  EXPECT_EQ(skin->to_json(), json(R"({"joints":[104]})"));
  // The mapper changed the captured joint from 4 to 104, while the component in the world still
  // holds 4, which shows that the two do not share storage.
  EXPECT_EQ(world.get<scene_test::Joints>(entity)->joints, (std::vector<vesk_ecs::EntityId>{{4, 0}}));
}

// Both cases are broken preconditions that end the program with a message instead of returning an
// error. The statements run in a child process, so the world built inside the block never affects
// the test itself.
TEST(PlannedComponentDeath, StopsOnADeadEntityAndOnAFailingWriter) {
  const auto registry = scene_test::test_registry();
  EXPECT_DEATH(
      {
        vesk_ecs::World world;
        const vesk_ecs::EntityId entity = world.spawn();
        world.despawn(entity);
        insert_planned(registry.at("mesh").read(json(R"({"asset":"a"})")).value(), world, entity);
      },
      "planned entities are spawned before their components");
  // The value is constructed directly, because reading it through a form would already refuse a
  // writer that fails and to_json() would never be reached.
  EXPECT_DEATH(
      {
        const vesk_scene::registry::PlannedValue<scene_test::Lens> lens(
            {}, nullptr, [](const scene_test::Lens&) -> std::expected<vesk_json::JsonValue, std::string> {
              return std::unexpected(std::string("no form"));
            });
        (void)lens.to_json();
      },
      "registered components serialize to JSON");
}

}  // namespace
