/*
 * Records render passes and the versions of the resources they read and write. Each accepted write
 * appends a version and returns a handle to it, which the caller must hand to the next writer. A
 * bad handle does not stop the program: the pass keeps the error and the access is not recorded. A
 * pass index out of range does stop it.
 */
#include "framework/gpu_render/render_graph.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "framework/base/fatal.h"
#include "framework/base/hash.h"
#include "framework/base/overloaded.h"

namespace vesk_render {

std::size_t GraphTextureDescHash::operator()(const GraphTextureDesc& desc) const noexcept {
  vesk::Fnv1a64 hash;
  const auto word = [&hash](std::uint64_t value) {
    char bytes[8];
    // Shifting puts the low byte first on every machine, so the hash does not depend on the
    // processor's byte order.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
    hash.write(std::string_view(bytes, 8));
  };
  word(desc.width);
  word(desc.height);
  word(desc.mip_level_count);
  word(desc.sample_count);
  // Block and channel tell formats apart only for ASTC (TextureFormat's equality).
  const bool astc = desc.format.kind == vesk_gpu::FormatKind::astc;
  // Packs the format into one word: the kind in the low bits, the block from bit 8 and the channel
  // from bit 16. For other kinds block and channel must stay out, or two equal descriptions could
  // hash differently.
  word(static_cast<std::uint64_t>(desc.format.kind) |
       (astc ? (static_cast<std::uint64_t>(desc.format.block) << 8) |
                   (static_cast<std::uint64_t>(desc.format.channel) << 16)
             : 0));
  word(desc.usage);
  return static_cast<std::size_t>(hash.finish());
}

std::string render_graph_error_text(const RenderGraphError& error) {
  return std::visit(
      vesk::Overloaded{
          [](const ReadBeforeWrite& e) {
            return fmt::format(
                "pass `{}` reads `{}` before any pass writes it; write it in an earlier pass or import it", e.pass,
                e.resource);
          },
          [](const StaleWrite& e) {
            return fmt::format("pass `{}` writes an old version of `{}`; write the handle the previous writer returned",
                               e.pass, e.resource);
          },
          [](const ForeignHandle& e) { return fmt::format("pass `{}` uses a handle from another graph", e.pass); },
          [](const Cycle& e) {
            return fmt::format("render graph passes form a cycle: {}", fmt::join(e.passes, " -> "));
          },
      },
      error);
}

namespace {

[[noreturn]] void pass_out_of_range(std::uint32_t pass, std::size_t count) {
  vesk::fatal(fmt::format("render graph: pass index {} is out of range for {} passes", pass, count));
}

}  // namespace

// The first error of a pass is kept and later ones are dropped, as they often follow from it.
void latch_pass_error(std::vector<GraphPass>& passes, std::uint32_t pass, RenderGraphError error) {
  if (pass >= passes.size()) pass_out_of_range(pass, passes.size());
  if (!passes[pass].error) passes[pass].error = std::move(error);
}

GraphHandle RenderGraph::add_resource(std::string name, ResourceDesc descriptor) {
  const auto index = static_cast<std::uint32_t>(resources.size());
  // The list starts with one entry, so version 0 exists and can be read or written before any pass
  // has touched the resource.
  resources.push_back(GraphResource{{GraphVersion{}}, descriptor, std::move(name)});
  return {index, 0};
}

// Binding a resource again replaces its earlier view.
void RenderGraph::bind(std::uint32_t resource, vesk_gpu::TextureViewHandle view) {
  bound_views.insert_or_assign(resource, std::move(view));
}

GraphHandle RenderGraph::import_frame_target(vesk_gpu::TextureViewHandle view) {
  const GraphHandle handle = add_resource(std::string(frame_target_name), ImportedResource{});
  bind(handle.resource, std::move(view));
  return handle;
}

std::uint32_t RenderGraph::add_pass(std::string name) {
  const auto index = static_cast<std::uint32_t>(passes.size());
  passes.push_back(GraphPass{std::nullopt, {}, {}, std::move(name)});
  // Adds an empty body so that passes and bodies stay the same length and share one index.
  bodies.emplace_back();
  return index;
}

void RenderGraph::set_body(std::uint32_t pass, PassBody body) {
  check_pass(pass);
  bodies[pass] = std::move(body);
}

bool RenderGraph::exists(GraphHandle handle) const {
  // The resource index is tested first, because it is used to reach the version list.
  return handle.resource < resources.size() && handle.version < resources[handle.resource].versions.size();
}

void RenderGraph::check_pass(std::uint32_t pass) const {
  if (pass >= passes.size()) pass_out_of_range(pass, passes.size());
}

// Any existing version may be read, even one that has since been overwritten; only writes insist
// on the newest.
void RenderGraph::read(std::uint32_t pass, GraphHandle handle) {
  check_pass(pass);
  if (!exists(handle)) {
    latch_pass_error(passes, pass, ForeignHandle{passes[pass].name});
    return;
  }
  passes[pass].reads.push_back(handle);
}

GraphHandle RenderGraph::write(std::uint32_t pass, GraphHandle handle) {
  check_pass(pass);
  if (!exists(handle)) {
    latch_pass_error(passes, pass, ForeignHandle{passes[pass].name});
    return handle;
  }
  GraphResource& resource = resources[handle.resource];
  // Only the newest version may be written. With versions 0 and 1 present the size is 2, so handle
  // version 1 passes and version 0 is stale. This keeps the versions in a single line without
  // branches.
  if (handle.version + 1 != resource.versions.size()) {
    latch_pass_error(passes, pass, StaleWrite{passes[pass].name, resource.name});
    return handle;
  }
  // The new entry lands at index handle.version + 1, which the check above has shown to be the old
  // size, and it notes the pass that wrote it.
  resource.versions.push_back(GraphVersion{true, pass});
  const GraphHandle written{handle.resource, handle.version + 1};
  passes[pass].writes.push_back(written);
  return written;
}

// Works on a copy, so the caller's handles still name the old versions. A refused write returns
// its handle unchanged, and the remaining targets are still tried.
SceneTargetHandles RenderGraph::write_targets(std::uint32_t pass, const SceneTargetHandles& targets) {
  SceneTargetHandles written = targets;
  // Depth goes first, which sets the order in the pass's write list and decides which error is
  // kept if several targets are refused.
  written.depth = write(pass, targets.depth);
  std::visit(vesk::Overloaded{
                 [&](SingleSampledColor& single) { single.color = write(pass, single.color); },
                 [&](MultisampledColor& multi) {
                   multi.msaa = write(pass, multi.msaa);
                   multi.resolve = write(pass, multi.resolve);
                 },
             },
             written.color);
  return written;
}

}  // namespace vesk_render
