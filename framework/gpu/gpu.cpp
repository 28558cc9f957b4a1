/*
 * Wraps the WebGPU C API in typed C++ objects: each wrapper builds a zeroed C descriptor on the
 * stack, fills it from a C++ one and calls through the handle's entry table. Results are put into
 * handles that also carry the library. Asynchronous calls share a RequestSlot between the returned
 * Request and a heap record passed as userdata, which the callback takes back and completes. The
 * usual path is instance, adapter, device, then encoder, passes, finish and submit; connect() runs
 * the first three steps. Device loss and uncaptured errors arrive outside that path, through a
 * DeviceFaults record shared with the Device.
 */
#include "framework/gpu/gpu.h"

#include <cstdlib>

namespace vesk_gpu {

// Copies a C string view into an owned string, so the result may outlive the callback that
// supplied it. There are three cases: null data gives an empty string, a length of WGPU_STRLEN
// means that the text is null-terminated, and any other length is taken as an exact byte count.
std::string text_of(c::WGPUStringView v) {
  if (v.data == nullptr) return {};
  return v.length == c::WGPU_STRLEN ? std::string(v.data) : std::string(v.data, v.length);
}

namespace {

// Borrows the characters without copying them, so the source text must live until the C call that
// receives the view has returned. The length is explicit, so the text needs no terminator.
c::WGPUStringView view(std::string_view text) { return {text.data(), text.size()}; }


c::WGPUBackendType backend_type(Backend backend) {
  switch (backend) {
    case Backend::vulkan: return c::WGPUBackendType::Vulkan;
    case Backend::gles: return c::WGPUBackendType::OpenGLES;
    case Backend::null: return c::WGPUBackendType::Null;
  }
  // Reached only by a value outside the enumerators, since the switch covers them without a
  // default. Undefined leaves the choice of backend to the library.
  return c::WGPUBackendType::Undefined;
}

// Not an exact inverse of backend_type: desktop OpenGL is folded into gles, and a type with no
// case of its own, Undefined included, is reported as null.
Backend backend_of(c::WGPUBackendType type) {
  switch (type) {
    case c::WGPUBackendType::Vulkan: return Backend::vulkan;
    case c::WGPUBackendType::OpenGLES:
    case c::WGPUBackendType::OpenGL: return Backend::gles;
    default: return Backend::null;
  }
}

DeviceType device_type_of(c::WGPUAdapterType type) {
  switch (type) {
    case c::WGPUAdapterType::CPU: return DeviceType::cpu;
    case c::WGPUAdapterType::IntegratedGPU: return DeviceType::integrated;
    case c::WGPUAdapterType::DiscreteGPU: return DeviceType::discrete;
    default: return DeviceType::other;
  }
}

// Names the error after the WebGPU error classes. Internal errors and any type without a case
// share the last name, so callers must test for NoError before coming here, as pop_error_scope
// does.
std::string error_class(c::WGPUErrorType type) {
  switch (type) {
    case c::WGPUErrorType::Validation: return "GPUValidationError";
    case c::WGPUErrorType::OutOfMemory: return "GPUOutOfMemoryError";
    default: return "GPUInternalError";
  }
}

c::WGPUErrorFilter filter_of(ErrorFilter filter) {
  switch (filter) {
    case ErrorFilter::validation: return c::WGPUErrorFilter::Validation;
    case ErrorFilter::out_of_memory: return c::WGPUErrorFilter::OutOfMemory;
    case ErrorFilter::internal: return c::WGPUErrorFilter::Internal;
  }
  return c::WGPUErrorFilter::Validation;
}

// Reasons without a case become unknown. That includes the Unknown reason which force_loss passes,
// so a forced loss is reported as LostReason::unknown.
LostReason reason_of(c::WGPUDeviceLostReason reason) {
  switch (reason) {
    case c::WGPUDeviceLostReason::Destroyed: return LostReason::destroyed;
    case c::WGPUDeviceLostReason::CallbackCancelled: return LostReason::callback_cancelled;
    case c::WGPUDeviceLostReason::FailedCreation: return LostReason::failed_creation;
    default: return LostReason::unknown;
  }
}

c::WGPUAddressMode address_mode_of(AddressMode mode) {
  switch (mode) {
    case AddressMode::clamp_to_edge: return c::WGPUAddressMode::ClampToEdge;
    case AddressMode::repeat: return c::WGPUAddressMode::Repeat;
    case AddressMode::mirror_repeat: return c::WGPUAddressMode::MirrorRepeat;
  }
  return c::WGPUAddressMode::ClampToEdge;
}

c::WGPUFilterMode filter_mode_of(FilterMode mode) {
  return mode == FilterMode::linear ? c::WGPUFilterMode::Linear : c::WGPUFilterMode::Nearest;
}

c::WGPUTextureViewDimension view_dimension_of(ViewDimension dimension) {
  switch (dimension) {
    case ViewDimension::d2: return c::WGPUTextureViewDimension::D2;
    case ViewDimension::d2_array: return c::WGPUTextureViewDimension::D2Array;
    case ViewDimension::cube: return c::WGPUTextureViewDimension::Cube;
    case ViewDimension::cube_array: return c::WGPUTextureViewDimension::CubeArray;
    case ViewDimension::d3: return c::WGPUTextureViewDimension::D3;
  }
  // Fallback for a value outside the enumerators; the listed dimensions have all returned by now.
  return c::WGPUTextureViewDimension::D2;
}

// Only the member of the entry's kind is set: the others stay zero, which the C API reads as
// "binding not used".
c::WGPUBindGroupLayoutEntry layout_entry_of(const BindGroupLayoutEntry& entry) {
  c::WGPUBindGroupLayoutEntry raw{};
  raw.binding = entry.binding;
  raw.visibility = entry.visibility;
  // The two lambdas write a whole binding group at once, so the cases below differ only in the
  // type they pass. Both capture raw by reference and must be called before it is returned.
  const auto buffer = [&raw, &entry](c::WGPUBufferBindingType type) {
    raw.buffer.type = type;
    raw.buffer.hasDynamicOffset = entry.has_dynamic_offset ? 1u : 0u;
    raw.buffer.minBindingSize = entry.min_binding_size;
  };
  const auto texture = [&raw, &entry](c::WGPUTextureSampleType type) {
    raw.texture.sampleType = type;
    raw.texture.viewDimension = view_dimension_of(entry.view_dimension);
    raw.texture.multisampled = entry.multisampled ? 1u : 0u;
  };
  switch (entry.kind) {
    case BindingKind::uniform_buffer: buffer(c::WGPUBufferBindingType::Uniform); break;
    case BindingKind::storage_buffer: buffer(c::WGPUBufferBindingType::Storage); break;
    case BindingKind::read_only_storage_buffer: buffer(c::WGPUBufferBindingType::ReadOnlyStorage); break;
    // The sampler cases set nothing but a type; the entry's buffer and texture options are ignored
    // for them.
    case BindingKind::filtering_sampler: raw.sampler.type = c::WGPUSamplerBindingType::Filtering; break;
    case BindingKind::non_filtering_sampler: raw.sampler.type = c::WGPUSamplerBindingType::NonFiltering; break;
    case BindingKind::comparison_sampler: raw.sampler.type = c::WGPUSamplerBindingType::Comparison; break;
    case BindingKind::float_texture: texture(c::WGPUTextureSampleType::Float); break;
    case BindingKind::unfilterable_float_texture: texture(c::WGPUTextureSampleType::UnfilterableFloat); break;
    case BindingKind::uint_texture: texture(c::WGPUTextureSampleType::Uint); break;
    case BindingKind::sint_texture: texture(c::WGPUTextureSampleType::Sint); break;
    case BindingKind::depth_texture: texture(c::WGPUTextureSampleType::Depth); break;
    // Storage textures have their own group in the C struct, with access and texel format in place
    // of a sample type. The multisampled flag of the entry is not passed on for this kind.
    case BindingKind::storage_texture:
      raw.storageTexture.access = entry.storage_access;
      raw.storageTexture.format = entry.storage_format;
      raw.storageTexture.viewDimension = view_dimension_of(entry.view_dimension);
      break;
  }
  return raw;
}

using AdapterResult = std::expected<Adapter, std::string>;
using DeviceResult = std::expected<Device, std::string>;
using PopResult = std::expected<std::optional<GpuError>, std::string>;
using MapResult = std::expected<void, std::string>;

// The adapter callback needs the instance to build an Adapter; the slot carries it along.
struct AdapterCall {
  // The same slot that the returned Request holds. Each side owns a reference, so the callback can
  // still complete it when the Request has already been dropped.
  std::shared_ptr<RequestSlot<AdapterResult>> slot;
  InstanceHandle instance;
};
// What the device callback needs to build a Device. It carries the fault records as well, so that
// the Device reads the same object that the loss and error callbacks write to.
struct DeviceCall {
  std::shared_ptr<RequestSlot<DeviceResult>> slot;
  InstanceHandle instance;
  std::shared_ptr<DeviceFaults> faults;
};

// Reports a device loss either to the event receiver or to the stored list, not to both. With
// events set, Device::losses() therefore stays empty. The userdata is a heap-allocated shared_ptr
// made in request_device; taking it into a unique_ptr frees it on both return paths, which is
// right only if the callback runs once.
void on_device_lost(const c::WGPUDevice*, c::WGPUDeviceLostReason reason, c::WGPUStringView message, void* userdata1,
                    void*) {
  // The last callback for this device: it owns the records' reference.
  std::unique_ptr<std::shared_ptr<DeviceFaults>> owner(static_cast<std::shared_ptr<DeviceFaults>*>(userdata1));
  DeviceFaults& faults = **owner;
  DeviceLoss loss{reason_of(reason), text_of(message)};
  // The receiver is called without the mutex held, so it may call back into the Device, for
  // example to read losses(), without deadlocking on this lock.
  if (faults.events) {
    faults.events->lost(loss);
    return;
  }
  // The loss can be delivered spontaneously, possibly while another thread copies the list through
  // Device::losses(), so both sides take this mutex.
  std::lock_guard lock(faults.mutex);
  faults.losses.push_back(std::move(loss));
}

// Same choice between receiver and list as for a loss, but here the userdata is a borrowed plain
// pointer and must not be freed, since this callback can run many times. The records stay alive
// through the shared_ptr that the loss callback owns until it runs, and through the Device.
void on_uncaptured_error(const c::WGPUDevice*, c::WGPUErrorType type, c::WGPUStringView message, void* userdata1,
                         void*) {
  auto* faults = static_cast<DeviceFaults*>(userdata1);
  GpuError error{error_class(type), text_of(message)};
  if (faults->events) {
    faults->events->uncaptured_error(error);
    return;
  }
  std::lock_guard lock(faults->mutex);
  faults->uncaptured.push_back(std::move(error));
}

}  // namespace

// Splits a comma-separated list and keeps its order and duplicates. For "vulkan,gles" the first
// comma is at 6, so the name is the first six characters and start becomes 7; the next search
// finds no comma, the rest is "gles", and the loop returns. Names are matched exactly: a space, an
// empty item or a trailing comma makes an unknown name and fails the whole list.
std::expected<std::vector<Backend>, std::string> parse_backends(std::string_view list) {
  std::vector<Backend> backends;
  for (std::size_t start = 0;;) {
    const std::size_t comma = list.find(',', start);
    // With no comma left, npos is passed as the count, which substr reads as "to the end". After a
    // trailing comma start equals the list's size, which substr still accepts and answers with an
    // empty name.
    const std::string_view name = list.substr(start, comma == std::string_view::npos ? comma : comma - start);
    if (name == "vulkan") backends.push_back(Backend::vulkan);
    else if (name == "gles") backends.push_back(Backend::gles);
    else if (name == "null") backends.push_back(Backend::null);
    else return std::unexpected("gpu: unknown backend \"" + std::string(name) + "\" in VESK_GPU_BACKENDS");
    if (comma == std::string_view::npos) return backends;
    start = comma + 1;
  }
}

std::expected<std::vector<Backend>, std::string> backends_from_environment(std::vector<Backend> fallback) {
  const char* value = std::getenv("VESK_GPU_BACKENDS");
  // The fallback applies only when the variable is unset. A variable that is set but holds no text
  // is parsed like any other value and ends in the unknown-backend error.
  if (value == nullptr) return fallback;
  return parse_backends(value);
}

// Makes the root object that the later requests hang from. The entry is called through library
// first, and the pointer is moved into the handle only afterwards; from then on the handle keeps
// the library loaded.
std::expected<Instance, std::string> Instance::create(std::shared_ptr<const Library> library) {
  c::WGPUInstance raw = library->table().create_instance(nullptr);
  if (raw == nullptr) return std::unexpected(std::string("gpu: the library made no instance"));
  return Instance(InstanceHandle(std::move(library), raw));
}

Request<AdapterResult> Instance::request_adapter(Backend backend) const {
  return request_adapter(AdapterRequest{.backend = backend});
}

// Starts the request and returns at once; the result appears in the slot when the callback runs.
// The options live on this stack frame, so the C call has to be done with them when it returns.
Request<AdapterResult> Instance::request_adapter(const AdapterRequest& request) const {
  auto slot = std::make_shared<RequestSlot<AdapterResult>>();
  c::WGPURequestAdapterOptions options{};
  // No backend in the request becomes Undefined, which lets the library pick one.
  options.backendType = request.backend ? backend_type(*request.backend) : c::WGPUBackendType::Undefined;
  // Compatibility level is asked for only when gles is named outright. A request without a backend
  // asks for core, so a library limited to the compatibility level can answer it with no adapter.
  options.featureLevel =
      request.backend == Backend::gles ? c::WGPUFeatureLevel::Compatibility : c::WGPUFeatureLevel::Core;
  options.powerPreference = request.power_preference;
  options.forceFallbackAdapter = request.force_fallback ? 1u : 0u;
  options.compatibleSurface = request.compatible_surface;
  c::WGPURequestAdapterCallbackInfo info{};
  // The callback may run from inside an event-processing or wait call on the instance, so a
  // request makes progress only while somebody makes such calls. This is why the Request gets the
  // instance handle too.
  info.mode = c::WGPUCallbackMode::AllowProcessEvents;
  // A lambda without captures converts to the plain function pointer that the C API wants; its
  // state has to come through userdata1.
  info.callback = [](c::WGPURequestAdapterStatus status, c::WGPUAdapter adapter, c::WGPUStringView message,
                     void* userdata1, void*) {
    std::unique_ptr<AdapterCall> call(static_cast<AdapterCall*>(userdata1));
    // Both tests are needed: a success status with a null adapter would otherwise put an empty
    // handle into a result that claims to be good.
    if (status == c::WGPURequestAdapterStatus::Success && adapter != nullptr) {
      call->slot->complete(Adapter(call->instance, AdapterHandle(call->instance.library(), adapter)));
    } else {
      call->slot->complete(std::unexpected("gpu: no adapter: " + text_of(message)));
    }
  };
  // Ownership passes to the callback, which takes the record into a unique_ptr and frees it there.
  // The copied instance handle keeps the instance alive until then.
  info.userdata1 = new AdapterCall{slot, handle_};
  handle_.table().instance_request_adapter(handle_.get(), &options, info);
  // The slot can be moved here because AdapterCall holds its own reference. If the callback has
  // already run inside the call above, the result is waiting in the slot.
  return Request<AdapterResult>(handle_, std::move(slot));
}

// The order of the last steps matters: the strings in raw belong to the library, so they are
// copied into the result before adapter_info_free_members releases them. On failure nothing was
// handed over and there is nothing to free.
std::expected<AdapterInfo, std::string> Adapter::info() const {
  c::WGPUAdapterInfo raw{};
  if (handle_.table().adapter_get_info(handle_.get(), &raw) != c::WGPUStatus::Success) {
    return std::unexpected(std::string("gpu: the adapter gave no information"));
  }
  AdapterInfo info{text_of(raw.device), text_of(raw.vendor), text_of(raw.description), backend_of(raw.backendType),
                   device_type_of(raw.adapterType)};
  handle_.table().adapter_info_free_members(raw);
  return info;
}

bool Adapter::has_feature(c::WGPUFeatureName feature) const {
  return handle_.table().adapter_has_feature(handle_.get(), feature) != 0;
}

std::expected<Limits, std::string> Adapter::limits() const {
  RawLimits raw;
  if (handle_.table().adapter_get_limits(handle_.get(), &raw.main()) != c::WGPUStatus::Success) {
    return std::unexpected(std::string("gpu: the adapter gave no limits"));
  }
  // The raw struct is read only after the status check, since a failed query gives no promise
  // about its contents.
  return limits_of(raw);
}

// Takes the list by value and erases what the adapter lacks, so the caller's vector is untouched
// and the surviving features keep their order.
std::vector<c::WGPUFeatureName> Adapter::features_of(std::vector<c::WGPUFeatureName> candidates) const {
  std::erase_if(candidates, [this](c::WGPUFeatureName f) { return !has_feature(f); });
  return candidates;
}

FormatCapabilities Adapter::format_capabilities(TextureFormat format) const {
  // The qualified name is needed: inside this member, the plain name would find the member itself
  // and not the free function. The six candidates are the features that function looks at. A rule
  // added there for another feature also needs that feature listed here, or it will see it as
  // absent.
  return vesk_gpu::format_capabilities(
      format, features_of({c::WGPUFeatureName::TextureCompressionBC, c::WGPUFeatureName::TextureCompressionETC2,
                           c::WGPUFeatureName::TextureCompressionASTC, c::WGPUFeatureName::BGRA8UnormStorage,
                           c::WGPUFeatureName::Float32Filterable, c::WGPUFeatureName::Float32Blendable}));
}

// Sets up three callbacks for one call: the request result, the loss notice and uncaptured errors.
// All are tied to the same DeviceFaults, which exists before the device does, so a fault raised
// during creation already has a place to go.
Request<DeviceResult> Adapter::request_device(const DeviceDescriptor& descriptor) const {
  auto slot = std::make_shared<RequestSlot<DeviceResult>>();
  auto faults = std::make_shared<DeviceFaults>();
  // Set before the call, because the callbacks test this pointer to decide between forwarding and
  // storing.
  faults->events = descriptor.events;
  c::WGPUDeviceDescriptor raw{};
  raw.label = view(descriptor.label);
  raw.defaultQueue.label = view(descriptor.queue_label);
  raw.requiredFeatureCount = descriptor.features.size();
  raw.requiredFeatures = descriptor.features.data();
  RawLimits required;
  require_limits(descriptor.limits, required);
  // With no limits requested the pointer stays null and the device gets WebGPU's default limits.
  // When it is set, it points at a local that has to live until the request call has returned.
  if (!descriptor.limits.empty()) raw.requiredLimits = &required.main();
  // Unlike the request itself, the loss notice may arrive at any moment and outside event
  // processing, so on_device_lost must not assume a thread.
  raw.deviceLostCallbackInfo.mode = c::WGPUCallbackMode::AllowSpontaneous;
  raw.deviceLostCallbackInfo.callback = on_device_lost;
  // A separate heap-allocated reference for the loss callback, which deletes it. The records thus
  // survive the Device when the notice comes late, for instance after the last Device object is
  // gone.
  raw.deviceLostCallbackInfo.userdata1 = new std::shared_ptr<DeviceFaults>(faults);
  raw.uncapturedErrorCallbackInfo.callback = on_uncaptured_error;
  // Borrowed address with no reference of its own; the reference allocated for the loss callback
  // keeps it valid until the loss is reported.
  raw.uncapturedErrorCallbackInfo.userdata1 = faults.get();
  c::WGPURequestDeviceCallbackInfo info{};
  info.mode = c::WGPUCallbackMode::AllowProcessEvents;
  info.callback = [](c::WGPURequestDeviceStatus status, c::WGPUDevice device, c::WGPUStringView message,
                     void* userdata1, void*) {
    std::unique_ptr<DeviceCall> call(static_cast<DeviceCall*>(userdata1));
    if (status == c::WGPURequestDeviceStatus::Success && device != nullptr) {
      // The Device receives the same fault records that the raw callbacks were given, which is
      // what makes uncaptured_errors() and losses() see what they stored.
      call->slot->complete(Device(call->instance, DeviceHandle(call->instance.library(), device), call->faults));
    } else {
      call->slot->complete(std::unexpected("gpu: no device: " + text_of(message)));
    }
  };
  info.userdata1 = new DeviceCall{slot, instance_, faults};
  handle_.table().adapter_request_device(handle_.get(), &raw, info);
  return Request<DeviceResult>(instance_, std::move(slot));
}

// The parameters are moved from in the initializer list, so the body has to read the members:
// handle would be empty here, and handle_ is the live one. The queue is fetched once and kept for
// the writes and submits below. The multi-draw feature is also looked up once; encoders copy the
// flag and pass it on to their render passes.
Device::Device(InstanceHandle instance, DeviceHandle handle, std::shared_ptr<DeviceFaults> faults)
    : instance_(std::move(instance)), handle_(std::move(handle)), faults_(std::move(faults)) {
  queue_ = QueueHandle(handle_.library(), handle_.table().device_get_queue(handle_.get()));
  multi_draw_indirect_ = has_feature(c::WGPUFeatureName::MultiDrawIndirect);
}

// A null buffer becomes an error that names the label. The other create functions of Device wrap
// the returned pointer without testing it, and WebGPU reports their validation errors through
// error scopes or the uncaptured-error callback.
std::expected<BufferHandle, std::string> Device::create_buffer(const BufferDescriptor& descriptor) const {
  c::WGPUBufferDescriptor raw{};
  raw.label = view(descriptor.label);
  raw.usage = descriptor.usage;
  raw.size = descriptor.size;
  raw.mappedAtCreation = descriptor.mapped_at_creation ? 1u : 0u;
  c::WGPUBuffer buffer = handle_.table().device_create_buffer(handle_.get(), &raw);
  if (buffer == nullptr) return std::unexpected("gpu: no buffer for \"" + descriptor.label + "\"");
  return BufferHandle(handle_.library(), buffer);
}

// WGSL text travels in a chained struct: sType tells the library what follows the chain header,
// and nextInChain links it to the descriptor. Both structs and the borrowed text must live until
// the call returns. A module is returned even for source that does not compile; use
// compilation_info or an error scope to find out.
ShaderModuleHandle Device::create_shader_module(const ShaderModuleDescriptor& descriptor) const {
  c::WGPUShaderSourceWGSL source{};
  source.chain.sType = c::WGPUSType::ShaderSourceWGSL;
  source.code = view(descriptor.wgsl);
  c::WGPUShaderModuleDescriptor raw{};
  raw.nextInChain = &source.chain;
  raw.label = view(descriptor.label);
  return ShaderModuleHandle(handle_.library(), handle_.table().device_create_shader_module(handle_.get(), &raw));
}

// Asks for the compiler's messages on a module. Messages are data and not a failure: a module with
// errors still completes successfully with a list, and the error branch is for a request that did
// not go through.
Request<std::expected<std::vector<CompilationMessage>, std::string>> Device::compilation_info(
    const ShaderModuleHandle& module) const {
  using Result = std::expected<std::vector<CompilationMessage>, std::string>;
  auto slot = std::make_shared<RequestSlot<Result>>();
  c::WGPUCompilationInfoCallbackInfo info{};
  info.mode = c::WGPUCallbackMode::AllowProcessEvents;
  info.callback = [](c::WGPUCompilationInfoRequestStatus status, const c::WGPUCompilationInfo* compiled,
                     void* userdata1, void*) {
    // Counterpart of slot_userdata below: it recovers the typed slot from the untyped pointer, so
    // the Result type has to be the same in both places.
    auto target = take_slot<Result>(userdata1);
    if (status != c::WGPUCompilationInfoRequestStatus::Success || compiled == nullptr) {
      target->complete(std::unexpected("gpu: compilation info request failed"));
      return;
    }
    // The records live only during the callback: copy them out.
    std::vector<CompilationMessage> messages;
    messages.reserve(compiled->messageCount);
    for (std::size_t i = 0; i < compiled->messageCount; ++i) {
      const c::WGPUCompilationMessage& m = compiled->messages[i];
      // Anything that is neither an error nor a warning is listed as info.
      CompilationMessageType type = CompilationMessageType::info;
      if (m.type == c::WGPUCompilationMessageType::Error) type = CompilationMessageType::error;
      if (m.type == c::WGPUCompilationMessageType::Warning) type = CompilationMessageType::warning;
      messages.push_back({type, text_of(m.message), m.lineNum, m.linePos, m.offset, m.length});
    }
    target->complete(std::move(messages));
  };
  info.userdata1 = slot_userdata(slot);
  module.table().shader_module_get_compilation_info(module.get(), info);
  return Request<Result>(instance_, std::move(slot));
}

// A null layout asks WebGPU to derive the layout from the shader; bind_group_layout() can then
// read the derived groups back from the pipeline.
ComputePipelineHandle Device::create_compute_pipeline(const ComputePipelineDescriptor& descriptor) const {
  c::WGPUComputePipelineDescriptor raw{};
  raw.label = view(descriptor.label);
  raw.compute.module = descriptor.module.get();
  raw.compute.entryPoint = view(descriptor.entry_point);
  raw.layout = descriptor.layout.get();
  return ComputePipelineHandle(handle_.library(), handle_.table().device_create_compute_pipeline(handle_.get(), &raw));
}

// Joins the four lists of the descriptor into one array. The C API matches entries by binding
// number and not by position, so the order of the lists does not matter, but a number must not
// occur twice across them. Each entry sets one kind of resource and leaves the others null.
BindGroupHandle Device::create_bind_group(const BindGroupDescriptor& descriptor) const {
  std::vector<c::WGPUBindGroupEntry> entries;
  entries.reserve(descriptor.buffers.size());
  for (const BufferBinding& b : descriptor.buffers) {
    c::WGPUBindGroupEntry entry{};
    entry.binding = b.binding;
    entry.buffer = b.buffer.get();
    entry.offset = b.offset;
    entry.size = b.size;
    entries.push_back(entry);
  }
  for (const SamplerBinding& b : descriptor.samplers) {
    c::WGPUBindGroupEntry entry{};
    entry.binding = b.binding;
    entry.sampler = b.sampler.get();
    entries.push_back(entry);
  }
  for (const TextureBinding& b : descriptor.textures) {
    c::WGPUBindGroupEntry entry{};
    entry.binding = b.binding;
    entry.textureView = b.view.get();
    entries.push_back(entry);
  }
  for (const BindEntry& b : descriptor.entries) {
    c::WGPUBindGroupEntry entry{};
    entry.binding = b.binding;
    // The resource is a variant, tested one type at a time. The last branch takes it to be a
    // sampler, and std::get throws if it holds yet another type, so a new alternative needs its
    // own branch.
    if (const auto* range = std::get_if<BufferRange>(&b.resource)) {
      entry.buffer = range->buffer.get();
      entry.offset = range->offset;
      entry.size = range->size;
    } else if (const auto* texture = std::get_if<TextureViewHandle>(&b.resource)) {
      entry.textureView = texture->get();
    } else {
      entry.sampler = std::get<SamplerHandle>(b.resource).get();
    }
    entries.push_back(entry);
  }
  c::WGPUBindGroupDescriptor raw{};
  raw.label = view(descriptor.label);
  raw.layout = descriptor.layout.get();
  raw.entryCount = entries.size();
  raw.entries = entries.data();
  return BindGroupHandle(handle_.library(), handle_.table().device_create_bind_group(handle_.get(), &raw));
}

SamplerHandle Device::create_sampler(const SamplerDescriptor& descriptor) const {
  c::WGPUSamplerDescriptor raw{};
  raw.label = view(descriptor.label);
  raw.addressModeU = address_mode_of(descriptor.address_u);
  raw.addressModeV = address_mode_of(descriptor.address_v);
  raw.addressModeW = address_mode_of(descriptor.address_w);
  raw.magFilter = filter_mode_of(descriptor.mag_filter);
  raw.minFilter = filter_mode_of(descriptor.min_filter);
  raw.mipmapFilter = descriptor.mipmap_filter == FilterMode::linear ? c::WGPUMipmapFilterMode::Linear
                                                                    : c::WGPUMipmapFilterMode::Nearest;
  raw.lodMinClamp = descriptor.lod_min_clamp;
  raw.lodMaxClamp = descriptor.lod_max_clamp;
  raw.compare = descriptor.compare;
  // WebGPU requires a value of at least 1, so the zero from the initializer would be rejected. One
  // means no anisotropic filtering.
  raw.maxAnisotropy = 1;
  return SamplerHandle(handle_.library(), handle_.table().device_create_sampler(handle_.get(), &raw));
}

// Translates each entry through layout_entry_of first; the descriptor then points into the local
// vector, which lives until the call returns.
BindGroupLayoutHandle Device::create_bind_group_layout(const BindGroupLayoutDescriptor& descriptor) const {
  std::vector<c::WGPUBindGroupLayoutEntry> entries;
  entries.reserve(descriptor.entries.size());
  for (const BindGroupLayoutEntry& e : descriptor.entries) entries.push_back(layout_entry_of(e));
  c::WGPUBindGroupLayoutDescriptor raw{};
  raw.label = view(descriptor.label);
  raw.entryCount = entries.size();
  raw.entries = entries.data();
  return BindGroupLayoutHandle(handle_.library(),
                               handle_.table().device_create_bind_group_layout(handle_.get(), &raw));
}

// The position in the list is the group index that shaders and set_bind_group use, so the order
// must be kept.
PipelineLayoutHandle Device::create_pipeline_layout(const PipelineLayoutDescriptor& descriptor) const {
  std::vector<c::WGPUBindGroupLayout> layouts;
  layouts.reserve(descriptor.bind_group_layouts.size());
  for (const BindGroupLayoutHandle& layout : descriptor.bind_group_layouts) layouts.push_back(layout.get());
  c::WGPUPipelineLayoutDescriptor raw{};
  raw.label = view(descriptor.label);
  raw.bindGroupLayoutCount = layouts.size();
  raw.bindGroupLayouts = layouts.data();
  return PipelineLayoutHandle(handle_.library(), handle_.table().device_create_pipeline_layout(handle_.get(), &raw));
}

std::expected<Limits, std::string> Device::limits() const {
  RawLimits raw;
  if (handle_.table().device_get_limits(handle_.get(), &raw.main()) != c::WGPUStatus::Success) {
    return std::unexpected(std::string("gpu: the device gave no limits"));
  }
  // These are the limits the device was created with, which can be lower than those of its
  // adapter.
  return limits_of(raw);
}

bool Device::has_feature(c::WGPUFeatureName feature) const {
  return handle_.table().device_has_feature(handle_.get(), feature) != 0;
}

CommandEncoder Device::create_command_encoder(std::string_view label) const {
  c::WGPUCommandEncoderDescriptor raw{};
  raw.label = view(label);
  // The encoder carries the multi-draw flag because it has no Device to ask; begin_render_pass
  // hands it to the pass.
  return CommandEncoder(
      CommandEncoderHandle(handle_.library(), handle_.table().device_create_command_encoder(handle_.get(), &raw)),
      multi_draw_indirect_);
}

RenderBundleEncoder Device::create_render_bundle_encoder(const RenderBundleEncoderDescriptor& descriptor) const {
  std::vector<c::WGPUTextureFormat> colors;
  colors.reserve(descriptor.color_formats.size());
  for (const auto& format : descriptor.color_formats) {
    // An absent colour slot and a format without a C equivalent both become Undefined. The slot
    // itself is kept, so later attachments do not change their index. These formats and the sample
    // count must match the render pass that executes the bundle.
    colors.push_back(format ? to_c(*format).value_or(c::WGPUTextureFormat::Undefined)
                            : c::WGPUTextureFormat::Undefined);
  }
  c::WGPURenderBundleEncoderDescriptor raw{};
  raw.label = view(descriptor.label);
  raw.colorFormatCount = colors.size();
  raw.colorFormats = colors.data();
  raw.depthStencilFormat = descriptor.depth_stencil_format
                               ? to_c(*descriptor.depth_stencil_format).value_or(c::WGPUTextureFormat::Undefined)
                               : c::WGPUTextureFormat::Undefined;
  raw.sampleCount = descriptor.sample_count;
  raw.depthReadOnly = descriptor.depth_read_only ? 1u : 0u;
  raw.stencilReadOnly = descriptor.stencil_read_only ? 1u : 0u;
  return RenderBundleEncoder(RenderBundleEncoderHandle(
      handle_.library(), handle_.table().device_create_render_bundle_encoder(handle_.get(), &raw)));
}

TextureHandle Device::create_texture(const TextureDescriptor& descriptor) const {
  c::WGPUTextureDescriptor raw{};
  raw.label = view(descriptor.label);
  raw.usage = descriptor.usage;
  raw.dimension = descriptor.dimension;
  // The third extent counts array layers for a 2D texture and depth slices for a 3D one, depending
  // on the dimension set above.
  raw.size = {descriptor.width, descriptor.height, descriptor.depth_or_array_layers};
  raw.format = descriptor.format;
  raw.mipLevelCount = descriptor.mip_level_count;
  raw.sampleCount = descriptor.sample_count;
  return TextureHandle(handle_.library(), handle_.table().device_create_texture(handle_.get(), &raw));
}

// Builds a descriptor that points into several local vectors and structs, so all of them are
// declared at function level and stay alive until the create call at the end.
RenderPipelineHandle Device::create_render_pipeline(const RenderPipelineDescriptor& descriptor) const {
  const auto format_of = [](TextureFormat format) {
    return to_c(format).value_or(c::WGPUTextureFormat{});
  };
  std::vector<c::WGPUColorTargetState> targets;
  std::vector<c::WGPUBlendState> blends;  // reserved up front: the targets point into it
  // Without this, a later push_back could reallocate the vector and leave the blend pointers of
  // earlier targets dangling. There is at most one blend per target, so the reserved size is
  // enough.
  blends.reserve(descriptor.targets.size());
  // Short form for a pipeline with a single colour target: an empty list means one unblended
  // target of target_format with all channels written. A pipeline without fragment stage ignores
  // the targets altogether.
  if (descriptor.targets.empty()) {
    c::WGPUColorTargetState target{};
    target.format = descriptor.target_format;
    target.writeMask = c::color_write_mask::All;
    targets.push_back(target);
  }
  for (const std::optional<ColorTargetState>& state : descriptor.targets) {
    c::WGPUColorTargetState target{};  // an absent target keeps the Undefined format: an unused slot
    if (state) {
      target.format = format_of(state->format);
      target.writeMask = state->write_mask;
      if (state->blend) {
        const auto component = [](const BlendComponent& b) {
          return c::WGPUBlendComponent{b.operation, b.src_factor, b.dst_factor};
        };
        blends.push_back({component(state->blend->color), component(state->blend->alpha)});
        target.blend = &blends.back();
      }
    }
    targets.push_back(target);
  }
  std::vector<std::vector<c::WGPUVertexAttribute>> attributes;
  // Keeps one attribute list per vertex buffer in place while the layouts collect pointers to
  // them.
  attributes.reserve(descriptor.vertex_buffers.size());
  std::vector<c::WGPUVertexBufferLayout> buffers;
  for (const VertexBufferLayout& layout : descriptor.vertex_buffers) {
    std::vector<c::WGPUVertexAttribute>& raw = attributes.emplace_back();
    for (const VertexAttribute& a : layout.attributes) raw.push_back({nullptr, a.format, a.offset, a.shader_location});
    // The data pointer is taken only after the attribute list is complete, since a further
    // push_back could move the attributes. The position in this vector is the slot number for
    // set_vertex_buffer.
    buffers.push_back({nullptr, layout.step_mode, layout.array_stride, raw.size(), raw.data()});
  }
  c::WGPUDepthStencilState depth{};
  if (const auto& state = descriptor.depth_stencil) {
    const auto face = [](const StencilFaceState& f) {
      return c::WGPUStencilFaceState{f.compare, f.fail_op, f.depth_fail_op, f.pass_op};
    };
    depth.format = format_of(state->format);
    // Three states are kept apart: not given becomes Undefined and is left to WebGPU's validation,
    // while an explicit true or false is passed as such.
    depth.depthWriteEnabled = !state->depth_write_enabled ? c::WGPUOptionalBool::Undefined
                              : *state->depth_write_enabled ? c::WGPUOptionalBool::True
                                                            : c::WGPUOptionalBool::False;
    depth.depthCompare = state->depth_compare.value_or(c::WGPUCompareFunction::Undefined);
    depth.stencilFront = face(state->stencil_front);
    depth.stencilBack = face(state->stencil_back);
    depth.stencilReadMask = state->stencil_read_mask;
    depth.stencilWriteMask = state->stencil_write_mask;
    depth.depthBias = state->depth_bias;
    depth.depthBiasSlopeScale = state->depth_bias_slope_scale;
    depth.depthBiasClamp = state->depth_bias_clamp;
  }
  c::WGPUFragmentState fragment{};
  c::WGPURenderPipelineDescriptor raw{};
  raw.label = view(descriptor.label);
  raw.layout = descriptor.layout.get();
  raw.vertex.module = descriptor.module.get();
  raw.vertex.entryPoint = view(descriptor.vertex_entry_point);
  raw.vertex.bufferCount = buffers.size();
  raw.vertex.buffers = buffers.data();
  raw.primitive.topology = descriptor.primitive.topology;
  raw.primitive.stripIndexFormat = descriptor.primitive.strip_index_format.value_or(c::WGPUIndexFormat::Undefined);
  raw.primitive.frontFace = descriptor.primitive.front_face;
  raw.primitive.cullMode = descriptor.primitive.cull_mode.value_or(c::WGPUCullMode::None);
  raw.primitive.unclippedDepth = descriptor.primitive.unclipped_depth ? 1 : 0;
  // A null pointer means that the pipeline has no depth-stencil state. The zeroed local must not
  // be passed in that case, as it would count as a state with an undefined format.
  raw.depthStencil = descriptor.depth_stencil ? &depth : nullptr;
  raw.multisample.count = descriptor.sample_count;
  // Enables all samples. A mask of zero, which the initializer leaves, would discard all the
  // output.
  raw.multisample.mask = UINT32_MAX;
  raw.multisample.alphaToCoverageEnabled = 0;
  // Without a fragment entry point the pointer stays null and the pipeline writes depth and
  // stencil only. Both stages come from the same shader module.
  if (descriptor.fragment_entry_point) {
    fragment.module = descriptor.module.get();
    fragment.entryPoint = view(*descriptor.fragment_entry_point);
    fragment.targetCount = targets.size();
    fragment.targets = targets.data();
    raw.fragment = &fragment;
  }
  return RenderPipelineHandle(handle_.library(), handle_.table().device_create_render_pipeline(handle_.get(), &raw));
}

// Creates the slots that a PassTimestamp index refers to. The device needs the timestamp-query
// feature for this query type.
QuerySetHandle Device::create_timestamp_query_set(std::string_view label, std::uint32_t count) const {
  c::WGPUQuerySetDescriptor raw{};
  raw.label = view(label);
  raw.type = c::WGPUQueryType::Timestamp;
  raw.count = count;
  return QuerySetHandle(handle_.library(), handle_.table().device_create_query_set(handle_.get(), &raw));
}

// Scopes form a stack on the device: each push needs a matching pop_error_scope, and an error goes
// to the innermost scope whose filter fits it. Errors that no scope catches end up in
// on_uncaptured_error.
void Device::push_error_scope(ErrorFilter filter) const {
  handle_.table().device_push_error_scope(handle_.get(), filter_of(filter));
}

// Takes the innermost scope off the stack and delivers one of three outcomes: an error string if
// the pop itself failed, an empty optional if the scope caught nothing, or the caught GpuError.
// Callers must check both layers.
Request<PopResult> Device::pop_error_scope() const {
  auto slot = std::make_shared<RequestSlot<PopResult>>();
  c::WGPUPopErrorScopeCallbackInfo info{};
  info.mode = c::WGPUCallbackMode::AllowProcessEvents;
  info.callback = [](c::WGPUPopErrorScopeStatus status, c::WGPUErrorType type, c::WGPUStringView message,
                     void* userdata1, void*) {
    auto target = take_slot<PopResult>(userdata1);
    if (status != c::WGPUPopErrorScopeStatus::Success) {
      target->complete(std::unexpected("gpu: error scope pop failed: " + text_of(message)));
    } else if (type == c::WGPUErrorType::NoError) {
      target->complete(std::optional<GpuError>());
    } else {
      target->complete(std::optional<GpuError>(GpuError{error_class(type), text_of(message)}));
    }
  };
  info.userdata1 = slot_userdata(slot);
  handle_.table().device_pop_error_scope(handle_.get(), info);
  return Request<PopResult>(instance_, std::move(slot));
}

// Goes through the queue, so the write takes effect before command buffers submitted later. WebGPU
// wants the offset and the byte count to be multiples of 4.
void Device::write_buffer(const BufferHandle& buffer, std::uint64_t offset, std::span<const std::byte> bytes) const {
  queue_.table().queue_write_buffer(queue_.get(), buffer.get(), offset, bytes.data(), bytes.size());
}

void Device::write_texture(const TextureHandle& texture, std::span<const std::byte> bytes,
                           std::uint32_t bytes_per_row, std::uint32_t width, std::uint32_t height,
                           std::uint32_t depth) const {
  c::WGPUTexelCopyTextureInfo to{};
  to.texture = texture.get();
  to.aspect = c::WGPUTextureAspect::All;
  // Rows per image equals the height, so layers follow one another without padding. For a 64 by 32
  // RGBA8 texture with tight rows this is {0, 256, 32}, and layer 1 starts at byte 8192. Queue
  // writes do not need the 256-byte row alignment that encoder copies do.
  const c::WGPUTexelCopyBufferLayout layout{0, bytes_per_row, height};
  const c::WGPUExtent3D size{width, height, depth};
  queue_.table().queue_write_texture(queue_.get(), &to, bytes.data(), bytes.size(), &layout, &size);
}

// Writes a rectangle of mip level 0 in layer 0. The bytes must be tightly packed: a region 10
// texels wide at 4 bytes each has rows of 40 bytes.
void Device::write_texture_region(const TextureHandle& texture, std::uint32_t x, std::uint32_t y,
                                  std::uint32_t width, std::uint32_t height, std::uint32_t bytes_per_texel,
                                  std::span<const std::byte> bytes) const {
  // An empty rectangle has nothing to upload, so no queue call is made.
  if (width == 0 || height == 0) return;
  c::WGPUTexelCopyTextureInfo to{};
  to.texture = texture.get();
  to.origin = {x, y, 0};
  to.aspect = c::WGPUTextureAspect::All;
  const c::WGPUTexelCopyBufferLayout layout{0, width * bytes_per_texel, height};
  const c::WGPUExtent3D size{width, height, 1};
  queue_.table().queue_write_texture(queue_.get(), &to, bytes.data(), bytes.size(), &layout, &size);
}

void Device::write_texture_at(const TextureHandle& texture, std::uint32_t mip_level, std::uint32_t x,
                              std::uint32_t y, std::uint32_t first_layer, std::span<const std::byte> bytes,
                              std::uint32_t bytes_per_row, std::uint32_t rows_per_image, std::uint32_t width,
                              std::uint32_t height, std::uint32_t depth) const {
  c::WGPUTexelCopyTextureInfo to{};
  to.texture = texture.get();
  to.mipLevel = mip_level;
  // The layer goes in the z coordinate of the origin; for a 3D texture the same number selects a
  // depth slice.
  to.origin = {x, y, first_layer};
  to.aspect = c::WGPUTextureAspect::All;
  // Rows per image is separate from the copied height here, so the source may hold padding rows
  // between layers.
  const c::WGPUTexelCopyBufferLayout layout{0, bytes_per_row, rows_per_image};
  const c::WGPUExtent3D size{width, height, depth};
  queue_.table().queue_write_texture(queue_.get(), &to, bytes.data(), bytes.size(), &layout, &size);
}

// Command buffers execute in the order of the span. WebGPU lets a command buffer be submitted
// once, so the handles are of no further use afterwards.
void Device::submit(std::span<const CommandBufferHandle> commands) const {
  std::vector<c::WGPUCommandBuffer> raw;
  raw.reserve(commands.size());
  for (const auto& command : commands) raw.push_back(command.get());
  queue_.table().queue_submit(queue_.get(), raw.size(), raw.data());
}

// First step of a readback. Once the request succeeds, mapped_range() gives access to the bytes,
// and unmap() must follow before the GPU may use the buffer again. WebGPU requires the offset to
// be a multiple of 8 and the size a multiple of 4.
Request<MapResult> Device::map_read(const BufferHandle& buffer, std::size_t offset, std::size_t size) const {
  auto slot = std::make_shared<RequestSlot<MapResult>>();
  c::WGPUBufferMapCallbackInfo info{};
  info.mode = c::WGPUCallbackMode::AllowProcessEvents;
  info.callback = [](c::WGPUMapAsyncStatus status, c::WGPUStringView message, void* userdata1, void*) {
    auto target = take_slot<MapResult>(userdata1);
    if (status == c::WGPUMapAsyncStatus::Success) target->complete(MapResult());
    else target->complete(std::unexpected("gpu: buffer map failed: " + text_of(message)));
  };
  info.userdata1 = slot_userdata(slot);
  buffer.table().buffer_map_async(buffer.get(), c::map_mode::Read, offset, size, info);
  return Request<MapResult>(instance_, std::move(slot));
}

// Raises an artificial error on the device. It takes the normal path through the error scopes to
// the uncaptured callback, so the handling code can be exercised without a real fault.
void Device::inject_error(ErrorFilter kind, std::string_view message) const {
  const c::WGPUErrorType type = kind == ErrorFilter::validation      ? c::WGPUErrorType::Validation
                                : kind == ErrorFilter::out_of_memory ? c::WGPUErrorType::OutOfMemory
                                                                     : c::WGPUErrorType::Internal;
  handle_.table().device_inject_error(handle_.get(), type, view(message));
}

void Device::force_loss(std::string_view message) const {
  handle_.table().device_force_loss(handle_.get(), c::WGPUDeviceLostReason::Unknown, view(message));
}

// Destroys the device for all who share it, not just this handle. The handle itself stays to be
// released, and the loss is reported with the destroyed reason.
void Device::destroy() const { handle_.table().device_destroy(handle_.get()); }

// Returns a copy made under the lock, so the caller can walk it while callbacks append more.
// Reading does not clear the list, and with an event receiver it stays empty.
std::vector<GpuError> Device::uncaptured_errors() const {
  std::lock_guard lock(faults_->mutex);
  return faults_->uncaptured;
}

std::vector<DeviceLoss> Device::losses() const {
  std::lock_guard lock(faults_->mutex);
  return faults_->losses;
}

// Ends the pass before the handle member is released. The encoder cannot finish while a pass is
// open, so a pass object has to go out of scope before CommandEncoder::finish is called. The test
// skips an object whose handle is empty.
ComputePass::~ComputePass() {
  if (handle_) handle_.table().compute_pass_end(handle_.get());
}

void ComputePass::set_pipeline(const ComputePipelineHandle& pipeline) {
  handle_.table().compute_pass_set_pipeline(handle_.get(), pipeline.get());
}

// Dynamic offsets apply in order to the bindings of the group that were declared with a dynamic
// offset. An empty span is passed as a null pointer with count zero.
void ComputePass::set_bind_group(std::uint32_t index, const BindGroupHandle& group,
                                std::span<const std::uint32_t> dynamic_offsets) {
  handle_.table().compute_pass_set_bind_group(handle_.get(), index, group.get(), dynamic_offsets.size(),
                       dynamic_offsets.empty() ? nullptr : dynamic_offsets.data());
}

// Counts are workgroups and not invocations: with a workgroup size of 64, dispatch(2, 1, 1) runs
// 128 invocations.
void ComputePass::dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  handle_.table().compute_pass_dispatch_workgroups(handle_.get(), x, y, z);
}

