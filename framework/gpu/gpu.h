#pragma once
// The project's wrappers over the WebGPU C API: instance, adapter, device and the objects the
// renderers use, held by RAII handles, with descriptors as plain records. Pipelines and shader
// modules are made with the plain create calls: callers enclose a creation in error scopes, and
// only the scope pops wait.
//
// Threads: callbacks that the library may run on other threads touch only the device's fault
// records and the request slots, each behind its own mutex.
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/gpu/entry_table.h"
#include "framework/gpu/format_capabilities.h"
#include "framework/gpu/handle.h"
#include "framework/gpu/limits.h"
#include "framework/gpu/request.h"
#include "framework/gpu/texture_format.h"

namespace vesk_gpu {

enum class Backend { vulkan, gles, null };
enum class DeviceType { cpu, integrated, discrete, virtual_gpu, other };

// Parses a VESK_GPU_BACKENDS value: a comma list of `vulkan`, `gles` and `null`, in order of
// preference. An unknown name is an error that names it.
std::expected<std::vector<Backend>, std::string> parse_backends(std::string_view list);
// The backends in VESK_GPU_BACKENDS when set, else `fallback`.
std::expected<std::vector<Backend>, std::string> backends_from_environment(std::vector<Backend> fallback);

struct AdapterInfo {
  std::string name;
  std::string vendor;
  std::string description;
  Backend backend = Backend::null;
  DeviceType device_type = DeviceType::other;
};

enum class ErrorFilter { validation, out_of_memory, internal };

// A GPU error as the error scopes and the uncaptured handler report it: the class is one of
// "GPUValidationError", "GPUOutOfMemoryError", "GPUInternalError".
struct GpuError {
  std::string error_class;
  std::string message;
};

enum class LostReason { unknown, destroyed, callback_cancelled, failed_creation };
struct DeviceLoss {
  LostReason reason = LostReason::unknown;
  std::string message;
};

struct BufferDescriptor {
  std::string label;
  c::WGPUFlags usage = 0;
  std::uint64_t size = 0;
  bool mapped_at_creation = false;
};

struct ShaderModuleDescriptor {
  std::string label;
  std::string wgsl;
};

// One diagnostic of the shader compiler. `line` and `column` count from 1 and are 0 when the
// message has no location; the column, offset and length count UTF-8 bytes of the source.
enum class CompilationMessageType { error, warning, info };
struct CompilationMessage {
  CompilationMessageType type = CompilationMessageType::error;
  std::string message;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

class Buffer;
class Device;
class Adapter;

struct ComputePipelineDescriptor {
  std::string label;
  ShaderModuleHandle module;
  std::string entry_point;
  PipelineLayoutHandle layout = {};  // empty: derived from the shader
};

enum class AddressMode { clamp_to_edge, repeat, mirror_repeat };
enum class FilterMode { nearest, linear };

struct SamplerDescriptor {
  std::string label;
  AddressMode address_u = AddressMode::clamp_to_edge;
  AddressMode address_v = AddressMode::clamp_to_edge;
  AddressMode address_w = AddressMode::clamp_to_edge;
  FilterMode mag_filter = FilterMode::nearest;
  FilterMode min_filter = FilterMode::nearest;
  FilterMode mipmap_filter = FilterMode::nearest;
  float lod_min_clamp = 0;
  float lod_max_clamp = 32;
  // Set for a comparison sampler (depth textures sampled against a reference).
  c::WGPUCompareFunction compare = c::WGPUCompareFunction::Undefined;
};

// What one binding of a layout holds. A texture's dimension and sampling come with the entry
// (`view_dimension`, `multisampled`); a storage texture's format and access too.
enum class BindingKind {
  uniform_buffer,
  storage_buffer,
  read_only_storage_buffer,
  filtering_sampler,
  non_filtering_sampler,
  float_texture,
  unfilterable_float_texture,
  uint_texture,
  sint_texture,
  depth_texture,
  comparison_sampler,
  storage_texture,
};

enum class ViewDimension : std::uint8_t { d2, d2_array, cube, cube_array, d3 };

struct BindGroupLayoutEntry {
  std::uint32_t binding = 0;
  c::WGPUFlags visibility = 0;  // c::shader_stage bits
  BindingKind kind = BindingKind::uniform_buffer;
  // Buffers: the offset is given when the group is set; 0 leaves the size unchecked until draw.
  bool has_dynamic_offset = false;
  std::uint64_t min_binding_size = 0;
  // Textures, sampled and storage.
  ViewDimension view_dimension = ViewDimension::d2;
  bool multisampled = false;
  // Storage textures only.
  c::WGPUTextureFormat storage_format = c::WGPUTextureFormat::Undefined;
  c::WGPUStorageTextureAccess storage_access = c::WGPUStorageTextureAccess::WriteOnly;
  bool operator==(const BindGroupLayoutEntry&) const = default;
};

struct BindGroupLayoutDescriptor {
  std::string label;
  std::vector<BindGroupLayoutEntry> entries;
};

struct PipelineLayoutDescriptor {
  std::string label;
  std::vector<BindGroupLayoutHandle> bind_group_layouts;  // group 0 first
};

struct BufferBinding {
  std::uint32_t binding = 0;
  BufferHandle buffer;
  std::uint64_t offset = 0;
  std::uint64_t size = c::WGPU_WHOLE_SIZE;
};

struct SamplerBinding {
  std::uint32_t binding = 0;
  SamplerHandle sampler;
};

struct TextureBinding {
  std::uint32_t binding = 0;
  TextureViewHandle view;
};

// One resource bound at a binding number, for entry lists kept in the caller's order.
struct BufferRange {
  BufferHandle buffer;
  std::uint64_t offset = 0;
  std::uint64_t size = c::WGPU_WHOLE_SIZE;
};
using BindResource = std::variant<BufferRange, TextureViewHandle, SamplerHandle>;
struct BindEntry {
  std::uint32_t binding = 0;
  BindResource resource = {};
};

struct BindGroupDescriptor {
  std::string label;
  BindGroupLayoutHandle layout;
  std::vector<BufferBinding> buffers;
  std::vector<SamplerBinding> samplers = {};
  std::vector<TextureBinding> textures = {};
  // Passed after the three lists above, in this order.
  std::vector<BindEntry> entries = {};
};

struct TextureDescriptor {
  std::string label;
  c::WGPUFlags usage = 0;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  c::WGPUTextureFormat format = c::WGPUTextureFormat::RGBA8Unorm;
  std::uint32_t sample_count = 1;
  std::uint32_t mip_level_count = 1;
  // Depth of a 3D texture, or the layer count of a 2D one.
  std::uint32_t depth_or_array_layers = 1;
  c::WGPUTextureDimension dimension = c::WGPUTextureDimension::D2;
};

struct BlendComponent {
  c::WGPUBlendFactor src_factor = c::WGPUBlendFactor::One;
  c::WGPUBlendFactor dst_factor = c::WGPUBlendFactor::Zero;
  c::WGPUBlendOperation operation = c::WGPUBlendOperation::Add;
  bool operator==(const BlendComponent&) const = default;
};
struct BlendState {
  BlendComponent color = {};
  BlendComponent alpha = {};
  bool operator==(const BlendState&) const = default;
};
struct ColorTargetState {
  TextureFormat format;
  std::optional<BlendState> blend = {};  // absent: the colour replaces the target's
  c::WGPUFlags write_mask = c::color_write_mask::All;
  bool operator==(const ColorTargetState&) const = default;
};

struct VertexAttribute {
  c::WGPUVertexFormat format = c::WGPUVertexFormat::Float32x2;
  std::uint64_t offset = 0;
  std::uint32_t shader_location = 0;
};
struct VertexBufferLayout {
  std::uint64_t array_stride = 0;
  c::WGPUVertexStepMode step_mode = c::WGPUVertexStepMode::Vertex;
  std::vector<VertexAttribute> attributes = {};
};

// WebGPU has neither polygon modes nor conservative rasterisation: every pipeline fills.
struct PrimitiveState {
  c::WGPUPrimitiveTopology topology = c::WGPUPrimitiveTopology::TriangleList;
  std::optional<c::WGPUIndexFormat> strip_index_format = {};
  c::WGPUFrontFace front_face = c::WGPUFrontFace::CCW;
  std::optional<c::WGPUCullMode> cull_mode = {};  // absent: no culling
  bool unclipped_depth = false;
  bool operator==(const PrimitiveState&) const = default;
};

struct StencilFaceState {
  c::WGPUCompareFunction compare = c::WGPUCompareFunction::Always;
  c::WGPUStencilOperation fail_op = c::WGPUStencilOperation::Keep;
  c::WGPUStencilOperation depth_fail_op = c::WGPUStencilOperation::Keep;
  c::WGPUStencilOperation pass_op = c::WGPUStencilOperation::Keep;
  bool operator==(const StencilFaceState&) const = default;
};
struct DepthStencilState {
  TextureFormat format{FormatKind::depth24_plus};
  std::optional<bool> depth_write_enabled = {};
  std::optional<c::WGPUCompareFunction> depth_compare = {};
  StencilFaceState stencil_front = {};
  StencilFaceState stencil_back = {};
  std::uint32_t stencil_read_mask = 0xFFFFFFFF;
  std::uint32_t stencil_write_mask = 0xFFFFFFFF;
  std::int32_t depth_bias = 0;
  float depth_bias_slope_scale = 0;
  float depth_bias_clamp = 0;
  bool operator==(const DepthStencilState&) const = default;
};

// A render pipeline. Without `targets`, one target of `target_format` without blending (what
// full-screen passes need); without a fragment entry point, no fragment stage. Pipelines take no
// overridable constants; Dawn zero-initialises workgroup memory unless told otherwise.
struct RenderPipelineDescriptor {
  std::string label;
  ShaderModuleHandle module;
  std::string vertex_entry_point;
  std::optional<std::string> fragment_entry_point;
  c::WGPUTextureFormat target_format = c::WGPUTextureFormat::RGBA8Unorm;
  PipelineLayoutHandle layout = {};  // empty: derived from the shaders
  std::vector<std::optional<ColorTargetState>> targets = {};
  std::vector<VertexBufferLayout> vertex_buffers = {};
  PrimitiveState primitive = {};
  std::optional<DepthStencilState> depth_stencil = {};
  std::uint32_t sample_count = 1;  // mask all bits, no alpha-to-coverage
};

// Where a copy out of a texture starts: a mip level, an array layer (the origin's z) and the aspect.
struct TextureRegion {
  TextureHandle texture;
  std::uint32_t mip_level = 0;
  std::uint32_t first_layer = 0;
  c::WGPUTextureAspect aspect = c::WGPUTextureAspect::All;
};

struct ClearColor {
  double r = 0, g = 0, b = 0, a = 0;
};

struct ColorAttachment {
  TextureViewHandle view;
  TextureViewHandle resolve_target = {};  // empty: none
  std::optional<ClearColor> clear = ClearColor{};  // absent: load
  bool store = true;                               // false: discard
};
// Depth operations, and stencil operations only for a format with a stencil aspect (`stencil`
// set): a depth-only format must leave the stencil operations undefined.
struct DepthAttachment {
  TextureViewHandle view;
  std::optional<float> clear = {};  // absent: load
  bool store = true;           // false: discard
  bool stencil = false;
  std::optional<std::uint32_t> stencil_clear = {};  // absent: load; the stencil is always stored
};

// What one adapter request asks for besides the backend.
struct AdapterRequest {
  std::optional<Backend> backend;  // empty: whichever backend the library prefers
  c::WGPUPowerPreference power_preference = c::WGPUPowerPreference::Undefined;
  bool force_fallback = false;        // the software adapter only
  void* compatible_surface = nullptr;  // a c::WGPUSurface the adapter must present to, or null
};

class Instance {
 public:
  static std::expected<Instance, std::string> create(std::shared_ptr<const Library> library);
  // An adapter of `backend` (callers try the backends of their list in order); OpenGL ES is asked
  // for with the compatibility feature level.
  Request<std::expected<Adapter, std::string>> request_adapter(Backend backend) const;
  Request<std::expected<Adapter, std::string>> request_adapter(const AdapterRequest& request) const;
  void process_events() const { handle_.table().instance_process_events(handle_.get()); }
  const InstanceHandle& handle() const { return handle_; }

