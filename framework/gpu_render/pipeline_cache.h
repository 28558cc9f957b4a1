#pragma once
// The one pipeline cache per device. A request names a shader program (label, WGSL source text,
// define set) and the fixed-function state; the cache returns the pipeline built before for an
// equal key, or builds it: the WGSL expanded (shader_defs.h), the shader module created or reused,
// the pipeline created, each GPU creation inside three error scopes so that a broken shader
// becomes an error value with a readable text instead of an uncaptured device fault.
//
// Keys: the WGSL source, the pipeline layout, the vertex buffer layouts and the driver-level
// pipeline cache are not part of a pipeline key; two requests equal in every key field receive
// the same pipeline. Shader modules are keyed by (name, defines, a 64-bit hash of the caller's
// WGSL source): a module that fails validation is still stored right after its creation, so a
// second identical request fails at pipeline creation, while a corrected source is another key
// and builds a new module. The source hash is taken only on a pipeline-cache miss, so a hit costs
// one key hash. Failed pipelines are never stored.
//
// A build is a poll-and-wake future whose only suspension points are the three awaited scope
// results of each stage. Within a stage, the three pushes (out-of-memory, internal, validation),
// the one creation and the three pops follow each other with no poll in between, so the scopes of
// two requests never interleave. The cache's mutex is held only around map lookups and inserts,
// never across expansion, creation or an await; two requests that miss on one key both build and
// the first insert wins.
//
// The failure texts are "shader {}: {}", "pipeline {} invalid: {}" and "pipeline {} unavailable:
// {}", with no tab or line feed inside them, so that each stays one line in a log.
//
// Dawn has no driver-level pipeline cache object, so "vesk-pipelines" is never made and requests
// carry none.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/base/hash.h"
#include "framework/base/waker.h"
#include "framework/gpu/gpu.h"
#include "framework/gpu_render/fault_capture.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/shader_defs.h"
#include "framework/render/error.h"

namespace vesk_render {

// What a failed request yields; the post-processing code names it `PipelineFailure`.
struct PipelineError {
  enum class Kind : std::uint8_t { unavailable, invalid, out_of_memory };
  Kind kind = Kind::invalid;
  std::string message;  // empty for out_of_memory
  bool operator==(const PipelineError&) const = default;
};
using PipelineFailure = PipelineError;

// The message, or "GPU out of memory" for an out-of-memory failure.
std::string to_string(const PipelineError& error);
// Out of memory becomes the GPU out-of-memory fault, invalid the validation fault carrying the
// message, unavailable "render unavailable: {}".
RenderError to_render_error(const PipelineError& error);

// A popped scope's record shown as "{class}: {message}".
std::string label_message_display(const ScopeError& error);

// The part of a render request a caller fills once per variant.
struct PipelineKey {
  std::vector<vesk_gpu::TextureFormat> color_formats;
  std::string label;  // the pipeline's and the shader module's name
  ShaderDefs defines = {};
  std::optional<vesk_gpu::TextureFormat> depth_format = {};
  std::uint32_t variant = 0;  // tells apart pipelines sharing label, defines and formats
  std::uint32_t sample_count = 1;
  bool operator==(const PipelineKey&) const = default;
};

struct RenderPipelineKey {
  PipelineKey key = {};
  std::string vertex_entry;
  std::optional<std::string> fragment_entry = {};
  std::vector<std::optional<vesk_gpu::ColorTargetState>> targets = {};
  vesk_gpu::PrimitiveState primitive = {};
  std::optional<vesk_gpu::DepthStencilState> depth_stencil = {};
  bool operator==(const RenderPipelineKey&) const = default;
};

struct ComputePipelineKey {
  std::string label;
  ShaderDefs defines = {};
  std::string entry_point;
  bool operator==(const ComputePipelineKey&) const = default;
};

struct ShaderModuleKey {
  std::string name;
  ShaderDefs defines = {};
  std::uint64_t source_hash = 0;
  bool operator==(const ShaderModuleKey&) const = default;
};

struct RenderPipelineRequest {
  PipelineKey key = {};
  std::string wgsl = {};
  vesk_gpu::PipelineLayoutHandle layout = {};  // empty: derived from the shaders
  std::vector<vesk_gpu::VertexBufferLayout> vertex_buffers = {};
  std::string vertex_entry = "vs_main";
  std::optional<std::string> fragment_entry = "fs_main";
  std::vector<std::optional<vesk_gpu::ColorTargetState>> targets = {};
  vesk_gpu::PrimitiveState primitive = {};
  std::optional<vesk_gpu::DepthStencilState> depth_stencil = {};
};

struct ComputePipelineRequest {
  ComputePipelineKey key;
  std::string wgsl = {};
  vesk_gpu::PipelineLayoutHandle layout = {};  // empty: derived from the shader
};

RenderPipelineKey render_pipeline_key(const RenderPipelineRequest& request);

// Keyed SipHash-1-3 with keys drawn once per process.
struct CacheKeyHash {
  std::uint64_t operator()(const RenderPipelineKey& key) const;
  std::uint64_t operator()(const ComputePipelineKey& key) const;
  std::uint64_t operator()(const ShaderModuleKey& key) const;
};

class PipelineCache {
 public:
  // One reference more to a stored object, or empty.
  std::optional<vesk_gpu::RenderPipelineHandle> find(const RenderPipelineKey& key) const;
  std::optional<vesk_gpu::ComputePipelineHandle> find(const ComputePipelineKey& key) const;
  std::optional<vesk_gpu::ShaderModuleHandle> find(const ShaderModuleKey& key) const;
  // Stores `made` unless an equal key is present; returns the stored object either way.
  vesk_gpu::RenderPipelineHandle insert(const RenderPipelineKey& key, vesk_gpu::RenderPipelineHandle made);
  vesk_gpu::ComputePipelineHandle insert(const ComputePipelineKey& key, vesk_gpu::ComputePipelineHandle made);
  vesk_gpu::ShaderModuleHandle insert(const ShaderModuleKey& key, vesk_gpu::ShaderModuleHandle made);

