/*
 * Turns every WebGPU object kind into a value type made from one template, with the raw pointer
 * type and its two reference-counting entries fixed at compile time. The raw pointer alone tells
 * whether a reference is owned, so copying, moving and resetting all turn on whether it is null.
 * Counting goes through the table of the library the handle carries, so an object is released
 * through the same table it was made with.
 */
#pragma once
// An owning reference to one WebGPU object: copies add a reference, destruction releases it.
// Every handle shares the library it came from, so the library outlives its objects.
#include <memory>
#include <utility>

#include "framework/gpu/entry_table.h"

namespace vesk_gpu {

// AddRef and Release are pointers to members of EntryTable, not functions: `table().*Release`
// reads the function pointer out of this library's table at the time of the call.
template <class Raw, auto AddRef, auto Release>
class Handle {
 public:
  // An empty handle has neither object nor library, so table() must not be called on it; test the
  // handle first.
  Handle() = default;
  // Takes over the reference that a create call returned.
  Handle(std::shared_ptr<const Library> library, Raw raw) : library_(std::move(library)), raw_(raw) {}
  Handle(const Handle& other) : library_(other.library_), raw_(other.raw_) {
    // The new handle will release once itself, so it needs its own reference: copying a handle
    // whose object has one reference leaves two, and each destructor drops one.
    if (raw_ != nullptr) (library_->table().*AddRef)(raw_);
  }
  // The reference changes owner without a count call. The source is left with a null pointer and
  // no library, so its destructor does nothing.
  Handle(Handle&& other) noexcept : library_(std::move(other.library_)), raw_(std::exchange(other.raw_, nullptr)) {}
  // Taking `other` by value serves copy and move assignment alike. After the swap the parameter
  // holds the old object and releases it on its way out, which also makes self-assignment
  // harmless.
  Handle& operator=(Handle other) noexcept {
    std::swap(library_, other.library_);
    std::swap(raw_, other.raw_);
    return *this;
  }
  ~Handle() { reset(); }

  void reset() {
    // The pointer is nulled before the release entry runs, so a second reset, or the destructor
    // after a reset, releases nothing. The library stays, so table() still works after a reset.
    if (raw_ != nullptr) (library_->table().*Release)(std::exchange(raw_, nullptr));
  }
  // Borrowed: the count is unchanged, so the pointer is good only while some reference to the
  // object is held.
  Raw get() const { return raw_; }
  explicit operator bool() const { return raw_ != nullptr; }
  const EntryTable& table() const { return library_->table(); }
  const std::shared_ptr<const Library>& library() const { return library_; }

 private:
  // Members are destroyed after the destructor's body, so the release in reset() still finds the
  // library alive even when this is its last owner.
  std::shared_ptr<const Library> library_;
  Raw raw_ = nullptr;
};

using InstanceHandle = Handle<c::WGPUInstance, &EntryTable::instance_add_ref, &EntryTable::instance_release>;
using AdapterHandle = Handle<c::WGPUAdapter, &EntryTable::adapter_add_ref, &EntryTable::adapter_release>;
using DeviceHandle = Handle<c::WGPUDevice, &EntryTable::device_add_ref, &EntryTable::device_release>;
using QueueHandle = Handle<c::WGPUQueue, &EntryTable::queue_add_ref, &EntryTable::queue_release>;
using BufferHandle = Handle<c::WGPUBuffer, &EntryTable::buffer_add_ref, &EntryTable::buffer_release>;
using ShaderModuleHandle =
    Handle<c::WGPUShaderModule, &EntryTable::shader_module_add_ref, &EntryTable::shader_module_release>;
using ComputePipelineHandle =
    Handle<c::WGPUComputePipeline, &EntryTable::compute_pipeline_add_ref, &EntryTable::compute_pipeline_release>;
using BindGroupLayoutHandle =
    Handle<c::WGPUBindGroupLayout, &EntryTable::bind_group_layout_add_ref, &EntryTable::bind_group_layout_release>;
using BindGroupHandle = Handle<c::WGPUBindGroup, &EntryTable::bind_group_add_ref, &EntryTable::bind_group_release>;
using CommandEncoderHandle =
    Handle<c::WGPUCommandEncoder, &EntryTable::command_encoder_add_ref, &EntryTable::command_encoder_release>;
using ComputePassHandle =
    Handle<c::WGPUComputePassEncoder, &EntryTable::compute_pass_add_ref, &EntryTable::compute_pass_release>;
using CommandBufferHandle =
    Handle<c::WGPUCommandBuffer, &EntryTable::command_buffer_add_ref, &EntryTable::command_buffer_release>;
using TextureHandle = Handle<c::WGPUTexture, &EntryTable::texture_add_ref, &EntryTable::texture_release>;
using TextureViewHandle =
    Handle<c::WGPUTextureView, &EntryTable::texture_view_add_ref, &EntryTable::texture_view_release>;
using RenderPipelineHandle =
    Handle<c::WGPURenderPipeline, &EntryTable::render_pipeline_add_ref, &EntryTable::render_pipeline_release>;
using RenderPassHandle =
    Handle<c::WGPURenderPassEncoder, &EntryTable::render_pass_add_ref, &EntryTable::render_pass_release>;
using SurfaceHandle = Handle<c::WGPUSurface, &EntryTable::surface_add_ref, &EntryTable::surface_release>;
using QuerySetHandle = Handle<c::WGPUQuerySet, &EntryTable::query_set_add_ref, &EntryTable::query_set_release>;
using SamplerHandle = Handle<c::WGPUSampler, &EntryTable::sampler_add_ref, &EntryTable::sampler_release>;
using PipelineLayoutHandle =
    Handle<c::WGPUPipelineLayout, &EntryTable::pipeline_layout_add_ref, &EntryTable::pipeline_layout_release>;
using RenderBundleEncoderHandle = Handle<c::WGPURenderBundleEncoder, &EntryTable::render_bundle_encoder_add_ref,
                                         &EntryTable::render_bundle_encoder_release>;
using RenderBundleHandle =
    Handle<c::WGPURenderBundle, &EntryTable::render_bundle_add_ref, &EntryTable::render_bundle_release>;

}  // namespace vesk_gpu
