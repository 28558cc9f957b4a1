/*
 * Builds render and compute pipelines in steps that never block, and shares the results through
 * maps guarded by one mutex. A build looks up its key, creates the shader module and then the
 * pipeline, each inside its own set of error scopes, and returns empty from poll until those
 * scopes have reported. A pipeline enters the cache only after its scopes came back without an
 * error. The hashers feed the key fields to a hash seeded per process, and the find and insert
 * overloads are the only way the builds reach the maps.
 */
#include "framework/gpu_render/pipeline_cache.h"

#include <bit>
#include <random>

#include <fmt/format.h>

#include "framework/base/fatal.h"

namespace vesk_render {

std::string to_string(const PipelineError& error) {
  // An out-of-memory error from StageScopes::classify carries an empty message, hence the fixed
  // text.
  return error.kind == PipelineError::Kind::out_of_memory ? std::string("GPU out of memory") : error.message;
}

RenderError to_render_error(const PipelineError& error) {
  switch (error.kind) {
    case PipelineError::Kind::out_of_memory: return GpuFault(OutOfMemory{});
    case PipelineError::Kind::invalid: return GpuFault(Validation{error.message});
    // Leaves the switch for the return below it, so each kind has its own case and the function
    // still returns on every path.
    case PipelineError::Kind::unavailable: break;
  }
  return Unavailable{error.message};
}

std::string label_message_display(const ScopeError& error) {
  return fmt::format("{}: {}", error.error_class, error.message);
}

// The shader text, the layout and the vertex buffers of a request stay out of the key. Requests
// that differ only in those get the same cached pipeline, so a label, a define or a variant has to
// tell them apart.
RenderPipelineKey render_pipeline_key(const RenderPipelineRequest& request) {
  return {request.key,     request.vertex_entry, request.fragment_entry, request.targets, request.primitive,
          request.depth_stencil};
}

namespace {

// Drawn once per process, so that nobody outside can aim keys at one bucket.
const std::pair<std::uint64_t, std::uint64_t>& hash_seeds() {
  // Initialising a function-local static is thread-safe, and one fixed pair keeps the hash of a
  // key constant for the life of the maps. The hashes differ between runs, so they must not be
  // stored or compared across processes.
  static const std::pair<std::uint64_t, std::uint64_t> seeds = [] {
    std::random_device device;
    // std::random_device yields 32 bits a call, so two calls make up each 64-bit seed.
    const auto draw = [&device] { return (std::uint64_t{device()} << 32) | device(); };
    const std::uint64_t first = draw();
    return std::pair(first, draw());
  }();
  return seeds;
}

vesk::SipHash13 seeded_hasher() { return vesk::SipHash13(hash_seeds().first, hash_seeds().second); }

// The length goes first so that neighbouring texts cannot run together: "ab" then "c" would
// otherwise feed the same bytes as "a" then "bc".
void write_text(vesk::SipHash13& h, std::string_view text) {
  h.write_u64(text.size());
  h.write(text);
}

template <class Enum>
void write_enum(vesk::SipHash13& h, Enum value) {
  h.write_u32(static_cast<std::uint32_t>(value));
}

// Equal floats hash equally: both zeros as one.
void write_float(vesk::SipHash13& h, float value) {
  // 0.0 and -0.0 compare equal but have the bits 0 and 0x80000000. Hashing the raw bits would put
  // equal keys in different buckets and make a lookup miss.
  h.write_u32(value == 0.0f ? 0u : std::bit_cast<std::uint32_t>(value));
}

void write_format(vesk::SipHash13& h, const vesk_gpu::TextureFormat& format) {
  write_enum(h, format.kind);
  // Block and channel are fed for ASTC formats alone. Leaving them out elsewhere can at worst
  // cause a collision, which the map's equality test settles.
  if (format.kind == vesk_gpu::FormatKind::astc) {
    write_enum(h, format.block);
    write_enum(h, format.channel);
  }
}

template <class T, class Write>
void write_optional(vesk::SipHash13& h, const std::optional<T>& value, Write write) {
  // The presence flag separates an empty value from a present zero: an empty optional bool feeds
  // 0, false feeds 1 then 0, and true feeds 1 then 1.
  h.write_u32(value ? 1 : 0);
  if (value) write(*value);
}

void write_blend(vesk::SipHash13& h, const vesk_gpu::BlendComponent& b) {
  write_enum(h, b.src_factor);
  write_enum(h, b.dst_factor);
  write_enum(h, b.operation);
}

void write_stencil(vesk::SipHash13& h, const vesk_gpu::StencilFaceState& face) {
  write_enum(h, face.compare);
  write_enum(h, face.fail_op);
  write_enum(h, face.depth_fail_op);
  write_enum(h, face.pass_op);
}

}  // namespace

// Feeds the key in a fixed order, with a count before each list so that its elements cannot be
// taken for the fields after it. A field left out here only adds collisions, but feeding anything
// the key's equality ignores would split equal keys and create duplicate pipelines.
std::uint64_t CacheKeyHash::operator()(const RenderPipelineKey& key) const {
  vesk::SipHash13 h = seeded_hasher();
  h.write_u64(key.key.color_formats.size());
  for (const auto& format : key.key.color_formats) write_format(h, format);
  write_text(h, key.key.label);
  key.key.defines.hash_into(h);
  write_optional(h, key.key.depth_format, [&](const auto& f) { write_format(h, f); });
  h.write_u32(key.key.variant);
  h.write_u32(key.key.sample_count);
  write_text(h, key.vertex_entry);
  write_optional(h, key.fragment_entry, [&](const std::string& entry) { write_text(h, entry); });
  h.write_u64(key.targets.size());
  for (const auto& target : key.targets) {
    write_optional(h, target, [&](const vesk_gpu::ColorTargetState& t) {
      write_format(h, t.format);
      write_optional(h, t.blend, [&](const vesk_gpu::BlendState& b) {
        write_blend(h, b.color);
        write_blend(h, b.alpha);
      });
      h.write_u64(t.write_mask);
    });
  }
  const vesk_gpu::PrimitiveState& p = key.primitive;
  write_enum(h, p.topology);
  write_optional(h, p.strip_index_format, [&](auto f) { write_enum(h, f); });
  write_enum(h, p.front_face);
  write_optional(h, p.cull_mode, [&](auto m) { write_enum(h, m); });
  h.write_u32(p.unclipped_depth ? 1 : 0);
  write_optional(h, key.depth_stencil, [&](const vesk_gpu::DepthStencilState& d) {
    write_format(h, d.format);
    write_optional(h, d.depth_write_enabled, [&](bool b) { h.write_u32(b ? 1 : 0); });
    write_optional(h, d.depth_compare, [&](auto f) { write_enum(h, f); });
    write_stencil(h, d.stencil_front);
    write_stencil(h, d.stencil_back);
    h.write_u32(d.stencil_read_mask);
    h.write_u32(d.stencil_write_mask);
    // The bias is signed; the cast wraps negative values to distinct unsigned ones, so -1 feeds
    // 0xffffffff.
    h.write_u32(static_cast<std::uint32_t>(d.depth_bias));
    write_float(h, d.depth_bias_slope_scale);
    write_float(h, d.depth_bias_clamp);
  });
  return h.finish();
}

std::uint64_t CacheKeyHash::operator()(const ComputePipelineKey& key) const {
  vesk::SipHash13 h = seeded_hasher();
  write_text(h, key.label);
  key.defines.hash_into(h);
  write_text(h, key.entry_point);
  return h.finish();
}

std::uint64_t CacheKeyHash::operator()(const ShaderModuleKey& key) const {
  vesk::SipHash13 h = seeded_hasher();
  write_text(h, key.name);
  key.defines.hash_into(h);
  // The source text counts through its 64-bit hash alone, which spares the map from storing and
  // comparing whole shaders.
  h.write_u64(key.source_hash);
  return h.finish();
}

namespace {

// Returns a copy of the handle, made while the lock is held. A reference into the map would be
// used after the lock is gone, while another thread may be changing the map.
template <class Map, class Key>
auto find_in(std::mutex& mutex, const Map& map, const Key& key) -> std::optional<typename Map::mapped_type> {
  std::lock_guard lock(mutex);
  const auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

// The first entry under a key stays. Two builds can both miss and both create the object; the
// later insert then gets the earlier handle back and its own is dropped. Callers must go on with
// the returned handle, not the one they passed in, so that all of them share one object.
template <class Map, class Key>
typename Map::mapped_type insert_into(std::mutex& mutex, Map& map, const Key& key, typename Map::mapped_type made) {
  std::lock_guard lock(mutex);
  return map.try_emplace(key, std::move(made)).first->second;
}

}  // namespace

std::optional<vesk_gpu::RenderPipelineHandle> PipelineCache::find(const RenderPipelineKey& key) const {
  return find_in(mutex_, render_, key);
}
std::optional<vesk_gpu::ComputePipelineHandle> PipelineCache::find(const ComputePipelineKey& key) const {
  return find_in(mutex_, compute_, key);
}
std::optional<vesk_gpu::ShaderModuleHandle> PipelineCache::find(const ShaderModuleKey& key) const {
  return find_in(mutex_, modules_, key);
}
vesk_gpu::RenderPipelineHandle PipelineCache::insert(const RenderPipelineKey& key,
                                                     vesk_gpu::RenderPipelineHandle made) {
  return insert_into(mutex_, render_, key, std::move(made));
}
vesk_gpu::ComputePipelineHandle PipelineCache::insert(const ComputePipelineKey& key,
                                                      vesk_gpu::ComputePipelineHandle made) {
  return insert_into(mutex_, compute_, key, std::move(made));
}
vesk_gpu::ShaderModuleHandle PipelineCache::insert(const ShaderModuleKey& key, vesk_gpu::ShaderModuleHandle made) {
  return insert_into(mutex_, modules_, key, std::move(made));
}

std::size_t PipelineCache::render_pipeline_count() const {
  std::lock_guard lock(mutex_);
  return render_.size();
}
std::size_t PipelineCache::shader_module_count() const {
  std::lock_guard lock(mutex_);
  return modules_.size();
}

std::shared_ptr<DeviceSharedState> device_shared_state(const GpuContext& context) {
  return context.objects.get_or_create<DeviceSharedState>([] { return std::make_shared<DeviceSharedState>(); });
}

// The returned pointer shares ownership, so a build that holds it keeps the cache alive by itself.
std::shared_ptr<PipelineCache> device_pipeline_cache(const GpuContext& context) {
  return device_shared_state(context)->pipelines;
}

std::expected<vesk_gpu::ShaderModuleHandle, std::string> pipeline_cache_shader_module(
    PipelineCache& cache, const vesk_gpu::Device& device, std::string_view name, std::string_view wgsl,
    const ShaderDefs& defines) {
  // FNV-1a of the caller's text: the module key's third field (see the header).
  ShaderModuleKey key{std::string(name), defines, vesk::fnv1a_64(wgsl)};
  if (auto hit = cache.find(key)) return *std::move(hit);
  auto expanded = preprocess_shader(wgsl, defines);
  // A preprocessing failure is reported as text and nothing reaches the device or the cache.
  // Errors of the creation below do not come back through this result; they show up in the error
  // scopes the caller has pushed.
  if (!expanded) return std::unexpected(fmt::format("shader {}: {}", name, to_string(expanded.error())));
  vesk_gpu::ShaderModuleHandle made = device.create_shader_module({std::string(name), *std::move(expanded)});
  return cache.insert(key, std::move(made));
}

// Scopes form a stack on the device, so this order fixes the order of the results: validation,
// pushed last, is popped first. Each push must be matched by constructing one StageScopes, or the
// scopes of later work would be paired wrongly.
void StageScopes::push(const vesk_gpu::Device& device) {
  device.push_error_scope(vesk_gpu::ErrorFilter::out_of_memory);
  device.push_error_scope(vesk_gpu::ErrorFilter::internal);
  device.push_error_scope(vesk_gpu::ErrorFilter::validation);
}

StageScopes::StageScopes(const vesk_gpu::Device& device) {
  pops_.reserve(3);
  // All three pops are requested at once in the constructor, which closes the scopes right after
  // the guarded call; only waiting for their results is left to poll.
  for (int i = 0; i < 3; ++i) pops_.push_back(pop_error_scope_boxed(device));
}

bool StageScopes::poll(const vesk::Waker& waker) {
  while (results_.size() < pops_.size()) {
    // The number of results so far is also the index of the next pop, so a later call resumes at
    // the one still pending and never polls a finished one again.
    std::optional<std::optional<ScopeError>> result = pops_[results_.size()].poll(waker);
    if (!result) return false;
    results_.push_back(*std::move(result));
  }
  return true;
}

// Valid only after poll has returned true, since at() throws while a result is missing. The
// indices follow the pop order, the reverse of the push order. When several scopes caught
// something, out of memory wins over validation, and validation over internal.
std::optional<PipelineError> StageScopes::classify(std::string_view label) const {
  const std::optional<ScopeError>& validation = results_.at(0);
  const std::optional<ScopeError>& internal = results_.at(1);
  const std::optional<ScopeError>& out_of_memory = results_.at(2);
  if (out_of_memory) return PipelineError{PipelineError::Kind::out_of_memory, {}};
  if (validation) {
    return PipelineError{PipelineError::Kind::invalid,
                         fmt::format("pipeline {} invalid: {}", label, label_message_display(*validation))};
  }
  if (internal) {
    return PipelineError{PipelineError::Kind::unavailable,
                         fmt::format("pipeline {} unavailable: {}", label, label_message_display(*internal))};
  }
  return std::nullopt;
}

vesk_gpu::RenderPipelineHandle render_pipeline_create(const vesk_gpu::Device& device,
                                                      const RenderPipelineRequest& request,
                                                      const vesk_gpu::ShaderModuleHandle& module) {
  return device.create_render_pipeline({
      .label = request.key.label,
      .module = module,
      .vertex_entry_point = request.vertex_entry,
      .fragment_entry_point = request.fragment_entry,
      .layout = request.layout,
      .targets = request.targets,
      .vertex_buffers = request.vertex_buffers,
      .primitive = request.primitive,
      .depth_stencil = request.depth_stencil,
      .sample_count = request.key.sample_count,
  });
}

namespace {

// These overloads hide the differences between the render and compute types, so that the single
// PipelineBuild template below can serve both.
const std::string& label_of(const RenderPipelineKey& key) { return key.key.label; }
const std::string& label_of(const ComputePipelineKey& key) { return key.label; }
const ShaderDefs& defines_of(const RenderPipelineKey& key) { return key.key.defines; }
const ShaderDefs& defines_of(const ComputePipelineKey& key) { return key.defines; }
RenderPipelineKey key_of(const RenderPipelineRequest& request) { return render_pipeline_key(request); }
ComputePipelineKey key_of(const ComputePipelineRequest& request) { return request.key; }

vesk_gpu::RenderPipelineHandle create_pipeline(const vesk_gpu::Device& device, const RenderPipelineRequest& request,
                                               const vesk_gpu::ShaderModuleHandle& module) {
  return render_pipeline_create(device, request, module);
}

vesk_gpu::ComputePipelineHandle create_pipeline(const vesk_gpu::Device& device, const ComputePipelineRequest& request,
                                                const vesk_gpu::ShaderModuleHandle& module) {
  return device.create_compute_pipeline({request.key.label, module, request.key.entry_point, request.layout});
}

}  // namespace

// Device and request are kept as addresses and not copied, so both must outlive the build. Passing
// a temporary request would leave a dangling pointer for the first poll.
template <class Key, class Request, class Pipeline>
PipelineBuild<Key, Request, Pipeline>::PipelineBuild(std::shared_ptr<PipelineCache> cache,
                                                     const vesk_gpu::Device& device, const Request& request)
    : cache_(std::move(cache)), device_(&device), request_(&request), key_(key_of(request)) {}

template <class Key, class Request, class Pipeline>
std::optional<std::expected<Pipeline, PipelineError>> PipelineBuild<Key, Request, Pipeline>::poll(
    const vesk::Waker& waker) {
  // Each finished stage loops straight into the next, so one poll can run through several stages,
  // or the whole build, when the scope results are already there. It returns empty only while a
  // scope is still pending.
  for (;;) {
    switch (stage_) {
      case Stage::lookup: {
        if (std::optional<Pipeline> hit = cache_->find(key_)) {
          stage_ = Stage::done;
          return std::expected<Pipeline, PipelineError>(*std::move(hit));
        }
        // Push, create, pop with nothing in between: no other request's scopes can interleave.
        StageScopes::push(*device_);
        // A preprocessing failure is not returned here, because the scopes just pushed must first
        // be popped. It waits in module_ until the next stage.
        module_ = pipeline_cache_shader_module(*cache_, *device_, label_of(key_), request_->wgsl, defines_of(key_));
        scopes_.emplace(*device_);
        stage_ = Stage::module_scopes;
        break;
      }
      case Stage::module_scopes: {
        if (!scopes_->poll(waker)) return std::nullopt;
        std::optional<PipelineError> failure = scopes_->classify(label_of(key_));
        // A device error takes precedence; the preprocessing error counts only when the scopes
        // caught nothing, and is then reported as invalid.
        if (!failure && !module_) failure = PipelineError{PipelineError::Kind::invalid, module_.error()};
        if (failure) {
          stage_ = Stage::done;
          return std::unexpected(*std::move(failure));
        }
        // The pipeline gets a fresh set of scopes. The module's were closed before waiting, so
        // errors of other work done between two polls are not blamed on this build.
        StageScopes::push(*device_);
        // The handle alone does not tell whether creation succeeded, so it stays in made_ and out
        // of the cache until its scopes have been read.
        made_ = create_pipeline(*device_, *request_, *module_);
        scopes_.emplace(*device_);
        stage_ = Stage::pipeline_scopes;
        break;
      }
      case Stage::pipeline_scopes: {
        if (!scopes_->poll(waker)) return std::nullopt;
        stage_ = Stage::done;
        // The module is not needed after creation, so the build gives up its handle here, on
        // success and failure alike, instead of holding it until it is destroyed.
        module_ = vesk_gpu::ShaderModuleHandle();
        if (std::optional<PipelineError> failure = scopes_->classify(label_of(key_))) {
          return std::unexpected(*std::move(failure));
        }
        // May return another build's pipeline if one with the same key finished first; made_ is
        // then discarded.
        return std::expected<Pipeline, PipelineError>(cache_->insert(key_, std::move(made_)));
      }
      // The result is moved out and handed over just once, so a further poll has nothing to return
      // and is treated as a caller's mistake.
      case Stage::done: vesk::fatal("pipeline build polled after it completed");
    }
  }
}

// The member definitions live in this source file, so other files can link only against the
// combinations instantiated here. A new kind of pipeline needs its own line, along with the
// overloads above.
template class PipelineBuild<RenderPipelineKey, RenderPipelineRequest, vesk_gpu::RenderPipelineHandle>;
template class PipelineBuild<ComputePipelineKey, ComputePipelineRequest, vesk_gpu::ComputePipelineHandle>;

// Only sets the build up; no device call is made before its first poll. The request has to stay
// alive until the build completes.
RenderPipelineBuild create_pipeline_checked(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                            const RenderPipelineRequest& request) {
  return RenderPipelineBuild(std::move(cache), device, request);
}

// Returns a build that has not been polled yet, just as the render counterpart does, and under the
// same lifetime rule for device and request.
ComputePipelineBuild pipeline_build_poll(std::shared_ptr<PipelineCache> cache, const vesk_gpu::Device& device,
                                         const ComputePipelineRequest& request) {
  return ComputePipelineBuild(std::move(cache), device, request);
}

}  // namespace vesk_render