// As with the compute pass, the scope of this object decides when the pass ends, and it must close
// before the encoder is finished or begins another pass.
RenderPass::~RenderPass() {
  if (handle_) handle_.table().render_pass_end(handle_.get());
}

void RenderPass::set_pipeline(const RenderPipelineHandle& pipeline) {
  handle_.table().render_pass_set_pipeline(handle_.get(), pipeline.get());
}

void RenderPass::set_bind_group(std::uint32_t index, const BindGroupHandle& group,
                                std::span<const std::uint32_t> dynamic_offsets) {
  handle_.table().render_pass_set_bind_group(handle_.get(), index, group.get(), dynamic_offsets.size(),
                       dynamic_offsets.empty() ? nullptr : dynamic_offsets.data());
}

// The slot is the index of the layout in RenderPipelineDescriptor::vertex_buffers; offset and size
// are in bytes.
void RenderPass::set_vertex_buffer(std::uint32_t slot, const BufferHandle& buffer, std::uint64_t offset,
                                   std::uint64_t size) {
  handle_.table().render_pass_set_vertex_buffer(handle_.get(), slot, buffer.get(), offset, size);
}

void RenderPass::set_index_buffer(const BufferHandle& buffer, c::WGPUIndexFormat format, std::uint64_t offset,
                                  std::uint64_t size) {
  handle_.table().render_pass_set_index_buffer(handle_.get(), buffer.get(), format, offset, size);
}

