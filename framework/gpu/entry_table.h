/*
 * Gathers the C functions that the GPU layer calls into one row list, and turns that list into a
 * struct of typed function pointers. Each row carries a member name, an exported symbol, a return
 * type and the parameter types, so the struct and any code that walks the symbols can expand from
 * the same source. A shared, const Library pairs one such table with the loaded module it points
 * into. Callers get a Library from one of its two static factories, reach the C API through
 * table(), and must hold the shared pointer for as long as they call through it.
 */
#pragma once
// The entry points of the WebGPU C library, as one table of function pointers filled by dlsym.
// Tests may copy a table and replace single entries (the scripting layer); everything else keeps
// going to the library.
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/gpu/webgpu_c.h"

namespace vesk_gpu {

// X(member, exported symbol, return type, parameter types...)
#define VESK_GPU_ENTRIES(X)                                                                                      \
  X(create_instance, wgpuCreateInstance, c::WGPUInstance, const void*)                                          \
  X(instance_process_events, wgpuInstanceProcessEvents, void, c::WGPUInstance)                                  \
  X(instance_request_adapter, wgpuInstanceRequestAdapter, c::WGPUFuture, c::WGPUInstance,                       \
    const c::WGPURequestAdapterOptions*, c::WGPURequestAdapterCallbackInfo)                                     \
  X(instance_add_ref, wgpuInstanceAddRef, void, c::WGPUInstance)                                                \
  X(instance_release, wgpuInstanceRelease, void, c::WGPUInstance)                                               \
  X(adapter_get_info, wgpuAdapterGetInfo, c::WGPUStatus, c::WGPUAdapter, c::WGPUAdapterInfo*)                   \
  X(adapter_info_free_members, wgpuAdapterInfoFreeMembers, void, c::WGPUAdapterInfo)                            \
  X(adapter_has_feature, wgpuAdapterHasFeature, c::WGPUBool, c::WGPUAdapter, c::WGPUFeatureName)               \
  X(adapter_request_device, wgpuAdapterRequestDevice, c::WGPUFuture, c::WGPUAdapter,                            \
    const c::WGPUDeviceDescriptor*, c::WGPURequestDeviceCallbackInfo)                                           \
  X(adapter_add_ref, wgpuAdapterAddRef, void, c::WGPUAdapter)                                                   \
  X(adapter_release, wgpuAdapterRelease, void, c::WGPUAdapter)                                                  \
  X(device_get_queue, wgpuDeviceGetQueue, c::WGPUQueue, c::WGPUDevice)                                          \
  X(device_has_feature, wgpuDeviceHasFeature, c::WGPUBool, c::WGPUDevice, c::WGPUFeatureName)                  \
  X(device_create_buffer, wgpuDeviceCreateBuffer, c::WGPUBuffer, c::WGPUDevice, const c::WGPUBufferDescriptor*) \
  X(device_create_shader_module, wgpuDeviceCreateShaderModule, c::WGPUShaderModule, c::WGPUDevice,              \
    const c::WGPUShaderModuleDescriptor*)                                                                       \
  X(device_create_compute_pipeline, wgpuDeviceCreateComputePipeline, c::WGPUComputePipeline, c::WGPUDevice,     \
    const c::WGPUComputePipelineDescriptor*)                                                                    \
  X(device_create_bind_group, wgpuDeviceCreateBindGroup, c::WGPUBindGroup, c::WGPUDevice,                       \
    const c::WGPUBindGroupDescriptor*)                                                                          \
  X(device_create_command_encoder, wgpuDeviceCreateCommandEncoder, c::WGPUCommandEncoder, c::WGPUDevice,        \
    const c::WGPUCommandEncoderDescriptor*)                                                                     \
  X(device_push_error_scope, wgpuDevicePushErrorScope, void, c::WGPUDevice, c::WGPUErrorFilter)                 \
  X(device_pop_error_scope, wgpuDevicePopErrorScope, c::WGPUFuture, c::WGPUDevice,                              \
    c::WGPUPopErrorScopeCallbackInfo)                                                                           \
  X(device_inject_error, wgpuDeviceInjectError, void, c::WGPUDevice, c::WGPUErrorType, c::WGPUStringView)       \
  X(device_force_loss, wgpuDeviceForceLoss, void, c::WGPUDevice, c::WGPUDeviceLostReason, c::WGPUStringView)    \
  X(device_destroy, wgpuDeviceDestroy, void, c::WGPUDevice)                                                     \
  X(device_add_ref, wgpuDeviceAddRef, void, c::WGPUDevice)                                                      \
  X(device_release, wgpuDeviceRelease, void, c::WGPUDevice)                                                     \
  X(queue_write_buffer, wgpuQueueWriteBuffer, void, c::WGPUQueue, c::WGPUBuffer, std::uint64_t, const void*,    \
    std::size_t)                                                                                                \
  X(queue_submit, wgpuQueueSubmit, void, c::WGPUQueue, std::size_t, const c::WGPUCommandBuffer*)                \
  X(queue_add_ref, wgpuQueueAddRef, void, c::WGPUQueue)                                                         \
  X(queue_release, wgpuQueueRelease, void, c::WGPUQueue)                                                        \
  X(buffer_map_async, wgpuBufferMapAsync, c::WGPUFuture, c::WGPUBuffer, c::WGPUFlags, std::size_t, std::size_t, \
    c::WGPUBufferMapCallbackInfo)                                                                               \
  X(buffer_get_const_mapped_range, wgpuBufferGetConstMappedRange, const void*, c::WGPUBuffer, std::size_t,      \
    std::size_t)                                                                                                \
  X(buffer_unmap, wgpuBufferUnmap, void, c::WGPUBuffer)                                                         \
  X(buffer_destroy, wgpuBufferDestroy, void, c::WGPUBuffer)                                                     \
  X(buffer_add_ref, wgpuBufferAddRef, void, c::WGPUBuffer)                                                      \
  X(buffer_release, wgpuBufferRelease, void, c::WGPUBuffer)                                                     \
  X(shader_module_get_compilation_info, wgpuShaderModuleGetCompilationInfo, c::WGPUFuture, c::WGPUShaderModule,  \
    c::WGPUCompilationInfoCallbackInfo)                                                                         \
  X(shader_module_add_ref, wgpuShaderModuleAddRef, void, c::WGPUShaderModule)                                   \
  X(shader_module_release, wgpuShaderModuleRelease, void, c::WGPUShaderModule)                                  \
  X(compute_pipeline_get_bind_group_layout, wgpuComputePipelineGetBindGroupLayout, c::WGPUBindGroupLayout,      \
    c::WGPUComputePipeline, std::uint32_t)                                                                      \
  X(compute_pipeline_add_ref, wgpuComputePipelineAddRef, void, c::WGPUComputePipeline)                          \
  X(compute_pipeline_release, wgpuComputePipelineRelease, void, c::WGPUComputePipeline)                         \
  X(bind_group_layout_add_ref, wgpuBindGroupLayoutAddRef, void, c::WGPUBindGroupLayout)                         \
  X(bind_group_layout_release, wgpuBindGroupLayoutRelease, void, c::WGPUBindGroupLayout)                        \
  X(bind_group_add_ref, wgpuBindGroupAddRef, void, c::WGPUBindGroup)                                            \
  X(bind_group_release, wgpuBindGroupRelease, void, c::WGPUBindGroup)                                           \
  X(command_encoder_begin_compute_pass, wgpuCommandEncoderBeginComputePass, c::WGPUComputePassEncoder,          \
    c::WGPUCommandEncoder, const c::WGPUComputePassDescriptor*)                                                 \
  X(command_encoder_copy_buffer_to_buffer, wgpuCommandEncoderCopyBufferToBuffer, void, c::WGPUCommandEncoder,   \
    c::WGPUBuffer, std::uint64_t, c::WGPUBuffer, std::uint64_t, std::uint64_t)                                  \
  X(command_encoder_finish, wgpuCommandEncoderFinish, c::WGPUCommandBuffer, c::WGPUCommandEncoder,              \
    const c::WGPUCommandBufferDescriptor*)                                                                      \
  X(command_encoder_add_ref, wgpuCommandEncoderAddRef, void, c::WGPUCommandEncoder)                             \
  X(command_encoder_release, wgpuCommandEncoderRelease, void, c::WGPUCommandEncoder)                            \
  X(compute_pass_set_pipeline, wgpuComputePassEncoderSetPipeline, void, c::WGPUComputePassEncoder,              \
    c::WGPUComputePipeline)                                                                                     \
  X(compute_pass_set_bind_group, wgpuComputePassEncoderSetBindGroup, void, c::WGPUComputePassEncoder,           \
    std::uint32_t, c::WGPUBindGroup, std::size_t, const std::uint32_t*)                                         \
  X(compute_pass_dispatch_workgroups, wgpuComputePassEncoderDispatchWorkgroups, void, c::WGPUComputePassEncoder, \
    std::uint32_t, std::uint32_t, std::uint32_t)                                                                \
  X(compute_pass_end, wgpuComputePassEncoderEnd, void, c::WGPUComputePassEncoder)                               \
  X(compute_pass_add_ref, wgpuComputePassEncoderAddRef, void, c::WGPUComputePassEncoder)                        \
  X(compute_pass_release, wgpuComputePassEncoderRelease, void, c::WGPUComputePassEncoder)                       \
  X(command_buffer_add_ref, wgpuCommandBufferAddRef, void, c::WGPUCommandBuffer)                                \
  X(command_buffer_release, wgpuCommandBufferRelease, void, c::WGPUCommandBuffer)                               \
  X(device_create_texture, wgpuDeviceCreateTexture, c::WGPUTexture, c::WGPUDevice,                              \
    const c::WGPUTextureDescriptor*)                                                                            \
  X(texture_create_view, wgpuTextureCreateView, c::WGPUTextureView, c::WGPUTexture, const void*)                \
  X(texture_add_ref, wgpuTextureAddRef, void, c::WGPUTexture)                                                   \
  X(texture_get_width, wgpuTextureGetWidth, std::uint32_t, c::WGPUTexture)                                      \
  X(texture_get_height, wgpuTextureGetHeight, std::uint32_t, c::WGPUTexture)                                    \
  X(texture_get_depth_or_array_layers, wgpuTextureGetDepthOrArrayLayers, std::uint32_t, c::WGPUTexture)         \
  X(texture_release, wgpuTextureRelease, void, c::WGPUTexture)                                                  \
  X(texture_view_add_ref, wgpuTextureViewAddRef, void, c::WGPUTextureView)                                      \
  X(texture_view_release, wgpuTextureViewRelease, void, c::WGPUTextureView)                                     \
  X(device_create_render_pipeline, wgpuDeviceCreateRenderPipeline, c::WGPURenderPipeline, c::WGPUDevice,        \
    const c::WGPURenderPipelineDescriptor*)                                                                     \
  X(render_pipeline_add_ref, wgpuRenderPipelineAddRef, void, c::WGPURenderPipeline)                             \
  X(render_pipeline_release, wgpuRenderPipelineRelease, void, c::WGPURenderPipeline)                            \
  X(command_encoder_begin_render_pass, wgpuCommandEncoderBeginRenderPass, c::WGPURenderPassEncoder,             \
    c::WGPUCommandEncoder, const c::WGPURenderPassDescriptor*)                                                  \
  X(command_encoder_copy_texture_to_buffer, wgpuCommandEncoderCopyTextureToBuffer, void, c::WGPUCommandEncoder, \
    const c::WGPUTexelCopyTextureInfo*, const c::WGPUTexelCopyBufferInfo*, const c::WGPUExtent3D*)             \
  X(command_encoder_copy_buffer_to_texture, wgpuCommandEncoderCopyBufferToTexture, void, c::WGPUCommandEncoder, \
    const c::WGPUTexelCopyBufferInfo*, const c::WGPUTexelCopyTextureInfo*, const c::WGPUExtent3D*)             \
  X(render_pass_set_pipeline, wgpuRenderPassEncoderSetPipeline, void, c::WGPURenderPassEncoder,                 \
    c::WGPURenderPipeline)                                                                                      \
  X(render_pass_draw, wgpuRenderPassEncoderDraw, void, c::WGPURenderPassEncoder, std::uint32_t, std::uint32_t,  \
    std::uint32_t, std::uint32_t)                                                                               \
  X(render_pass_end, wgpuRenderPassEncoderEnd, void, c::WGPURenderPassEncoder)                                  \
  X(render_pass_add_ref, wgpuRenderPassEncoderAddRef, void, c::WGPURenderPassEncoder)                           \
  X(render_pass_release, wgpuRenderPassEncoderRelease, void, c::WGPURenderPassEncoder)                          \
  X(instance_create_surface, wgpuInstanceCreateSurface, c::WGPUSurface, c::WGPUInstance,                        \
    const c::WGPUSurfaceDescriptor*)                                                                            \
  X(surface_get_capabilities, wgpuSurfaceGetCapabilities, c::WGPUStatus, c::WGPUSurface, c::WGPUAdapter,        \
    c::WGPUSurfaceCapabilities*)                                                                                \
  X(surface_capabilities_free_members, wgpuSurfaceCapabilitiesFreeMembers, void, c::WGPUSurfaceCapabilities)    \
  X(surface_configure, wgpuSurfaceConfigure, void, c::WGPUSurface, const c::WGPUSurfaceConfiguration*)          \
  X(surface_unconfigure, wgpuSurfaceUnconfigure, void, c::WGPUSurface)                                          \
  X(surface_get_current_texture, wgpuSurfaceGetCurrentTexture, void, c::WGPUSurface, c::WGPUSurfaceTexture*)    \
  /* returns nothing in the packaged Dawn (later headers return a status) */                                   \
  X(surface_present, wgpuSurfacePresent, void, c::WGPUSurface)                                                  \
  X(surface_add_ref, wgpuSurfaceAddRef, void, c::WGPUSurface)                                                   \
  X(surface_release, wgpuSurfaceRelease, void, c::WGPUSurface)                                                  \
  X(device_create_query_set, wgpuDeviceCreateQuerySet, c::WGPUQuerySet, c::WGPUDevice,                          \
    const c::WGPUQuerySetDescriptor*)                                                                           \
  X(query_set_add_ref, wgpuQuerySetAddRef, void, c::WGPUQuerySet)                                               \
  X(query_set_release, wgpuQuerySetRelease, void, c::WGPUQuerySet)                                              \
  X(command_encoder_resolve_query_set, wgpuCommandEncoderResolveQuerySet, void, c::WGPUCommandEncoder,          \
    c::WGPUQuerySet, std::uint32_t, std::uint32_t, c::WGPUBuffer, std::uint64_t)                                \
  X(command_encoder_copy_texture_to_texture, wgpuCommandEncoderCopyTextureToTexture, void,                      \
    c::WGPUCommandEncoder, const c::WGPUTexelCopyTextureInfo*, const c::WGPUTexelCopyTextureInfo*,              \
    const c::WGPUExtent3D*)                                                                                     \
  X(queue_write_texture, wgpuQueueWriteTexture, void, c::WGPUQueue, const c::WGPUTexelCopyTextureInfo*,         \
    const void*, std::size_t, const c::WGPUTexelCopyBufferLayout*, const c::WGPUExtent3D*)                      \
  X(render_pass_set_bind_group, wgpuRenderPassEncoderSetBindGroup, void, c::WGPURenderPassEncoder,              \
    std::uint32_t, c::WGPUBindGroup, std::size_t, const std::uint32_t*)                                         \
  X(render_pass_set_vertex_buffer, wgpuRenderPassEncoderSetVertexBuffer, void, c::WGPURenderPassEncoder,        \
    std::uint32_t, c::WGPUBuffer, std::uint64_t, std::uint64_t)                                                 \
  X(render_pass_set_index_buffer, wgpuRenderPassEncoderSetIndexBuffer, void, c::WGPURenderPassEncoder,          \
    c::WGPUBuffer, c::WGPUIndexFormat, std::uint64_t, std::uint64_t)                                            \
  X(render_pass_set_viewport, wgpuRenderPassEncoderSetViewport, void, c::WGPURenderPassEncoder, float, float,   \
    float, float, float, float)                                                                                 \
  X(render_pass_set_scissor_rect, wgpuRenderPassEncoderSetScissorRect, void, c::WGPURenderPassEncoder,          \
    std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)                                                 \
  X(render_pass_set_stencil_reference, wgpuRenderPassEncoderSetStencilReference, void,                          \
    c::WGPURenderPassEncoder, std::uint32_t)                                                                    \
  X(render_pass_draw_indexed, wgpuRenderPassEncoderDrawIndexed, void, c::WGPURenderPassEncoder, std::uint32_t,  \
    std::uint32_t, std::uint32_t, std::int32_t, std::uint32_t)                                                 \
  X(device_create_sampler, wgpuDeviceCreateSampler, c::WGPUSampler, c::WGPUDevice,                              \
    const c::WGPUSamplerDescriptor*)                                                                            \
  X(sampler_add_ref, wgpuSamplerAddRef, void, c::WGPUSampler)                                                   \
  X(sampler_release, wgpuSamplerRelease, void, c::WGPUSampler)                                                  \
  X(device_create_bind_group_layout, wgpuDeviceCreateBindGroupLayout, c::WGPUBindGroupLayout, c::WGPUDevice,    \
    const c::WGPUBindGroupLayoutDescriptor*)                                                                    \
  X(device_create_pipeline_layout, wgpuDeviceCreatePipelineLayout, c::WGPUPipelineLayout, c::WGPUDevice,        \
    const c::WGPUPipelineLayoutDescriptor*)                                                                     \
  X(pipeline_layout_add_ref, wgpuPipelineLayoutAddRef, void, c::WGPUPipelineLayout)                             \
  X(pipeline_layout_release, wgpuPipelineLayoutRelease, void, c::WGPUPipelineLayout)                          \
  X(adapter_get_limits, wgpuAdapterGetLimits, c::WGPUStatus, c::WGPUAdapter, c::WGPULimits*)                     \
  X(device_get_limits, wgpuDeviceGetLimits, c::WGPUStatus, c::WGPUDevice, c::WGPULimits*)                       \
  X(render_pass_draw_indexed_indirect, wgpuRenderPassEncoderDrawIndexedIndirect, void, c::WGPURenderPassEncoder, \
    c::WGPUBuffer, std::uint64_t)                                                                               \
  X(render_pass_multi_draw_indexed_indirect, wgpuRenderPassEncoderMultiDrawIndexedIndirect, void,              \
    c::WGPURenderPassEncoder, c::WGPUBuffer, std::uint64_t, std::uint32_t, c::WGPUBuffer, std::uint64_t)        \
  X(render_pass_execute_bundles, wgpuRenderPassEncoderExecuteBundles, void, c::WGPURenderPassEncoder,           \
    std::size_t, const c::WGPURenderBundle*)                                                                    \
  X(device_create_render_bundle_encoder, wgpuDeviceCreateRenderBundleEncoder, c::WGPURenderBundleEncoder,       \
    c::WGPUDevice, const c::WGPURenderBundleEncoderDescriptor*)                                                 \
  X(render_bundle_encoder_set_pipeline, wgpuRenderBundleEncoderSetPipeline, void, c::WGPURenderBundleEncoder,   \
    c::WGPURenderPipeline)                                                                                      \
  X(render_bundle_encoder_set_bind_group, wgpuRenderBundleEncoderSetBindGroup, void,                            \
    c::WGPURenderBundleEncoder, std::uint32_t, c::WGPUBindGroup, std::size_t, const std::uint32_t*)             \
  X(render_bundle_encoder_set_vertex_buffer, wgpuRenderBundleEncoderSetVertexBuffer, void,                      \
    c::WGPURenderBundleEncoder, std::uint32_t, c::WGPUBuffer, std::uint64_t, std::uint64_t)                     \
  X(render_bundle_encoder_set_index_buffer, wgpuRenderBundleEncoderSetIndexBuffer, void,                        \
    c::WGPURenderBundleEncoder, c::WGPUBuffer, c::WGPUIndexFormat, std::uint64_t, std::uint64_t)                \
  X(render_bundle_encoder_draw_indexed, wgpuRenderBundleEncoderDrawIndexed, void, c::WGPURenderBundleEncoder,   \
    std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t, std::uint32_t)                                   \
  X(render_bundle_encoder_draw_indexed_indirect, wgpuRenderBundleEncoderDrawIndexedIndirect, void,              \
    c::WGPURenderBundleEncoder, c::WGPUBuffer, std::uint64_t)                                                   \
  X(render_bundle_encoder_finish, wgpuRenderBundleEncoderFinish, c::WGPURenderBundle,                           \
    c::WGPURenderBundleEncoder, const c::WGPURenderBundleDescriptor*)                                           \
  X(render_bundle_encoder_add_ref, wgpuRenderBundleEncoderAddRef, void, c::WGPURenderBundleEncoder)             \
  X(render_bundle_encoder_release, wgpuRenderBundleEncoderRelease, void, c::WGPURenderBundleEncoder)            \
  X(render_bundle_add_ref, wgpuRenderBundleAddRef, void, c::WGPURenderBundle)                                   \
  X(render_bundle_release, wgpuRenderBundleRelease, void, c::WGPURenderBundle)

// Holds one raw function pointer per row, in row order, and nothing else. Copying a table copies
// addresses: both copies call the same functions and neither owns the code behind them, so a copy
// is usable only while the library that supplied the addresses stays loaded. Calling an entry that
// is still null is undefined behaviour, so a table must be filled before its first use. A new C
// function needs one row in the list, and the member follows from it. The row's types must match
// the exported function, because an address found by name carries no type for the compiler to
// check.
struct EntryTable {
// Turns one row into one member. The row for instance_release becomes void
// (*instance_release)(c::WGPUInstance) = nullptr, and the row for queue_submit becomes a pointer
// taking c::WGPUQueue, std::size_t and const c::WGPUCommandBuffer*. The variadic tail collects the
// whole parameter list, commas included, while the return type is a single macro argument and so
// cannot contain a bare comma. The symbol argument is accepted and left out, since a declaration
// needs no exported name. The initializer makes an unfilled entry a testable null rather than an
// indeterminate value.
#define VESK_GPU_MEMBER(member, symbol, result, ...) result (*member)(__VA_ARGS__) = nullptr;
  // Expands the list once to declare the members. The row macro must be defined before this line
  // and is undefined straight after it, so its name stays out of the files that include this
  // header, and another expansion can define a row macro of a different shape. The expansion is
  // plain text inside the struct, so the types named in the rows are looked up from the vesk_gpu
  // namespace, where they are spelled c::WGPUInstance and so on. Two rows with the same member
  // name fail to compile as a duplicate member.
  VESK_GPU_ENTRIES(VESK_GPU_MEMBER)
#undef VESK_GPU_MEMBER
};

// The opened library and its table. The library stays open as long as any handle made through it
// lives (handles share this object).
class Library {
 public:
  // Runs when the last shared_ptr to this object goes away, which may be when the last handle is
  // released rather than when the caller drops its own pointer. The body runs before the members
  // are destroyed, so dl_, real_ and table_ are still intact inside it, and real_ gives up its
  // reference only afterwards. No call through the table may be in progress at that point or come
  // later, because table_ goes away with the object.
  ~Library();
  // A copy would carry the same dl_ pointer, and the destructor would then run once per copy on
  // one module; a single object per opened library keeps one owner. Declaring the copy
  // constructor, even as deleted, also stops the compiler from generating a move constructor, so a
  // Library cannot be moved either. Its address is therefore fixed for life, and references
  // returned by table() and path() hold for as long as some shared_ptr keeps the object. Share a
  // Library by copying the shared_ptr.
  Library(const Library&) = delete;
  // Ruled out for the same reason of ownership and for one more: assignment would overwrite table_
  // while existing handles may be calling through it, and would lose the previous dl_ value with
  // no destructor having run for it. No move assignment is generated either. To switch libraries,
  // make a new Library and new handles; handles made earlier keep the old object and its entries.
  Library& operator=(const Library&) = delete;

