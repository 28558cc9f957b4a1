#pragma once
// One frame's GPU work as named passes over versioned texture resources. Writing a resource makes
// a new version, and a pass that reads a version depends on the pass that made it, so the data
// flow is explicit and compile (render_graph_execute.h) can order, cull and alias from it.
//
// Recording never fails: a stale or foreign handle latches an error on its pass (only the first
// one per pass is kept) and compile reports the first latched error in pass order. Handles are
// plain values with no reference to their graph; a handle of another graph is caught only when its
// resource or version does not exist here.
//
// A graph lives for one frame and is consumed by render_graph_compile_execute.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "framework/gpu/gpu.h"
#include "framework/gpu/texture_format.h"

namespace vesk_render {

// Version 0 is the resource's content before any pass writes it.
struct GraphHandle {
  std::uint32_t resource = 0;
  std::uint32_t version = 0;
  bool operator==(const GraphHandle&) const = default;
};

struct GraphVersion {
  bool written_by_pass = false;  // false for version 0, the initial content
  std::uint32_t pass = 0;        // the writer; 0 for version 0
};

// A transient texture's description. Every field takes part in equality and in the hash, so that
// two resources share a pool texture only when they could use the same one.
struct GraphTextureDesc {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint32_t mip_level_count = 1;
  std::uint32_t sample_count = 1;
  vesk_gpu::TextureFormat format;
  vesk_gpu::c::WGPUFlags usage = 0;  // texture_usage bits
  bool operator==(const GraphTextureDesc&) const = default;
};
static_assert(sizeof(GraphTextureDesc) == 32);

struct GraphTextureDescHash {
  std::size_t operator()(const GraphTextureDesc& desc) const noexcept;
};

struct TransientResource {
  GraphTextureDesc desc;
};
// The owner provides the texture (RenderGraph::bind); an imported resource nobody binds only
// orders passes.
struct ImportedResource {};
using ResourceDesc = std::variant<TransientResource, ImportedResource>;

struct GraphResource {
  std::vector<GraphVersion> versions;  // entry v describes version v
  ResourceDesc descriptor;
  std::string name;  // in error texts and timer labels
};

struct ReadBeforeWrite {
  std::string pass;
  std::string resource;
  bool operator==(const ReadBeforeWrite&) const = default;
};
struct StaleWrite {
  std::string pass;
  std::string resource;
  bool operator==(const StaleWrite&) const = default;
};
struct ForeignHandle {
  std::string pass;
  bool operator==(const ForeignHandle&) const = default;
};
struct Cycle {
  std::vector<std::string> passes;  // in pass order
  bool operator==(const Cycle&) const = default;
};
// StaleWrite and ForeignHandle are latched while recording; ReadBeforeWrite and Cycle are found
// by compile.
using RenderGraphError = std::variant<ReadBeforeWrite, StaleWrite, ForeignHandle, Cycle>;

std::string render_graph_error_text(const RenderGraphError& error);

struct GraphPass {
  std::optional<RenderGraphError> error;  // the first recording error; later ones are dropped
  std::vector<GraphHandle> reads;         // in declaration order
  std::vector<GraphHandle> writes;        // the versions the pass produced, in declaration order
  std::string name;                       // kebab-case label: "ui-composite", "scene-viewports"
};

struct ResourceView {
  vesk_gpu::TextureViewHandle view;
  std::vector<vesk_gpu::TextureViewHandle> mip_views;  // empty for imported resources
};

// The resolver of one execution: resource index to view.
class GraphResources {
 public:
  void insert(std::uint32_t resource, ResourceView view);
  const ResourceView* find(std::uint32_t resource) const;

 private:
  std::vector<std::optional<ResourceView>> views_;
};

// What a pass body receives. The resolver is read-only while bodies run; each body has the
// encoder to itself while it runs.
struct PassContext {
  const vesk_gpu::Device& device;
  vesk_gpu::CommandEncoder& encoder;
  const GraphResources& resources;
};

// Runs once, with the pass's context; owns what it captured. A body that never runs (its pass is
// culled, or compile fails) is dropped with the graph.
using PassBody = std::move_only_function<void(PassContext&) &&>;

// Stores `error` on pass `pass` unless it has one already. A pass index beyond the list stops
// the program.
void latch_pass_error(std::vector<GraphPass>& passes, std::uint32_t pass, RenderGraphError error);

// The handles of a scene pass's target set: depth, and either the multisampled colour with its
// resolve target or one single-sampled colour.
struct MultisampledColor {
  GraphHandle msaa;
  GraphHandle resolve;
  bool operator==(const MultisampledColor&) const = default;
};
struct SingleSampledColor {
  GraphHandle color;
  bool operator==(const SingleSampledColor&) const = default;
};
struct SceneTargetHandles {
  GraphHandle depth;
  std::variant<SingleSampledColor, MultisampledColor> color;
  bool operator==(const SceneTargetHandles&) const = default;
};

inline constexpr std::string_view frame_target_name = "frame-target";

struct RenderGraph {
  std::vector<GraphResource> resources;  // indexed by a handle's resource index
  std::vector<GraphPass> passes;         // in the order they were added
  std::vector<PassBody> bodies;          // one per pass, same index; empty: no body
  std::unordered_map<std::uint32_t, vesk_gpu::TextureViewHandle> bound_views;  // imported resources

  // A resource with only its initial version; its first handle (new index, version 0).
  GraphHandle add_resource(std::string name, ResourceDesc descriptor);
  // The view that backs an imported resource; a later bind of the same index replaces it.
  void bind(std::uint32_t resource, vesk_gpu::TextureViewHandle view);
  // The imported resource "frame-target" bound to `view`.
  GraphHandle import_frame_target(vesk_gpu::TextureViewHandle view);
  // A pass with no reads, writes, error or body; its index.
  std::uint32_t add_pass(std::string name);
  // The pass's body, which then runs when the pass is scheduled.
  void set_body(std::uint32_t pass, PassBody body);

  // Declares that `pass` reads `handle`; any existing version may be read, whether it has content
  // is compile's question.
  void read(std::uint32_t pass, GraphHandle handle);
  // Declares that `pass` writes `handle`, which must be the resource's newest version, and returns
  // the new version's handle; a refused write returns `handle` unchanged.
  GraphHandle write(std::uint32_t pass, GraphHandle handle);
  // Writes the depth handle, then the colour handles; the set with every handle at its new version.
  SceneTargetHandles write_targets(std::uint32_t pass, const SceneTargetHandles& targets);

 private:
  bool exists(GraphHandle handle) const;
  void check_pass(std::uint32_t pass) const;
};

}  // namespace vesk_render