 private:
  explicit Instance(InstanceHandle handle) : handle_(std::move(handle)) {}
  InstanceHandle handle_;
};

// Receives the device's uncaptured errors and its loss, on whatever thread the library reports
// them from. A device given one keeps neither in its own records (Device::uncaptured_errors and
// Device::losses stay empty), so that a long-lived device does not collect them without bound.
// The library calls `lost` once per device, at the latest when the device is released; the sink
// lives until then.
class DeviceEvents {
 public:
  virtual ~DeviceEvents() = default;
  virtual void uncaptured_error(const GpuError& error) = 0;
  virtual void lost(const DeviceLoss& loss) = 0;
};

struct DeviceDescriptor {
  std::string label;
  std::vector<c::WGPUFeatureName> features;
  // A limit above the adapter's fails the request.
  std::vector<RequiredLimit> limits = {};
  std::string queue_label = {};
  std::shared_ptr<DeviceEvents> events = {};
};

// Where a pass writes its beginning-of-pass timestamp (nanoseconds on Dawn, so the timestamp
// period is 1.0).
inline constexpr float timestamp_period_ns = 1.0f;
struct PassTimestamp {
  QuerySetHandle query_set;
  std::uint32_t index = 0;
};

class Adapter {
 public:
  Adapter(InstanceHandle instance, AdapterHandle handle) : instance_(std::move(instance)), handle_(std::move(handle)) {}
  std::expected<AdapterInfo, std::string> info() const;
  bool has_feature(c::WGPUFeatureName feature) const;
  std::expected<Limits, std::string> limits() const;
  // The features of `candidates` that the adapter has.
  std::vector<c::WGPUFeatureName> features_of(std::vector<c::WGPUFeatureName> candidates) const;
  FormatCapabilities format_capabilities(TextureFormat format) const;
  Request<std::expected<Device, std::string>> request_device(const DeviceDescriptor& descriptor) const;
  const AdapterHandle& handle() const { return handle_; }