  // Hands out the table by const reference, so a call such as table().create_instance(nullptr)
  // goes through the stored pointer with no copy of the struct. The reference is good only while
  // the Library lives. To change an entry, copy the table, assign the member and pass the copy to
  // with_table(): a test can take EntryTable t = lib->table(), point t.queue_submit at its own
  // function of the same signature, and get a second Library while the first stays as it was.
  const EntryTable& table() const { return table_; }
  // Follows the same lifetime rule as the table: a caller that needs the path after the Library
  // may have gone must copy it. A default-constructed path is empty, so an empty result means that
  // none was recorded for this object.
  const std::filesystem::path& path() const { return path_; }

  // dlopen with RTLD_NOW | RTLD_LOCAL: the library also exports SPIRV-Tools symbols, which must
  // not take the place of any other copy in the process. A missing library or symbol is an error
  // that names it.
  static std::expected<std::shared_ptr<const Library>, std::string> open(const std::filesystem::path& path);
  // The same table with some entries replaced, for tests; `dl` keeps the real library open.
  static std::shared_ptr<const Library> with_table(std::shared_ptr<const Library> real, const EntryTable& table);

 private:
  // Private, so objects come from the static factories, which may use it because they are members.
  // std::make_shared cannot reach a private constructor, so a factory has to build the object with
  // new and hand it to a shared_ptr. The defaulted constructor leaves dl_ and real_ null, path_
  // empty and the table entries null; such an object is not ready for calls. Both factories return
  // a pointer to const, so filling has to happen before the object is converted to that type.
  Library() = default;
  // Untyped because that is the form in which dlopen returns a module and dlsym takes it. Null
  // means that this object has no module of its own, and it cannot be confused with an open one,
  // since dlopen reports failure as null. Entries that dlsym found in the module are valid only
  // while it stays open.
  void* dl_ = nullptr;
  // Counted reference to another Library, null by default, for an object whose table was copied
  // from it. Replacing one entry leaves the others pointing into the original module, so that
  // module has to outlive this object even after the test has dropped its own pointer to it. The
  // chain can be longer than one step: a table built on a second Library keeps the second, which
  // in turn keeps the first.
  std::shared_ptr<const Library> real_;
  // Held by value, so path() does not depend on the lifetime of the path that the caller passed
  // in.
  std::filesystem::path path_;
  // Held by value, so each Library has its own set of entries, and replacing one in a copy does
  // not disturb another Library that points into the same module. Function pointers have nothing
  // to release, so the order in which this member is destroyed relative to dl_ and real_ does not
  // matter.
  EntryTable table_;
};

// VESK_GPU_LIBRARY when set, else the path the build was configured with.
std::filesystem::path default_library_path();

}  // namespace vesk_gpu
