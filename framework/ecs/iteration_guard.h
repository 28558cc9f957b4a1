#pragma once
// Structural changes (spawn, insert, remove, despawn, reparenting, flushing reserved ids) move rows
// between archetypes and grow the entity lists that a running query walks through raw pointers: made
// from inside a query's callback they would free the storage under it or make it visit rows twice
// and skip others. A query run therefore registers itself for the world it walks, on the running
// thread, and a structural change of that world made on that thread while any such run is open
// stops the program, naming the innermost query.
//
// The registry is per thread because the systems of one batch run their queries on several threads
// at once; none of them is handed the world itself, so a change from another thread cannot happen
// while a batch runs.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vesk_ecs {

class QueryIterationGuard {
 public:
  // `query_name` must outlive the guard (the queries pass a static text).
  QueryIterationGuard(std::uint64_t world_id, std::string_view query_name);
  ~QueryIterationGuard();
  QueryIterationGuard(const QueryIterationGuard&) = delete;
  QueryIterationGuard& operator=(const QueryIterationGuard&) = delete;
};

namespace detail {
// How many query runs are open on this thread. Every structural change asks it; kept inline, with a
// constant initialiser, so that asking is one thread-local load rather than a call.
inline thread_local std::size_t open_iteration_count = 0;
void refuse_open_iteration(std::uint64_t world_id, std::string_view operation, std::string_view fragment);
}  // namespace detail

// Stops the program when a query of the world `world_id` iterates on this thread; `operation` and,
// when not empty, `fragment` name the refused change.
inline void refuse_structural_change_while_iterating(std::uint64_t world_id, std::string_view operation,
                                                     std::string_view fragment = {}) {
  if (detail::open_iteration_count != 0) [[unlikely]] detail::refuse_open_iteration(world_id, operation, fragment);
}

}  // namespace vesk_ecs