// x, y, width and height are in pixels of the attachment, while the depth range must lie between 0
// and 1. The viewport maps coordinates; clipping to a pixel rectangle is what set_scissor does.
void RenderPass::set_viewport(float x, float y, float width, float height, float min_depth, float max_depth) {
  handle_.table().render_pass_set_viewport(handle_.get(), x, y, width, height, min_depth, max_depth);
}

void RenderPass::set_scissor(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
  handle_.table().render_pass_set_scissor_rect(handle_.get(), x, y, width, height);
}

void RenderPass::set_stencil_reference(std::uint32_t reference) {
  handle_.table().render_pass_set_stencil_reference(handle_.get(), reference);
}

// base_vertex is signed and is added to each index after it has been read: index 5 with a base of
// 100 fetches vertex 105. first_index counts indices, not bytes.
void RenderPass::draw_indexed(std::uint32_t index_count, std::uint32_t instance_count, std::uint32_t first_index,
                              std::int32_t base_vertex, std::uint32_t first_instance) {
  handle_.table().render_pass_draw_indexed(handle_.get(), index_count, instance_count, first_index, base_vertex,
                                           first_instance);
}

void RenderPass::draw(std::uint32_t vertex_count, std::uint32_t instance_count, std::uint32_t first_vertex,
                      std::uint32_t first_instance) {
  handle_.table().render_pass_draw(handle_.get(), vertex_count, instance_count, first_vertex, first_instance);
}

