/*
 * Turns the systems of one phase into waves and batches, working on local numbers (positions among
 * the phase's systems, in registration order) and translating them to indexes of the full list on
 * the way out. Edges from constraints go in first and conflict edges after them, because a
 * conflict edge is added just for pairs still unordered. Waves are then peeled off the finished
 * graph, and neighbouring waves are joined into batches whose waiting counts come from the same
 * graph.
 */
#include "framework/ecs/schedule/graph.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "framework/base/fatal.h"

namespace vesk_ecs {
namespace {

// A lone statistic that publishes no other data, so relaxed order is enough.
std::atomic<std::uint64_t> plan_builds{0};

// Adjacency lists plus a transitively closed reachability matrix: whether two systems are already
// ordered is one bit probe.
class OrderingGraph {
 public:
  // `words_` must stay declared before `reach_`, whose size uses it. For 70 nodes a row takes (70
  // + 63) / 64 = 2 words and the matrix 140.
  explicit OrderingGraph(std::size_t nodes)
      : nodes_(nodes), words_((nodes + 63) / 64), adjacency_(nodes), reach_(nodes * words_, 0) {}

  // Target 70 is bit 6 of word 1 in the row. No node reaches itself, since `add_edge` refuses
  // self-edges and cycles.
  bool reaches(std::size_t from, std::size_t to) const { return (row(from)[to / 64] >> (to % 64) & 1) != 0; }
  const std::vector<std::size_t>& successors(std::size_t node) const { return adjacency_[node]; }

  // False when the edge would close a cycle (or is a self-edge).
  bool add_edge(std::size_t from, std::size_t to) {
    if (from == to || reaches(to, from)) return false;
    // The order already holds through other nodes, so the edge is not stored and adds nothing to
    // later in-degree counts.
    if (reaches(from, to)) return true;
    adjacency_[from].push_back(to);
    // Keeps the matrix closed: `from` and each node that reaches it gain `to` and all that `to`
    // reaches. With 0->1 and 2->3 present, adding 1->2 sets bits 2 and 3 in rows 0 and 1. The row
    // of `to` is not changed by the loop, as `to` does not reach `from`.
    for (std::size_t node = 0; node < nodes_; ++node) {
      if (node != from && !reaches(node, from)) continue;
      std::uint64_t* target = row(node);
      const std::uint64_t* source = row(to);
      for (std::size_t w = 0; w < words_; ++w) target[w] |= source[w];
      target[to / 64] |= std::uint64_t{1} << (to % 64);
    }
    return true;
  }

  // The path from `start` to `goal` along adjacency lists, entering only nodes that are the goal
  // or reach it; `start` must reach `goal`.
  std::vector<std::size_t> path(std::size_t start, std::size_t goal) const {
    std::vector<std::size_t> walk{start};
    while (walk.back() != goal) {
      for (const std::size_t next : adjacency_[walk.back()]) {
        // The goal needs its own test because it does not reach itself. The graph has no cycles,
        // so the walk cannot revisit a node and must end.
        if (next == goal || reaches(next, goal)) {
          walk.push_back(next);
          break;
        }
      }
    }
    return walk;
  }

 private:
  std::uint64_t* row(std::size_t node) { return reach_.data() + node * words_; }
  const std::uint64_t* row(std::size_t node) const { return reach_.data() + node * words_; }

  std::size_t nodes_;
  std::size_t words_;
  std::vector<std::vector<std::size_t>> adjacency_;
  std::vector<std::uint64_t> reach_;
};

// Serves one build. It keeps a reference to the systems list, which must outlive it unchanged.
class PlanBuilder {
 public:
  PlanBuilder(const std::vector<System>& systems, Phase phase) : systems_(systems), phase_(phase), graph_(0) {
    for (std::size_t i = 0; i < systems.size(); ++i) {
      if (systems[i].phase == phase) phase_systems_.push_back(i);
    }
    // The node count is known only after the filter, hence the empty graph before. If systems 1
    // and 4 are in the phase, local 0 means system 1 and local 1 means system 4.
    graph_ = OrderingGraph(phase_systems_.size());
    for (std::size_t local = 0; local < phase_systems_.size(); ++local) {
      for (const SystemLabel& label : system(local).labels) bearers_[label].push_back(local);
    }
  }