 private:
  InstanceHandle instance_;
  AdapterHandle handle_;
};

// What the device's callbacks record; shared with callbacks on other threads.
struct DeviceFaults {
  std::mutex mutex;
  std::vector<GpuError> uncaptured;
  std::vector<DeviceLoss> losses;
  std::shared_ptr<DeviceEvents> events;  // set: the records above stay empty
};

class ComputePass {
 public:
  explicit ComputePass(ComputePassHandle handle) : handle_(std::move(handle)) {}
  ComputePass(ComputePass&&) = default;
  ComputePass& operator=(ComputePass&&) = delete;
  // The pass ends when it is dropped.
  ~ComputePass();
  void set_pipeline(const ComputePipelineHandle& pipeline);
  void set_bind_group(std::uint32_t index, const BindGroupHandle& group,
                      std::span<const std::uint32_t> dynamic_offsets = {});
  void dispatch(std::uint32_t x, std::uint32_t y = 1, std::uint32_t z = 1);

 private:
  ComputePassHandle handle_;
};

// What a render bundle is recorded for: the colour formats of the passes that will execute it
// (an empty slot for a missing target), their depth-stencil format and sample count, and whether
// the bundle leaves depth and stencil unwritten (a bundle that does may run in a pass that writes).
struct RenderBundleEncoderDescriptor {
  std::string label;
  std::vector<std::optional<TextureFormat>> color_formats;
  std::optional<TextureFormat> depth_stencil_format = {};
  std::uint32_t sample_count = 1;
  bool depth_read_only = false;
  bool stencil_read_only = false;
};

// The bytes of one indexed indirect draw's arguments (index count, instance count, first index,
// base vertex, first instance), the stride of consecutive records in an argument buffer.
inline constexpr std::uint64_t indexed_indirect_record_bytes = 20;

// Records draw state and draws once, to be replayed by passes of matching attachments. Finishing
// spends the encoder; later calls on it are the library's validation errors.
class RenderBundleEncoder {
 public:
  explicit RenderBundleEncoder(RenderBundleEncoderHandle handle) : handle_(std::move(handle)) {}
  void set_pipeline(const RenderPipelineHandle& pipeline);
  // An empty group handle unbinds the slot.
  void set_bind_group(std::uint32_t index, const BindGroupHandle& group,
                      std::span<const std::uint32_t> dynamic_offsets = {});
  void set_vertex_buffer(std::uint32_t slot, const BufferHandle& buffer, std::uint64_t offset = 0,
                         std::uint64_t size = c::WGPU_WHOLE_SIZE);
  void set_index_buffer(const BufferHandle& buffer, c::WGPUIndexFormat format, std::uint64_t offset = 0,
                        std::uint64_t size = c::WGPU_WHOLE_SIZE);
  void draw_indexed(std::uint32_t index_count, std::uint32_t instance_count = 1, std::uint32_t first_index = 0,
                    std::int32_t base_vertex = 0, std::uint32_t first_instance = 0);
  void draw_indexed_indirect(const BufferHandle& arguments, std::uint64_t offset);
  RenderBundleHandle finish(std::string_view label);
  const RenderBundleEncoderHandle& handle() const { return handle_; }

