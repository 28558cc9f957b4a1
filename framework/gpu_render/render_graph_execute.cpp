#include "framework/gpu_render/render_graph_execute.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <tuple>

#include "framework/base/fatal.h"

namespace vesk_render {

std::size_t TransientPool::texture_count() const {
  std::size_t count = 0;
  for (const auto& [desc, list] : textures) count += list.size();
  return count;
}

void GraphResources::insert(std::uint32_t resource, ResourceView view) {
  if (resource >= views_.size()) views_.resize(std::size_t{resource} + 1);
  views_[resource] = std::move(view);
}

const ResourceView* GraphResources::find(std::uint32_t resource) const {
  if (resource >= views_.size() || !views_[resource]) return nullptr;
  return &*views_[resource];
}

const ResourceView& graph_bound_resource(const GraphResources& resources, std::uint32_t resource) {
  const ResourceView* view = resources.find(resource);
  if (view == nullptr) vesk::fatal("render graph: this resource is ordered by the graph but bound by its owner");
  return *view;
}

namespace {

bool is_imported(const GraphResource& resource) {
  return std::holds_alternative<ImportedResource>(resource.descriptor);
}

struct Slot {
  GraphTextureDesc desc;
  std::uint32_t last = 0;  // the last position that uses it
};

struct Plan {
  std::vector<std::uint32_t> order;  // pass indices
  std::vector<Slot> slots;
  std::vector<std::optional<std::uint32_t>> slot_of;  // per resource
  std::uint32_t culled = 0;
};

// The passes each pass must follow: the writers of what it reads, the previous writer of what it
// writes, and the other readers of the version it overwrites; sorted, without duplicates. A pass
// that reads or overwrites its own output keeps itself in its list (compile reports the cycle).
std::vector<std::vector<std::uint32_t>> dependencies_of(const RenderGraph& graph) {
  // The readers of every version, found through a flat index: version v of resource r sits at
  // first_version[r] + v.
  std::vector<std::size_t> first_version(graph.resources.size());
  std::size_t versions = 0;
  for (std::size_t r = 0; r < graph.resources.size(); ++r) {
    first_version[r] = versions;
    versions += graph.resources[r].versions.size();
  }
  std::vector<std::vector<std::uint32_t>> readers(versions);
  for (std::uint32_t p = 0; p < graph.passes.size(); ++p) {
    for (const GraphHandle& read : graph.passes[p].reads) {
      readers[first_version[read.resource] + read.version].push_back(p);
    }
  }
  std::vector<std::vector<std::uint32_t>> deps(graph.passes.size());
  for (std::uint32_t p = 0; p < graph.passes.size(); ++p) {
    std::vector<std::uint32_t>& list = deps[p];
    for (const GraphHandle& read : graph.passes[p].reads) {
      const GraphVersion& version = graph.resources[read.resource].versions[read.version];
      if (version.written_by_pass) list.push_back(version.pass);
    }
    for (const GraphHandle& write : graph.passes[p].writes) {
      const GraphVersion& previous = graph.resources[write.resource].versions[write.version - 1];
      if (previous.written_by_pass) list.push_back(previous.pass);
      for (std::uint32_t reader : readers[first_version[write.resource] + write.version - 1]) {
        if (reader != p) list.push_back(reader);
      }
    }
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  return deps;
}

std::expected<Plan, RenderGraphError> compile(const RenderGraph& graph) {
  // 1. Recording errors, the first pass's first.
  for (const GraphPass& pass : graph.passes) {
    if (pass.error) return std::unexpected(*pass.error);
  }
  // 2. Every read has content: version 0 of a transient has none.
  for (const GraphPass& pass : graph.passes) {
    for (const GraphHandle& read : pass.reads) {
      const GraphResource& resource = graph.resources[read.resource];
      if (read.version == 0 && !is_imported(resource)) {
        return std::unexpected(ReadBeforeWrite{pass.name, resource.name});
      }
    }
  }
  const std::size_t pass_count = graph.passes.size();
  const std::vector<std::vector<std::uint32_t>> deps = dependencies_of(graph);

  // 4, 5. Keep what reaches an imported resource: the passes that write one, and everything they
  // depend on.
  std::vector<bool> kept(pass_count, false);
  std::vector<std::uint32_t> stack;
  for (std::uint32_t p = 0; p < pass_count; ++p) {
    const auto& writes = graph.passes[p].writes;
    const bool root = std::any_of(writes.begin(), writes.end(),
                                  [&](const GraphHandle& w) { return is_imported(graph.resources[w.resource]); });
    if (root && !kept[p]) {
      kept[p] = true;
      stack.push_back(p);
    }
  }
  while (!stack.empty()) {
    const std::uint32_t p = stack.back();
    stack.pop_back();
    for (std::uint32_t d : deps[p]) {
      if (!kept[d]) {
        kept[d] = true;
        stack.push_back(d);
      }
    }
  }

  // 6. Order: among the passes ready at the same time, the one added first runs first.
  std::vector<std::uint32_t> waiting(pass_count, 0);
  std::vector<std::vector<std::uint32_t>> dependants(pass_count);
  std::uint32_t kept_count = 0;
  std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> ready;
  for (std::uint32_t p = 0; p < pass_count; ++p) {
    if (!kept[p]) continue;
    ++kept_count;
    for (std::uint32_t d : deps[p]) {
      if (!kept[d]) continue;
      ++waiting[p];
      dependants[d].push_back(p);
    }
    if (waiting[p] == 0) ready.push(p);
  }
  Plan plan;
  plan.culled = static_cast<std::uint32_t>(pass_count) - kept_count;
  plan.order.reserve(kept_count);
  while (!ready.empty()) {
    const std::uint32_t p = ready.top();
    ready.pop();
    plan.order.push_back(p);
    for (std::uint32_t dependant : dependants[p]) {
      if (--waiting[dependant] == 0) ready.push(dependant);
    }
  }
  // 7. What never became ready is a cycle, or waits on one.
  if (plan.order.size() < kept_count) {
    Cycle cycle;
    for (std::uint32_t p = 0; p < pass_count; ++p) {
      if (kept[p] && waiting[p] != 0) cycle.passes.push_back(graph.passes[p].name);
    }
    return std::unexpected(std::move(cycle));
  }

  // 8. Lifetimes, as positions in the order.
  struct Lifetime {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
  };
  std::vector<std::optional<Lifetime>> lifetimes(graph.resources.size());
  const auto use = [&lifetimes](std::uint32_t resource, std::uint32_t position) {
    auto& lifetime = lifetimes[resource];
    if (!lifetime) lifetime = Lifetime{position, position};
    lifetime->first = std::min(lifetime->first, position);
    lifetime->last = std::max(lifetime->last, position);
  };
  for (std::uint32_t position = 0; position < plan.order.size(); ++position) {
    const GraphPass& pass = graph.passes[plan.order[position]];
    for (const GraphHandle& read : pass.reads) use(read.resource, position);
    for (const GraphHandle& write : pass.writes) use(write.resource, position);
  }

  // 9. Slots, first fit in creation order; a slot freed at position i is free from i + 1 on.
  std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> intervals;
  for (std::uint32_t r = 0; r < graph.resources.size(); ++r) {
    if (lifetimes[r] && !is_imported(graph.resources[r])) {
      intervals.emplace_back(lifetimes[r]->first, lifetimes[r]->last, r);
    }
  }
  std::sort(intervals.begin(), intervals.end());
  plan.slot_of.assign(graph.resources.size(), std::nullopt);
  for (const auto& [first, last, resource] : intervals) {
    const GraphTextureDesc& desc = std::get<TransientResource>(graph.resources[resource].descriptor).desc;
    std::optional<std::uint32_t> chosen;
    for (std::uint32_t s = 0; s < plan.slots.size(); ++s) {
      if (plan.slots[s].desc == desc && plan.slots[s].last < first) {
        chosen = s;
        break;
      }
    }
    if (!chosen) {
      chosen = static_cast<std::uint32_t>(plan.slots.size());
      plan.slots.push_back(Slot{desc, last});
    }
    plan.slots[*chosen].last = last;
    plan.slot_of[resource] = chosen;
  }
  return plan;
}

PoolTexture make_pool_texture(const vesk_gpu::Device& device, const GraphTextureDesc& desc) {
  const std::optional<vesk_gpu::c::WGPUTextureFormat> format = vesk_gpu::to_c(desc.format);
  PoolTexture made;
  made.texture = device.create_texture({.label = "graph-transient",
                                        .usage = desc.usage,
                                        .width = desc.width,
                                        .height = desc.height,
                                        .format = format.value_or(vesk_gpu::c::WGPUTextureFormat{}),
                                        .sample_count = desc.sample_count,
                                        .mip_level_count = desc.mip_level_count});
  made.view = vesk_gpu::create_view(made.texture);
  made.mip_views.reserve(desc.mip_level_count);
  for (std::uint32_t level = 0; level < desc.mip_level_count; ++level) {
    made.mip_views.push_back(vesk_gpu::create_view(made.texture, level, 1));
  }
  return made;
}

}  // namespace

std::expected<RenderGraphStats, RenderGraphError> render_graph_compile_execute(RenderGraph graph,
                                                                               const vesk_gpu::Device& device,
                                                                               vesk_gpu::CommandEncoder& encoder,
                                                                               TransientPool& pool,
                                                                               const PassTimingContext& timing) {
  auto compiled = compile(graph);
  if (!compiled) return std::unexpected(std::move(compiled.error()));
  const Plan& plan = *compiled;

  // 10. The pool holds at least as many textures of each description as there are slots of it;
  // slot k of a description takes its k-th texture.
  ++pool.frame;
  std::vector<std::uint32_t> number_in_desc(plan.slots.size());
  std::unordered_map<GraphTextureDesc, std::uint32_t, GraphTextureDescHash> slots_per_desc;
  for (std::uint32_t s = 0; s < plan.slots.size(); ++s) number_in_desc[s] = slots_per_desc[plan.slots[s].desc]++;
  for (const auto& [desc, count] : slots_per_desc) {
    std::vector<PoolTexture>& list = pool.textures[desc];
    while (list.size() < count) list.push_back(make_pool_texture(device, desc));
    for (std::uint32_t i = 0; i < count; ++i) list[i].last_used = pool.frame;
  }
  // 11. A texture survives one execution without use and is released after the second.
  for (auto it = pool.textures.begin(); it != pool.textures.end();) {
    std::erase_if(it->second, [&pool](const PoolTexture& t) { return pool.frame - t.last_used > 1; });
    it = it->second.empty() ? pool.textures.erase(it) : std::next(it);
  }

  // 12. The resolver: the owners' views, then the pool textures of the slots.
  GraphResources resources;
  // A view bound to an index this graph never declared names nothing a pass could be ordered by.
  for (auto& [resource, view] : graph.bound_views) {
    if (resource < graph.resources.size()) resources.insert(resource, ResourceView{view, {}});
  }
  std::uint32_t transient_resources = 0;
  for (std::uint32_t r = 0; r < plan.slot_of.size(); ++r) {
    if (!plan.slot_of[r]) continue;
    ++transient_resources;
    const std::uint32_t slot = *plan.slot_of[r];
    const PoolTexture& texture = pool.textures.at(plan.slots[slot].desc)[number_in_desc[slot]];
    resources.insert(r, ResourceView{texture.view, texture.mip_views});
  }

  // 13. Each body once, in order, each followed by its timestamp.
  PassContext context{device, encoder, resources};
  for (std::uint32_t p : plan.order) {
    if (p < graph.bodies.size()) {
      if (PassBody body = std::move(graph.bodies[p])) std::move(body)(context);
    }
    if (timing.timer != nullptr && timing.slot) {
      timing.timer->write(encoder, *timing.slot, timing.label_prefix + graph.passes[p].name);
    }
  }
  return RenderGraphStats{static_cast<std::uint32_t>(plan.order.size()), plan.culled, transient_resources,
                          static_cast<std::uint32_t>(plan.slots.size())};
}

}  // namespace vesk_render
