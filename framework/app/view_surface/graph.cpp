/*
 * Checks a graph of passes and resources for structural errors and merges one such graph into
 * another. Validation runs in stages, each relying on the one before: unique ids and sound records
 * first, then an execution order for the passes, then each resource's accesses against that order.
 * Lookup maps hold pointers into the graph being checked, so it must stay unchanged during a call.
 * Merging validates and renumbers a copy, and touches the accumulated graph only after every step
 * that can report an error has succeeded.
 */
#include "framework/app/view_surface/graph.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <set>

namespace vesk_app {
namespace {

using Result = std::expected<void, ViewGraphError>;

// Ordered trees throughout: they fix the walk order (ascending pass id), and so which error is
// found first.
using PassMap = std::map<PassId, const SurfacePass*>;
using ResourceMap = std::map<ResourceId, const SurfaceResource*>;
using PositionMap = std::map<PassId, std::size_t>;

// Zero stride is tested before the remainder, which would otherwise divide by zero. For payload
// kind 3 the size must be whole elements: stride 12 accepts 48 bytes and refuses 40.
bool format_is_valid(const SurfaceResource& resource) {
  if (!class_accepts_payload_kind(resource.resource_class, resource.payload_kind)) return false;
  if (resource.payload_kind == 3 &&
      (resource.element_stride == 0 || resource.size % resource.element_stride != 0)) {
    return false;
  }
  return resource.size != 0;
}

// The capability id alone is not enough: the profile's entry must also carry the same digest and
// the same name.
bool profile_offers(const SurfaceProfile& profile, const CapabilityRequirement& requirement) {
  const auto entry = profile.capabilities.find(requirement.capability);
  return entry != profile.capabilities.end() && entry->second.digest == requirement.digest &&
         entry->second.name == requirement.name;
}

// Ranges are half-open, so [0, 4) and [4, 8) only touch and do not overlap. Two reads never
// conflict, however much they share.
bool overlapping_with_a_write(const PassAccess& a, const PassAccess& b) {
  return a.start < b.end && b.start < a.end && (a.write != 0 || b.write != 0);
}

// Checks one pass on its own, dependencies before accesses. Once it has succeeded for every pass,
// each dependency id is known to be in `passes`, which the later walks need because they look
// passes up with at().
Result check_pass(const SurfacePass& pass, const PassMap& passes, const ResourceMap& resources) {
  using namespace view_graph_error;
  for (const PassId dependency : pass.dependencies) {
    if (dependency == pass.id) return std::unexpected(SelfDependency{pass.id});
    if (!passes.contains(dependency)) return std::unexpected(UnknownDependency{pass.id, dependency});
  }
  for (const PassAccess& access : pass.accesses) {
    const auto found = resources.find(access.resource);
    if (found == resources.end()) return std::unexpected(UnknownResource{pass.id, access.resource});
    const SurfaceResource& resource = *found->second;
    // Refuses empty and reversed ranges as well as those past the end. With size 16, [8, 16) is
    // accepted while [8, 8) and [8, 17) are not.
    if (access.start >= access.end || access.end > resource.size) {
      return std::unexpected(InvalidRange{pass.id, access.resource});
    }
    if (access.write != 0 && resource.resource_class == 3) return std::unexpected(InvalidFormat{access.resource});
  }
  // Accesses inside one pass have no order between them, so no dependency could settle an overlap
  // with a write; it is an error at once.
  for (std::size_t i = 0; i < pass.accesses.size(); ++i) {
    for (std::size_t j = i + 1; j < pass.accesses.size(); ++j) {
      const PassAccess& first = pass.accesses[i];
      const PassAccess& second = pass.accesses[j];
      if (first.resource == second.resource && overlapping_with_a_write(first, second)) {
        return std::unexpected(IntraPassHazard{pass.id, first.resource});
      }
    }
  }
  return {};
}

// A depth-first walk in ascending pass id, dependencies in list order before the pass itself;
// a pass's position is its index in the resulting order. The walk keeps its own stack, so a long
// chain of passes cannot run the thread's stack out.
std::expected<PositionMap, ViewGraphError> pass_positions(const PassMap& passes) {
  // A pass without a mark has not been reached. Visiting means it is still on the stack, Done that
  // it has its position.
  enum class Mark { Visiting, Done };
  struct Frame {
    const SurfacePass* pass;
    std::size_t next_dependency;
  };
  std::map<PassId, Mark> marks;
  PositionMap positions;
  std::vector<Frame> stack;
  for (const auto& [id, root] : passes) {
    if (marks.contains(id)) continue;
    marks.emplace(id, Mark::Visiting);
    stack.push_back(Frame{root, 0});
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next_dependency < top.pass->dependencies.size()) {
        // The index moves on before the dependency is pushed, so this frame resumes at the next
        // one when it is on top again.
        const PassId dependency = top.pass->dependencies[top.next_dependency++];
        const auto mark = marks.find(dependency);
        if (mark == marks.end()) {
          marks.emplace(dependency, Mark::Visiting);
          stack.push_back(Frame{passes.at(dependency), 0});  // `top` is not used past this point
        } else if (mark->second == Mark::Visiting) {
          // The dependency is still on the stack, so it leads back to the current pass.
          return std::unexpected(view_graph_error::DependencyCycle{});
        }
      } else {
        marks[top.pass->id] = Mark::Done;
        // The map's size before insertion is the next free position. Dependencies were finished
        // earlier and so hold smaller ones: if pass 1 depends on pass 2, pass 2 gets 0 and pass 1
        // gets 1.
        positions.emplace(top.pass->id, positions.size());
        stack.pop_back();
      }
    }
  }
  return positions;
}