 private:
  RenderBundleEncoderHandle handle_;
};

class RenderPass {
 public:
  // `multi_draw_indirect`: the device was made with the multi-draw-indirect feature.
  explicit RenderPass(RenderPassHandle handle, bool multi_draw_indirect = false)
      : handle_(std::move(handle)), multi_draw_indirect_(multi_draw_indirect) {}
  RenderPass(RenderPass&&) = default;
  RenderPass& operator=(RenderPass&&) = delete;
  // The pass ends when it is dropped.
  ~RenderPass();
  void set_pipeline(const RenderPipelineHandle& pipeline);
  // One offset per dynamic-offset binding of the group's layout, in binding order.
  void set_bind_group(std::uint32_t index, const BindGroupHandle& group,
                      std::span<const std::uint32_t> dynamic_offsets = {});
  void set_vertex_buffer(std::uint32_t slot, const BufferHandle& buffer, std::uint64_t offset = 0,
                         std::uint64_t size = c::WGPU_WHOLE_SIZE);
  void set_index_buffer(const BufferHandle& buffer, c::WGPUIndexFormat format, std::uint64_t offset = 0,
                        std::uint64_t size = c::WGPU_WHOLE_SIZE);
  void set_viewport(float x, float y, float width, float height, float min_depth = 0, float max_depth = 1);
  void set_scissor(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);
  void set_stencil_reference(std::uint32_t reference);
  void draw_indexed(std::uint32_t index_count, std::uint32_t instance_count = 1, std::uint32_t first_index = 0,
                    std::int32_t base_vertex = 0, std::uint32_t first_instance = 0);
  void draw(std::uint32_t vertex_count, std::uint32_t instance_count = 1, std::uint32_t first_vertex = 0,
            std::uint32_t first_instance = 0);
  // One indexed draw whose arguments the GPU reads from `arguments` at `offset` (a multiple of 4).
  void draw_indexed_indirect(const BufferHandle& arguments, std::uint64_t offset);
  // `count` indexed draws from consecutive argument records at `offset`. Only a device made with
  // the multi-draw-indirect feature records it; elsewhere nothing is recorded and the refusal
  // says so (callers then issue the draws one by one).
  std::expected<void, std::string> multi_draw_indexed_indirect(const BufferHandle& arguments, std::uint64_t offset,
                                                               std::uint32_t count);
  bool multi_draw_indirect() const { return multi_draw_indirect_; }
  // Replays the bundles in order; the pass's bind groups, pipeline and buffers are unset afterwards.
  void execute_bundles(std::span<const RenderBundleHandle> bundles);

