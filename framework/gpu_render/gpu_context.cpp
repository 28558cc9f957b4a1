/*
 * Connects to the GPU in two steps: gpu_request_adapter picks an adapter, retrying once for a
 * software one, and gpu_context_new opens a device on it and packs everything into one shared
 * GpuContext. The fault records are created before the device, so its callbacks and the context
 * refer to the same slots. Afterwards device_poll delivers pending callbacks and reads the loss
 * slot, while take_gpu_faults passes the same records to the overload that takes them directly.
 */
#include "framework/gpu_render/gpu_context.h"

#include <fmt/format.h>

namespace vesk_render {

namespace c = vesk_gpu::c;

BackendKind backend_kind_of(vesk_gpu::Backend backend) {
  switch (backend) {
    case vesk_gpu::Backend::vulkan: return BackendKind::vulkan;
    case vesk_gpu::Backend::gles: return BackendKind::gl;
    case vesk_gpu::Backend::null: return BackendKind::noop;
  }
  // Reached only by a value outside the three cases, which then counts as noop.
  return BackendKind::noop;
}

namespace {

// One request over the allowed backends in order: the first adapter found, else the last error.
std::expected<vesk_gpu::Adapter, std::string> request_once(const vesk_gpu::Instance& instance,
                                                           const std::vector<vesk_gpu::Backend>& backends,
                                                           vesk_gpu::AdapterRequest request) {
  // With no list there is one request, and its backend stays as the caller set it: nullopt here,
  // so no backend is asked for.
  if (backends.empty()) return vesk_gpu::block_on(instance.request_adapter(request));
  // The empty error is a placeholder; the list has at least one entry here, so the loop overwrites
  // it.
  std::expected<vesk_gpu::Adapter, std::string> result = std::unexpected(std::string());
  for (vesk_gpu::Backend backend : backends) {
    request.backend = backend;
    result = vesk_gpu::block_on(instance.request_adapter(request));
    if (result) break;
  }
  return result;
}

}  // namespace

std::expected<vesk_gpu::Adapter, RenderError> gpu_request_adapter(const vesk_gpu::Instance& instance,
                                                                  const GpuOptions& options,
                                                                  void* compatible_surface) {
  const vesk_gpu::AdapterRequest first{
      .backend = std::nullopt,
      .power_preference =
          options.force_fallback_adapter ? c::WGPUPowerPreference::LowPower : options.power_preference,
      .force_fallback = options.force_fallback_adapter,
      .compatible_surface = compatible_surface,
  };
  auto primary = request_once(instance, options.backends, first);
  if (primary) return *std::move(primary);
  // A forced fallback made the first request identical to the software one below, so repeating it
  // could not help.
  if (options.force_fallback_adapter) {
    return std::unexpected(Unavailable{fmt::format("render adapter unavailable: {}", primary.error())});
  }
  const vesk_gpu::AdapterRequest software{
      .backend = std::nullopt,
      .power_preference = c::WGPUPowerPreference::LowPower,
      .force_fallback = true,
      .compatible_surface = compatible_surface,
  };
  auto fallback = request_once(instance, options.backends, software);
  if (fallback) return *std::move(fallback);
  // Both errors are kept, because the primary one tells why the hardware adapter was passed over.
  return std::unexpected(Unavailable{fmt::format(
      "render adapter unavailable: primary={}; software={}; install a software graphics driver (such as Mesa "
      "lavapipe) on GPU-less hosts",
      primary.error(), fallback.error())});
}

std::expected<std::shared_ptr<GpuContext>, RenderError> gpu_context_new(const vesk_gpu::Instance& instance,
                                                                        const vesk_gpu::Adapter& adapter,
                                                                        const GpuOptions& options) {
  auto info = adapter.info();
  if (!info) return std::unexpected(Unavailable{fmt::format("GPU device: {}", info.error())});
  auto adapter_limits = adapter.limits();
  if (!adapter_limits) return std::unexpected(Unavailable{fmt::format("GPU device: {}", adapter_limits.error())});
  RenderLimits limits = requested_limits(*adapter_limits, options);
  // Judged by the limits the device is requested with, not by the adapter's own, which may differ.
  const bool compute = compute_usable(info->backend, limits.device);

  FaultRecords records;
  vesk_gpu::DeviceDescriptor descriptor{
      .label = "vesk",
      .features = requested_features(adapter, options),
      .limits = required_limits_of(limits.device),
      .queue_label = "vesk",
      .events = std::make_shared<FaultRecorder>(records),
  };
  auto device = vesk_gpu::block_on(adapter.request_device(descriptor));
  if (!device) return std::unexpected(Unavailable{fmt::format("GPU device: {}", device.error())});
  vesk_gpu::QueueHandle queue = device->queue();
  // The arguments follow GpuContext's member order; the object cache comes last, is left out and
  // starts empty.
  return std::make_shared<GpuContext>(std::move(limits), instance, adapter, *std::move(device), std::move(queue),
                                      records.fault_slot, records.oom_flag, records.device_lost, compute,
                                      backend_kind_of(info->backend), SkinPaletteSource::automatic);
}

// Events run first, so a loss delivered by this very call is already reported by it. The lock is
// taken only afterwards and so is not held while callbacks run. The message is copied out, not
// moved, so later polls fail with it too.
std::expected<void, std::string> device_poll(const vesk_gpu::Device& device, DeviceLostSlot& device_lost) {
  device.process_events();
  std::lock_guard lock(device_lost.mutex);
  if (device_lost.message) return std::unexpected(*device_lost.message);
  return {};
}

std::expected<void, std::string> device_poll(const GpuContext& context) {
  return device_poll(context.device, *context.device_lost);
}

std::expected<void, RenderError> take_gpu_faults(const GpuContext& context, bool work_ok) {
  return take_gpu_faults(context.fault_records(), work_ok);
}

}  // namespace vesk_render
