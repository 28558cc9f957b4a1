#pragma once
// The typed front of queries: a query names its terms as types, and a run hands each matching row
// to a callable as (EntityId, items...) in sort-key and row order.
//
//   Read<T>, Write<T>          required; the item is `const T&`, or a `WriteRef<T>`
//   Opt<Read<T>>, Opt<Write<T>> optional; the item is `const T*` or `std::optional<WriteRef<T>>`,
//                              empty where the fragment is absent; for a zero-sized
//                              marker the item points to one shared empty value
//   With<T>, Without<T>        presence filters, no item
//   Added<T>, Changed<T>       required filters tested by ticks, no item
//
// Required and excluded id lists (relation pairs and their wildcards included) and the order by a
// relation's depth are set on the query after it is made.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "framework/base/standard_failures.h"
#include "framework/base/type_identity.h"
#include "framework/ecs/column.h"
#include "framework/ecs/iteration_guard.h"
#include "framework/ecs/query_cursor.h"
#include "framework/ecs/query_state.h"
#include "framework/ecs/tick.h"
#include "framework/ecs/world.h"

namespace vesk_ecs {

template <class T>
struct Read {};
template <class T>
struct Write {};
template <class Term>
struct Opt {};
template <class T>
struct With {};
template <class T>
struct Without {};
template <class T>
struct Added {};
template <class T>
struct Changed {};

// A tick is new to a run when it is younger than the run's last-run tick, with the age capped as
// everywhere else.
constexpr bool is_new_tick(Tick tick, RunTicks ticks) {
  const Tick window = tick_age(ticks.last_run, ticks.this_run);
  return tick_age(tick, ticks.this_run) < (window < MAX_TICK_AGE ? window : MAX_TICK_AGE);
}

// The write handle of one row: the value, the row's changed tick, the chunk's changed maximum (none
// when a writer raised every maximum to this run before visiting the rows) and the tick to store.
// Writing marks the row changed at that tick, and the chunk entry when present and different;
// reading marks nothing.
template <class T>
class WriteRef {
 public:
  WriteRef(T& value, Tick& changed_tick, Tick* chunk_changed_max, Tick this_run)
      : value_(&value), changed_tick_(&changed_tick), chunk_changed_max_(chunk_changed_max), this_run_(this_run) {}
  // The row of a column, with its chunk entry.
  WriteRef(T& value, ColumnTicks& column, std::size_t row, Tick this_run)
      : WriteRef(value, row_tick(column, row), &column.chunk_changed_max_mut()[row / CHUNK_ROWS], this_run) {}

  const T& get() const { return *value_; }
  T& get_mut() {
    *changed_tick_ = this_run_;
    if (chunk_changed_max_ != nullptr && *chunk_changed_max_ != this_run_) *chunk_changed_max_ = this_run_;
    return *value_;
  }
  void set(T value) { get_mut() = std::move(value); }
  bool has_chunk_entry() const { return chunk_changed_max_ != nullptr; }
  Tick tick() const { return this_run_; }

 private:
  static Tick& row_tick(ColumnTicks& column, std::size_t row) {
    vesk::check_index(row, column.changed_ticks().size());
    return column.changed_ticks_mut()[row];
  }

  T* value_;
  Tick* changed_tick_;
  Tick* chunk_changed_max_;
  Tick this_run_;
};

struct QueryRunStats {
  std::uint64_t chunks_visited = 0;
  std::uint64_t chunks_skipped = 0;
};

namespace detail {

enum class TickTest : std::uint8_t { None, Added, Changed };

template <class Term>
struct TermTraits;

template <class T>
struct TermTraits<Read<T>> {
  using Type = T;
  static constexpr TermAccess access = TermAccess::Read;
  static constexpr FetchRole role = FetchRole::Required;
  static constexpr bool filter = false;
  static constexpr bool optional = false;
  static constexpr TickTest test = TickTest::None;
};
template <class T>
struct TermTraits<Write<T>> : TermTraits<Read<T>> {
  static constexpr TermAccess access = TermAccess::Write;
};
template <class Inner>
struct TermTraits<Opt<Inner>> : TermTraits<Inner> {
  static constexpr FetchRole role = FetchRole::Optional;
  static constexpr bool optional = true;
};
template <class T>
struct TermTraits<With<T>> {
  using Type = T;
  static constexpr TermAccess access = TermAccess::Filter;
  static constexpr FetchRole role = FetchRole::Required;
  static constexpr bool filter = true;
  static constexpr bool optional = false;
  static constexpr TickTest test = TickTest::None;
};
template <class T>
struct TermTraits<Without<T>> : TermTraits<With<T>> {
  static constexpr FetchRole role = FetchRole::Excluded;
};
template <class T>
struct TermTraits<Added<T>> : TermTraits<With<T>> {
  static constexpr TickTest test = TickTest::Added;
};
template <class T>
struct TermTraits<Changed<T>> : TermTraits<With<T>> {
  static constexpr TickTest test = TickTest::Changed;
};

// One term's columns for the binding at hand.
template <class Term>
struct TermFetch {
  using Traits = TermTraits<Term>;
  using T = typename Traits::Type;
  static_assert(Traits::filter || Traits::access == TermAccess::Read || !std::is_empty_v<T>,
                "a zero-sized fragment is read or tested, never written");