// Whether `from` depends on `target`, directly or through other passes. Asked only for hazard
// pairs, each question with a visited set of its own.
bool depends_on(const PassMap& passes, PassId from, PassId target) {
  std::set<PassId> visited{from};
  std::vector<PassId> pending{from};
  while (!pending.empty()) {
    const PassId current = pending.back();
    pending.pop_back();
    for (const PassId dependency : passes.at(current)->dependencies) {
      if (dependency == target) return true;
      // A pass reached by several routes is expanded only once.
      if (visited.insert(dependency).second) pending.push_back(dependency);
    }
  }
  return false;
}

// One access together with its pass and that pass's place in the walk order. `access` points into
// the validated graph and does not own it.
struct CollectedAccess {
  PassId pass;
  std::size_t position;
  const PassAccess* access;
};

// The pairs (earlier, later) of collected accesses by different passes whose ranges overlap, one of
// them writing, in the order a pair-by-pair scan would meet them (by earlier, then by later), so
// that the first unordered one is the same. A sweep over the accesses sorted by start finds them
// without comparing every pair: a chain of passes over one buffer overlaps only its neighbours.
// Overlaps inside one pass were settled by the pass check.
std::vector<std::pair<std::size_t, std::size_t>> hazard_pairs(const std::vector<CollectedAccess>& collected) {
  std::vector<std::size_t> by_start(collected.size());
  for (std::size_t i = 0; i < by_start.size(); ++i) by_start[i] = i;
  std::stable_sort(by_start.begin(), by_start.end(), [&](std::size_t a, std::size_t b) {
    return collected[a].access->start < collected[b].access->start;
  });
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  std::vector<std::size_t> open;  // accesses started so far whose range may still overlap
  for (const std::size_t current : by_start) {
    const PassAccess& access = *collected[current].access;
    // Starts only grow from here on, so a range that ends at or before this start cannot overlap
    // any later access either and can be dropped for good. After [0, 4), an access starting at 4
    // closes it.
    std::erase_if(open, [&](std::size_t other) { return collected[other].access->end <= access.start; });
    for (const std::size_t other : open) {
      if (collected[other].pass == collected[current].pass) continue;
      if (!overlapping_with_a_write(*collected[other].access, access)) continue;
      // The sweep meets accesses by start, but the pair is stored by index in `collected`: indices
      // 5 and 2 become (2, 5).
      pairs.emplace_back(std::min(other, current), std::max(other, current));
    }
    open.push_back(current);
  }
  // Puts the pairs back from sweep order into scan order, which decides the error that gets
  // reported.
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// Checks one resource: its lifetime, then that every access falls inside it, then that conflicting
// accesses are ordered by dependencies.
Result check_resource_order(const SurfaceResource& resource, const std::vector<CollectedAccess>& collected,
                            const PassMap& passes, const PositionMap& positions) {
  using namespace view_graph_error;
  // Without a lifetime the window covers every position.
  std::size_t window_first = 0;
  std::size_t window_last = std::numeric_limits<std::size_t>::max();
  if (resource.lifetime) {
    const auto first = positions.find(resource.lifetime->first);
    const auto last = positions.find(resource.lifetime->last);
    // The window is measured in walk positions, not pass ids, so a first pass with id 9 and a last
    // pass with id 2 is valid when 9 comes earlier in the walk. The same pass may be both.
    if (first == positions.end() || last == positions.end() || last->second < first->second) {
      return std::unexpected(InvalidLifetime{resource.id});
    }
    window_first = first->second;
    window_last = last->second;
  }
  for (const CollectedAccess& entry : collected) {
    if (entry.position < window_first || entry.position > window_last) {
      return std::unexpected(AccessOutsideLifetime{entry.pass, resource.id});
    }
  }
  for (const auto& [i, j] : hazard_pairs(collected)) {
    const CollectedAccess& earlier = collected[i];
    const CollectedAccess& later = collected[j];
    // Either direction will do, since list order says nothing about dependencies. Comparing
    // positions would not be enough: the walk gives unrelated passes different positions too,
    // although nothing orders them.
    if (depends_on(passes, later.pass, earlier.pass) || depends_on(passes, earlier.pass, later.pass)) continue;
    return std::unexpected(UnorderedHazard{resource.id, earlier.pass, later.pass});
  }
  return {};
}

// Maps each incoming id to a fresh one above the largest existing id, in list order. With existing
// ids 2 and 7, incoming 3 and 9 become 8 and 9. Incoming ids must be unique, which validation
// ensures beforehand.
template <class Id, class Record>
std::expected<std::map<Id, Id>, ViewGraphError> renumbering(const std::vector<Record>& existing,
                                                            const std::vector<Record>& incoming) {
  // Computed in 64 bits: the largest existing id may already be the last one.
  std::uint64_t next = 1;
  for (const Record& record : existing) next = std::max<std::uint64_t>(next, std::uint64_t{record.id.value} + 1);
  std::map<Id, Id> mapping;
  for (const Record& record : incoming) {
    // The last id handed out is 0xFFFFFFFE. The test runs per incoming record, so an empty
    // incoming list succeeds even when the ids are used up.
    if (next >= 0xFFFFFFFFu) return std::unexpected(view_graph_error::IdSpaceExhausted{});
    mapping.emplace(record.id, Id{static_cast<std::uint32_t>(next++)});
  }
  return mapping;
}

// Ids without a mapping stay as they are.
template <class Id>
Id renumbered(const std::map<Id, Id>& mapping, Id id) {
  const auto found = mapping.find(id);
  return found == mapping.end() ? id : found->second;
}

}  // namespace

