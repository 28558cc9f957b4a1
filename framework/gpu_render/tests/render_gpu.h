#pragma once
// GPU contexts for the tests: Dawn from the pinned package, on lavapipe (Vulkan) or the Null
// backend. Without the library or an adapter a test skips, and fails under CI=true.
#include <gtest/gtest.h>

#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "framework/gpu/gpu.h"
#include "framework/gpu/scripted_table.h"
#include "framework/gpu_render/gpu_context.h"
#include "framework/gpu_render/readback.h"
#include "framework/gpu_render/render_error.h"
#include "framework/testing/real_components.h"

namespace vesk_render_testing {

// The colour formats the tests draw, blur and composite in.
inline constexpr vesk_gpu::TextureFormat rgba8{vesk_gpu::FormatKind::rgba8_unorm};
inline constexpr vesk_gpu::TextureFormat rgba16f{vesk_gpu::FormatKind::rgba16_float};

inline vesk_gpu::c::WGPUStringView text(const char* s) { return {s, std::char_traits<char>::length(s)}; }

inline std::expected<std::shared_ptr<const vesk_gpu::Library>, std::string> real_library() {
  return vesk_gpu::Library::open(vesk_gpu::default_library_path());
}

// A context on `backend` made through `library` (the real one, or a script's).
inline std::expected<std::shared_ptr<vesk_render::GpuContext>, std::string> make_context(
    std::shared_ptr<const vesk_gpu::Library> library, vesk_gpu::Backend backend, vesk_render::GpuOptions options = {}) {
  auto instance = vesk_gpu::Instance::create(std::move(library));
  if (!instance) return std::unexpected(instance.error());
  options.backends = {backend};
  auto adapter = vesk_render::gpu_request_adapter(*instance, options);
  if (!adapter) return std::unexpected(vesk_render::to_string(adapter.error()));
  auto context = vesk_render::gpu_context_new(*instance, *adapter, options);
  if (!context) return std::unexpected(vesk_render::to_string(context.error()));
  return *context;
}

inline std::expected<std::shared_ptr<vesk_render::GpuContext>, std::string> make_context(
    vesk_gpu::Backend backend, vesk_render::GpuOptions options = {}) {
  auto library = real_library();
  if (!library) return std::unexpected(library.error());
  return make_context(*library, backend, std::move(options));
}

// One context per backend and test executable, kept to the end (tests that lose or break their
// device make their own).
inline const std::expected<std::shared_ptr<vesk_render::GpuContext>, std::string>& shared_context(
    vesk_gpu::Backend backend) {
  static std::mutex mutex;
  static auto* lavapipe = new std::optional<std::expected<std::shared_ptr<vesk_render::GpuContext>, std::string>>();
  static auto* null = new std::optional<std::expected<std::shared_ptr<vesk_render::GpuContext>, std::string>>();
  std::lock_guard lock(mutex);
  auto& slot = backend == vesk_gpu::Backend::null ? *null : *lavapipe;
  if (!slot) slot.emplace(make_context(backend));
  return *slot;
}

// Polls the device and the readback until the rows come out.
inline std::expected<std::vector<std::byte>, vesk_render::RenderError> wait_for_readback(
    vesk_render::PendingReadback& pending) {
  return vesk_render::gpu_readback_wait(pending);
}

// A fixture with a context on the Null backend made through a script: `script_entries` sets the
// entries the test replaces before the device is made.
class ScriptedNullContext : public ::testing::Test {
 protected:
  virtual void script_entries(vesk_gpu::EntryTable& scripted) = 0;
  void SetUp() override {
    auto real = real_library();
    VESK_END_TEST_WITHOUT(real);
    script.emplace(*real);
    script_entries(script->scripted);
    auto made = make_context(script->library(), vesk_gpu::Backend::null);
    ASSERT_TRUE(made) << made.error();
    context = *made;
  }
  bool set_up() const { return context != nullptr; }

  std::optional<vesk_gpu::ScriptedTable> script;  // first, so that it outlives every object
  std::shared_ptr<vesk_render::GpuContext> context;
};

}  // namespace vesk_render_testing

#define VESK_CONTEXT_OR_END(name, made)   \
  const auto& name##_made = (made);       \
  VESK_END_TEST_WITHOUT(name##_made)      \
  const vesk_render::GpuContext& name = **name##_made;