  ColumnTicks* ticks = nullptr;
  T* data = nullptr;
  std::size_t base = 0;

  // Takes the term's column from the cursor (a written one exactly once), checking its type.
  void bind(QueryCursor& cursor, World& world, Archetype& archetype, std::size_t term, const FetchArea& fetch,
            FragmentId id) {
    ticks = nullptr;
    data = nullptr;
    base = cursor.row_base(term);
    const std::uint16_t column = fetch.columns[term];
    if (column == kAbsentColumn) return;
    ErasedColumn* storage = nullptr;
    if constexpr (Traits::filter) {
      // Tick tests read only ticks, and may share a column with this query's write of it, whose
      // slot the write takes.
      if constexpr (Traits::test == TickTest::None) return;
      storage = column == kSparseColumn ? world.sparse_sets_mut().at(id).column.get()
                                        : archetype.columns.at(column).get();
    } else if constexpr (Traits::access == TermAccess::Write) {
      if (const std::optional<ErasedColumn*> taken = cursor.take_write_column(term)) {
        storage = *taken;
      }
    } else if (const std::optional<const ErasedColumn*> read = cursor.term_column(term)) {
      // Read terms only ever read through this pointer; the cast lets one record serve both.
      storage = const_cast<ErasedColumn*>(*read);
    }
    if (storage == nullptr) return;
    auto& typed = column_cast<T>(*storage);
    ticks = &typed;
    if constexpr (!std::is_empty_v<T>) data = typed.data().data();
  }

  // False when the chunk holding `row` has nothing new for a tick-tested term.
  bool chunk_may_pass(std::size_t row, RunTicks run) const {
    if constexpr (Traits::test == TickTest::None) {
      return true;
    } else {
      const std::size_t chunk = (base + row) / CHUNK_ROWS;
      const Tick maximum = Traits::test == TickTest::Added ? ticks->chunk_added_max()[chunk]
                                                           : ticks->chunk_changed_max()[chunk];
      if (is_new_tick(maximum, run)) return true;
      if constexpr (Traits::test == TickTest::Changed) {
        const ChunkState state = ticks->chunk_states()[chunk];
        return state.pending == 1 && is_new_tick(state.tick, run);
      }
      return false;
    }
  }

  bool row_passes(std::size_t row, RunTicks run) const {
    if constexpr (Traits::test == TickTest::Added) {
      return is_new_tick(ticks->added_ticks()[base + row], run);
    } else if constexpr (Traits::test == TickTest::Changed) {
      return is_new_tick(ticks->changed_tick_at(base + row, run.this_run), run);
    } else {
      return true;
    }
  }

  auto item(std::size_t row, RunTicks run) const {
    if constexpr (Traits::filter) {
      return std::tuple<>{};
    } else if constexpr (Traits::access == TermAccess::Write) {
      using Ref = WriteRef<T>;
      if constexpr (Traits::optional) {
        if (data == nullptr) return std::tuple<std::optional<Ref>>{};
        return std::tuple<std::optional<Ref>>{Ref{data[base + row], *ticks, base + row, run.this_run}};
      } else {
        return std::tuple<Ref>{Ref{data[base + row], *ticks, base + row, run.this_run}};
      }
    } else if constexpr (std::is_empty_v<T>) {
      // A marker has no rows to point into; its item tells only whether the entity carries it.
      static const T marker{};
      if constexpr (Traits::optional) {
        return std::tuple<const T*>{ticks == nullptr ? nullptr : &marker};
      } else {
        return std::tuple<const T&>{marker};
      }
    } else if constexpr (Traits::optional) {
      return std::tuple<const T*>{data == nullptr ? nullptr : &data[base + row]};
    } else {
      return std::tuple<const T&>{data[base + row]};
    }
  }
};

// A term as the parameter texts spell it: `Read<test::A>`, `Opt<Write<test::B>>`, `Changed<test::C>`.
template <class Term>
std::string term_text() {
  using Traits = TermTraits<Term>;
  std::string_view kind = "With";
  if constexpr (!Traits::filter) {
    kind = Traits::access == TermAccess::Write ? "Write" : "Read";
  } else if constexpr (Traits::role == FetchRole::Excluded) {
    kind = "Without";
  } else if constexpr (Traits::test == TickTest::Added) {
    kind = "Added";
  } else if constexpr (Traits::test == TickTest::Changed) {
    kind = "Changed";
  }
  std::string text = fmt::format("{}<{}>", kind, vesk::TypeName<typename Traits::Type>::name);
  return Traits::optional ? "Opt<" + text + ">" : text;
}

}  // namespace detail

template <class... Terms>
class Query {
 public:
  static_assert(sizeof...(Terms) <= kMaxQueryTerms, "a query may reference at most 24 distinct fragments");