// The GPU reads five 32-bit values from the buffer at the offset: index count, instance count,
// first index, base vertex and first instance. The offset must be a multiple of 4.
void RenderPass::draw_indexed_indirect(const BufferHandle& arguments, std::uint64_t offset) {
  handle_.table().render_pass_draw_indexed_indirect(handle_.get(), arguments.get(), offset);
}

std::expected<void, std::string> RenderPass::multi_draw_indexed_indirect(const BufferHandle& arguments,
                                                                         std::uint64_t offset, std::uint32_t count) {
  // The flag was read when the Device was made and came here through the encoder. Without the
  // feature nothing is recorded, and the caller learns it from the returned error instead of from
  // a later validation failure.
  if (!multi_draw_indirect_) {
    return std::unexpected(std::string(
        "gpu: this device was made without multi-draw-indirect; issue the indirect draws one by one"));
  }
  // No count buffer: exactly `count` draws.
  handle_.table().render_pass_multi_draw_indexed_indirect(handle_.get(), arguments.get(), offset, count, nullptr, 0);
  return {};
}

// Runs recorded bundles in span order. WebGPU resets the pipeline, bind groups and buffers of the
// pass afterwards, so set them again before drawing directly.
void RenderPass::execute_bundles(std::span<const RenderBundleHandle> bundles) {
  std::vector<c::WGPURenderBundle> raw;
  raw.reserve(bundles.size());
  for (const auto& bundle : bundles) raw.push_back(bundle.get());
  handle_.table().render_pass_execute_bundles(handle_.get(), raw.size(), raw.data());
}

