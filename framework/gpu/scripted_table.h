#pragma once
// The in-process stand-in for the GPU device: a table whose entries record every call (with the
// label of its descriptor, where it has one) and then go to a scripted replacement where a test
// set one, else to the real library. Tests use it for what Dawn cannot produce on demand: an
// internal error in a scope, failed adapter, device and map requests, surface statuses Dawn never
// reports, a request that stays pending for a number of polls.
//
// Entries are plain C function pointers, so one script is active per process at a time; making
// a second while one lives is a programming error (it aborts).
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/gpu/entry_table.h"

namespace vesk_gpu {

struct RecordedCall {
  std::string entry;  // the exported symbol, as "wgpuDeviceCreateBuffer"
  std::string label;  // the descriptor's label, empty when the call has none
};

class ScriptedTable {
 public:
  explicit ScriptedTable(std::shared_ptr<const Library> real);
  ~ScriptedTable();
  ScriptedTable(const ScriptedTable&) = delete;
  ScriptedTable& operator=(const ScriptedTable&) = delete;

  // Set single entries before making objects; null entries go to the real library.
  EntryTable scripted;
  // The library whose table records and dispatches; make the instance from it.
  std::shared_ptr<const Library> library() const { return library_; }
  // The real library's table, for scripted entries that forward.
  const EntryTable& real() const { return real_->table(); }

  std::vector<RecordedCall> calls() const;
  std::size_t count(std::string_view entry) const;

  // The active script, for scripted entries (which cannot capture).
  static ScriptedTable& active();

  // Used by the recording entries.
  void record(const char* entry, std::string label);

  // A scripted device request that the library refuses with "scripted: refused" (after running
  // the lost callback once, as the library does for a device it never made).
  static c::WGPUFuture refuse_device(c::WGPUAdapter adapter, const c::WGPUDeviceDescriptor* descriptor,
                                     c::WGPURequestDeviceCallbackInfo info);

 private:
  std::shared_ptr<const Library> real_;
  std::shared_ptr<const Library> library_;
  mutable std::mutex mutex_;
  std::vector<RecordedCall> calls_;
};

}  // namespace vesk_gpu
