// Planning a phase: ordering constraints and their cycles, conflict edges, waves and batches, the
// plan cache's invalidation; labels; the parameter check.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "framework/ecs/query.h"
#include "framework/ecs/schedule/add_system.h"
#include "framework/ecs/schedule/executor.h"
#include "framework/ecs/schedule/graph.h"
#include "framework/ecs/tests/schedule_test_types.h"
#include "framework/ecs/world.h"

namespace vesk_ecs {
namespace {

// The system parameter, apart from the world query `Query` of the tests batched with this file.
template <class... Terms>
using ParamQuery = schedule::param::Query<Terms...>;
using schedule::param::Res;
using schedule::param::ResMut;
using Indexes = std::vector<std::size_t>;

// The arguments come straight from the schedule, so a test can inspect a plan without running a
// system or asking for a cached plan. The indexes in the resulting waves and members are positions
// in the whole `systems` list, not positions within the phase: if Input holds systems 0 to 2, the
// first Late system is 3.
PhasePlan plan_of(const World& world, Phase phase) {
  return build_phase_plan(world.schedule().systems, phase, world.schedule().label_orders);
}

// These two share one signature and differ only in identity, which is what the label test needs: a
// label derived from the function type alone could not tell them apart.
void reads_a(ParamQuery<Read<test::A>>) {}
void also_reads_a(ParamQuery<Read<test::A>>) {}

TEST(SchedulePlan, SelfInTheBeforeListAddsNoEdge) {
  World world;
  auto only = [](ParamQuery<Write<test::A>>) {};
  add_system(world, Phase::Late, "only", only);
  // `add_before` takes no system argument; it attaches to the system registered last. Here that
  // system is `only` itself, whose own label came with its registration, so the constraint points
  // back at its bearer. Treated as an edge, it would be a cycle of length one and the phase could
  // never be planned.
  world.schedule().add_before(SystemLabel::of_closure(only));
  const PhasePlan plan = plan_of(world, Phase::Late);
  EXPECT_EQ(plan.waves, std::vector<Indexes>{{0}});
  ASSERT_EQ(plan.batches.size(), 1u);
  // One member with an empty dependants list: the outer braces hold a single empty vector, not
  // zero vectors.
  EXPECT_EQ(plan.batches[0].dependants, std::vector<Indexes>{{}});
}

TEST(SchedulePlanDeathTest, CyclesAreNamedAlongTheirPath) {
  // The closures are named first because A's constraint refers to `b` before B is registered;
  // labels are matched when the plan is built, not when the constraint is added. Both systems only
  // read, so no conflict edge exists and the two constraints alone form the cycle. This case goes
  // through a full step, the next one through the planner alone.
  EXPECT_DEATH(
      {
        World world;
        auto a = [](ParamQuery<Read<test::A>>) {};
        auto b = [](ParamQuery<Read<test::A>>) {};
        add_system(world, Phase::Late, "A", a);
        world.schedule().add_before(SystemLabel::of_closure(b));
        add_system(world, Phase::Late, "B", b);
        world.schedule().add_before(SystemLabel::of_closure(a));
        run_schedule_step(world, Phase::Late);
      },
      "^system ordering cycle in phase Late: A -> B -> A; remove one of the before/after constraints between these "
      "systems\n");
  // Here the constraints go through set labels: A bears Spawn and precedes Animate (B), B precedes
  // Pick (C), and C precedes Spawn (A). The message must list the systems in edge order and return
  // to the first one, so a cycle of three prints four names.
  EXPECT_DEATH(
      {
        World world;
        add_system(world, Phase::Fixed, "A", [](ParamQuery<Read<test::A>>) {});
        world.schedule().add_label(SystemLabel::set(test::SceneSet::Spawn));
        world.schedule().add_before(SystemLabel::set(test::SceneSet::Animate));
        add_system(world, Phase::Fixed, "B", [](ParamQuery<Read<test::A>>) {});
        world.schedule().add_label(SystemLabel::set(test::SceneSet::Animate));
        world.schedule().add_before(SystemLabel::set(test::SceneSet::Pick));
        add_system(world, Phase::Fixed, "C", [](ParamQuery<Read<test::A>>) {});
        world.schedule().add_label(SystemLabel::set(test::SceneSet::Pick));
        world.schedule().add_before(SystemLabel::set(test::SceneSet::Spawn));
        (void)plan_of(world, Phase::Fixed);
      },
      "^system ordering cycle in phase Fixed: A -> B -> C -> A; ");
}

TEST(SchedulePlan, ReadersShareAWaveWritersFollowInOrderAndSplitKeysSeparateBatches) {
  struct Case {
    const char* name;
    bool write;
    bool split;
    std::vector<Indexes> waves;
    // `waves` and `batch_members` hold system indexes, while `first_dependants` holds positions
    // inside the first batch's member list. The two numberings coincide here because the world has
    // just two systems and they enter the batch in registration order.
    std::vector<Indexes> batch_members;
    std::vector<Indexes> first_dependants;
  };
  // Two readers of A have no edge, so they share a wave and nothing depends on either. Two writers
  // of A conflict, so the earlier one gets an edge to the later: two waves that still fit in one
  // batch, with dependants {1} for position 0. With a split key the second wave opens its own
  // batch, and the first batch is left with one member and no dependants.
  const Case cases[] = {
      {"readers", false, false, {{0, 1}}, {{0, 1}}, {{}, {}}},
      {"writers", true, false, {{0}, {1}}, {{0, 1}}, {{1}, {}}},
      {"writers split", true, true, {{0}, {1}}, {{0}, {1}}, {{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    Access writes_split;
    Access reads_split;
    if (c.split) {
      // One system writes the key and the other reads it, so the declared extras collide on a key
      // that no parameter mentions. The writers already conflict on A, which gives the same waves
      // as the unsplit case; what the key changes is the batch boundary.
      writes_split.writes.insert(batch_split_key<test::Service>());
      reads_split.reads.insert(batch_split_key<test::Service>());
    }
    if (c.write) {
      add_system(world, Phase::Input, "w0", [](ParamQuery<Write<test::A>>) {}, writes_split);
      add_system(world, Phase::Input, "w1", [](ParamQuery<Write<test::A>>) {}, reads_split);
    } else {
      add_system(world, Phase::Input, "r0", [](ParamQuery<Read<test::A>>) {});
      add_system(world, Phase::Input, "r1", [](ParamQuery<Read<test::A>>) {});
    }
    const PhasePlan plan = plan_of(world, Phase::Input);
    EXPECT_EQ(plan.waves, c.waves);
    std::vector<Indexes> members;
    for (const Batch& batch : plan.batches) members.push_back(batch.members);
    EXPECT_EQ(members, c.batch_members);
    EXPECT_EQ(plan.batches[0].dependants, c.first_dependants);
    // In the unsplit case w1 waits for w0 inside the same batch, so the in-degrees are 0 and 1.
    // After a split, w1 is not a member of the first batch and has no entry there.
    if (!c.split && c.write) {
      EXPECT_EQ(plan.batches[0].in_degree, (std::vector<std::uint32_t>{0, 1}));
    }
  }
}

TEST(SchedulePlan, ExclusiveSystemsStandAloneInRegistrationOrderUnlessConstrained) {
  for (const bool constrained : {false, true}) {
    SCOPED_TRACE(constrained);
    World world;
    auto late_reader = [](Res<test::Counter>) {};
    add_system(world, Phase::Late, "early reader", [](Res<test::Counter>) {});
    add_system(world, Phase::Late, "exclusive", [](World&) {});
    // This has to stand between the two registrations, since the constraint goes to the newest
    // system and must land on the exclusive one. It names a system that is registered one line
    // later.
    if (constrained) world.schedule().add_after(SystemLabel::of_closure(late_reader));
    add_system(world, Phase::Late, "late reader", late_reader);
    const PhasePlan plan = plan_of(world, Phase::Late);
    std::vector<Indexes> members;
    for (const Batch& batch : plan.batches) members.push_back(batch.members);
    // An exclusive system conflicts with both readers, and registration order normally decides the
    // direction: 0, 1, 2 in three waves and three batches. The explicit constraint turns the edge
    // between 1 and 2 around, so the readers 0 and 2 share the first wave and the exclusive system
    // follows alone.
    if (constrained) {
      EXPECT_EQ(plan.waves, (std::vector<Indexes>{{0, 2}, {1}}));
      EXPECT_EQ(members, (std::vector<Indexes>{{0, 2}, {1}}));
    } else {
      EXPECT_EQ(plan.waves, (std::vector<Indexes>{{0}, {1}, {2}}));
      EXPECT_EQ(members, (std::vector<Indexes>{{0}, {1}, {2}}));
    }
  }
}

TEST(SchedulePlan, AWholeWorldWriteClosesItsBatchAfterItsWave) {
  for (const bool whole_world : {false, true}) {
    SCOPED_TRACE(whole_world);
    World world;
    Access extra;
    // The key is declared as an extra, not deduced from a parameter. It leaves the waves as they
    // are: "beside" still shares the first wave with "writer", and "after" comes second because
    // both it and "writer" write A.
    if (whole_world) extra.writes.insert(access_key::WholeWorld{});
    add_system(world, Phase::Render, "writer", [](ParamQuery<Write<test::A>>) {}, extra);
    add_system(world, Phase::Render, "beside", [](ParamQuery<Read<test::B>>) {});
    add_system(world, Phase::Render, "after", [](ParamQuery<Write<test::A>>) {});
    const PhasePlan plan = plan_of(world, Phase::Render);
    EXPECT_EQ(plan.waves, (std::vector<Indexes>{{0, 1}, {2}}));
    std::vector<Indexes> members;
    for (const Batch& batch : plan.batches) members.push_back(batch.members);
    // Without the key, waves {0, 1} and {2} merge into one batch of three. With it, the batch must
    // end once the wave of its bearer is complete, so "after" starts a second batch.
    const std::vector<Indexes> expected = whole_world ? std::vector<Indexes>{{0, 1}, {2}} : std::vector<Indexes>{{0, 1, 2}};
    EXPECT_EQ(members, expected);
  }
}

TEST(SchedulePlan, APhaseWithoutSystemsHasNoWavesAndNoBatches) {
  World world;
  // The schedule is not empty, so the result shows that systems are filtered by phase and not
  // merely that an empty list gives an empty plan.
  add_system(world, Phase::Input, "elsewhere", [](ParamQuery<Read<test::A>>) {});
  const PhasePlan plan = plan_of(world, Phase::Service);
  EXPECT_EQ(plan.phase, Phase::Service);
  EXPECT_TRUE(plan.waves.empty());
  EXPECT_TRUE(plan.batches.empty());
}

TEST(SchedulePlan, ALabelOrderHoldsInItsPhaseOnly) {
  World world;
  // The order is stated before any system bears either label, so it has to be resolved against the
  // bearers at planning time.
  world.schedule().add_label_order(SystemLabel::set(test::SceneSet::Spawn), SystemLabel::set(test::SceneSet::Animate),
                                   Phase::Late);
  for (const Phase phase : {Phase::Input, Phase::Late}) {
    for (const auto set : {test::SceneSet::Animate, test::SceneSet::Spawn, test::SceneSet::Animate}) {
      add_system(world, phase, "member", [](ParamQuery<Read<test::A>>) {});
      world.schedule().add_label(SystemLabel::set(set));
    }
  }
  // Input holds systems 0 to 2, Late 3 to 5; only Late's Spawn bearer runs before its Animate bearers.
  EXPECT_EQ(plan_of(world, Phase::Input).waves, (std::vector<Indexes>{{0, 1, 2}}));
  // All members only read A, so the label order is the sole source of edges. System 4 bears Spawn
  // and moves ahead of system 3, although 3 was registered first; 3 and 5 have no order between
  // them and share the second wave.
  EXPECT_EQ(plan_of(world, Phase::Late).waves, (std::vector<Indexes>{{4}, {3, 5}}));
}

TEST(SchedulePlan, ChangesDropTheCachedPlansAndMoveTheRevisionOn) {
  World world;
  Schedule& schedule = world.schedule();
  // With no system registered there is nothing to attach the label to, yet the call is accepted:
  // the list stays empty and the revision still advances.
  schedule.add_label(SystemLabel::set(test::SceneSet::Pick));
  EXPECT_EQ(schedule.revision, 1u);
  EXPECT_TRUE(schedule.systems.empty());

  add_system(world, Phase::Late, "first", [](ParamQuery<Read<test::A>>) {});
  // The step comes first because a cleared cache proves nothing unless a plan was in it. The
  // change must then empty the cache for all phases, not just its own, and raise the revision by
  // exactly one.
  const auto cache_and_change = [&](auto change) {
    run_schedule_step(world, Phase::Late);
    ASSERT_NE(schedule.cached_plan(Phase::Late), nullptr);
    const std::uint64_t revision = schedule.revision;
    change();
    EXPECT_TRUE(schedule.plans.empty());
    EXPECT_EQ(schedule.revision, revision + 1);
  };
  // An Input system is added while a Late plan is cached, and that plan must go too. From here on
  // "second" is the newest system, so the label and the before and after constraints below attach
  // to it.
  cache_and_change([&] { add_system(world, Phase::Input, "second", [](ParamQuery<Read<test::A>>) {}); });
  cache_and_change([&] { schedule.add_label(SystemLabel::set(test::SceneSet::Spawn)); });
  cache_and_change([&] { schedule.add_before(SystemLabel::set(test::SceneSet::Spawn)); });
  cache_and_change([&] { schedule.add_after(SystemLabel::set(test::SceneSet::Spawn)); });
  cache_and_change([&] {
    schedule.add_label_order(SystemLabel::set(test::SceneSet::Spawn), SystemLabel::set(test::SceneSet::Pick),
                             Phase::Late);
  });
  // Two labels: the one the system received at registration and the Spawn label added above.
  EXPECT_EQ(schedule.systems[1].labels.size(), 2u);
  EXPECT_EQ(schedule.systems[1].before.size(), 1u);
  EXPECT_EQ(schedule.systems[1].after.size(), 1u);
}

TEST(SystemLabels, KindsTypesAndValuesTellLabelsApart) {
  const SystemLabel set_type = SystemLabel::of_type<test::SceneSet>();
  const SystemLabel spawn = SystemLabel::set(test::SceneSet::Spawn);
  EXPECT_FALSE(set_type == spawn);
  // Spawn and First are both the first enumerator of their enum, so their values are equal and
  // only the enum type separates the labels.
  EXPECT_FALSE(spawn == SystemLabel::set(test::OtherSet::First));
  EXPECT_FALSE(spawn == SystemLabel::set(test::SceneSet::Animate));
  EXPECT_TRUE(spawn == SystemLabel::set(test::SceneSet::Spawn));
  EXPECT_EQ(spawn.hash(), SystemLabel::set(test::SceneSet::Spawn).hash());
  EXPECT_EQ(set_type.hash(), SystemLabel::of_type<test::SceneSet>().hash());
  EXPECT_EQ(spawn.text(), "Spawn");
  EXPECT_EQ(SystemLabel::set(test::SceneSet::Extract).text(), "Extract");
  EXPECT_EQ(set_type.text(), "test::SceneSet");
  const SystemLabel copy = spawn;
  EXPECT_TRUE(copy == spawn);

  // Type labels are equal by id alone.
  EXPECT_TRUE(SystemLabel::of_function<&reads_a>("one name") == SystemLabel::of_function<&reads_a>("another"));
  EXPECT_FALSE(SystemLabel::of_function<&reads_a>() == SystemLabel::of_function<&also_reads_a>());
  auto first = [] {};
  auto second = [] {};
  EXPECT_FALSE(SystemLabel::of_closure(first) == SystemLabel::of_closure(second));
}

void writes_a(ParamQuery<Write<test::A>>) {}
void also_writes_a(ParamQuery<Write<test::A>>) {}

TEST(SystemLabels, FunctionsOfOneSignatureGetTheirOwnLabels) {
  World world;
  add_system<&writes_a>(world, Phase::Late, "writes_a");
  add_system<&also_writes_a>(world, Phase::Late, "also_writes_a");
  auto lambda_one = [](ParamQuery<Read<test::B>>) {};
  auto lambda_two = [](ParamQuery<Read<test::B>>) {};
  add_system(world, Phase::Late, "lambda_one", lambda_one);
  add_system(world, Phase::Late, "lambda_two", lambda_two);
  world.schedule().add_before(SystemLabel::of_function<&also_writes_a>());
  const std::vector<System>& systems = world.schedule().systems;
  // `labels[0]` is the label a system gets at registration. Comparing all pairs covers both the
  // two functions and the two closures, in each case identical in signature.
  for (std::size_t i = 0; i < systems.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(systems[i].labels[0] == systems[j].labels[0]) << i << " " << j;
  }
  EXPECT_TRUE(systems[2].labels[0] == SystemLabel::of_closure(lambda_one));
  // lambda_two runs before also_writes_a only: writes_a keeps its place ahead of also_writes_a.
  EXPECT_EQ(plan_of(world, Phase::Late).waves, (std::vector<Indexes>{{0, 2, 3}, {1}}));
}

TEST(SystemParamsDeathTest, ConflictingParametersOfOneSystemStop) {
  EXPECT_DEATH(
      {
        World world;
        add_system(world, Phase::Late, "twice", [](ResMut<test::Counter>, ResMut<test::Counter>) {});
      },
      "^system parameter `vesk_ecs::schedule::param::ResMut<'_, test::Counter>` conflicts with another parameter of "
      "the same system; merge them into one query or resource\n");
  // The conflict lies between two queries: the first writes A and the second reads it, while
  // Read<B> plays no part. The message names the later parameter, and registration itself stops,
  // before any plan or step.
  EXPECT_DEATH(
      {
        World world;
        add_system(world, Phase::Late, "both", [](ParamQuery<Write<test::A>, Read<test::B>>, ParamQuery<Read<test::A>>) {});
      },
      "^system parameter `vesk_ecs::schedule::param::Query<'_, Read<test::A>>` conflicts with another parameter of "
      "the same system; merge them into one query or resource\n");
}

TEST(SystemParams, AccessIsDeducedFromTheParametersAndTheDeclaredExtras) {
  World world;
  Access extra;
  extra.reads.insert(batch_split_key<test::Service>());
  // C appears both as a resource that is written and as a fragment that `Changed` reads. Those are
  // different keys, so the system registers without a conflict.
  add_system(world, Phase::Late, "mixed",
             [](Res<test::Counter>, ResMut<test::C>, ParamQuery<Write<test::A>, Read<test::B>>, ParamQuery<Changed<test::C>>) {},
             extra);
  const Access& access = world.schedule().systems[0].object()->access();
  // The ids are looked up after registration because nothing here spawns an entity; registering
  // the query parameters is what makes the fragments known to the world.
  const FragmentId a = *world.fragment_id<test::A>();
  const FragmentId b = *world.fragment_id<test::B>();
  const FragmentId c = *world.fragment_id<test::C>();
  EXPECT_EQ(access.reads, (AccessSet{access_key::Fragment{b}, access_key::Fragment{c}, resource_key<test::Counter>(),
                                     batch_split_key<test::Service>()}));
  EXPECT_EQ(access.writes, (AccessSet{access_key::Fragment{a}, resource_key<test::C>()}));
  EXPECT_EQ(world.schedule().systems[0].name, "mixed");
  EXPECT_EQ((detail::ParamTraits<ParamQuery<Write<test::A>, Opt<Read<test::B>>, With<test::C>, Without<test::Counter>,
                                       Added<test::B>, Changed<test::A>>>::type_name()),
            "vesk_ecs::schedule::param::Query<'_, Write<test::A>, Opt<Read<test::B>>, With<test::C>, "
            "Without<test::Counter>, Added<test::B>, Changed<test::A>>");
  EXPECT_EQ(detail::ParamTraits<Res<test::Counter>>::type_name(), "vesk_ecs::schedule::param::Res<'_, test::Counter>");
}

}  // namespace
}  // namespace vesk_ecs