bool class_accepts_payload_kind(std::uint8_t resource_class, std::uint32_t payload_kind) {
  switch (resource_class) {
    case 0: return payload_kind == 0 || payload_kind == 1;
    case 1: return payload_kind == 2;
    case 2: return payload_kind == 3;
    case 3: return payload_kind == 4;
    default: return false;
  }
}

// Duplicates are looked for across a whole list before its records are examined, so a duplicate id
// is reported ahead of a bad format or range elsewhere in that list.
Result validate_view_graph(const ViewSurfaceGraph& graph, const SurfaceProfile* profile) {
  using namespace view_graph_error;
  ResourceMap resources;
  for (const SurfaceResource& resource : graph.resources) {
    if (!resources.emplace(resource.id, &resource).second) return std::unexpected(DuplicateResource{resource.id});
  }
  for (const SurfaceResource& resource : graph.resources) {
    if (!format_is_valid(resource)) return std::unexpected(InvalidFormat{resource.id});
    if (profile != nullptr && resource.capability && !profile_offers(*profile, *resource.capability)) {
      return std::unexpected(UnsupportedCapability{resource.id, resource.capability->capability});
    }
  }

  PassMap passes;
  for (const SurfacePass& pass : graph.passes) {
    if (!passes.emplace(pass.id, &pass).second) return std::unexpected(DuplicatePass{pass.id});
  }
  for (const SurfacePass& pass : graph.passes) {
    // Must finish for all passes before the position walk, whose at() would throw on an unknown
    // dependency.
    if (auto checked = check_pass(pass, passes, resources); !checked) return checked;
  }

  auto positions = pass_positions(passes);
  if (!positions) return std::unexpected(positions.error());

  // Each resource's accesses, passes in list order and accesses in list order.
  std::map<ResourceId, std::vector<CollectedAccess>> collected;
  for (const SurfacePass& pass : graph.passes) {
    const std::size_t position = positions->at(pass.id);
    for (const PassAccess& access : pass.accesses) {
      collected[access.resource].push_back(CollectedAccess{pass.id, position, &access});
    }
  }
  static const std::vector<CollectedAccess> kNone;
  // Goes through the resources, not the collected map, so one that no pass accesses still has its
  // lifetime checked.
  for (const SurfaceResource& resource : graph.resources) {
    const auto found = collected.find(resource.id);
    const auto& accesses = found == collected.end() ? kNone : found->second;
    if (auto checked = check_resource_order(resource, accesses, passes, *positions); !checked) return checked;
  }
  return {};
}

