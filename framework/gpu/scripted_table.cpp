/*
 * Builds a library whose every entry notes the call in the active script and then forwards it to a
 * replacement or to the real table. The entries are stateless functions, so they find their script
 * through one process-wide pointer, which the constructor claims and the destructor clears.
 * Objects made from this library must be released before the script is destroyed, because a
 * release is an entry call too and aborts when no script is active.
 */
#include "framework/gpu/scripted_table.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace vesk_gpu {
namespace {

std::atomic<ScriptedTable*> active_script{nullptr};

template <class T, class... Ts>
constexpr bool is_one_of = (std::is_same_v<T, Ts> || ...);

// The descriptors whose label a recorded call keeps.
template <class T>
constexpr bool labelled = is_one_of<std::remove_cv_t<T>, c::WGPUDeviceDescriptor, c::WGPUBufferDescriptor,
                                    c::WGPUShaderModuleDescriptor, c::WGPUComputePipelineDescriptor,
                                    c::WGPUBindGroupDescriptor, c::WGPUCommandEncoderDescriptor,
                                    c::WGPUComputePassDescriptor, c::WGPUCommandBufferDescriptor,
                                    c::WGPUTextureDescriptor, c::WGPURenderPipelineDescriptor,
                                    c::WGPURenderPassDescriptor, c::WGPUQuerySetDescriptor,
                                    c::WGPUSamplerDescriptor, c::WGPUBindGroupLayoutDescriptor,
                                    c::WGPUPipelineLayoutDescriptor, c::WGPURenderBundleEncoderDescriptor,
                                    c::WGPURenderBundleDescriptor>;

template <class Arg>
void take_label(std::string& label, const Arg& arg) {
  // Arguments that are not pointers to a labelled descriptor compile to nothing here, so one
  // template serves every parameter of every entry.
  if constexpr (std::is_pointer_v<Arg>) {
    if constexpr (labelled<std::remove_pointer_t<Arg>>) {
      // Only a label with an explicit length is kept; a null one, or one marked as null-terminated
      // by WGPU_STRLEN, leaves the recorded label empty.
      if (arg != nullptr && arg->label.data != nullptr && arg->label.length != c::WGPU_STRLEN) {
        label.assign(arg->label.data, arg->label.length);
      }
    }
  }
}

template <auto Member, const char* Symbol, class Function>
struct Recorder;

// Splitting the function pointer type into R and A... gives call() exactly the entry's C
// signature, so its address can be stored in the table.
template <auto Member, const char* Symbol, class R, class... A>
struct Recorder<Member, Symbol, R (*)(A...)> {
  static R call(A... args) {
    ScriptedTable& script = ScriptedTable::active();
    std::string label;
    (take_label(label, args), ...);
    // Recorded before dispatch, so a call counts even when its replacement refuses it, and a
    // replacement that asks for calls() already sees itself. The lock is free again by then, so it
    // can.
    script.record(Symbol, std::move(label));
    R (*scripted)(A...) = script.scripted.*Member;
    return (scripted != nullptr ? scripted : script.real().*Member)(args...);
  }
};

// A string literal cannot be a template argument, so each symbol name gets a named constant array
// for Recorder to take.
#define VESK_GPU_SYMBOL_NAME(member, symbol, result, ...) constexpr char member##_symbol[] = #symbol;
VESK_GPU_ENTRIES(VESK_GPU_SYMBOL_NAME)
#undef VESK_GPU_SYMBOL_NAME

EntryTable recording_table() {
  EntryTable table;
#define VESK_GPU_RECORDER(member, symbol, result, ...) \
  table.member = &Recorder<&EntryTable::member, member##_symbol, result (*)(__VA_ARGS__)>::call;
  VESK_GPU_ENTRIES(VESK_GPU_RECORDER)
#undef VESK_GPU_RECORDER
  return table;
}

}  // namespace

// real_ is declared before library_ and so is set first, which lets library_ be built from it.
ScriptedTable::ScriptedTable(std::shared_ptr<const Library> real)
    : real_(std::move(real)), library_(Library::with_table(real_, recording_table())) {
  ScriptedTable* expected = nullptr;
  // The exchange succeeds only if the pointer is still null, so of two scripts made at once on
  // different threads just one gets through.
  if (!active_script.compare_exchange_strong(expected, this)) {
    std::fputs("gpu: a second scripted table while one is active\n", stderr);
    std::abort();
  }
}

ScriptedTable::~ScriptedTable() { active_script.store(nullptr); }

ScriptedTable& ScriptedTable::active() {
  ScriptedTable* script = active_script.load();
  if (script == nullptr) {
    std::fputs("gpu: a scripted entry was called with no scripted table active\n", stderr);
    std::abort();
  }
  return *script;
}

void ScriptedTable::record(const char* entry, std::string label) {
  std::lock_guard lock(mutex_);
  calls_.push_back({entry, std::move(label)});
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on
// recording.
std::vector<RecordedCall> ScriptedTable::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::size_t ScriptedTable::count(std::string_view entry) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  // The comparison adds 1 for a match and 0 otherwise; the whole symbol must match, not a prefix.
  for (const RecordedCall& call : calls_) n += call.entry == entry;
  return n;
}

c::WGPUFuture ScriptedTable::refuse_device(c::WGPUAdapter, const c::WGPUDeviceDescriptor* descriptor,
                                           c::WGPURequestDeviceCallbackInfo info) {
  const auto text = [](std::string_view s) { return c::WGPUStringView{s.data(), s.size()}; };
  // Both callbacks run before this function returns, the lost one first, so the descriptor must
  // not be null and must carry a lost callback.
  descriptor->deviceLostCallbackInfo.callback(nullptr, c::WGPUDeviceLostReason::FailedCreation, text(""),
                                              descriptor->deviceLostCallbackInfo.userdata1, nullptr);
  info.callback(c::WGPURequestDeviceStatus::Error, nullptr, text("scripted: refused"), info.userdata1,
                info.userdata2);
  return c::WGPUFuture{1};
}

}  // namespace vesk_gpu