  PhasePlan build(const std::vector<LabelOrder>& label_orders) {
    add_constraint_edges();
    for (const LabelOrder& order : label_orders) {
      if (order.phase != phase_) continue;
      for (const std::size_t before : bearers(order.before)) {
        for (const std::size_t after : bearers(order.after)) add_constraint(before, after);
      }
    }
    // Must follow all constraints: a registration-order edge added earlier could contradict an
    // explicit one and be reported as a cycle.
    add_conflict_edges();
    PhasePlan plan{phase_, {}, {}};
    const std::vector<std::vector<std::size_t>> waves = form_waves();
    form_batches(waves, plan.batches);
    for (const std::vector<std::size_t>& wave : waves) plan.waves.push_back(to_system_indexes(wave));
    return plan;
  }

 private:
  const System& system(std::size_t local) const { return systems_[phase_systems_[local]]; }
  const ParamSystem* object(std::size_t local) const { return system(local).object(); }

  // A label that no system of this phase bears gives an empty list, so a constraint naming it has
  // no effect.
  const std::vector<std::size_t>& bearers(const SystemLabel& label) const {
    static const std::vector<std::size_t> none;
    const auto found = bearers_.find(label);
    return found == bearers_.end() ? none : found->second;
  }

  void add_constraint(std::size_t before, std::size_t after) {
    // A system may bear the very label it is ordered against; that is skipped, not treated as a
    // cycle.
    if (before == after) return;
    if (graph_.add_edge(before, after)) return;
    std::string names;
    // The refused edge means `after` already reaches `before`. With A->B and B->C present, adding
    // C->A prints the path A -> B -> C and then A again to close the loop.
    for (const std::size_t node : graph_.path(after, before)) names += system(node).name + " -> ";
    names += system(after).name;
    vesk::fatal(fmt::format(
        "system ordering cycle in phase {}: {}; remove one of the before/after constraints between these systems",
        phase_name(phase_), names));
  }

  void add_constraint_edges() {
    for (std::size_t i = 0; i < phase_systems_.size(); ++i) {
      for (const SystemLabel& label : system(i).before) {
        for (const std::size_t j : bearers(label)) add_constraint(i, j);
      }
      for (const SystemLabel& label : system(i).after) {
        for (const std::size_t j : bearers(label)) add_constraint(j, i);
      }
    }
  }

  // Systems that may not run at the same time keep registration order, unless already ordered.
  void add_conflict_edges() {
    for (std::size_t u = 0; u < phase_systems_.size(); ++u) {
      for (std::size_t v = 0; v < u; ++v) {
        // Also covers pairs ordered indirectly, including through conflict edges added earlier in
        // this loop.
        if (graph_.reaches(u, v) || graph_.reaches(v, u)) continue;
        const ParamSystem* a = object(u);
        const ParamSystem* b = object(v);
        // A null object marks an exclusive system, which is compatible with nothing and so ends up
        // ordered against all others in the phase.
        if (a != nullptr && b != nullptr && Access::compatible(a->access(), b->access())) continue;
        // Cannot fail, as neither side reaches the other. `v` is the smaller number, so the
        // earlier registered system goes first.
        graph_.add_edge(v, u);
      }
    }
  }

  std::vector<std::vector<std::size_t>> form_waves() const {
    const std::size_t n = phase_systems_.size();
    std::vector<std::uint32_t> in_degree(n, 0);
    for (std::size_t node = 0; node < n; ++node) {
      for (const std::size_t next : graph_.successors(node)) ++in_degree[next];
    }
    std::vector<bool> placed(n, false);
    std::size_t placed_count = 0;
    std::vector<std::vector<std::size_t>> waves;
    // The graph has no cycles, so while systems remain at least one of them has all its
    // predecessors placed.
    while (placed_count < n) {
      std::vector<std::size_t> wave;
      Access wave_access;
      for (std::size_t node = 0; node < n; ++node) {
        if (placed[node] || in_degree[node] != 0) continue;
        const ParamSystem* member = object(node);
        if (member == nullptr) {
          // An exclusive system takes a wave of its own: it may only start one, and then the scan
          // stops.
          if (!wave.empty()) continue;
          wave.push_back(node);
          break;
        }
        if (!Access::compatible(wave_access, member->access())) continue;
        Access::merge(wave_access, member->access());
        wave.push_back(node);
      }
      // Counts drop only after the scan, so a system never shares a wave with its predecessor. For
      // 0->1 and an unrelated, compatible 2, the waves are {0, 2} and {1}.
      for (const std::size_t node : wave) {
        placed[node] = true;
        for (const std::size_t next : graph_.successors(node)) --in_degree[next];
      }
      placed_count += wave.size();
      waves.push_back(std::move(wave));
    }
    return waves;
  }