 private:
  RenderPassHandle handle_;
  bool multi_draw_indirect_ = false;
};

class CommandEncoder {
 public:
  // `multi_draw_indirect` is handed to the render passes the encoder begins.
  explicit CommandEncoder(CommandEncoderHandle handle, bool multi_draw_indirect = false)
      : handle_(std::move(handle)), multi_draw_indirect_(multi_draw_indirect) {}
  ComputePass begin_compute_pass(std::string_view label, const PassTimestamp* timestamp = nullptr);
  // One colour attachment, cleared to `clear` and stored.
  RenderPass begin_render_pass(std::string_view label, const TextureViewHandle& target, ClearColor clear);
  // No timestamp writes, no occlusion queries.
  RenderPass begin_render_pass(std::string_view label, std::span<const ColorAttachment> colors,
                               const std::optional<DepthAttachment>& depth);
  // Rows of `bytes_per_row` (a multiple of 256) from the texture's first mip level.
  void copy_texture_to_buffer(const TextureHandle& source, const BufferHandle& target, std::uint32_t bytes_per_row,
                              std::uint32_t width, std::uint32_t height);
  // `layers` images of `height` rows each, from `region`'s mip level and first layer, to the
  // start of `target`.
  void copy_texture_to_buffer(const TextureRegion& region, const BufferHandle& target, std::uint32_t bytes_per_row,
                              std::uint32_t width, std::uint32_t height, std::uint32_t layers);
  // `layers` images of `height` rows of `bytes_per_row` (a multiple of 256) from the start of
  // `source` into `region`'s mip level, from its first layer.
  void copy_buffer_to_texture(const BufferHandle& source, const TextureRegion& region, std::uint32_t bytes_per_row,
                              std::uint32_t width, std::uint32_t height, std::uint32_t layers = 1);
  void copy_texture_to_texture(const TextureHandle& source, const TextureHandle& target, std::uint32_t width,
                               std::uint32_t height);
  // Mip `mip_level` of the first `layers` layers, width x height from the origin, to the same
  // level and layers of `target`.
  void copy_texture_level(const TextureHandle& source, const TextureHandle& target, std::uint32_t mip_level,
                          std::uint32_t width, std::uint32_t height, std::uint32_t layers);
  // Layer `source_layer` of the first mip level, width x height from the origin, to layer
  // `target_layer` of `target`'s.
  void copy_texture_layer(const TextureHandle& source, std::uint32_t source_layer, const TextureHandle& target,
                          std::uint32_t target_layer, std::uint32_t width, std::uint32_t height);
  // The width x height rectangle at (source_x, source_y) of the first mip level to
  // (target_x, target_y) of `target`'s.
  void copy_texture_rect(const TextureHandle& source, std::uint32_t source_x, std::uint32_t source_y,
                         const TextureHandle& target, std::uint32_t target_x, std::uint32_t target_y,
                         std::uint32_t width, std::uint32_t height);
  void resolve_query_set(const QuerySetHandle& query_set, std::uint32_t first, std::uint32_t count,
                         const BufferHandle& target, std::uint64_t offset);
  void copy_buffer_to_buffer(const BufferHandle& source, std::uint64_t source_offset, const BufferHandle& target,
                             std::uint64_t target_offset, std::uint64_t size);
  CommandBufferHandle finish(std::string_view label);