  // Registers the terms' fragments and builds the layout; `required` and `excluded` are id lists a
  // signature must all hold and must not hold.
  static Query create(World& world, std::vector<std::uint64_t> required = {}, std::vector<std::uint64_t> excluded = {}) {
    Query query;
    QueryLayout layout;
    FetchState fetch;
    std::size_t at = 0;
    auto add = [&]<class Term>(std::type_identity<Term>) {
      using Traits = detail::TermTraits<Term>;
      const FragmentId id = world.register_fragment<typename Traits::Type>();
      std::size_t index = 0;
      if constexpr (Traits::filter) {
        index = QueryLayout::add_filter_term(layout, id, Traits::test != detail::TickTest::None);
      } else {
        index = QueryLayout::add_term(layout, id, Traits::access, vesk::TypeName<typename Traits::Type>::name);
      }
      query.ids_[at] = id;
      query.indexes_[at] = index;
      ++at;
      fetch.terms.push_back({static_cast<std::uint32_t>(index), id, Traits::role});
    };
    (add(std::type_identity<Terms>{}), ...);
    query.state_ = QueryState::create(world, std::move(layout), std::move(fetch), std::move(required),
                                      std::move(excluded));
    return query;
  }

  QueryState& state() { return state_; }
  // The query as stop messages spell it: `vesk_ecs::Query<Read<test::A>, Write<test::B>>`.
  static std::string_view name() {
    static const std::string text = [] {
      std::string spelled = "vesk_ecs::Query<";
      std::string_view separator;
      ((spelled += std::string(std::exchange(separator, ", ")) + detail::term_text<Terms>()), ...);
      return spelled + ">";
    }();
    return text;
  }
  // Matches walk by increasing depth along `relation` from now on.
  void order_by_depth(FragmentId relation) {
    state_.order_mode = 1;
    state_.order_relation = relation;
  }

  // One run: plans, takes the run ticks and calls `visit(EntityId, items...)` for every row that
  // passes the filters.
  template <class Visit>
  QueryRunStats for_each(World& world, Visit&& visit) {
    plan_query(state_, world);
    state_.order_by_hierarchy_depth(world);
    const RunTicks run = take_run_ticks(state_, world);
    return visit_rows(world, run, visit);
  }

  // A run at ticks its owner took: a system's query runs at the system's ticks, so that one
  // system run advances the change tick once and its change detection agrees with its other writes.
  template <class Visit>
  QueryRunStats for_each_at(World& world, RunTicks run, Visit&& visit) {
    plan_query(state_, world);
    state_.order_by_hierarchy_depth(world);
    state_.last_run = run.this_run;
    return visit_rows(world, run, visit);
  }

 private:
  template <class Visit>
  QueryRunStats visit_rows(World& world, RunTicks run, Visit& visit) {
    const QueryIterationGuard iterating(world.id(), name());
    QueryRunStats stats;
    QueryCursor cursor;
    std::tuple<detail::TermFetch<Terms>...> fetches;
    for (const auto& [key, index] : state_.order) {
      const QueryMatch& match = state_.matches[index];
      Archetype& archetype = world.archetype_mut(match.archetype);
      if (archetype.entities.empty()) continue;
      const std::span<const QueryTerm> terms = state_.layout.terms;
      cursor.bind_table_mut(archetype, match.fetch, terms, run, false);
      if (match.kind == MatchKind::Entity) (void)cursor.bind_sparse_mut(world, match, terms, state_.layout.writes);
      bind_all(fetches, cursor, world, archetype, match.fetch, std::index_sequence_for<Terms...>{});
      const std::span<const EntityId> entities = cursor.entities();
      for (std::size_t start = 0; start < entities.size(); start += CHUNK_ROWS) {
        ++stats.chunks_visited;
        const bool may_pass =
            std::apply([&](const auto&... f) { return (f.chunk_may_pass(start, run) && ...); }, fetches);
        if (!may_pass) {
          ++stats.chunks_skipped;
          continue;
        }
        const std::size_t end = std::min(entities.size(), start + CHUNK_ROWS);
        for (std::size_t row = start; row < end; ++row) {
          const bool passes = std::apply([&](const auto&... f) { return (f.row_passes(row, run) && ...); }, fetches);
          if (!passes) continue;
          std::apply(visit, std::apply(
                                [&](const auto&... f) {
                                  return std::tuple_cat(std::tuple<EntityId>{entities[row]}, f.item(row, run)...);
                                },
                                fetches));
        }
      }
    }
    return stats;
  }

  template <std::size_t... I>
  void bind_all(std::tuple<detail::TermFetch<Terms>...>& fetches, QueryCursor& cursor, World& world,
                Archetype& archetype, const FetchArea& fetch, std::index_sequence<I...>) {
    (std::get<I>(fetches).bind(cursor, world, archetype, indexes_[I], fetch, ids_[I]), ...);
  }

  QueryState state_;
  std::array<FragmentId, sizeof...(Terms)> ids_{};
  std::array<std::size_t, sizeof...(Terms)> indexes_{};
};

}  // namespace vesk_ecs