  // Looks at BatchSplit keys alone: other conflicts may stay within a batch, where graph edges
  // keep the two systems apart. It tests one direction, so callers ask twice.
  static bool splits(const Access& writer, const Access& reader) {
    for (const AccessKey& key : writer.writes) {
      if (std::holds_alternative<access_key::BatchSplit>(key) && reader.reads.contains(key)) return true;
    }
    return false;
  }

  void form_batches(const std::vector<std::vector<std::size_t>>& waves, std::vector<Batch>& batches) const {
    std::vector<std::size_t> members;
    Access batch_access;
    auto close = [&] {
      // Avoids an empty batch, for example between two exclusive waves in a row.
      if (members.empty()) return;
      batches.push_back(batch_of(members));
      members.clear();
      batch_access = {};
    };
    for (const std::vector<std::size_t>& wave : waves) {
      // An exclusive wave has one member, so its front decides. The open batch closes first to
      // keep wave order.
      if (object(wave.front()) == nullptr) {
        close();
        batches.push_back(batch_of(wave));
        continue;
      }
      Access wave_access;
      for (const std::size_t node : wave) Access::merge(wave_access, object(node)->access());
      if (splits(batch_access, wave_access) || splits(wave_access, batch_access)) close();
      members.insert(members.end(), wave.begin(), wave.end());
      Access::merge(batch_access, wave_access);
      // A wave that writes the whole world may join earlier waves, but nothing after it enters the
      // same batch.
      if (wave_access.writes.contains(access_key::WholeWorld{})) close();
    }
    close();
  }

  // Re-expresses the edges as positions in the batch. Members {4, 1} with an edge 4->1 give
  // dependants {{1}, {}} and in-degrees {0, 1}.
  Batch batch_of(const std::vector<std::size_t>& members) const {
    Batch batch;
    std::unordered_map<std::size_t, std::size_t> position;
    for (std::size_t p = 0; p < members.size(); ++p) position.emplace(members[p], p);
    batch.dependants.resize(members.size());
    batch.in_degree.assign(members.size(), 0);
    for (std::size_t p = 0; p < members.size(); ++p) {
      for (const std::size_t next : graph_.successors(members[p])) {
        const auto found = position.find(next);
        // A successor outside lies in a later batch, so batch order already makes it wait. Implied
        // edges left out of the graph lose nothing either: a system between two members sits in a
        // wave between theirs, hence in this batch.
        if (found == position.end()) continue;
        batch.dependants[p].push_back(found->second);
        ++batch.in_degree[found->second];
      }
    }
    batch.members = to_system_indexes(members);
    return batch;
  }

  std::vector<std::size_t> to_system_indexes(const std::vector<std::size_t>& locals) const {
    std::vector<std::size_t> indexes;
    indexes.reserve(locals.size());
    for (const std::size_t local : locals) indexes.push_back(phase_systems_[local]);
    return indexes;
  }

  const std::vector<System>& systems_;
  Phase phase_;
  std::vector<std::size_t> phase_systems_;
  std::unordered_map<SystemLabel, std::vector<std::size_t>, SystemLabelHash> bearers_;
  OrderingGraph graph_;
};

}  // namespace

PhasePlan build_phase_plan(const std::vector<System>& systems, Phase phase, const std::vector<LabelOrder>& label_orders) {
  plan_builds.fetch_add(1, std::memory_order_relaxed);
  return PlanBuilder(systems, phase).build(label_orders);
}

std::uint64_t phase_plan_builds() { return plan_builds.load(std::memory_order_relaxed); }

}  // namespace vesk_ecs