void RenderBundleEncoder::set_pipeline(const RenderPipelineHandle& pipeline) {
  handle_.table().render_bundle_encoder_set_pipeline(handle_.get(), pipeline.get());
}

// Bundles do not inherit state from the pass, so each one has to set the groups that its draws
// use.
void RenderBundleEncoder::set_bind_group(std::uint32_t index, const BindGroupHandle& group,
                                         std::span<const std::uint32_t> dynamic_offsets) {
  handle_.table().render_bundle_encoder_set_bind_group(handle_.get(), index, group.get(), dynamic_offsets.size(),
                                                       dynamic_offsets.empty() ? nullptr : dynamic_offsets.data());
}

void RenderBundleEncoder::set_vertex_buffer(std::uint32_t slot, const BufferHandle& buffer, std::uint64_t offset,
                                            std::uint64_t size) {
  handle_.table().render_bundle_encoder_set_vertex_buffer(handle_.get(), slot, buffer.get(), offset, size);
}

void RenderBundleEncoder::set_index_buffer(const BufferHandle& buffer, c::WGPUIndexFormat format,
                                           std::uint64_t offset, std::uint64_t size) {
  handle_.table().render_bundle_encoder_set_index_buffer(handle_.get(), buffer.get(), format, offset, size);
}

// Records the draw for replay; the arguments mean the same as in RenderPass::draw_indexed and are
// fixed once the bundle is finished.
void RenderBundleEncoder::draw_indexed(std::uint32_t index_count, std::uint32_t instance_count,
                                       std::uint32_t first_index, std::int32_t base_vertex,
                                       std::uint32_t first_instance) {
  handle_.table().render_bundle_encoder_draw_indexed(handle_.get(), index_count, instance_count, first_index,
                                                     base_vertex, first_instance);
}

