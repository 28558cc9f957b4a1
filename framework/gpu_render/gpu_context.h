#pragma once
// A presenter's one connection to the GPU: the instance, the adapter chosen with a software
// fallback, the device made under the limits policy with its queue, and the fault records the
// device's callbacks fill (fault_capture.h). Made once per presenter and shared by reference count
// with everything that records GPU work.
//
// Both requests are driven to completion on the calling thread: polled, and parked between polls
// until the request's waker (or the library's next chance to complete it) wakes the thread.
//
// Callback lifetimes: the device's error handler and lost callback hold their own references to
// the fault records (through the FaultRecorder the device keeps), released only after the lost
// callback has run; the library runs it once per device, at the latest when the device is released.
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "framework/gpu/gpu.h"
#include "framework/gpu_render/fault_capture.h"
#include "framework/gpu_render/gpu_options.h"
#include "framework/render/error.h"

namespace vesk_render {

// The back end, numbered as the frame report numbers it whatever Dawn's own numbering is: Dawn's
// Null is noop, its OpenGL and OpenGL ES are gl.
enum class BackendKind : std::uint8_t { noop = 0, vulkan = 1, metal = 2, dx12 = 3, gl = 4, webgpu = 5 };
BackendKind backend_kind_of(vesk_gpu::Backend backend);

// Where skinned meshes read their joint palettes; 0 lets the renderer choose.
enum class SkinPaletteSource : std::uint8_t { automatic = 0, storage_buffer = 1, texture = 2 };

// One shared object per C++ type and device (pipeline stores, compute kernels), made on first use.
class ObjectCache {
 public:
  template <class T>
  std::shared_ptr<T> find() {
    std::lock_guard lock(mutex_);
    auto it = objects_.find(std::type_index(typeid(T)));
    return it == objects_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }
  // The cached object, else the one `make` returns, stored. `make` runs without the lock (it may
  // create GPU objects and wait); when two threads race, the first stored object wins.
  template <class T, class Make>
  std::shared_ptr<T> get_or_create(Make make) {
    if (auto found = find<T>()) return found;
    std::shared_ptr<T> made = make();
    std::lock_guard lock(mutex_);
    auto [it, inserted] = objects_.try_emplace(std::type_index(typeid(T)), made);
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> objects_;
};

struct GpuContext {
  RenderLimits limits;  // what the device was requested with; bounds everything made on it
  vesk_gpu::Instance instance;
  vesk_gpu::Adapter adapter;
  vesk_gpu::Device device;    // labelled "vesk"
  vesk_gpu::QueueHandle queue;  // labelled "vesk"
  std::shared_ptr<FaultSlot> fault_slot;
  std::shared_ptr<OomFlag> oom_flag;
  std::shared_ptr<DeviceLostSlot> device_lost;
  bool compute = false;
  BackendKind backend = BackendKind::noop;
  SkinPaletteSource skin_palette_source = SkinPaletteSource::automatic;
  mutable ObjectCache objects;  // a cache behind its own mutex: usable through a const context

  FaultRecords fault_records() const { return {fault_slot, oom_flag, device_lost}; }
};

// The adapter: a first request as the options say, then, unless the fallback was forced, a second
// request for the software adapter. Fails with "render adapter unavailable: ...".
std::expected<vesk_gpu::Adapter, RenderError> gpu_request_adapter(const vesk_gpu::Instance& instance,
                                                                  const GpuOptions& options,
                                                                  void* compatible_surface = nullptr);
// The device with the requested features and limits, the fault recorder installed. A refused
// request fails with "GPU device: {}".
std::expected<std::shared_ptr<GpuContext>, RenderError> gpu_context_new(const vesk_gpu::Instance& instance,
                                                                        const vesk_gpu::Adapter& adapter,
                                                                        const GpuOptions& options);

// Delivers the library's pending completions (map callbacks, scope pops). Once the device is lost
// the result is the lost message.
std::expected<void, std::string> device_poll(const vesk_gpu::Device& device, DeviceLostSlot& device_lost);
std::expected<void, std::string> device_poll(const GpuContext& context);

std::expected<void, RenderError> take_gpu_faults(const GpuContext& context, bool work_ok);

}  // namespace vesk_render
