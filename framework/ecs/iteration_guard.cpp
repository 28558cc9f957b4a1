/*
 * Stacks the query runs open on each thread and stops the program when a structural change hits a
 * world being walked. A guard pushes an entry and its destructor pops the top one, so guards must
 * end in reverse order on their own thread. Both copy the depth into the inline counter tested
 * before refuse_open_iteration.
 */
#include "framework/ecs/iteration_guard.h"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "framework/base/fatal.h"

namespace vesk_ecs {
namespace {

struct OpenIteration {
  std::uint64_t world_id;
  std::string_view query_name;
};

// Nested runs (a query run inside another's callback) stack up; almost always empty or one deep.
thread_local std::vector<OpenIteration> open_iterations;

}  // namespace

QueryIterationGuard::QueryIterationGuard(std::uint64_t world_id, std::string_view query_name) {
  open_iterations.push_back({world_id, query_name});
  detail::open_iteration_count = open_iterations.size();
}

QueryIterationGuard::~QueryIterationGuard() {
  open_iterations.pop_back();
  detail::open_iteration_count = open_iterations.size();
}

void detail::refuse_open_iteration(std::uint64_t world_id, std::string_view operation, std::string_view fragment) {
  for (auto open = open_iterations.rbegin(); open != open_iterations.rend(); ++open) {
    // With runs open on worlds 1 and then 2, a change to world 1 skips the top entry; one to world
    // 3 matches nothing and returns.
    if (open->world_id != world_id) continue;
    const std::string change = fragment.empty() ? std::string(operation) : fmt::format("{} of `{}`", operation, fragment);
    vesk::fatal(fmt::format(
        "{} inside the iteration of query `{}` would change the storage it walks; collect the entities in the "
        "callback and make the change after for_each returns",
        change, open->query_name));
  }
}

}  // namespace vesk_ecs