 private:
  CommandEncoderHandle handle_;
  bool multi_draw_indirect_ = false;
};

class Device {
 public:
  Device(InstanceHandle instance, DeviceHandle handle, std::shared_ptr<DeviceFaults> faults);

  std::expected<BufferHandle, std::string> create_buffer(const BufferDescriptor& descriptor) const;
  ShaderModuleHandle create_shader_module(const ShaderModuleDescriptor& descriptor) const;
  // The compiler's messages about `module`, in its order (an invalid module keeps the ones that
  // made it invalid); empty for a clean module.
  Request<std::expected<std::vector<CompilationMessage>, std::string>> compilation_info(
      const ShaderModuleHandle& module) const;
  ComputePipelineHandle create_compute_pipeline(const ComputePipelineDescriptor& descriptor) const;
  BindGroupHandle create_bind_group(const BindGroupDescriptor& descriptor) const;
  SamplerHandle create_sampler(const SamplerDescriptor& descriptor) const;
  BindGroupLayoutHandle create_bind_group_layout(const BindGroupLayoutDescriptor& descriptor) const;
  PipelineLayoutHandle create_pipeline_layout(const PipelineLayoutDescriptor& descriptor) const;
  CommandEncoder create_command_encoder(std::string_view label) const;
  TextureHandle create_texture(const TextureDescriptor& descriptor) const;
  RenderPipelineHandle create_render_pipeline(const RenderPipelineDescriptor& descriptor) const;
  QuerySetHandle create_timestamp_query_set(std::string_view label, std::uint32_t count) const;
  RenderBundleEncoder create_render_bundle_encoder(const RenderBundleEncoderDescriptor& descriptor) const;

  void push_error_scope(ErrorFilter filter) const;
  // The scope's error, or nothing when it caught none.
  Request<std::expected<std::optional<GpuError>, std::string>> pop_error_scope() const;