void RenderBundleEncoder::draw_indexed_indirect(const BufferHandle& arguments, std::uint64_t offset) {
  handle_.table().render_bundle_encoder_draw_indexed_indirect(handle_.get(), arguments.get(), offset);
}

// Closes the recording and returns a bundle that can be executed repeatedly. The encoder must not
// be used after this call, although its handle remains set.
RenderBundleHandle RenderBundleEncoder::finish(std::string_view label) {
  c::WGPURenderBundleDescriptor raw{};
  raw.label = view(label);
  return RenderBundleHandle(handle_.library(), handle_.table().render_bundle_encoder_finish(handle_.get(), &raw));
}

// Short form for one colour target without depth. The clear colour is set, so this overload clears
// and does not load the old contents. The span refers to a local that outlives the forwarded call.
RenderPass CommandEncoder::begin_render_pass(std::string_view label, const TextureViewHandle& target,
                                             ClearColor clear) {
  const ColorAttachment color{.view = target, .clear = clear};
  return begin_render_pass(label, std::span(&color, 1), std::nullopt);
}

RenderPass CommandEncoder::begin_render_pass(std::string_view label, std::span<const ColorAttachment> colors,
                                             const std::optional<DepthAttachment>& depth) {
  std::vector<c::WGPURenderPassColorAttachment> attachments;
  attachments.reserve(colors.size());
  for (const ColorAttachment& color : colors) {
    c::WGPURenderPassColorAttachment attachment{};
    attachment.view = color.view.get();
    // Zero would name a real slice. The undefined marker is what WebGPU requires for views that
    // are not 3D.
    attachment.depthSlice = c::WGPU_DEPTH_SLICE_UNDEFINED;
    attachment.resolveTarget = color.resolve_target.get();
    // Presence of a clear colour selects the load operation: with a value the attachment is
    // cleared, without one its earlier contents are kept.
    attachment.loadOp = color.clear ? c::WGPULoadOp::Clear : c::WGPULoadOp::Load;
    attachment.storeOp = color.store ? c::WGPUStoreOp::Store : c::WGPUStoreOp::Discard;
    // The C struct needs some value here, but it is read only for a clear.
    const ClearColor value = color.clear.value_or(ClearColor{});
    attachment.clearValue = {value.r, value.g, value.b, value.a};
    attachments.push_back(attachment);
  }
  // Declared outside the block below because the descriptor keeps its address until the begin call
  // has read it.
  c::WGPURenderPassDepthStencilAttachment depth_attachment{};
  c::WGPURenderPassDescriptor raw{};
  raw.label = view(label);
  raw.colorAttachmentCount = attachments.size();
  raw.colorAttachments = attachments.data();
  if (depth) {
    depth_attachment.view = depth->view.get();
    depth_attachment.depthLoadOp = depth->clear ? c::WGPULoadOp::Clear : c::WGPULoadOp::Load;
    depth_attachment.depthStoreOp = depth->store ? c::WGPUStoreOp::Store : c::WGPUStoreOp::Discard;
    depth_attachment.depthClearValue = depth->clear.value_or(0.0f);
    // The flag has to agree with the format: WebGPU wants stencil operations set when the view has
    // a writable stencil aspect, and left undefined when it has none. Stencil contents are stored
    // even if depth is discarded.
    if (depth->stencil) {
      depth_attachment.stencilLoadOp = depth->stencil_clear ? c::WGPULoadOp::Clear : c::WGPULoadOp::Load;
      depth_attachment.stencilStoreOp = c::WGPUStoreOp::Store;
      depth_attachment.stencilClearValue = depth->stencil_clear.value_or(0);
    } else {
      depth_attachment.stencilLoadOp = c::WGPULoadOp::Undefined;
      depth_attachment.stencilStoreOp = c::WGPUStoreOp::Undefined;
    }
    raw.depthStencilAttachment = &depth_attachment;
  }
  return RenderPass(
      RenderPassHandle(handle_.library(), handle_.table().command_encoder_begin_render_pass(handle_.get(), &raw)),
      multi_draw_indirect_);
}