// The stamp is compared first, so a graph made for another profile is reported as stale, not as
// lacking some capability.
Result validate_against_profile(const ViewSurfaceGraph& graph, const SurfaceProfile& profile) {
  if (graph.stamp.profile != profile_stamp(profile)) return std::unexpected(view_graph_error::StalePlan{});
  return validate_view_graph(graph, &profile);
}

Result merge_view_plan(ViewSurfaceGraph& accumulated, const ViewSurfaceGraph& view) {
  if (view.stamp != accumulated.stamp) return std::unexpected(view_graph_error::StalePlan{});
  // All renumbering happens on this copy, as `view` is const.
  ViewSurfaceGraph copy = view;
  // No profile is passed, so capability requirements are not checked during a merge. Success also
  // guarantees that the ids mapped below are unique and that dependencies, accesses and lifetimes
  // name records of this same graph.
  if (auto valid = validate_view_graph(copy); !valid) return valid;

  // Resources and passes are numbered separately, so a resource and a pass may share a number.
  auto resource_ids = renumbering<ResourceId>(accumulated.resources, copy.resources);
  if (!resource_ids) return std::unexpected(resource_ids.error());
  auto pass_ids = renumbering<PassId>(accumulated.passes, copy.passes);
  if (!pass_ids) return std::unexpected(pass_ids.error());

  for (SurfaceResource& resource : copy.resources) {
    resource.id = renumbered(*resource_ids, resource.id);
    if (resource.lifetime) {
      // Lifetimes name passes, so they go through the pass mapping; a missed reference would point
      // at a pass of some other view.
      resource.lifetime->first = renumbered(*pass_ids, resource.lifetime->first);
      resource.lifetime->last = renumbered(*pass_ids, resource.lifetime->last);
    }
  }
  for (SurfacePass& pass : copy.passes) {
    pass.id = renumbered(*pass_ids, pass.id);
    for (PassId& dependency : pass.dependencies) dependency = renumbered(*pass_ids, dependency);
    for (PassAccess& access : pass.accesses) access.resource = renumbered(*resource_ids, access.resource);
  }

  // The first change to `accumulated`, reached only when both mappings exist.
  accumulated.resources.insert(accumulated.resources.end(), std::make_move_iterator(copy.resources.begin()),
                               std::make_move_iterator(copy.resources.end()));
  accumulated.passes.insert(accumulated.passes.end(), std::make_move_iterator(copy.passes.begin()),
                            std::make_move_iterator(copy.passes.end()));
  return {};
}

}  // namespace vesk_app
