// Query runs beside the plain loops that bound them, same run: Read<A>, Write<B> over a million
// rows in one archetype and in 256, against a loop over two vectors and against memcpy of the same
// bytes; Changed<B> with 1 % of the chunks written, against the same filter testing every row;
// and a plan over an unchanged world of 1,000 archetypes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/base/type_identity.h"
#include "framework/ecs/query.h"
#include "framework/ecs/world.h"

namespace bench_query {
struct A {
  double x = 0, y = 0;
};
struct B {
  double x = 0, y = 0;
};
template <int N>
struct Tag {
  std::uint8_t value = 0;
};
}  // namespace bench_query

template <>
struct vesk::TypeName<bench_query::A> : vesk::NamedAs<"bench_query::A"> {};
template <>
struct vesk::TypeName<bench_query::B> : vesk::NamedAs<"bench_query::B"> {};
#define BENCH_QUERY_TAG(N) \
  template <>              \
  struct vesk::TypeName<bench_query::Tag<N>> : vesk::NamedAs<"bench_query::Tag<" #N ">"> {};
BENCH_QUERY_TAG(0)
BENCH_QUERY_TAG(1)
BENCH_QUERY_TAG(2)
BENCH_QUERY_TAG(3)
BENCH_QUERY_TAG(4)
BENCH_QUERY_TAG(5)
BENCH_QUERY_TAG(6)
BENCH_QUERY_TAG(7)
BENCH_QUERY_TAG(8)
BENCH_QUERY_TAG(9)
#undef BENCH_QUERY_TAG

namespace {

using namespace bench_query;
using vesk_ecs::EntityId;
using vesk_ecs::World;

constexpr std::size_t kQueryRows = 1'000'000;

// Row i goes to the archetype named by the low bits of i: tags 0 to 7 give 256 signatures.
template <int Bit>
void add_tags(World& world, EntityId entity, std::size_t bits) {
  if constexpr (Bit < 8) {
    if ((bits >> Bit) & 1) (void)world.insert(entity, Tag<Bit>{});
    add_tags<Bit + 1>(world, entity, bits);
  }
}

void fill(World& world, std::size_t archetypes) {
  for (std::size_t i = 0; i < kQueryRows; ++i) {
    const EntityId e = world.spawn(A{double(i), 1.0}, B{});
    if (archetypes > 1) add_tags<0>(world, e, i % archetypes);
  }
}

void BM_QueryReadWrite(benchmark::State& state) {
  World world;
  fill(world, static_cast<std::size_t>(state.range(0)));
  auto query = vesk_ecs::Query<vesk_ecs::Read<A>, vesk_ecs::Write<B>>::create(world);
  for (auto _ : state) {
    query.for_each(world, [](EntityId, const A& a, vesk_ecs::WriteRef<B> b) {
      B& out = b.get_mut();
      out.x = a.x;
      out.y = a.y;
    });
  }
  state.counters["rows_per_second"] =
      benchmark::Counter(double(kQueryRows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QueryReadWrite)->Arg(1)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_VectorsReadWrite(benchmark::State& state) {
  std::vector<A> as(kQueryRows);
  std::vector<B> bs(kQueryRows);
  for (std::size_t i = 0; i < kQueryRows; ++i) as[i] = {double(i), 1.0};
  for (auto _ : state) {
    for (std::size_t i = 0; i < kQueryRows; ++i) bs[i] = {as[i].x, as[i].y};
    benchmark::DoNotOptimize(bs.data());
  }
  state.counters["rows_per_second"] =
      benchmark::Counter(double(kQueryRows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VectorsReadWrite)->Unit(benchmark::kMillisecond);

void BM_MemcpyReadWrite(benchmark::State& state) {
  std::vector<unsigned char> as(kQueryRows * sizeof(A), 1);
  std::vector<unsigned char> bs(kQueryRows * sizeof(B));
  for (auto _ : state) {
    std::memcpy(bs.data(), as.data(), as.size());
    benchmark::DoNotOptimize(bs.data());
  }
  state.counters["rows_per_second"] =
      benchmark::Counter(double(kQueryRows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MemcpyReadWrite)->Unit(benchmark::kMillisecond);

// Arg 1: the chunk test; arg 0: every row's tick tested, as a filter without chunk summaries would.
void BM_ChangedOnePercent(benchmark::State& state) {
  World world;
  std::vector<EntityId> entities;
  for (std::size_t i = 0; i < kQueryRows; ++i) entities.push_back(world.spawn(A{}, B{}));
  auto changed = vesk_ecs::Query<vesk_ecs::Read<A>, vesk_ecs::Changed<B>>::create(world);
  auto every_row = vesk_ecs::Query<vesk_ecs::Read<A>, vesk_ecs::Read<B>>::create(world);
  const std::size_t chunks = kQueryRows / vesk_ecs::CHUNK_ROWS;
  double skipped = 0;
  double visited = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (std::size_t c = 0; c < chunks; c += 100) world.get_mut<B>(entities[c * vesk_ecs::CHUNK_ROWS])->x = 1.0;
    const vesk_ecs::RunTicks since{changed.state().last_run, world.change_tick()};
    state.ResumeTiming();
    std::size_t count = 0;
    if (state.range(0) == 1) {
      const vesk_ecs::QueryRunStats stats = changed.for_each(world, [&](EntityId, const A&) { ++count; });
      skipped += double(stats.chunks_skipped);
      visited += double(stats.chunks_visited);
    } else {
      const auto& archetype = world.archetypes().archetypes()[world.entities().slots()[entities[0].index].archetype];
      const auto& column = static_cast<const vesk_ecs::ColumnTicks&>(*archetype.columns[1]);
      every_row.for_each(world, [&](EntityId e, const A&, const B&) {
        if (vesk_ecs::is_new_tick(column.changed_tick_at(world.entities().slots()[e.index].row, since.this_run), since))
          ++count;
      });
    }
    benchmark::DoNotOptimize(count);
  }
  if (visited > 0) state.counters["chunks_skipped_share"] = skipped / visited;
}
BENCHMARK(BM_ChangedOnePercent)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_PlanUnchangedWorld(benchmark::State& state) {
  World world;
  // 1,000 archetypes: the 1,024 tag combinations of ten tags, cut at 1,000.
  for (std::size_t i = 0; i < 1000; ++i) {
    const EntityId e = world.spawn(A{});
    add_tags<0>(world, e, i);
    if (i & 256) (void)world.insert(e, Tag<8>{});
    if (i & 512) (void)world.insert(e, Tag<9>{});
  }
  auto query = vesk_ecs::Query<vesk_ecs::Read<A>>::create(world);
  vesk_ecs::plan_query(query.state(), world);
  for (auto _ : state) {
    vesk_ecs::plan_query(query.state(), world);
    benchmark::DoNotOptimize(query.state().matches.size());
  }
}
// The time per iteration is the time per plan.
BENCHMARK(BM_PlanUnchangedWorld)->Unit(benchmark::kNanosecond);

}  // namespace