// Copies mip level 0 of the first layer by forwarding a region with just the texture set and one
// layer.
void CommandEncoder::copy_texture_to_buffer(const TextureHandle& source, const BufferHandle& target,
                                            std::uint32_t bytes_per_row, std::uint32_t width, std::uint32_t height) {
  copy_texture_to_buffer(TextureRegion{.texture = source}, target, bytes_per_row, width, height, 1);
}

// WebGPU requires bytes_per_row to be a multiple of 256 in encoder copies. For a width of 100
// RGBA8 texels the data takes 400 bytes, so the caller passes 512 and skips the padding when
// reading back.
void CommandEncoder::copy_texture_to_buffer(const TextureRegion& region, const BufferHandle& target,
                                            std::uint32_t bytes_per_row, std::uint32_t width, std::uint32_t height,
                                            std::uint32_t layers) {
  c::WGPUTexelCopyTextureInfo from{};
  from.texture = region.texture.get();
  from.mipLevel = region.mip_level;
  from.origin = {0, 0, region.first_layer};
  from.aspect = region.aspect;
  c::WGPUTexelCopyBufferInfo to{};
  // Layers lie height rows apart in the buffer: with 512 bytes per row and a height of 100, layer
  // 1 starts at byte 51200.
  to.layout = {0, bytes_per_row, height};
  to.buffer = target.get();
  const c::WGPUExtent3D size{width, height, layers};
  handle_.table().command_encoder_copy_texture_to_buffer(handle_.get(), &from, &to, &size);
}

// Mirror image of copy_texture_to_buffer, with the same row alignment and the same spacing of
// layers. The region names the target here.
void CommandEncoder::copy_buffer_to_texture(const BufferHandle& source, const TextureRegion& region,
                                            std::uint32_t bytes_per_row, std::uint32_t width, std::uint32_t height,
                                            std::uint32_t layers) {
  c::WGPUTexelCopyBufferInfo from{};
  from.layout = {0, bytes_per_row, height};
  from.buffer = source.get();
  c::WGPUTexelCopyTextureInfo to{};
  to.texture = region.texture.get();
  to.mipLevel = region.mip_level;
  to.origin = {0, 0, region.first_layer};
  to.aspect = region.aspect;
  const c::WGPUExtent3D size{width, height, layers};
  handle_.table().command_encoder_copy_buffer_to_texture(handle_.get(), &from, &to, &size);
}

void CommandEncoder::copy_texture_to_texture(const TextureHandle& source, const TextureHandle& target,
                                             std::uint32_t width, std::uint32_t height) {
  c::WGPUTexelCopyTextureInfo from{};
  from.texture = source.get();
  from.aspect = c::WGPUTextureAspect::All;
  // Copying the struct carries the aspect, level and origin over to the target, so only the
  // texture has to change.
  c::WGPUTexelCopyTextureInfo to = from;
  to.texture = target.get();
  const c::WGPUExtent3D size{width, height, 1};
  handle_.table().command_encoder_copy_texture_to_texture(handle_.get(), &from, &to, &size);
}