  std::size_t render_pipeline_count() const;
  std::size_t shader_module_count() const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<ShaderModuleKey, vesk_gpu::ShaderModuleHandle, CacheKeyHash> modules_;
  std::unordered_map<RenderPipelineKey, vesk_gpu::RenderPipelineHandle, CacheKeyHash> render_;
  std::unordered_map<ComputePipelineKey, vesk_gpu::ComputePipelineHandle, CacheKeyHash> compute_;
};

// The device's shared state: one store per device, made on first use (the context's per-type
// object cache).
struct DeviceSharedState {
  std::shared_ptr<PipelineCache> pipelines = std::make_shared<PipelineCache>();
};
std::shared_ptr<DeviceSharedState> device_shared_state(const GpuContext& context);
std::shared_ptr<PipelineCache> device_pipeline_cache(const GpuContext& context);

// The module for (name, defines, source), created on a miss from the expanded text and labelled
// with the name; an expansion error is "shader {}: {}". Makes no error scope of its own.
std::expected<vesk_gpu::ShaderModuleHandle, std::string> pipeline_cache_shader_module(
    PipelineCache& cache, const vesk_gpu::Device& device, std::string_view name, std::string_view wgsl,
    const ShaderDefs& defines);

// The render pipeline of `request` over `module`, made on the device as it is (no cache lookup,
// no error scope of its own). The multisample state comes from the key: count = its sample
// count, mask all bits, no alpha-to-coverage (vesk_gpu fixes the last two).
vesk_gpu::RenderPipelineHandle render_pipeline_create(const vesk_gpu::Device& device,
                                                      const RenderPipelineRequest& request,
                                                      const vesk_gpu::ShaderModuleHandle& module);

// The three scopes of one stage: popped in reverse of their push order (validation, internal,
// out-of-memory) and awaited in that order.
class StageScopes {
 public:
  // Pushes out-of-memory, internal and validation.
  static void push(const vesk_gpu::Device& device);
  // Pops all three at once.
  explicit StageScopes(const vesk_gpu::Device& device);
  // True once all three results are in; keeps `waker` on the first pending one.
  bool poll(const vesk::Waker& waker);
  // Out of memory first, then validation, then internal; nothing when no scope caught an error.
  std::optional<PipelineError> classify(std::string_view label) const;

 private:
  std::vector<ScopePopFuture> pops_;
  std::vector<std::optional<ScopeError>> results_;  // validation, internal, out-of-memory
};

// The caller keeps the device and the request alive until the build completes (or is dropped),
// so that a cache hit copies neither the WGSL text nor the device's handles.
template <class Key, class Request, class Pipeline>
class PipelineBuild {
 public:
  PipelineBuild(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device, const Request& request);
  // The pipeline or the failure once, else empty after keeping `waker`.
  std::optional<std::expected<Pipeline, PipelineError>> poll(const vesk::Waker& waker);

 private:
  enum class Stage : std::uint8_t { lookup, module_scopes, pipeline_scopes, done };
  std::shared_ptr<PipelineCache> cache_;
  const vesk_gpu::Device* device_;
  const Request* request_;
  Key key_;
  Stage stage_ = Stage::lookup;
  std::optional<StageScopes> scopes_;
  std::expected<vesk_gpu::ShaderModuleHandle, std::string> module_;
  Pipeline made_;
};

using RenderPipelineBuild =
    PipelineBuild<RenderPipelineKey, RenderPipelineRequest, vesk_gpu::RenderPipelineHandle>;
using ComputePipelineBuild =
    PipelineBuild<ComputePipelineKey, ComputePipelineRequest, vesk_gpu::ComputePipelineHandle>;

// A render pipeline from the cache, built on a miss.
RenderPipelineBuild create_pipeline_checked(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                            const RenderPipelineRequest& request);
// The same for a compute pipeline.
ComputePipelineBuild pipeline_build_poll(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                         const ComputePipelineRequest& request);

}  // namespace vesk_render