  void write_buffer(const BufferHandle& buffer, std::uint64_t offset, std::span<const std::byte> bytes) const;
  // Rows of `bytes_per_row` into the texture's first mip level: `depth` images of `height` rows
  // each (the slices of a 3D texture or the first layers of a 2D one).
  void write_texture(const TextureHandle& texture, std::span<const std::byte> bytes, std::uint32_t bytes_per_row,
                     std::uint32_t width, std::uint32_t height, std::uint32_t depth = 1) const;
  // Tightly packed rows of one 2D block into mip 0 at (x, y); nothing for an empty block.
  void write_texture_region(const TextureHandle& texture, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                            std::uint32_t height, std::uint32_t bytes_per_texel, std::span<const std::byte> bytes) const;
  // Rows of `bytes_per_row` into mip `mip_level` at (x, y, first_layer): `depth` images of
  // `rows_per_image` rows, extent width x height x depth (block formats: whole blocks).
  void write_texture_at(const TextureHandle& texture, std::uint32_t mip_level, std::uint32_t x, std::uint32_t y,
                        std::uint32_t first_layer, std::span<const std::byte> bytes, std::uint32_t bytes_per_row,
                        std::uint32_t rows_per_image, std::uint32_t width, std::uint32_t height,
                        std::uint32_t depth = 1) const;
  void submit(std::span<const CommandBufferHandle> commands) const;
  void submit_one(const CommandBufferHandle& command) const { submit(std::span(&command, 1)); }

  // Maps the range for reading; completes when the map did (or failed).
  Request<std::expected<void, std::string>> map_read(const BufferHandle& buffer, std::size_t offset,
                                                     std::size_t size) const;

  // Test hooks: an error as if the device had raised it, and a loss with the unknown reason.
  void inject_error(ErrorFilter kind, std::string_view message) const;
  void force_loss(std::string_view message) const;
  void destroy() const;

  // The limits the device was made with.
  std::expected<Limits, std::string> limits() const;
  bool has_feature(c::WGPUFeatureName feature) const;

  std::vector<GpuError> uncaptured_errors() const;
  std::vector<DeviceLoss> losses() const;
  void process_events() const { instance_.table().instance_process_events(instance_.get()); }

  const DeviceHandle& handle() const { return handle_; }
  const QueueHandle& queue() const { return queue_; }

 private:
  InstanceHandle instance_;
  DeviceHandle handle_;
  QueueHandle queue_;
  std::shared_ptr<DeviceFaults> faults_;
  // Read once: every command encoder hands it to its render passes.
  bool multi_draw_indirect_ = false;
};

// An instance, the adapter of `backend` and a device made on it, waiting for each request.
struct GpuConnection {
  Instance instance;
  Adapter adapter;
  Device device;
};
std::expected<GpuConnection, std::string> connect(std::shared_ptr<const Library> library, Backend backend,
                                                  const DeviceDescriptor& descriptor);

// A string the library passed (a null-terminated one when its length is WGPU_STRLEN).
std::string text_of(c::WGPUStringView view);

// The size the texture was made with.
c::WGPUExtent3D texture_size(const TextureHandle& texture);

// The bytes of a mapped range (valid until unmap).
std::span<const std::byte> mapped_range(const BufferHandle& buffer, std::size_t offset, std::size_t size);
void unmap(const BufferHandle& buffer);
// Frees the buffer's memory now; the handle stays valid, the buffer unusable.
void destroy(const BufferHandle& buffer);

// The layout the pipeline derived from its shader for group `index`.
BindGroupLayoutHandle bind_group_layout(const ComputePipelineHandle& pipeline, std::uint32_t index);
// The default view of the whole texture.
TextureViewHandle create_view(const TextureHandle& texture);
// A view of `mip_level_count` levels from `base_mip_level`, every layer, the texture's format.
TextureViewHandle create_view(const TextureHandle& texture, std::uint32_t base_mip_level,
                              std::uint32_t mip_level_count);

// A view of part of a texture: its format, the given dimension, mip levels and array layers
// (WGPU_MIP_LEVEL_COUNT_UNDEFINED / WGPU_ARRAY_LAYER_COUNT_UNDEFINED: the rest from the base).
struct TextureViewDescriptor {
  std::string label = {};
  ViewDimension dimension = ViewDimension::d2;
  std::uint32_t base_mip_level = 0;
  std::uint32_t mip_level_count = c::WGPU_MIP_LEVEL_COUNT_UNDEFINED;
  std::uint32_t base_array_layer = 0;
  std::uint32_t array_layer_count = c::WGPU_ARRAY_LAYER_COUNT_UNDEFINED;
};
TextureViewHandle create_view(const TextureHandle& texture, const TextureViewDescriptor& descriptor);
}  // namespace vesk_gpu