// Reads and writes the same mip level on both sides. Width and height are those of that level: for
// level 2 of a 256 by 256 texture, pass 64 and 64. Layers are counted from 0.
void CommandEncoder::copy_texture_level(const TextureHandle& source, const TextureHandle& target,
                                        std::uint32_t mip_level, std::uint32_t width, std::uint32_t height,
                                        std::uint32_t layers) {
  c::WGPUTexelCopyTextureInfo from{};
  from.texture = source.get();
  from.mipLevel = mip_level;
  from.aspect = c::WGPUTextureAspect::All;
  c::WGPUTexelCopyTextureInfo to = from;
  to.texture = target.get();
  const c::WGPUExtent3D size{width, height, layers};
  handle_.table().command_encoder_copy_texture_to_texture(handle_.get(), &from, &to, &size);
}

void CommandEncoder::copy_texture_layer(const TextureHandle& source, std::uint32_t source_layer,
                                        const TextureHandle& target, std::uint32_t target_layer, std::uint32_t width,
                                        std::uint32_t height) {
  c::WGPUTexelCopyTextureInfo from{};
  from.texture = source.get();
  from.origin = {0, 0, source_layer};
  from.aspect = c::WGPUTextureAspect::All;
  c::WGPUTexelCopyTextureInfo to = from;
  to.texture = target.get();
  // The struct copied from the source also brought its layer along, so the origin has to be set
  // again for the target.
  to.origin = {0, 0, target_layer};
  const c::WGPUExtent3D size{width, height, 1};
  handle_.table().command_encoder_copy_texture_to_texture(handle_.get(), &from, &to, &size);
}

void CommandEncoder::copy_texture_rect(const TextureHandle& source, std::uint32_t source_x, std::uint32_t source_y,
                                       const TextureHandle& target, std::uint32_t target_x, std::uint32_t target_y,
                                       std::uint32_t width, std::uint32_t height) {
  c::WGPUTexelCopyTextureInfo from{};
  from.texture = source.get();
  from.origin = {source_x, source_y, 0};
  from.aspect = c::WGPUTextureAspect::All;
  c::WGPUTexelCopyTextureInfo to = from;
  to.texture = target.get();
  // Replaces the source corner copied with the struct; without this the rectangle would land at
  // the source position.
  to.origin = {target_x, target_y, 0};
  const c::WGPUExtent3D size{width, height, 1};
  handle_.table().command_encoder_copy_texture_to_texture(handle_.get(), &from, &to, &size);
}

// Writes each query as a 64-bit value, so count queries need 8 times count bytes from the offset
// on, and WebGPU wants that offset to be a multiple of 256. Three queries take 24 bytes.
void CommandEncoder::resolve_query_set(const QuerySetHandle& query_set, std::uint32_t first, std::uint32_t count,
                                       const BufferHandle& target, std::uint64_t offset) {
  handle_.table().command_encoder_resolve_query_set(handle_.get(), query_set.get(), first, count, target.get(),
                                                    offset);
}

ComputePass CommandEncoder::begin_compute_pass(std::string_view label, const PassTimestamp* timestamp) {
  // Outside the block for the same reason as the depth attachment: the descriptor points to it
  // until the pass has begun.
  c::WGPUPassTimestampWrites writes{};
  c::WGPUComputePassDescriptor raw{};
  raw.label = view(label);
  if (timestamp != nullptr) {
    writes.querySet = timestamp->query_set.get();
    writes.beginningOfPassWriteIndex = timestamp->index;
    // Only the start of the pass is timed. The undefined index tells the library to write nothing
    // at the end; a zero here would overwrite query 0.
    writes.endOfPassWriteIndex = c::WGPU_QUERY_SET_INDEX_UNDEFINED;
    raw.timestampWrites = &writes;
  }
  return ComputePass(
      ComputePassHandle(handle_.library(), handle_.table().command_encoder_begin_compute_pass(handle_.get(), &raw)));
}

// WebGPU requires both offsets and the size to be multiples of 4 and does not allow source and
// target to be the same buffer.
void CommandEncoder::copy_buffer_to_buffer(const BufferHandle& source, std::uint64_t source_offset,
                                           const BufferHandle& target, std::uint64_t target_offset,
                                           std::uint64_t size) {
  handle_.table().command_encoder_copy_buffer_to_buffer(handle_.get(), source.get(), source_offset, target.get(),
                                                        target_offset, size);
}

// Turns the recorded commands into a buffer for Device::submit. Passes begun on this encoder must
// have ended, and the encoder cannot record afterwards.
CommandBufferHandle CommandEncoder::finish(std::string_view label) {
  c::WGPUCommandBufferDescriptor raw{};
  raw.label = view(label);
  return CommandBufferHandle(handle_.library(), handle_.table().command_encoder_finish(handle_.get(), &raw));
}

// Makes the three objects in order and blocks on both asynchronous steps, so call it where waiting
// is acceptable. The first failure returns its message, and the objects made so far are released
// on the way out.
std::expected<GpuConnection, std::string> connect(std::shared_ptr<const Library> library, Backend backend,
                                                  const DeviceDescriptor& descriptor) {
  auto instance = Instance::create(std::move(library));
  if (!instance) return std::unexpected(instance.error());
  auto adapter = block_on(instance->request_adapter(backend));
  if (!adapter) return std::unexpected(adapter.error());
  auto device = block_on(adapter->request_device(descriptor));
  if (!device) return std::unexpected(device.error());
  return GpuConnection{*std::move(instance), *std::move(adapter), *std::move(device)};
}

std::span<const std::byte> mapped_range(const BufferHandle& buffer, std::size_t offset, std::size_t size) {
  const void* data = buffer.table().buffer_get_const_mapped_range(buffer.get(), offset, size);
  // A failed lookup, for example on a buffer that is not mapped, becomes an empty span. Otherwise
  // the span borrows memory of the mapping and must not be used after unmap() or destroy().
  if (data == nullptr) return {};
  return {static_cast<const std::byte*>(data), size};
}

void unmap(const BufferHandle& buffer) { buffer.table().buffer_unmap(buffer.get()); }

// Frees the GPU memory now, without waiting for the last handle. Work submitted later must not use
// the buffer.
void destroy(const BufferHandle& buffer) { buffer.table().buffer_destroy(buffer.get()); }

// Gives the size of mip level 0; a caller working on another level has to halve it per level, down
// to no less than 1.
c::WGPUExtent3D texture_size(const TextureHandle& texture) {
  return {texture.table().texture_get_width(texture.get()), texture.table().texture_get_height(texture.get()),
          texture.table().texture_get_depth_or_array_layers(texture.get())};
}

// A null descriptor asks for the default view, which covers the whole texture.
TextureViewHandle create_view(const TextureHandle& texture) {
  return TextureViewHandle(texture.library(), texture.table().texture_create_view(texture.get(), nullptr));
}

TextureViewHandle create_view(const TextureHandle& texture, std::uint32_t base_mip_level,
                              std::uint32_t mip_level_count) {
  c::WGPUTextureViewDescriptor raw{};
  raw.baseMipLevel = base_mip_level;
  raw.mipLevelCount = mip_level_count;
  // The undefined marker takes in all the layers; the zero left by the initializer would mean a
  // count of none. The dimension does stay at its zeroed value, and the library derives it from
  // the texture.
  raw.arrayLayerCount = c::WGPU_ARRAY_LAYER_COUNT_UNDEFINED;
  raw.aspect = c::WGPUTextureAspect::All;
  return TextureViewHandle(texture.library(), texture.table().texture_create_view(texture.get(), &raw));
}

// Spells out the dimension, levels and layers, for views that read a texture differently from how
// it was made, such as a cube over six layers of a 2D texture.
TextureViewHandle create_view(const TextureHandle& texture, const TextureViewDescriptor& descriptor) {
  c::WGPUTextureViewDescriptor raw{};
  raw.label = view(descriptor.label);
  raw.dimension = view_dimension_of(descriptor.dimension);
  raw.baseMipLevel = descriptor.base_mip_level;
  raw.mipLevelCount = descriptor.mip_level_count;
  raw.baseArrayLayer = descriptor.base_array_layer;
  raw.arrayLayerCount = descriptor.array_layer_count;
  raw.aspect = c::WGPUTextureAspect::All;
  return TextureViewHandle(texture.library(), texture.table().texture_create_view(texture.get(), &raw));
}

// Mainly for pipelines created without a layout, whose groups must be built from the layout that
// the pipeline derived. The index is the group number used in the shader.
BindGroupLayoutHandle bind_group_layout(const ComputePipelineHandle& pipeline, std::uint32_t index) {
  return BindGroupLayoutHandle(pipeline.library(),
                               pipeline.table().compute_pipeline_get_bind_group_layout(pipeline.get(), index));
}

}  // namespace vesk_gpu
